#pragma once

#include <QString>
#include <QStringList>

class WorkbookReader;
class WorkbookRow;

// The import of records from a clerk's workbook (the record sheet: 13 fixed
// columns, or 11 in the older layout, then subject and mark pairs) into
// ZelDocuments and ZelDetails, with the import log for unreadable values.
//
// The main window's Import action runs it through SpreadsheetRuns::runImport(),
// which asks for the file and shows the outcome; importFile() shows nothing.
class SpreadsheetImport
{
public:
    SpreadsheetImport() = delete;

    // The header of column 13 that marks the current layout.
    static QString currentLayoutMarker(); // "Доп. сведения"
    // Fixed columns: 13 in the current layout, 11 in the older one.
    static constexpr int CurrentFixedColumns = 13;
    static constexpr int OlderFixedColumns = 11;
    // Records written between two commits.
    static constexpr int RowsPerCommit = 1000;
    // What one record row may hold: the fixed columns and this many subject
    // and mark pairs, and this many characters of text in all. A larger row
    // is left out with a line, unread.
    static constexpr int MaxSubjects = 500;
    static constexpr int MaxRowCells = CurrentFixedColumns + 2 * MaxSubjects;
    static constexpr int MaxRowChars = 1024 * 1024;

    struct Result
    {
        bool readable = false;  // the file could be read as a workbook
        QString readError;      // why not
        bool currentLayout = false;
        QString sheetName; // of the sheet read
        int rowsRead = 0; // record rows read; 0: the sheet holds none
        int recordsStored = 0;
        int recordsFailed
            = 0; // rows not stored: refused, too large, or a blank number already taken
        int subjectsStored = 0;
        QStringList errorLines; // each ends with "\n", in the order they arose

        bool hasErrors() const { return !errorLines.isEmpty(); }
    };

    // Reads the workbook at path and stores its records. Shows nothing.
    static Result importFile(const QString &path);

    // Whether the text of cell (1, 13) selects the current layout.
    static bool isCurrentLayout(const QString &headerText);

    // The values of row `row` that the import reads: columns 1 to
    // fixedColumns, then pairs until the first two adjacent empty cells
    // (the list ends with the first of them). A cell that does not exist
    // gives a null text.
    static QStringList readRow(const WorkbookReader &sheet, int row, int fixedColumns);
    // The same over one row read row by row.
    static QStringList readRow(const WorkbookRow &row, int fixedColumns);
    // The text the import reads from one cell: a date-formatted number as
    // "yyyy-MM-dd", any other number as the spreadsheet shows it (by the
    // section of its format the value falls in), NaN or an infinity as a
    // null text, anything else as read.
    static QString cellText(const WorkbookReader &sheet, int row, int column);

    // "<documents folder>/LvZel-import.log"
    static QString logPath();
    // Writes the import log (CP1251), creating the folder when missing.
    static bool writeLog(const QString &logFile, const QString &importedFile,
                         const QStringList &errorLines);

    // The message the box shows for a result.
    static QString resultText(const Result &result);
};
