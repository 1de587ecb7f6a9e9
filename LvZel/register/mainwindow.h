#pragma once

#include "filterlisttype.h"
#include "lvmainwindow.h"

#include <QPointer>

#include <memory>

class DocumentsTable;
class FilterDockWidget;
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

public slots:
    void saveSettings() override;
    void loadSettings() override;

private slots:
    void on_actionExit_triggered();
    void on_actionEditor_triggered();
    void onUpdateIcons(int selectedCount);
    void on_actionSaveDb_triggered();
    void on_actionLoadDb_triggered();
    void on_actionRemove_triggered();
    void on_actionPrint_triggered();
    void on_actionEdit_triggered();
    void on_actionCopy_triggered();
    void on_actionForumUrl_triggered();
    void on_actionShowBanner_triggered(bool checked);
    void on_actionShowToolbar_triggered(bool checked);

private:
    void onSelectionChanged();
    void disableWaitingActions();
    QString dataSettingsPath() const;

    std::unique_ptr<Ui::MainWindow> ui;
    bool askBeforeExportFrdo = true;
    bool askBeforeExportControl = true;
    QPointer<DocumentsTable> registerTable;
    QPointer<FilterDockWidget> filterPanel;
};
