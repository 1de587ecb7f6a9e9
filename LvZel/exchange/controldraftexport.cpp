#include "controldraftexport.h"

#include "database.h"
#include "draftrecord.h"
#include "exportrecordset.h"
#include "lvlog.h"
#include "sheetname.h"
#include "subjecttable.h"
#include "workbook.h"

#include <algorithm>

namespace {

// Columns A to I: a sheet's text spans nine columns.
constexpr int LastColumn = 9;

CellFormat wrappedTop()
{
    return CellFormat().wrapped().valign(CellFormat::VAlignTop);
}

// A merged range in the default format with text in its first cell (left
// out when write is false).
void mergeText(Workbook &book, int row, int firstColumn, int lastColumn, const QString &text,
               const CellFormat &format = CellFormat(), bool write = true)
{
    book.mergeCells(row, firstColumn, row, lastColumn);
    if (write)
        book.write(row, firstColumn, text, format);
}

} // namespace

int ControlDraftExport::additionalInfoRow(int subjectCount)
{
    return FirstSubjectRow + std::max(subjectCount, 0);
}

double ControlDraftExport::additionalInfoHeight(int subjectCount)
{
    return std::max(41 - additionalInfoRow(subjectCount), 2) * 15.0;
}

void ControlDraftExport::writeTitle(Workbook &book)
{
    book.write(1, 1, QStringLiteral("Контрольный черновик"),
               CellFormat()
                   .wrapped()
                   .align(CellFormat::HAlignCenter, CellFormat::VAlignCenter)
                   .size(18));
    book.mergeCells(1, 1, 40, LastColumn);
}

void ControlDraftExport::writeSheet(Workbook &book, const Record &record, const QString &orgName,
                                    const QString &director)
{
    // A record that was not found leaves the name, birth date and blank
    // number cells unwritten; the labels and merges stay.
    const bool found = record.exists;

    book.write(1, 1, QStringLiteral("ФИО"));
    mergeText(book, 1, 2, LastColumn, record.fullName, CellFormat(), found);
    mergeText(book, 2, 1, 2, QStringLiteral("Дата рождения:"));
    if (found)
        book.write(2, 3, record.birthDate);
    mergeText(book, 3, 1, 4, QStringLiteral("Аттестат и приложение к аттестату:"));
    mergeText(book, 4, 1, 2, QStringLiteral("Серия и номер:"));
    mergeText(book, 4, 3, LastColumn, record.zelNumber, CellFormat(), found);
    mergeText(book, 5, 1, 6, QStringLiteral("Наименование учебного заведения выдавшего документ"));
    mergeText(book, 6, 1, LastColumn, orgName, wrappedTop());
    book.setRowHeight(6, 54);
    mergeText(book, 7, 1, 2, QStringLiteral("ФИО директора:"));
    mergeText(book, 7, 3, LastColumn, director);
    mergeText(book, 8, 1, 2, QStringLiteral("Список дисциплин:"));

    int row = FirstSubjectRow;
    for (const Subject &subject : record.subjects) {
        mergeText(book, row, 1, 6, subject.first);
        mergeText(book, row, 7, LastColumn, subject.second);
        ++row;
    }

    const int f = additionalInfoRow(record.subjects.size());
    const QString fullName = found ? record.fullName : QString();
    mergeText(book, f, 1, 3, QStringLiteral("Дополнительные сведения:"));
    mergeText(book, f + 1, 1, LastColumn, found ? record.addInfo : QString(), wrappedTop());
    book.setRowHeight(f + 1, additionalInfoHeight(record.subjects.size()));
    mergeText(book, f + 2, 1, LastColumn,
              QStringLiteral("Я, %1, подтверждаю вышеизложенные данные").arg(fullName));
    mergeText(book, f + 3, 1, LastColumn,
              QStringLiteral("Дата ________________ Подпись ____________"));
}

QVector<ControlDraftExport::Subject> ControlDraftExport::subjectsOf(
    const SubjectTable &table, int zelId)
{
    QVector<Subject> subjects;
    const int count = table.count(zelId);
    subjects.reserve(count);
    for (int row = 0; row < count; ++row)
        subjects.append({ table.value(zelId, row, 0), table.value(zelId, row, 1) });
    return subjects;
}

void writeControlDraft(Workbook &book, int zelId)
{
    ControlDraftExport::writeSheet(book, DraftRecord::load(zelId),
        Database::variable(QStringLiteral("OrgName_1")),
        Database::variable(QStringLiteral("Boss")));
}

int ControlDraftExport::writeSheets(Workbook &book, const FilterListType &filters)
{
    ExportRecordSet records(filters);
    // The subjects of every record in one pass over the view, which keeps
    // its order within every record and spares a scan per sheet; read
    // straight from SQLite, without a value object for every column of the
    // register's subject rows.
    const SubjectTable subjects(SubjectTable::detailsViewQuery());
    const QString orgName = Database::variable(QStringLiteral("OrgName_1"));
    const QString director = Database::variable(QStringLiteral("Boss"));

    writeTitle(book);
    // Names come from the pupils' names: made valid and unique (two pupils
    // of the same name are common), so every record gets a sheet of its own.
    SheetName::Registry names(book.sheetNames());
    int added = 0;
    while (records.next()) {
        Record record;
        record.exists = true;
        record.fullName = records.fullName();
        record.birthDate = records.date(QStringLiteral("birthDate"));
        record.zelNumber = records.text(QStringLiteral("zelNumber"));
        record.addInfo = records.text(QStringLiteral("addInfo"));
        record.subjects = subjectsOf(subjects, records.zelId());

        QString name = names.take(record.fullName);
        for (int attempt = 0; !book.addSheet(name) && attempt < 1000; ++attempt) {
            // Should the workbook compare names more strictly than the
            // registry, the next free name will do.
            LV_LOG << "sheet name refused" << name;
            name = names.take(name);
        }
        writeSheet(book, record, orgName, director);
        ++added;
    }
    return added;
}

bool ControlDraftExport::writeFile(const QString &path, const FilterListType &filters,
                                   QString *error, int *written)
{
    // A sheet a record: each goes to the file's library once written, so
    // that the draft holds no more than one sheet of its own at any size.
    Workbook book(Workbook::SheetStreaming);
    const int count = writeSheets(book, filters);
    if (written)
        *written = count;
    if (!book.saveAs(path)) {
        LV_LOG << "control draft not saved" << path << book.errorString();
        if (error)
            *error = book.errorString();
        return false;
    }
    return true;
}
