/*
 * Builds the main window around the register table, the filter panel and the banner strip, and
 * routes menu actions to them. Filter changes flow from the panel to the table, while exports read
 * the panel's current list when they start. Selection changes flow back from the table and decide
 * which record actions are visible. Record and template dialogs are made on demand, wired to the
 * table and the print engine, and remembered by pointers that hold the latest one. Settings are
 * read shortly after construction and written in the destructor, while the table still exists.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "banner.h"
#include "database.h"
#include "documenteditdialog.h"
#include "documentstable.h"
#include "engine.h"
#include "filterdockwidget.h"
#include "optionsdialog.h"
#include "producttypeinfo.h"
#include "selecttemplatedialog.h"
#include "spreadsheetexport.h"
#include "spreadsheetruns.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// With 0 selected records both flags are false, with 1 both are true, and with 3 only
// removeAndPrint is.
RecordActionVisibility recordActionVisibility(int selectedCount)
{
    RecordActionVisibility visibility;
    visibility.removeAndPrint = selectedCount > 0;
    visibility.editAndCopy = selectedCount == 1;
    return visibility;
}

MainWindow::MainWindow(QWidget *parent)
    : LvMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    // setupUi also connects the on_..._triggered slots by name, so renaming a slot or its action
    // in the form breaks the link without a compile error.
    ui->setupUi(this);

    toolBarAction = ui->actionShowToolbar;
    bannerAction = ui->actionShowBanner;

    setWindowTitle(ProductTypeInfo::titleVersion());

    // The strip starts downloading its banner list at once.
    auto *banner = new Banner(this);
    bannerWidget = banner;
    banner->setVisible(true);

    // No context menu on the menu bar or the tool bar; the tool bar stays in
    // its place.
    setContextMenuPolicy(Qt::NoContextMenu);
    ui->toolBar->setMovable(false);
    ui->toolBar->setFloatable(false);

    // Runs from the event loop, after the widgets below have been made; with this window as
    // context, the call is dropped if the window goes first.
    QTimer::singleShot(500, this, [this] { loadSettings(); });

    // Made without a parent: adding it to the inner layout below gives it one, and with that an
    // owner.
    registerTable = new DocumentsTable();
    connect(registerTable, &DocumentsTable::documentClicked, this, &MainWindow::onDocumentEdit);
    connect(registerTable, &DocumentsTable::documetsForFillSelected, this,
        &MainWindow::onDocumetsForFillSelected);
    connect(registerTable, &DocumentsTable::documentPrint, printEngine, &Engine::onDocumentPrint);
    connect(registerTable, &DocumentsTable::documentsPrint, printEngine, &Engine::onDocumentsPrint);
    // A view gets a new selection model whenever setModel is called, so this connection lasts only
    // while the table keeps its present model.
    connect(registerTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { onSelectionChanged(); });
    // The table emits unselect after applying a new filter, when its selection has been cleared.
    connect(registerTable, &DocumentsTable::unselect, this, [this] { onUpdateIcons(0); });

    filterPanel = new FilterDockWidget();
    // Freezes the width that the panel's constructor worked out for the form, so the table takes
    // the rest of the row.
    filterPanel->setFixedWidth(filterPanel->width());
    // The action and the panel follow each other in both directions. The exchange ends by itself,
    // because setChecked with an unchanged value emits no toggled.
    connect(filterPanel, &QDockWidget::visibilityChanged, this,
        [this](bool) { ui->actionFilter->setChecked(filterPanel && filterPanel->isVisible()); });
    connect(ui->actionFilter, &QAction::toggled, this, [this](bool checked) {
        if (filterPanel)
            filterPanel->setVisible(checked);
    });

    auto *inner = new QWidget();
    auto *innerLayout = new QHBoxLayout(inner);
    innerLayout->addWidget(registerTable);
    innerLayout->addWidget(filterPanel);

    auto *outer = new QWidget(this);
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->addWidget(banner);
    outerLayout->addWidget(inner);
    // The window now owns outer and, through it, the banner, the table and the panel; the
    // destructor relies on this to delete them together.
    setCentralWidget(outer);

    // The panel sent its first, neutral list from its own constructor, before this connection, so
    // the table has not filtered anything yet and still shows the whole register.
    connect(filterPanel, &FilterDockWidget::filtersChanged, registerTable,
        &DocumentsTable::onFiltersChanged);

    // The window is shown and its pending events handled before the panel's action is ticked and
    // the record actions are hidden, as nothing is selected yet.
    show();
    QApplication::processEvents();
    ui->actionFilter->setChecked(true);
    onUpdateIcons(0);
    QApplication::processEvents();
}

DocumentsTable *MainWindow::documentsTable() const
{
    return registerTable.data();
}

FilterDockWidget *MainWindow::filterDockWidget() const
{
    return filterPanel.data();
}

// The chooser opened last, whether for a new record or for filling selected ones.
SelectTemplateDialog *MainWindow::templateChooserDialog() const
{
    return templateChooser.data();
}

// The dialog made last, for a record or a template; each new dialog takes the place of the one
// before.
DocumentEditDialog *MainWindow::documentEditDialog() const
{
    return documentDialog.data();
}

MainWindow::~MainWindow()
{
    // Must come before the widgets are deleted, because the column geometry is read from the live
    // table.
    saveSettings();
    // The register table and the filter panel go while the database object
    // still exists (the base destructor closes it).
    delete takeCentralWidget();
}

void MainWindow::onSelectionChanged()
{
    // An empty register or a missing model leaves the count at 0, which hides the record actions.
    int count = 0;
    if (registerTable && registerTable->model() && registerTable->model()->rowCount() > 0)
        count = registerTable->selectionModel()->selectedRows(0).count();
    onUpdateIcons(count);
}

void MainWindow::onUpdateIcons(int selectedCount)
{
    const RecordActionVisibility visibility = recordActionVisibility(selectedCount);
    ui->actionRemove->setVisible(visibility.removeAndPrint);
    ui->actionPrint->setVisible(visibility.removeAndPrint);
    ui->actionEdit->setVisible(visibility.editAndCopy);
    ui->actionCopy->setVisible(visibility.editAndCopy);
}

QString MainWindow::dataSettingsPath() const
{
    return Database::dataPath() + QStringLiteral("/settings.ini");
}

void MainWindow::saveSettings()
{
    LvMainWindow::saveSettings();

    QSettings settings(dataSettingsPath(), QSettings::IniFormat);
    // The group is named after the product, which keeps these keys apart from another product's in
    // the same file. loadSettings must open the same group.
    settings.beginGroup(ProductTypeInfo::productName());
    settings.setValue(QStringLiteral("askBeforeExportFrdo"), askBeforeExportFrdo);
    settings.setValue(QStringLiteral("askBeforeExportControl"), askBeforeExportControl);
    settings.setValue(QStringLiteral("showToolBar"), toolBarVisible);
    settings.setValue(QStringLiteral("showBanner"), bannerVisible);
    // Has to run before endGroup, so that the column keys land in the product's group, where
    // loadSettings looks for them.
    if (registerTable)
        registerTable->saveColumnsGeometry(&settings, QStringLiteral("Zel"));
    settings.endGroup();
    settings.sync();
}

// A key missing from the file counts as true, so on a first start the questions are asked and both
// strips are on.
void MainWindow::loadSettings()
{
    LvMainWindow::loadSettings();

    QSettings settings(dataSettingsPath(), QSettings::IniFormat);
    settings.beginGroup(ProductTypeInfo::productName());
    askBeforeExportControl
        = settings.value(QStringLiteral("askBeforeExportControl"), true).toBool();
    askBeforeExportFrdo = settings.value(QStringLiteral("askBeforeExportFrdo"), true).toBool();
    toolBarVisible = settings.value(QStringLiteral("showToolBar"), true).toBool();
    bannerVisible = settings.value(QStringLiteral("showBanner"), true).toBool();

    ui->actionShowToolbar->setChecked(toolBarVisible);
    // The tick is set without telling listeners; the strip itself is shown or hidden directly
    // below, and the earlier blocking state is then restored.
    const bool blocked = ui->actionShowBanner->blockSignals(true);
    ui->actionShowBanner->setChecked(bannerVisible);
    ui->actionShowBanner->blockSignals(blocked);
    if (bannerWidget)
        bannerWidget->setVisible(bannerVisible);

    // Still inside the product's group, matching the place where saveSettings wrote the columns.
    if (registerTable)
        registerTable->restoreColumnsGeometry(&settings, QStringLiteral("Zel"));
    settings.endGroup();
}

// Leaves the event loop with code 0; the settings are written later, when the window is destroyed.
void MainWindow::on_actionExit_triggered()
{
    QCoreApplication::exit(0);
}

// The wiring shared by all record and template dialogs; the caller then loads the content and
// shows the dialog. The table asks the dialog for its record id at each save, so it can be
// connected before a record is set.
DocumentEditDialog *MainWindow::createDocumentDialog()
{
    auto *dialog = new DocumentEditDialog(this);
    documentDialog = dialog;
    if (registerTable)
        registerTable->followRecordDialog(dialog);
    connect(dialog, &DocumentEditDialog::documentPrint, printEngine, &Engine::onDocumentPrint);
    return dialog;
}

// An id of -1 opens an empty template. An open chooser is connected as well, so that its list is
// refilled after each save and shows the new or renamed template.
void MainWindow::openTemplateDialog(int sqlDocId)
{
    DocumentEditDialog *dialog = createDocumentDialog();
    if (templateChooser)
        connect(dialog, &DocumentEditDialog::documentsUpdated, templateChooser,
            &SelectTemplateDialog::fillListWidget);
    dialog->setDocument(sqlDocId);
    dialog->setTemplateMode(true);
    dialog->show();
}

void MainWindow::onNewTemplate()
{
    openTemplateDialog(-1);
}

void MainWindow::onTemplateEdit(int sqlDocId)
{
    openTemplateDialog(sqlDocId);
}

void MainWindow::onDocumentEdit(int sqlDocId)
{
    // The register's "add new" asks with -1: a new record starts in the
    // chooser.
    if (sqlDocId < 0) {
        on_actionCreateDoc_triggered();
        return;
    }
    DocumentEditDialog *dialog = createDocumentDialog();
    dialog->setDocument(sqlDocId);
    dialog->show();
}

// Reached when a template is picked in the chooser: the dialog starts from that template instead
// of loading an existing record.
void MainWindow::onDocumentFromTemplateCreate(int templateId)
{
    DocumentEditDialog *dialog = createDocumentDialog();
    dialog->createFromTemplate(templateId);
    dialog->show();
}

void MainWindow::on_actionCreateDoc_triggered()
{
    auto *chooser = new SelectTemplateDialog(this);
    // Set before the user can ask for a template dialog, since openTemplateDialog finds the
    // chooser to refresh through this pointer.
    templateChooser = chooser;
    connect(chooser, &SelectTemplateDialog::zelIdSelected, this,
        &MainWindow::onDocumentFromTemplateCreate);
    connect(chooser, &SelectTemplateDialog::newTemplate, this, &MainWindow::onNewTemplate);
    connect(chooser, &SelectTemplateDialog::editTemplate, this, &MainWindow::onTemplateEdit);
    chooser->show();
}

// Here the choice goes straight to the table, which holds the ids waiting to be filled, and no
// record dialog opens. Creating and editing templates works as in the other chooser.
void MainWindow::onDocumetsForFillSelected()
{
    auto *chooser = new SelectTemplateDialog(this);
    templateChooser = chooser;
    chooser->setUpdateFromTemplateMode();
    connect(chooser, &SelectTemplateDialog::newTemplate, this, &MainWindow::onNewTemplate);
    connect(chooser, &SelectTemplateDialog::editTemplate, this, &MainWindow::onTemplateEdit);
    if (registerTable)
        connect(chooser, &SelectTemplateDialog::templateForFillSelected, registerTable,
            &DocumentsTable::onTemplateForFillSelected);
    chooser->show();
}

void MainWindow::on_actionSettings_triggered()
{
    auto *dialog = new OptionsDialog(this);
    dialog->show();
}

void MainWindow::on_actionEditor_triggered()
{
    openTemplateEditor();
}

void MainWindow::on_actionPreferences_triggered()
{
    showPreferences();
}

void MainWindow::on_actionSaveDb_triggered()
{
    saveBackup();
}

void MainWindow::on_actionLoadDb_triggered()
{
    loadBackup();
    // The register shows the database as it is now, whatever the outcome.
    if (registerTable)
        registerTable->updateData();
}

// This and the next three actions pass no ids: the table works them out itself.
void MainWindow::on_actionRemove_triggered()
{
    if (registerTable)
        registerTable->onDeleteAction();
}

void MainWindow::on_actionPrint_triggered()
{
    if (registerTable)
        registerTable->onPrintAction();
}

void MainWindow::on_actionEdit_triggered()
{
    if (registerTable)
        registerTable->onEditAction();
}

void MainWindow::on_actionCopy_triggered()
{
    if (registerTable)
        registerTable->onCopyRecordAction();
}

void MainWindow::on_actionAbout_triggered()
{
    showAbout();
}

void MainWindow::on_actionCheckUpdates_triggered()
{
    checkUpdates(false);
}

void MainWindow::on_actionTips_triggered()
{
    showTips();
}

// Reads the form at the moment of the call. Without a panel the list is empty, which restricts
// nothing.
FilterListType MainWindow::currentFilters() const
{
    return filterPanel ? filterPanel->filterList() : FilterListType();
}

void MainWindow::importDocuments()
{
    // An import only adds records: the register reads just those.
    SpreadsheetRuns::runImport(this, startDirectory, [this] {
        if (registerTable)
            registerTable->updateNewRecords();
    });
}

// The flag goes by address, so a value written there by the run stays with this window.
void MainWindow::exportDocuments()
{
    SpreadsheetRuns::exportDocuments(this, &askBeforeExport, startDirectory, currentFilters());
}

void MainWindow::on_actionImport_triggered()
{
    importDocuments();
}

void MainWindow::on_actionExport_triggered()
{
    exportDocuments();
}

// Full takes the exportToNew route; other modes, such as CertificateBook, go on with the mode
// unchanged. Both routes use the current filter.
void MainWindow::exportTo_(int exportMode)
{
    if (exportMode == SpreadsheetExport::Full) {
        exportToNew();
        return;
    }
    SpreadsheetRuns::exportTo(this, exportMode, startDirectory, currentFilters());
}

void MainWindow::exportToNew()
{
    SpreadsheetRuns::exportTo(this, SpreadsheetExport::Full, startDirectory, currentFilters());
}

// The question flag is passed by address, and saveSettings later stores whatever value it then
// holds; the control draft below does the same with its own flag.
void MainWindow::on_actionFrdo_triggered()
{
    SpreadsheetRuns::runFrdo(this, currentFilters(), startDirectory, &askBeforeExportFrdo);
}

void MainWindow::on_actionExcelControl_triggered()
{
    SpreadsheetRuns::runControlDraft(
        this, currentFilters(), startDirectory, &askBeforeExportControl);
}

void MainWindow::on_actionExportExcelCompact_triggered()
{
    exportTo_(SpreadsheetExport::CertificateBook);
}

void MainWindow::on_actionForumUrl_triggered()
{
    openForum();
}

// triggered comes from a user's click and not from setChecked, so loading the settings does not
// pass through here.
void MainWindow::on_actionShowBanner_triggered(bool checked)
{
    showBanner(checked);
}

void MainWindow::on_actionShowToolbar_triggered(bool checked)
{
    // Remembered for saveSettings, which stores this member and does not ask the tool bar.
    toolBarVisible = checked;
    ui->toolBar->setVisible(checked);
}
