#pragma once

#include "draftrecord.h"
#include "filterlisttype.h"

#include <QString>
#include <QVector>

class SubjectTable;
class Workbook;

// The control draft: a title sheet, then one sheet per record that passes
// the filter panel's filters, on which the pupil checks the data of the
// certificate and its supplement and confirms them with date and signature.
//
// The main window's action "Контрольный черновик" runs it through
// SpreadsheetRuns::runControlDraft().
class ControlDraftExport
{
public:
    ControlDraftExport() = delete;

    using Subject = DraftRecord::Subject; // name, mark as the view shows it
    // What one sheet shows of a record.
    using Record = DraftRecord;

    // Builds the title sheet and one sheet per passing record (in the order
    // of the names) into book, a new workbook. Returns the sheets added.
    static int writeSheets(Workbook &book, const FilterListType &filters);
    // writeSheets() and save to path. Returns whether the file was written;
    // *error tells why not.
    static bool writeFile(const QString &path, const FilterListType &filters,
                          QString *error = nullptr, int *written = nullptr);

    // The title sheet on the current sheet.
    static void writeTitle(Workbook &book);
    // The layout of one record on the current sheet.
    static void writeSheet(Workbook &book, const Record &record, const QString &orgName,
                           const QString &director);

    // The record's subjects out of table (SubjectTable::detailsViewQuery()
    // of many records), in the view's order.
    static QVector<Subject> subjectsOf(const SubjectTable &table, int zelId);

    // Layout: the first subject row; the row of "Дополнительные сведения:"
    // (f = 9 + subjects); the height in points of the additional-information
    // row below it, max(41 - f, 2) * 15.
    static constexpr int FirstSubjectRow = 9;
    static int additionalInfoRow(int subjectCount);
    static double additionalInfoHeight(int subjectCount);
};

// Writes the control draft of the record zelId onto the workbook's current
// sheet.
void writeControlDraft(Workbook &book, int zelId);
