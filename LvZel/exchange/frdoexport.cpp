#include "frdoexport.h"

#include "busycursor.h"

#include "exportrecordset.h"
#include "lvlog.h"
#include "spreadsheetexport.h"
#include "workbook.h"

#include <QSqlRecord>

namespace {

struct Column
{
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

// The ZelFrdo columns the sheet reads (zelId comes from ZelDocuments).
const char *const FrdoColumns[] = {
    "sexIsMale",     "citizenship",   "snils",         "yearElistment", "studyPeriod",
    "docSerial",     "docNumber",     "docName",       "docType",       "educationLevel",
    "StateDuplicate", "docNameOrig",  "issueDateOrig", "docSerialOrig", "docNumberOrig",
    "regNumberOrig", "fio1orig",      "fio2orig",      "fio3orig",      "changingNumber",
    "studyForm",     "studyForm2",    "paySource",     "confirmation1", "confirmation2",
    "confirmation3",
};

QString text(const QSqlRecord &record, const char *column)
{
    const QVariant v = record.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

int integer(const QSqlRecord &record, const char *column)
{
    return record.value(QLatin1String(column)).toInt();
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
    if (column < 1 || column > ColumnCount)
        return -1;
    return Columns[column - 1].width;
}

QString FrdoExport::recordQuery()
{
    QStringList frdo;
    for (const char *c : FrdoColumns)
        frdo << QStringLiteral("f.%1").arg(QLatin1String(c));
    // The shared export query gives the documents, the class label and the
    // template rule; the inner join keeps only records with FRDO data.
    return QStringLiteral("SELECT d.*, %1 FROM (%2) AS d INNER JOIN ZelFrdo AS f"
                          " ON f.zelId = d.zelId ORDER BY d.zelId")
        .arg(frdo.join(QStringLiteral(", ")), ExportRecordSet::documentsQuery());
}

QStringList FrdoExport::rowValues(const QSqlRecord &r)
{
    const bool duplicate = integer(r, "StateDuplicate") > 0;
    const auto confirmed = [&](const char *column) {
        return duplicate && r.value(QLatin1String(column)).toBool() ? QStringLiteral("Да")
                                                                      : QStringLiteral("Нет");
    };
    // The fields of the replaced document belong to duplicates only.
    const auto original = [&](const char *column) {
        return duplicate ? text(r, column) : QString();
    };
    const auto date = [&](const char *column) {
        return ExportRecordSet::exportDate(r.value(QLatin1String(column)));
    };

    QStringList v;
    v.reserve(ColumnCount);
    v << text(r, "docName") << text(r, "docType")
      << (duplicate ? QStringLiteral("Дубликат") : QStringLiteral("Оригинал"))
      << confirmed("confirmation1") << confirmed("confirmation2") << confirmed("confirmation3")
      << text(r, "educationLevel") << text(r, "docSerial") << text(r, "docNumber")
      << date("issueDate") << text(r, "regNumber") << text(r, "yearElistment")
      << text(r, "finishYear") << text(r, "studyPeriod") << text(r, "fio1") << text(r, "fio2")
      << text(r, "fio3") << date("birthDate") << text(r, "snils") << text(r, "citizenship")
      << text(r, "studyForm2")
      << (integer(r, "sexIsMale") > 0 ? QStringLiteral("Муж") : QStringLiteral("Жен"))
      << text(r, "paySource") << text(r, "studyForm") << original("docNameOrig")
      << original("docSerialOrig") << original("docNumberOrig") << original("regNumberOrig")
      << (duplicate ? date("issueDateOrig") : QString()) << original("fio1orig")
      << original("fio2orig") << original("fio3orig") << original("changingNumber");
    return v;
}

void writeFrdoHeader(Workbook &book)
{
    const CellFormat format = headerFormat();
    for (int c = 1; c <= FrdoExport::ColumnCount; ++c) {
        book.write(1, c, QString::fromUtf8(Columns[c - 1].header), format);
        if (Columns[c - 1].width > 0)
            book.setColumnWidth(c, Columns[c - 1].width);
    }
}

int FrdoExport::writeSheet(Workbook &book, const FilterListType &filters)
{
    ExportRecordSet records(filters, recordQuery());
    writeFrdoHeader(book);
    const CellFormat format = dataFormat();
    int row = 1;
    while (records.next()) {
        ++row;
        const QStringList values = rowValues(records.record());
        for (int c = 0; c < values.size(); ++c)
            book.write(row, c + 1, values.at(c), format);
        book.setRowHeight(row, DataRowHeight);
    }
    return row - 1;
}

bool FrdoExport::writeFile(const QString &path, const FilterListType &filters, QString *error,
                           int *written)
{
    // One row after another: the sheet streams at any size.
    Workbook book(Workbook::Streaming);
    const int count = writeSheet(book, filters);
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

bool FrdoExport::exportFrdo(QWidget *parent, const FilterListType &filters,
                            const QString &startDirectory)
{
    const QString path =
        SpreadsheetExport::askTargetPath(parent, startDirectory, QStringLiteral("-FRDO-export-"));
    if (path.isEmpty())
        return false;
    const BusyCursor busy;
    Workbook book(Workbook::Streaming);
    writeSheet(book, filters);
    return SpreadsheetExport::saveAndOpen(parent, book, path);
}

void FrdoExport::run(QWidget *parent, const FilterListType &filters,
                     const QString &startDirectory, bool *askBefore)
{
    SpreadsheetExport::showFilterNotice(parent, askBefore);
    exportFrdo(parent, filters, startDirectory);
}
