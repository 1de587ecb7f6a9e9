#pragma once

#include "filterlisttype.h"

#include <QPair>
#include <QString>
#include <QVector>

class QWidget;
class SubjectTable;
class Workbook;

// The control draft: a title sheet, then one sheet per record that passes
// the filter panel's filters, on which the pupil checks the data of the
// certificate and its supplement and confirms them with date and signature.
//
// The main window's action "Контрольный черновик" calls run().
class ControlDraftExport
{
public:
    ControlDraftExport() = delete;

    using Subject = QPair<QString, QString>; // name, mark as the view shows it

    // What one sheet shows of a record.
    struct Record
    {
        bool exists = false;
        QString fullName;  // fio1 fio2 fio3
        QString birthDate; // "dd.MM.yyyy" or ""
        QString zelNumber;
        QString addInfo;
        QVector<Subject> subjects;
    };

    // The whole action: when *askBefore is set, the notice (no parent, no
    // title) with "Больше не предупреждать", whose check box clears
    // *askBefore; then exportControlDraft().
    static void run(QWidget *parent, const FilterListType &filters,
                    const QString &startDirectory, bool *askBefore);

    // Asks for the file (proposing product name + "-export-" + today's date
    // + ".xlsx" in startDirectory), writes the workbook and opens it with
    // the desktop's handler. A failed save is reported in an "Ошибка" box
    // and nothing is opened. Returns whether a file was written.
    static bool exportControlDraft(QWidget *parent, const FilterListType &filters,
                                   const QString &startDirectory);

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

    // Reads a record and its subjects (ZelDocuments, ViewZelDetails).
    static Record loadRecord(int zelId);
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
