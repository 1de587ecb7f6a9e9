#pragma once

#include "filterlisttype.h"

#include <QString>
#include <QStringList>

class QSqlRecord;
class QWidget;
class Workbook;

// The FRDO export: the records that have FRDO data and pass the filter
// panel's filters, one row each, in the 33 columns of the federal register's
// upload form.
//
// The main window's action "ФРДО" calls run(); everything below it is there
// for the tests and the benchmark.
class FrdoExport
{
public:
    FrdoExport() = delete;

    static constexpr int ColumnCount = 33;
    // Height in points of every data row; the header keeps the default.
    static constexpr double DataRowHeight = 20;

    // The whole action: when *askBefore is set, the notice of the full export
    // (its check box clears *askBefore); then exportFrdo().
    static void run(QWidget *parent, const FilterListType &filters,
                    const QString &startDirectory, bool *askBefore);

    // Asks for the file (proposing product name + "-FRDO-export-" + today's
    // date + ".xlsx" in startDirectory), writes the workbook and opens it
    // with the desktop's handler. A failed save is reported in an "Ошибка"
    // box and nothing is opened. Returns whether a file was written.
    static bool exportFrdo(QWidget *parent, const FilterListType &filters,
                           const QString &startDirectory);

    // Builds the sheet of the records that pass filters: the header in row 1,
    // one row per record from row 2 on. Returns the number of records written.
    static int writeSheet(Workbook &book, const FilterListType &filters);
    // writeSheet() and save to path. Returns whether the file was written;
    // *error tells why not.
    static bool writeFile(const QString &path, const FilterListType &filters,
                          QString *error = nullptr, int *written = nullptr);

    // The record query: the columns of ZelDocuments the sheet and the
    // filters read, with the class label "classNumber_", and the columns of
    // the record's ZelFrdo row (records without one are left out), templates
    // excluded, ordered by zelId so two exports of one register are
    // identical.
    static QString recordQuery();

    // Header text and width of a column (1..33); width -1: the default width.
    static QStringList headerTexts();
    static double columnWidth(int column);

    // The 33 cell texts of one record of recordQuery().
    static QStringList rowValues(const QSqlRecord &record);
};

// Writes the header row (row 1) of the FRDO sheet and sets the column widths.
void writeFrdoHeader(Workbook &book);
