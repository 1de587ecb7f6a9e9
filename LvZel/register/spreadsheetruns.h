#pragma once

#include "filterlisttype.h"
#include "spreadsheetimport.h"

#include <QDate>
#include <QString>

#include <functional>

class QWidget;
class Workbook;

// The clerk's spreadsheet runs from the main window: the questions (the
// target file, the filter notice, the file to import), the wait cursor, the
// boxes that report the outcome, and opening what was written. The sheets
// themselves are made and read by exchange/, which asks nothing.
//
// The main window calls:
//   exportDocuments()  - its Export action: the notice, then the full export;
//   exportTo()         - with a SpreadsheetExport::Mode (the certificate book
//                        action passes CertificateBook; RegisterDetails and
//                        RegisterCertificates are reached through exportTo_);
//   runFrdo()          - its action "ФРДО";
//   runControlDraft()  - its action "Контрольный черновик";
//   runImport()        - its Import action.
class SpreadsheetRuns
{
public:
    SpreadsheetRuns() = delete;

    // startDirectory + "/" + product name + infix + "yyyy-MM-dd" + ".xlsx"
    static QString proposedPath(const QString &startDirectory,
        const QString &infix = QStringLiteral("-export-"), const QDate &day = QDate::currentDate());
    // The save-file dialog ("Экспорт в Excel"); empty when cancelled. A name
    // typed without ".xlsx" gets it.
    static QString askTargetPath(QWidget *parent, const QString &startDirectory,
        const QString &infix = QStringLiteral("-export-"));
    // Saves and opens the written file. A failed save shows an "Ошибка" box
    // naming the file and opens nothing. Returns whether it was saved.
    static bool saveAndOpen(QWidget *parent, Workbook &document, const QString &path);
    // The notice "При экспорте в Excel будут применены текущие настройки
    // фильтрации" when *askBefore is set; its check box clears *askBefore.
    static void showFilterNotice(QWidget *parent, bool *askBefore);

    // Asks for the file, writes the mode's workbook, saves and opens it.
    // Returns whether a file was written.
    static bool exportTo(
        QWidget *parent, int mode, const QString &startDirectory, const FilterListType &filters);
    // The same without the dialog.
    static bool exportToFile(
        QWidget *parent, int mode, const QString &path, const FilterListType &filters);
    // The Export action: the notice, then the full export.
    static bool exportDocuments(QWidget *parent, bool *askBeforeExport,
        const QString &startDirectory, const FilterListType &filters);

    // The FRDO action: when *askBefore is set, the notice of the full export
    // (its check box clears *askBefore); then exportFrdo().
    static void runFrdo(QWidget *parent, const FilterListType &filters,
        const QString &startDirectory, bool *askBefore);
    // Asks for the file (proposing product name + "-FRDO-export-" + today's
    // date + ".xlsx" in startDirectory), writes the workbook and opens it
    // with the desktop's handler. A failed save is reported in an "Ошибка"
    // box and nothing is opened. Returns whether a file was written.
    static bool exportFrdo(
        QWidget *parent, const FilterListType &filters, const QString &startDirectory);

    // The control draft action: when *askBefore is set, the notice (no
    // parent, no title) with "Больше не предупреждать", whose check box
    // clears *askBefore; then exportControlDraft().
    static void runControlDraft(QWidget *parent, const FilterListType &filters,
        const QString &startDirectory, bool *askBefore);
    // Asks for the file (proposing product name + "-export-" + today's date
    // + ".xlsx" in startDirectory), writes the workbook and opens it with
    // the desktop's handler. A failed save is reported in an "Ошибка" box
    // and nothing is opened. Returns whether a file was written.
    static bool exportControlDraft(
        QWidget *parent, const FilterListType &filters, const QString &startDirectory);

    // The Import action: asks for a file (starting in startDirectory), then
    // runImportFile(). refreshRegister is called when records may have
    // changed.
    static void runImport(QWidget *parent, const QString &startDirectory,
        const std::function<void()> &refreshRegister);
    // Imports path, refreshes the register, shows the outcome and, when
    // values were unreadable, writes the import log and opens it.
    static SpreadsheetImport::Result runImportFile(
        QWidget *parent, const QString &path, const std::function<void()> &refreshRegister);
};
