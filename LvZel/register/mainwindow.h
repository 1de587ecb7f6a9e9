#pragma once

#include "filterlisttype.h"
#include "lvmainwindow.h"

#include <QPointer>

#include <memory>

class DocumentEditDialog;
class DocumentsTable;
class FilterDockWidget;
class SelectTemplateDialog;
class QItemSelection;

namespace Ui {
class MainWindow;
}

// Which record actions of the tool bar a selection of selectedCount rows
// shows: removing and printing for one row or more, editing and copying for
// exactly one.
struct RecordActionVisibility
{
    bool removeAndPrint = false;
    bool editAndCopy = false;
};
RecordActionVisibility recordActionVisibility(int selectedCount);

// The register window, the one main window of the program: menus, tool bar,
// the register table with the filter panel beside it, and the window's own
// share of the settings. Constructing it shows it.
class MainWindow : public LvMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    DocumentsTable *documentsTable() const;
    FilterDockWidget *filterDockWidget() const;

    bool isAskBeforeExportFrdo() const { return askBeforeExportFrdo; }
    bool isAskBeforeExportControl() const { return askBeforeExportControl; }

    // The template chooser and the record dialog opened last (null once
    // closed).
    SelectTemplateDialog *templateChooserDialog() const;
    DocumentEditDialog *documentEditDialog() const;

public slots:
    void importDocuments() override;
    void exportDocuments() override;
    void saveSettings() override;
    void loadSettings() override;

private slots:
    void on_actionExit_triggered();
    void onNewTemplate();
    void onDocumentEdit(int sqlDocId);
    void onDocumetsForFillSelected();
    void onTemplateEdit(int sqlDocId);
    void onDocumentFromTemplateCreate(int templateId);
    void on_actionCreateDoc_triggered();
    void on_actionSettings_triggered();
    void on_actionEditor_triggered();
    void on_actionPreferences_triggered();
    void onUpdateIcons(int selectedCount);
    void on_actionImport_triggered();
    void on_actionExport_triggered();
    void on_actionSaveDb_triggered();
    void on_actionLoadDb_triggered();
    void on_actionRemove_triggered();
    void on_actionPrint_triggered();
    void on_actionEdit_triggered();
    void on_actionCopy_triggered();
    void on_actionAbout_triggered();
    void on_actionCheckUpdates_triggered();
    // Spreadsheet exports. exportTo_ also reaches the register blocks (modes
    // 0 and 1), which no action offers: only by name through the meta-object.
    void exportTo_(int exportMode);
    void exportToNew();
    void on_actionTips_triggered();
    void on_actionFrdo_triggered();
    void on_actionExcelControl_triggered();
    void on_actionExportExcelCompact_triggered();
    void on_actionForumUrl_triggered();
    void on_actionShowBanner_triggered(bool checked);
    void on_actionShowToolbar_triggered(bool checked);

private:
    void onSelectionChanged();
    // The filter panel's current filters, which every export applies.
    FilterListType currentFilters() const;
    // A record dialog with the window as parent, connected to the register
    // and the print engine, kept as documentDialog.
    DocumentEditDialog *createDocumentDialog();
    // A record dialog for a template; a save also refreshes an open chooser.
    void openTemplateDialog(int sqlDocId);
    QString dataSettingsPath() const;

    std::unique_ptr<Ui::MainWindow> ui;
    bool askBeforeExportFrdo = true;
    bool askBeforeExportControl = true;
    QPointer<DocumentsTable> registerTable;
    QPointer<FilterDockWidget> filterPanel;
    QPointer<SelectTemplateDialog> templateChooser;
    QPointer<DocumentEditDialog> documentDialog;
};
