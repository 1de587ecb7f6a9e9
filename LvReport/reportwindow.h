#pragma once

#include "lvreport_global.h"

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

class AbstractField;
class DataManagerDockWidget;
class ProjectViewWidget;
class ReportPage;
class StructureDockWidget;
class TableField;
class QAction;
class QCloseEvent;
class QDockWidget;
class QKeyEvent;
class QShowEvent;

namespace Ui {
class ReportWindow;
}

// The template designer's main window: edits one template (a ReportPage) on
// the canvas, saves it back to its file, previews and prints it. The window
// owns its page: it frees a page it replaces, and its own page when it is
// destroyed (after the canvas that shows it). Application-modal; deletes
// itself when closed.
class LVREPORT_EXPORT ReportWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ReportWindow(QWidget *parent = nullptr);
    ~ReportWindow() override;

    // The most recently constructed window, null once it is destroyed.
    static ReportWindow *instance();

    // Loads a template file into a new page and shows it. A missing file
    // changes nothing; a file that cannot be loaded is reported, the window
    // keeps its page and file name and deletes itself shortly after.
    bool openFile(const QString &fileName);
    // The page being edited; never null.
    ReportPage *reportPage() const { return page; }
    // Shows page and takes it over; the page shown before is freed.
    void setReportPage(ReportPage *page);
    void updateScene();
    void print();

    QString currentFileName() const { return fileName; }
    bool isEdited() const { return edited; }
    ProjectViewWidget *projectViewWidget() const;
    StructureDockWidget *structureDockWidget() const;
    DataManagerDockWidget *dataManagerDockWidget() const;

    // Ends an edit still open in "Свойства", so that the typed value is in
    // the template before a command acts on it. Every command runs it first.
    void commitPendingEdits();

    // The designer's own settings file ("<generic data>/LV-Software/settings.ini").
    static QString settingsFilePath();

signals:
    void moveField(Qt::ArrowType direction);
    void zoomIn();
    void zoomOut();

public slots:
    // Places a table the table editor has built and adds it to the template.
    void on_tableFieldCreated(TableField *f);
    void setEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void on_actionExit_triggered();
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    bool on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionLoadBackgroundImage_triggered();
    void on_actionLoadBackgroundImage2_triggered();
    void on_actionOptions_triggered();
    void on_updateOptions();
    void on_actionZoomIn_triggered();
    void on_actionZoomOut_triggered();
    void on_actionAddTextField_triggered();
    void on_actionAddTableField_triggered();
    void on_actionDeleteField_triggered();
    void on_actionPrint_triggered();
    void updateTitle();
    void on_action_QR_triggered();

private:
    bool checkSaved();
    bool saveFile(const QString &name);
    void createProjectWidget();
    void disconnectAll();
    void writeSettings();
    // Whether the settings file holds a window layout of the user's.
    bool readSettings();
    // A window without a stored layout: a size that fits the screen.
    void applyFirstWindowSize();
    // ... and docks that show their contents, the canvas keeping half.
    void applyFirstDockWidths();
    void clearEditedLater();
    void replacePage(ReportPage *newPage);
    // Centres a new field of its size in the visible canvas, 2 mm further
    // right and down for every field already on the page.
    void placeField(AbstractField *field);
    // Appends a placed field to the page and selects its new canvas item.
    void addFieldToPage(AbstractField *field);
    // Ties action and dock: the action is checked while the dock is shown,
    // toggling it shows or hides the dock.
    void pairDockWithAction(QDockWidget *dock, QAction *action);

    Ui::ReportWindow *ui;
    QPointer<ProjectViewWidget> projectView;
    QPointer<StructureDockWidget> structureDock;
    QPointer<DataManagerDockWidget> dataDock;
    QString fileName;
    QString currentPath;
    ReportPage *page = nullptr;
    bool edited = false;
    QList<QMetaObject::Connection> connections;
    QTranslator translator;
    bool translatorInstalled = false;
    // No stored layout: the docks get their widths when first shown.
    bool m_firstLayout = false;
};
