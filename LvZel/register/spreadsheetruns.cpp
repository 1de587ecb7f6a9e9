/*
 * Runs the register's Excel exports and its import on behalf of a window. An export goes through
 * one chain: ask for a path, stop on an empty one, put up the wait cursor, fill a Workbook, and
 * hand it to saveAndOpen(), whose result becomes the export's result. The run and export pairs
 * split the notice from the work, so the export half can be called without the notice. The import
 * reads the file first, then refreshes the register, and then reports. No state is kept between
 * calls; the one thing remembered is the caller's notice flag, passed by pointer.
 */
#include "spreadsheetruns.h"

#include "busycursor.h"
#include "controldraftexport.h"
#include "frdoexport.h"
#include "lvlog.h"
#include "messagebox.h"
#include "producttypeinfo.h"
#include "savefilepath.h"
#include "spreadsheetexport.h"
#include "workbook.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include <optional>

// The infix brings its own dashes, so "-export-" and 5 March 2024 end in
// "-export-2024-03-05.xlsx". Year first makes the files of one product and infix sort by date when
// sorted by name.
QString SpreadsheetRuns::proposedPath(
    const QString &startDirectory, const QString &infix, const QDate &day)
{
    return startDirectory + QLatin1Char('/') + ProductTypeInfo::productName() + infix
        + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

QString SpreadsheetRuns::askTargetPath(
    QWidget *parent, const QString &startDirectory, const QString &infix)
{
    return askSaveFilePath(parent, QStringLiteral("Экспорт в Excel"),
        proposedPath(startDirectory, infix), QStringLiteral("Excel files (*.xlsx)"),
        QStringLiteral("xlsx"));
}

// The result speaks of the save alone: whether the desktop finds a program for the file does not
// change it.
bool SpreadsheetRuns::saveAndOpen(QWidget *parent, Workbook &document, const QString &path)
{
    if (!document.saveAs(path)) {
        // Both texts go into one arg() call, which fills %1 and %2 in a single pass. With chained
        // calls a path that itself contains "%2" would be taken for a place marker.
        MessageBox::critical(parent, QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось сохранить файл %1.\n%2")
                .arg(QDir::toNativeSeparators(path), document.errorString()));
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

// A null askBefore means the same as a cleared flag: no box. The flag is only ever cleared here,
// so turning the notice on again is up to the caller.
void SpreadsheetRuns::showFilterNotice(QWidget *parent, bool *askBefore)
{
    if (!askBefore || !*askBefore)
        return;
    bool dontAskAgain = false;
    MessageBox::withDontAskAgain(parent, QMessageBox::Information,
        QStringLiteral("Экспорт в Excel"),
        QStringLiteral("При экспорте в Excel будут применены текущие "
                       "настройки фильтрации"),
        QMessageBox::Ok, QMessageBox::Ok, &dontAskAgain);
    if (dontAskAgain)
        *askBefore = false;
}

bool SpreadsheetRuns::exportTo(
    QWidget *parent, int mode, const QString &startDirectory, const FilterListType &filters)
{
    // Tested ahead of the dialog, so that an unknown mode does not make the user choose a file for
    // nothing.
    if (!SpreadsheetExport::isKnownMode(mode))
        return false;
    const QString path = askTargetPath(parent, startDirectory);
    if (path.isEmpty())
        return false;
    return exportToFile(parent, mode, path, filters);
}

bool SpreadsheetRuns::exportToFile(
    QWidget *parent, int mode, const QString &path, const FilterListType &filters)
{
    // Created once the path is known, so the save dialog of exportTo() has already closed under
    // the normal cursor.
    const BusyCursor busy;
    Workbook document(SpreadsheetExport::workbookMode(mode));
    // A false from fill() returns before saveAndOpen(), so neither its error box nor the opening
    // of a file follows.
    if (!SpreadsheetExport::fill(document, mode, filters))
        return false;
    return saveAndOpen(parent, document, path);
}

bool SpreadsheetRuns::exportDocuments(QWidget *parent, bool *askBeforeExport,
    const QString &startDirectory, const FilterListType &filters)
{
    // The notice offers OK alone and returns nothing, so it cannot stop the export; cancelling is
    // done in the file dialog that comes next.
    showFilterNotice(parent, askBeforeExport);
    return exportTo(parent, SpreadsheetExport::Full, startDirectory, filters);
}

void SpreadsheetRuns::runFrdo(
    QWidget *parent, const FilterListType &filters, const QString &startDirectory, bool *askBefore)
{
    showFilterNotice(parent, askBefore);
    exportFrdo(parent, filters, startDirectory);
}

bool SpreadsheetRuns::exportFrdo(
    QWidget *parent, const FilterListType &filters, const QString &startDirectory)
{
    const QString path = askTargetPath(parent, startDirectory, QStringLiteral("-FRDO-export-"));
    if (path.isEmpty())
        return false;
    const BusyCursor busy;
    Workbook book(Workbook::Streaming);
    FrdoExport::writeSheet(book, filters);
    return saveAndOpen(parent, book, path);
}

void SpreadsheetRuns::runControlDraft(
    QWidget *parent, const FilterListType &filters, const QString &startDirectory, bool *askBefore)
{
    // The flag follows the rule of showFilterNotice(), but the box is built separately here. A
    // change to the notice's wording has to be made in both places.
    if (askBefore && *askBefore) {
        bool dontAsk = false;
        MessageBox::withDontAskAgain(nullptr, QMessageBox::Information, QString(),
            QStringLiteral("При экспорте в Excel будут применены текущие настройки фильтрации"),
            QMessageBox::Ok, QMessageBox::Ok, &dontAsk);
        if (dontAsk)
            *askBefore = false;
    }
    exportControlDraft(parent, filters, startDirectory);
}

bool SpreadsheetRuns::exportControlDraft(
    QWidget *parent, const FilterListType &filters, const QString &startDirectory)
{
    const QString path = askTargetPath(parent, startDirectory);
    if (path.isEmpty())
        return false;
    const BusyCursor busy;
    // A sheet a record: each goes to the file's library once written, so
    // that the draft holds no more than one sheet of its own at any size.
    Workbook book(Workbook::SheetStreaming);
    ControlDraftExport::writeSheets(book, filters);
    return saveAndOpen(parent, book, path);
}

void SpreadsheetRuns::runImport(
    QWidget *parent, const QString &startDirectory, const std::function<void()> &refreshRegister)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Импорт из Excel"),
        startDirectory, QStringLiteral("Excel files (*.xlsx)"));
    // The dialog gives an empty string when cancelled; the register is then neither changed nor
    // refreshed.
    if (path.isEmpty())
        return;
    runImportFile(parent, path, refreshRegister);
}

SpreadsheetImport::Result SpreadsheetRuns::runImportFile(
    QWidget *parent, const QString &path, const std::function<void()> &refreshRegister)
{
    // An optional, so that the wait cursor can be ended by reset() before the function returns, as
    // is done ahead of the outcome box.
    std::optional<BusyCursor> busy(std::in_place);
    const SpreadsheetImport::Result result = SpreadsheetImport::importFile(path);
    LV_LOG << "import" << path << "stored" << result.recordsStored << "failed"
           << result.recordsFailed << "errors" << result.errorLines.size();
    if (!result.readable) {
        MessageBox::warning(parent, QStringLiteral("Импорт."),
            SpreadsheetImport::resultText(result) + QStringLiteral("\n")
                + QDir::toNativeSeparators(path));
        return result;
    }
    if (result.rowsRead == 0) {
        // Most often data on another sheet than the active one: say which
        // sheet was read, and change nothing.
        busy.reset();
        MessageBox::warning(
            parent, QStringLiteral("Импорт."), SpreadsheetImport::resultText(result));
        return result;
    }
    // Done before the outcome box, so the register behind it already shows the new records. It
    // runs even when no record was stored, as long as rows were read. The test is needed because
    // calling an empty std::function throws.
    if (refreshRegister)
        refreshRegister();
    busy.reset();
    MessageBox::show(parent, QMessageBox::NoIcon, QStringLiteral("Импорт."),
        SpreadsheetImport::resultText(result), QMessageBox::Ok);
    // The log comes after the box is closed and is opened only if it was written; a failure to
    // write it leaves the returned result as it is.
    if (result.hasErrors()) {
        const QString log = SpreadsheetImport::logPath();
        if (SpreadsheetImport::writeLog(log, path, result.errorLines))
            QDesktopServices::openUrl(QUrl::fromLocalFile(log));
    }
    return result;
}
