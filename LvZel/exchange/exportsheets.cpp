/*
 * Lays out spreadsheet content on a Workbook: header rows for three kinds of sheet, bordered
 * subject blocks, and single cells taken from the current row of an ExportRecordSet. The header
 * writers fix column positions that the code filling the rows below has to match. The block
 * writers fetch one record's subjects through SubjectTable and share one layout routine, whose
 * returned row count tells the caller how far the block reached.
 */
#include "exportsheets.h"

#include "exportrecordset.h"

#include "subjecttable.h"
#include "workbook.h"

namespace {

const QString TimesNewRoman = QStringLiteral("Times New Roman");
const QString BlockSideText = QStringLiteral("Наименование учебных предметов / оценка");

CellFormat headerFormat()
{
    return CellFormat().font(TimesNewRoman, 9).border().wrapped().align(CellFormat::HAlignCenter,
                                                                        CellFormat::VAlignCenter);
}

} // namespace

namespace ExportSheets {

// The order is the column order, 1 to 13. writeExportHeader starts the subject pairs at a literal
// 14, so adding or removing a header here means changing the numbers there too.
QStringList recordSheetHeaders()
{
    return {QStringLiteral("Фамилия"),      QStringLiteral("Имя"),
            QStringLiteral("Отчество"),     QStringLiteral("Дата рождения"),
            QStringLiteral("Номер бланка"), QStringLiteral("Год окончания"),
            QStringLiteral("Дата выдачи"),  QStringLiteral("Класс"),
            QStringLiteral("Буква класса"), QStringLiteral("Дата приказа"),
            QStringLiteral("Номер приказа"), QStringLiteral("Рег. номер"),
            QStringLiteral("Доп. сведения")};
}

void writeExportHeader(Workbook &document, int pairCount)
{
    const CellFormat format = headerFormat().text();
    const QStringList headers = recordSheetHeaders();
    for (int c = 0; c < headers.size(); ++c)
        document.write(1, c + 1, headers.at(c), format);
    // Pair k takes columns 14 + 2k and 15 + 2k: k = 0 gives 14 and 15, k = 2 gives 18 and 19. A
    // count of zero leaves just the fixed headers.
    for (int k = 0; k < pairCount; ++k) {
        document.write(1, 14 + 2 * k, QStringLiteral("Предмет"), format);
        document.setColumnWidth(14 + 2 * k, 14);
        document.write(1, 15 + 2 * k, QStringLiteral("Оценка"), format);
        document.setColumnWidth(15 + 2 * k, 8);
    }
    document.setColumnWidth(1, 11, 16);
    // Column 8 lies within the range widened just before, so its narrower width has to be set
    // afterwards.
    document.setColumnWidth(8, 8);
    document.setRowHeight(1, 70);
}

void writeCertificateBookHeader(Workbook &document, int row)
{
    struct Column
    {
        const char *text;
        double width;
    };
    // A column's number follows from its place in this table, so text and width move together when
    // entries are reordered.
    static const Column columns[] = {
        {"№ п/п", 2.4},
        {"Рег. номер", 8},
        {"ФИО выпускника", 16},
        {"Дата рождения выпускника", 8.5},
        {"Серия, номер бланка аттастата", 13},
        {"Наименования учебных предметов и итоговые оценки по ним", 56},
        {"Дата, номер приказа о выдаче аттестата", 8.5},
        {"Дата выдачи аттестата", 8.5},
        {"Подпись уполномоченного лица", 8},
        {"Подпись получателя аттестата", 8},
    };
    const CellFormat format = headerFormat();
    int c = 1;
    for (const Column &column : columns) {
        document.write(row, c, QString::fromUtf8(column.text), format);
        document.setColumnWidth(c, column.width);
        ++c;
    }
    document.setRowHeight(row, 70);
}

void writeRegisterBookHeader(Workbook &document, int row)
{
    const CellFormat format = CellFormat().border().wrapped().align(CellFormat::HAlignCenter,
                                                                   CellFormat::VAlignCenter);
    // The rotation goes onto a copy, which keeps the format of the six headers in columns 2 to 7
    // upright.
    document.write(row, 1, QStringLiteral("№ п/п"), CellFormat(format).rotate(90));
    const QStringList texts = {QStringLiteral("ФИО "),
                               QStringLiteral("Дата рождения"),
                               QStringLiteral("Номер бланка документа"),
                               QStringLiteral("Дата выдачи документа"),
                               QStringLiteral("Подпись лица, выдавшего документ"),
                               QStringLiteral("Подпись лица, получившего документ")};
    for (int i = 0; i < texts.size(); ++i)
        document.write(row, i + 2, texts.at(i), format);
}

// row is the line above the block: subjects start at row + 1, their values at column 2, and column
// 1 holds the side label. With row = 5, three subjects and minimumRows = 5 the block covers rows 6
// to 10 and 5 is returned. minimumRows pads but never cuts; a subject with too few values gets
// empty cells.
int writeSubjectBlock(Workbook &document, int row, const QVector<QStringList> &subjects,
                      int valueColumns, int minimumRows)
{
    const CellFormat format = CellFormat().border().wrapped().setBold().align(
        CellFormat::HAlignLeft, CellFormat::VAlignCenter);
    int n = 0;
    for (const QStringList &subject : subjects) {
        ++n;
        for (int i = 0; i < valueColumns; ++i)
            document.write(row + n, 2 + i, subject.value(i), format);
    }
    while (n < minimumRows) {
        ++n;
        // Empty text is still written so that the padding rows carry the border.
        for (int i = 0; i < valueColumns; ++i)
            document.write(row + n, 2 + i, QString(), format);
    }
    const CellFormat side = CellFormat().rotate(90).size(8).wrapped().border();
    // A merge needs at least two rows, so a single row gets the label as a plain cell; with no
    // rows nothing is written.
    if (n > 1)
        document.mergeCells(row + 1, 1, row + n, 1, side, BlockSideText);
    else if (n == 1)
        document.write(row + 1, 1, BlockSideText, side);
    return n;
}

int writeDetailsBlock(Workbook &document, int row, int zelId, int minimumRows)
{
    const SubjectTable table(SubjectTable::detailsViewQuery(), zelId);
    return writeSubjectBlock(document, row, table.rows(zelId), 2, minimumRows);
}

// Uses four value columns, 2 to 5, where the details block uses two.
int writeCertificatesBlock(Workbook &document, int row, int zelId, int minimumRows)
{
    const SubjectTable table(SubjectTable::certificatesViewQuery(), zelId);
    return writeSubjectBlock(document, row, table.rows(zelId), 4, minimumRows);
}

// Rows ("Физика", "5") and ("Химия", "4") become "Физика 5; Химия 4"; no rows give an empty
// string.
QString subjectsText(const QVector<QStringList> &detailRows)
{
    QStringList parts;
    for (const QStringList &r : detailRows)
        parts << r.value(0) + QLatin1Char(' ') + r.value(1);
    return parts.join(QStringLiteral("; "));
}

QString subjectsText(int zelId)
{
    const SubjectTable table(SubjectTable::detailsViewQuery(), zelId);
    return subjectsText(table.rows(zelId));
}

void writeRecordText(Workbook &document, int row, int column, const ExportRecordSet &records,
    int position, const CellFormat &format)
{
    const char *bytes;
    int size;
    // bytes and size are uninitialised until utf8Text succeeds, so they are read in this branch
    // alone. The fallback turns a null value or a negative position into empty text.
    if (records.utf8Text(position, &bytes, &size))
        document.writeUtf8(row, column, bytes, size, format);
    else
        document.write(row, column, records.text(position), format);
}

void writeRecordDate(Workbook &document, int row, int column, const ExportRecordSet &records,
    int position, const CellFormat &format)
{
    // Exactly the length of dd.MM.yyyy, with no room for a terminator, which is why the length is
    // passed explicitly below. When dateUtf8 declines, date() supplies the text, empty for an
    // invalid date.
    char bytes[10];
    if (records.dateUtf8(position, bytes))
        document.writeUtf8(row, column, bytes, 10, format);
    else
        document.write(row, column, records.date(position), format);
}

} // namespace ExportSheets
