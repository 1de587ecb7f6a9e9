#pragma once

#include "filterlisttype.h"

#include <QString>
#include <QStringList>

class QSqlRecord;
class Workbook;

// The FRDO export: the records that have FRDO data and pass the filter
// panel's filters, one row each, in the 33 columns of the federal register's
// upload form.
//
// The main window's action "ФРДО" runs it through SpreadsheetRuns::runFrdo();
// the records come from ExportRecordSet::frdoQuery().
class FrdoExport
{
public:
    FrdoExport() = delete;

    static constexpr int ColumnCount = 33;
    // Height in points of every data row; the header keeps the default.
    static constexpr double DataRowHeight = 20;

    // Builds the sheet of the records that pass filters: the header in row 1,
    // one row per record from row 2 on. Returns the number of records written.
    static int writeSheet(Workbook &book, const FilterListType &filters);
    // writeSheet() and save to path. Returns whether the file was written;
    // *error tells why not.
    static bool writeFile(const QString &path, const FilterListType &filters,
                          QString *error = nullptr, int *written = nullptr);

    // Header text and width of a column (1..33); width -1: the default width.
    static QStringList headerTexts();
    static double columnWidth(int column);

    // The 33 cell texts of one record of ExportRecordSet::frdoQuery().
    static QStringList rowValues(const QSqlRecord &record);
};

// Writes the header row (row 1) of the FRDO sheet and sets the column widths.
void writeFrdoHeader(Workbook &book);
