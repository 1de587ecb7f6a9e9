/*
 * Turns the filtered records into a 33-column sheet, one row per record under a header row, and
 * saves it as a workbook. The rules for the cells sit in one template, cellsOf(), which asks a
 * value source for fields and pushes the cells into a sink. One sink collects texts for
 * rowValues(), the other writes into the workbook for writeSheet(), so both give the cells in the
 * same order. Columns, Field, Fields and the calls in cellsOf() are tied by position alone and
 * have to change together.
 */
#include "frdoexport.h"

#include "exportrecordset.h"
#include "exportsheets.h"
#include "lvlog.h"
#include "workbook.h"

#include <QSqlRecord>

namespace {

// The place in the Columns array decides the sheet column: index 0 is column 1, index 32 is column
// 33.
struct Column
{
    // UTF-8 bytes, so every use goes through QString::fromUtf8().
    const char *header;
    double width; // -1: the default width
};

// Header texts and widths of the federal register's upload form.
const Column Columns[FrdoExport::ColumnCount] = {
    {"Наименование документа", 13},
    {"Вид документа", 50},
    {"Статус документа", 10},
    {"Подтверждение утраты", 7},
    {"Подтверждение обмена", 7},
    {"Подтверждение уничтожения", 7},
    {"Уровень образования", 30},
    {"Серия документа", 8},
    {"Номер документа", 8},
    {"Дата выдачи", 10},
    {"Регистрационный номер", 9},
    {"Год поступления", 9},
    {"Год окончания", 9},
    {"Срок обучения, лет", 9},
    {"Фамилия получателя", 12},
    {"Имя получателя", 12},
    {"Отчество получателя", 12},
    {"Дата рождения получателя", 10},
    {"СНИЛС", 10},
    {"Гражданство получателя (код страны по ОКСМ)", 10},
    {"Форма получения образования на момент прекращения образовательных отношений", 10},
    {"Пол получателя", 10},
    {"Источник финансирования обучения", 10},
    {"Форма обучения", 10},
    {"Наименование документа об образовании (оригинала)", 10},
    {"Серия (оригинала)", 10},
    {"Номер (оригинала)", 10},
    {"Регистрационный N (оригинала)", 10},
    {"Дата выдачи (оригинала)", 10},
    {"Фамилия получателя (оригинала)", 10},
    {"Имя получателя (оригинала)", -1},
    {"Отчество получателя (оригинала)", -1},
    {"Номер документа для изменения", -1},
};

// The record columns the sheet reads, in the order of Fields below.
enum Field {
    // The values start at 0 and have no gaps, so a Field serves as an index into Fields and into
    // the positions array of writeSheet().
    DocName,
    DocType,
    StateDuplicate,
    Confirmation1,
    Confirmation2,
    Confirmation3,
    EducationLevel,
    DocSerial,
    DocNumber,
    IssueDate,
    RegNumber,
    YearElistment,
    FinishYear,
    StudyPeriod,
    Fio1,
    Fio2,
    Fio3,
    BirthDate,
    Snils,
    Citizenship,
    StudyForm2,
    SexIsMale,
    PaySource,
    StudyForm,
    DocNameOrig,
    DocSerialOrig,
    DocNumberOrig,
    RegNumberOrig,
    IssueDateOrig,
    Fio1orig,
    Fio2orig,
    Fio3orig,
    ChangingNumber,
    // Has to stay last: its value is the number of fields and sizes the arrays indexed by Field.
    FieldCount
};

// One name too many does not compile, but one too few does: the names behind the gap shift and the
// last entry becomes a null pointer.
const char *const Fields[FieldCount] = {
    "docName",
    "docType",
    "StateDuplicate",
    "confirmation1",
    "confirmation2",
    "confirmation3",
    "educationLevel",
    "docSerial",
    "docNumber",
    "issueDate",
    "regNumber",
    "yearElistment",
    "finishYear",
    "studyPeriod",
    "fio1",
    "fio2",
    "fio3",
    "birthDate",
    "snils",
    "citizenship",
    "studyForm2",
    "sexIsMale",
    "paySource",
    "studyForm",
    "docNameOrig",
    "docSerialOrig",
    "docNumberOrig",
    "regNumberOrig",
    "issueDateOrig",
    "fio1orig",
    "fio2orig",
    "fio3orig",
    "changingNumber",
};

// The 33 cells of a record whose values value(Field) gives, in column
// order: sink.field(f) for a cell that is the stored text of f (NULL giving
// an empty text), sink.text(t) for any other.
template <class Value, class Sink> void cellsOf(const Value &value, Sink &sink)
{
    // A NULL state converts to 0, so such a record counts as an original.
    const bool duplicate = value(StateDuplicate).toInt() > 0;
    // An original gets "Нет" in all three confirmation columns, whatever is stored; a duplicate
    // gets "Да" only where the stored value is true.
    const auto confirmed = [&](Field f) {
        sink.text(duplicate && value(f).toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"));
    };
    // The fields of the replaced document belong to duplicates only.
    const auto original = [&](Field f) {
        // Both branches push exactly one cell. Leaving out the empty one would move the rest of
        // the row to the left.
        if (duplicate)
            sink.field(f);
        else
            sink.text(QString());
    };
    const auto date = [&](Field f) { sink.date(f); };

    // The sinks count their calls to find the column, so the order below must be that of Columns,
    // with one call per column on every path.
    sink.field(DocName);
    sink.field(DocType);
    sink.text(duplicate ? QStringLiteral("Дубликат") : QStringLiteral("Оригинал"));
    confirmed(Confirmation1);
    confirmed(Confirmation2);
    confirmed(Confirmation3);
    sink.field(EducationLevel);
    sink.field(DocSerial);
    sink.field(DocNumber);
    date(IssueDate);
    sink.field(RegNumber);
    sink.field(YearElistment);
    sink.field(FinishYear);
    sink.field(StudyPeriod);
    sink.field(Fio1);
    sink.field(Fio2);
    sink.field(Fio3);
    date(BirthDate);
    sink.field(Snils);
    sink.field(Citizenship);
    sink.field(StudyForm2);
    // Anything not above 0, NULL included, gives "Жен".
    sink.text(value(SexIsMale).toInt() > 0 ? QStringLiteral("Муж") : QStringLiteral("Жен"));
    sink.field(PaySource);
    sink.field(StudyForm);
    original(DocNameOrig);
    original(DocSerialOrig);
    original(DocNumberOrig);
    original(RegNumberOrig);
    // original() would send the value through sink.field() as plain text; a date needs sink.date()
    // to get its format.
    if (duplicate)
        date(IssueDateOrig);
    else
        sink.text(QString());
    original(Fio1orig);
    original(Fio2orig);
    original(Fio3orig);
    original(ChangingNumber);
}

// The 33 cell texts of a record whose values value(Field) gives.
template <class Value> QStringList valuesOf(const Value &value)
{
    // The sink behind rowValues(). It keeps only a reference to the value source, which is enough
    // because it does not outlive this call.
    struct Texts
    {
        const Value &value;
        QStringList out;
        void field(Field f)
        {
            const QVariant v = value(f);
            out << (v.isNull() ? QString() : v.toString());
        }
        void date(Field f) { out << ExportRecordSet::exportDate(value(f)); }
        void text(const QString &t) { out << t; }
    } texts { value, {} };
    texts.out.reserve(FrdoExport::ColumnCount);
    cellsOf(value, texts);
    return texts.out;
}

CellFormat headerFormat()
{
    return CellFormat().border().wrapped().align(CellFormat::HAlignCenter,
                                                 CellFormat::VAlignCenter);
}

CellFormat dataFormat()
{
    return CellFormat().border();
}

} // namespace

QStringList FrdoExport::headerTexts()
{
    QStringList texts;
    for (const Column &c : Columns)
        texts << QString::fromUtf8(c.header);
    return texts;
}

double FrdoExport::columnWidth(int column)
{
    // Columns count from 1 here but from 0 in the array: column 1 reads index 0, while column 31
    // reads index 30 and gives -1. A number outside 1 to 33 gives -1 as well, the same answer as
    // for a default width.
    if (column < 1 || column > ColumnCount)
        return -1;
    return Columns[column - 1].width;
}

QStringList FrdoExport::rowValues(const QSqlRecord &r)
{
    // Fields are looked up by name on each access. A name the record lacks yields an invalid
    // value, which ends up as an empty text.
    return valuesOf([&r](Field f) { return r.value(QLatin1String(Fields[f])); });
}

void writeFrdoHeader(Workbook &book)
{
    const CellFormat format = headerFormat();
    for (int c = 1; c <= FrdoExport::ColumnCount; ++c) {
        book.write(1, c, QString::fromUtf8(Columns[c - 1].header), format);
        // Columns marked -1 are skipped and so keep the workbook's default width.
        if (Columns[c - 1].width > 0)
            book.setColumnWidth(c, Columns[c - 1].width);
    }
}

int FrdoExport::writeSheet(Workbook &book, const FilterListType &filters)
{
    ExportRecordSet records(filters, ExportRecordSet::frdoQuery());
    writeFrdoHeader(book);
    const CellFormat format = dataFormat();
    // Values are read by position: a record of every column for every row
    // cost more than writing the row.
    int positions[FieldCount];
    // The names are resolved once, before the loop. The positions belong to this query's columns
    // and hold for all its rows.
    for (int f = 0; f < FieldCount; ++f)
        positions[f] = records.columnIndex(QLatin1String(Fields[f]));
    const auto value = [&](Field f) { return records.value(positions[f]); };
    // The sink behind writeSheet(). It writes each cell at once to the current row; column holds
    // the last column written, hence the increment before each write.
    struct Cells
    {
        Workbook &book;
        const ExportRecordSet &records;
        const int *positions;
        const CellFormat &format;
        int row = 0;
        int column = 0;
        void field(Field f)
        {
            ExportSheets::writeRecordText(book, row, ++column, records, positions[f], format);
        }
        void date(Field f)
        {
            ExportSheets::writeRecordDate(book, row, ++column, records, positions[f], format);
        }
        void text(const QString &t) { book.write(row, ++column, t, format); }
    } cells { book, records, positions, format };
    int row = 1;
    while (records.next()) {
        ++row;
        cells.row = row;
        // Back to 0, so that the first cell of the new row lands in column 1.
        cells.column = 0;
        cellsOf(value, cells);
        book.setRowHeight(row, DataRowHeight);
    }
    // The header row is not counted: with 5 records the last row is 6 and the result 5; with none,
    // only the header is written and the result is 0.
    return row - 1;
}

bool FrdoExport::writeFile(const QString &path, const FilterListType &filters, QString *error,
                           int *written)
{
    // One row after another: the sheet streams at any size.
    Workbook book(Workbook::Streaming);
    const int count = writeSheet(book, filters);
    // Set before saving, so the caller gets the count even when the file cannot be written.
    if (written)
        *written = count;
    if (!book.saveAs(path)) {
        LV_LOG << "FRDO export not saved" << path << book.errorString();
        if (error)
            *error = book.errorString();
        return false;
    }
    return true;
}
