/*
 * Runs the designer's main window: it holds the page, shows it through a canvas and two docks, and
 * turns actions and keys into changes of the page. Opening a file, New and setReportPage() all go
 * through replacePage(), which wires the new page up before the old one is deleted. Editing
 * commands first call commitPendingEdits() and then mark the template with setEdited();
 * checkSaved() reads that mark before the window closes or moves to another template. The layout
 * and the last folder live in a settings file that is read back after a page is replaced.
 */
#include "reportwindow.h"
#include "ui_reportwindow.h"

#include "datamanagerdockwidget.h"
#include "designerlayout.h"
#include "edittablefielddialog.h"
#include "fieldgraphicsitem.h"
#include "lvlog.h"
#include "movekey.h"
#include "mygraphicsscene.h"
#include "mygraphicsview.h"
#include "projectviewwidget.h"
#include "qrfield.h"
#include "reportpage.h"
#include "savefiledialog.h"
#include "structuredockwidget.h"
#include "tablefield.h"
#include "textfield.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {
// The window constructed last. Its destructor clears the pointer, but an older window that dies
// later leaves a newer one's entry alone.
ReportWindow *s_instance = nullptr;

const QString kFileFilter = QStringLiteral("Report files (*.lvrpt)");
const QString kImageFilter = QStringLiteral("Image Files (*.png *.jpg *.bmp)");
constexpr int kDockMaxWidth = 400;
constexpr quint16 kLeftTop = Qt::AlignLeft | Qt::AlignTop;
const QString kSettingsGroup = QStringLiteral("ReportWindow");

// A plain box without parent, title or icon, as the designer's notices are.
int showBox(const QString &text, const QString &informative, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    // Plain text keeps a path with "<" or "&" in it from being read as markup.
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

// The save dialog of a template: a name typed without ".lvrpt" gets it (the
// open dialog and the print engine look only for such files), and a file of
// the final name is replaced only when the user says so.
QString askTemplateFileName(QWidget *parent, const QString &start)
{
    return askSaveFileName(parent, QStringLiteral("Save file"), start, kFileFilter,
        QStringLiteral("lvrpt"), [](const QString &path) {
            // No is the default button and closing the box does not count as Yes, so a file is
            // replaced only on an explicit answer.
            return showBox(QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                               .arg(QDir::toNativeSeparators(path)),
                       QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes;
        });
}
} // namespace

ReportWindow::ReportWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::ReportWindow)
    , currentPath(QStringLiteral("."))
{
    s_instance = this;

    // Qt's own dialogs in Russian while the designer is open. The meta
    // catalogue "qt_ru" loads nothing without its siblings; qtbase holds the
    // texts the designer shows.
    if (translator.load(
            QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        translatorInstalled = QCoreApplication::installTranslator(&translator);

    ui->setupUi(this);
    // An accepted close deletes the window, so it has to be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    // This window edits the one template it was opened on; the page it
    // shows may be held by the host program.
    ui->actionNew->setEnabled(false);
    ui->actionOpen->setEnabled(false);
    ui->actionSaveAs->setEnabled(false);
    updateTitle();

    // The docks exist before the first project view, so that
    // createProjectWidget can give them the page.
    structureDock = new StructureDockWidget(nullptr);
    addDockWidget(Qt::RightDockWidgetArea, structureDock);
    pairDockWithAction(structureDock, ui->actionStructure);
    structureDock->setMaximumWidth(kDockMaxWidth);

    dataDock = new DataManagerDockWidget(nullptr);
    addDockWidget(Qt::LeftDockWidgetArea, dataDock);
    // Its form floats it; in the window it belongs docked on the left.
    dataDock->setFloating(false);
    pairDockWithAction(dataDock, ui->actionDataManager);
    dataDock->setMaximumWidth(kDockMaxWidth);

    createProjectWidget();

    // Edits in the properties dock mark the template edited for the
    // window's whole life.
    connect(structureDock, &StructureDockWidget::fieldUpdated, this, &ReportWindow::setEdited);
    connect(structureDock, &StructureDockWidget::pageUpdated, this, &ReportWindow::setEdited);

    // Without a stored layout only the window's size is set here; the dock widths wait for the
    // first showEvent().
    m_firstLayout = !readSettings();
    if (m_firstLayout)
        applyFirstWindowSize();
    setAcceptDrops(true);
}

ReportWindow::~ReportWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
    disconnectAll();
    // The canvas points into the page's fields: it goes first, then the
    // page, both here and now (deferred deletions may never run).
    delete projectView.data();
    // The window frees the page it holds, one handed in through setReportPage() included.
    delete page;
    page = nullptr;
    delete ui;
    if (translatorInstalled)
        QCoreApplication::removeTranslator(&translator);
}

ReportWindow *ReportWindow::instance()
{
    return s_instance;
}

QString ReportWindow::settingsFilePath()
{
    // The generic data folder does not depend on the application's name, so the designer finds the
    // same layout from whichever host program opens it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/LV-Software") + QStringLiteral("/settings.ini");
}

ProjectViewWidget *ReportWindow::projectViewWidget() const
{
    return projectView;
}

StructureDockWidget *ReportWindow::structureDockWidget() const
{
    return structureDock;
}

DataManagerDockWidget *ReportWindow::dataManagerDockWidget() const
{
    return dataDock;
}

// A value still open in an editor of the properties dock has to be committed before a command
// saves, deletes or replaces what it belongs to. Committing may itself mark the template edited,
// so callers do it before they look at that flag.
void ReportWindow::commitPendingEdits()
{
    if (structureDock)
        structureDock->commitOpenEditors();
}

void ReportWindow::setEdited()
{
    edited = true;
    updateTitle();
}

void ReportWindow::updateTitle()
{
    QString name;
    // A document without a file gets a fixed title with no star, edited or not; "a.lvrpt" becomes
    // "a.lvrpt*" after an edit.
    if (fileName.isEmpty())
        name = QStringLiteral("Несохранённый документ");
    else
        name = fileName + (edited ? QStringLiteral("*") : QString());
    setWindowTitle(QStringLiteral("Редактор отчёта - %1").arg(name));
}

void ReportWindow::clearEditedLater()
{
    // The reset waits for the event loop, so it also clears marks set by signals while a new page
    // was being wired up. With this window as context, the timer is dropped if the window is
    // destroyed first.
    QTimer::singleShot(1, this, [this] {
        edited = false;
        updateTitle();
    });
}

void ReportWindow::disconnectAll()
{
    // The list ends up empty, ready for the connections of the next canvas.
    while (!connections.isEmpty())
        QObject::disconnect(connections.takeLast());
}

// Builds a fresh canvas for the current page and moves both docks to it. It runs from the
// constructor and from each replacePage(), so connections that would outlive a canvas are kept in
// the list that disconnectAll() empties.
void ReportWindow::createProjectWidget()
{
    disconnectAll();
    if (!page)
        page = new ReportPage(nullptr);

    auto *view = new ProjectViewWidget(page, this);

    // The docks switch to the new page here, before replacePage() deletes the one they showed.
    if (structureDock)
        structureDock->setReportPage(page);
    if (dataDock)
        dataDock->setReportPage(page);

    // The previous canvas is freed at once rather than deferred: the caller
    // may free the page it showed right after this returns.
    QPointer<ProjectViewWidget> previous = projectView;
    setCentralWidget(view);
    projectView = view;
    // The guarded pointer reads null if the old canvas is already gone, and the delete then does
    // nothing.
    delete previous.data();

    // These three end by themselves when the view and its scene are deleted, so they are not put
    // in the list.
    connect(this, &ReportWindow::zoomIn, view, &ProjectViewWidget::on_zoomIn);
    connect(this, &ReportWindow::zoomOut, view, &ProjectViewWidget::on_zoomOut);
    connect(this, &ReportWindow::moveField, view->scene.data(), &MyGraphicsScene::onMoveField);

    auto showSecondBackgroundAction
        = [this] { ui->actionLoadBackgroundImage2->setVisible(page && page->pagesCount() > 1); };
    if (structureDock) {
        MyGraphicsScene *scene = view->scene.data();
        connections << connect(scene, &MyGraphicsScene::selectedFieldChanged, structureDock.data(),
            &StructureDockWidget::onFieldChanged);
        connections << connect(structureDock.data(), &StructureDockWidget::pageUpdated, scene,
            &MyGraphicsScene::onPageUpdated);
        // Both ends of this connection outlive the canvas: outside the list it would pile up, one
        // more for each page shown.
        connections << connect(structureDock.data(), &StructureDockWidget::pageUpdated, this,
            showSecondBackgroundAction);
    }
    showSecondBackgroundAction();
}

void ReportWindow::pairDockWithAction(QDockWidget *dock, QAction *action)
{
    connect(dock, &QDockWidget::visibilityChanged, action,
        [action](bool visible) { action->setChecked(visible); });
    // A dock hidden along with the window unchecks its action; that must not
    // hide the dock for good.
    connect(action, &QAction::toggled, dock, [dock](bool on) {
        // When the window hides, isVisible() is already false and equals on, so setVisible(false),
        // which would mark the dock as explicitly hidden, is not called. The same test stops the
        // echo between the two signals: a dock that has just changed finds its action's request
        // already met.
        if (dock->isVisible() != on)
            dock->setVisible(on);
    });
}

void ReportWindow::replacePage(ReportPage *newPage)
{
    // The old page is freed last, after the canvas and the docks have let go of it. Passing the
    // current page again only rebuilds the canvas.
    ReportPage *previous = page;
    page = newPage;
    createProjectWidget();
    if (previous && previous != page)
        delete previous;
}

// Returns false in two different cases: a missing file leaves the window as it was, while a file
// that does not load also ends the window.
bool ReportWindow::openFile(const QString &name)
{
    if (!QFileInfo::exists(name))
        return false;
    // readSettings() below restores from the file, so the present layout and folder are stored
    // first; otherwise changes made since the last write would be undone.
    writeSettings();

    // Loading goes into a separate page, so a failure leaves the shown page and fileName
    // untouched.
    auto *loaded = new ReportPage(nullptr);
    if (loaded->loadFromFile(name)) {
        // Only a loaded file becomes the one saves go to.
        fileName = name;
        replacePage(loaded);
        // Pending events are handled before the reset is scheduled, so that edit marks they cause
        // are cleared with it.
        QCoreApplication::processEvents();
        clearEditedLater();
        readSettings();
        updateTitle();
        return true;
    }

    delete loaded;
    showBox(QStringLiteral("Неверный формат файла!"), QString(), QMessageBox::Ok, QMessageBox::Ok);
    edited = false;
    QCoreApplication::processEvents();
    // deleteLater() does not pass through closeEvent(), so no question about saving is asked. The
    // window is still valid when this method returns and is gone soon after the event loop runs
    // again.
    QTimer::singleShot(1, this, &QObject::deleteLater);
    return false;
}

// Takes the page over: it is deleted when another replaces it or when the window goes. A null page
// is ignored and the current one stays.
void ReportWindow::setReportPage(ReportPage *newPage)
{
    if (!newPage)
        return;
    replacePage(newPage);
    QCoreApplication::processEvents();
    clearEditedLater();
    readSettings();
    QCoreApplication::processEvents();
}

void ReportWindow::updateScene()
{
    QCoreApplication::processEvents();
    if (projectView)
        projectView->updateScene();
}

void ReportWindow::print()
{
    page->previewReport(page->replaceExpressions(), 1, true, -1);
}

// Tells the caller whether it may go on: true when nothing was edited, the save succeeded or the
// user discards the changes.
bool ReportWindow::checkSaved()
{
    commitPendingEdits();
    if (!edited)
        return true;
    QMessageBox box;
    box.setText(QStringLiteral("Шаблон был изменен."));
    box.setInformativeText(QStringLiteral("Сохранить изменения?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A failed save or a cancelled file dialog gives false, which keeps the window open with
        // its changes.
        return on_actionSave_triggered();
    case QMessageBox::Discard:
        return true;
    // Cancel and closing the box both end here.
    default:
        return false;
    }
}

bool ReportWindow::saveFile(const QString &name)
{
    fileName = name;
    const bool ok = page->saveToFile(fileName);
    if (ok) {
        edited = false;
        updateTitle();
        return true;
    }
    // The edited mark is left as it was, so closing after a failed save asks again.
    LV_LOG << "template not saved" << fileName;
    updateTitle();
    showBox(QStringLiteral("Не удалось сохранить шаблон."), QString(), QMessageBox::Ok,
        QMessageBox::Ok);
    return false;
}

void ReportWindow::closeEvent(QCloseEvent *event)
{
    if (!checkSaved()) {
        // Ignoring the event keeps the window open; accepting it leads to its deletion.
        event->ignore();
        return;
    }
    writeSettings();
    event->accept();
}

void ReportWindow::on_actionExit_triggered()
{
    // Ends the whole program, a host included: unsaved changes are asked
    // about first, as closing the window does.
    if (!checkSaved())
        return;
    writeSettings();
    QCoreApplication::exit(0);
}

void ReportWindow::on_actionNew_triggered()
{
    if (!checkSaved())
        return;
    writeSettings();
    // With no file name the next Save asks for one instead of writing over the previous template.
    fileName.clear();
    replacePage(new ReportPage(nullptr));
    QCoreApplication::processEvents();
    readSettings();
    QCoreApplication::processEvents();
    clearEditedLater();
}

void ReportWindow::on_actionOpen_triggered()
{
    if (!checkSaved())
        return;
    const QString file
        = QFileDialog::getOpenFileName(this, QStringLiteral("Open file"), currentPath, kFileFilter);
    if (file.isEmpty())
        return;
    // This has to be set before openFile(), which writes the folder to the settings and reads it
    // back.
    currentPath = QFileInfo(file).absolutePath();
    openFile(file);
}

bool ReportWindow::on_actionSave_triggered()
{
    // The commit comes before the write, so that a value still being typed gets into the file.
    commitPendingEdits();
    if (!fileName.isEmpty())
        return saveFile(fileName);
    const QString name = askTemplateFileName(this, currentPath);
    if (name.isEmpty())
        return false;
    return saveFile(name);
}

void ReportWindow::on_actionSaveAs_triggered()
{
    commitPendingEdits();
    // The dialog starts at the current file when there is one, else in the last folder used.
    const QString name = askTemplateFileName(this, fileName.isEmpty() ? currentPath : fileName);
    if (!name.isEmpty())
        saveFile(name);
}

void ReportWindow::on_actionPrint_triggered()
{
    commitPendingEdits();
    print();
}

// ---------------------------------------------------------------- editing commands

void ReportWindow::placeField(AbstractField *field)
{
    // Centres the field on the visible part of the canvas, so its width and height must be set
    // beforehand. Dividing by s turns canvas units into millimetres, and each field already on the
    // page shifts the new one by 2 mm so that they do not cover each other. With c.x() 400, s 4,
    // three fields and a width of 60, x is 6 + 100 - 30 = 76.
    const QPointF c
        = projectView && projectView->view ? projectView->view->getVisibleCenter() : QPointF();
    const double s = page->scaleFromMM();
    const int n = page->fields.size();
    field->x = 2.0 * n + c.x() / s - field->width / 2.0;
    field->y = 2.0 * n + c.y() / s - field->height / 2.0;
    field->page = page;
}

void ReportWindow::addFieldToPage(AbstractField *field)
{
    // Fields are placed before they are appended, so the count in placeField() leaves the new one
    // out: the first field gets no shift.
    page->fields.append(field);
    if (projectView)
        projectView->addField(field);
}

void ReportWindow::on_actionAddTextField_triggered()
{
    commitPendingEdits();
    if (projectView && projectView->scene)
        projectView->scene->clearSelection();
    auto *field = new TextField;
    field->width = 60.0;
    field->height = 10.0;
    placeField(field);
    field->alignFlags = kLeftTop;
    addFieldToPage(field);
    setEdited();
}

void ReportWindow::on_action_QR_triggered()
{
    commitPendingEdits();
    if (projectView && projectView->scene)
        projectView->scene->clearSelection();
    auto *field = new QrField;
    field->width = 20.0;
    field->height = 20.0;
    placeField(field);
    addFieldToPage(field);
    setEdited();
}

void ReportWindow::on_actionAddTableField_triggered()
{
    commitPendingEdits();
    if (projectView && projectView->scene)
        projectView->scene->clearSelection();
    auto *dialog = new EditTableFieldDialog(nullptr);
    connect(dialog, &EditTableFieldDialog::tableFieldCreated, this,
        &ReportWindow::on_tableFieldCreated);
    // show() returns at once; the table is added later, when the dialog's signal reaches
    // on_tableFieldCreated().
    dialog->show();
    setEdited();
}

void ReportWindow::on_tableFieldCreated(TableField *f)
{
    if (!f)
        return;
    // The table is laid out first, so that it is centred at the size its
    // columns and rows give it.
    f->page = page;
    f->alignFlags = kLeftTop;
    f->calculateGeometry();
    placeField(f);
    addFieldToPage(f);
    // There and back: refreshes the new table's item and the properties dock.
    emit moveField(Qt::RightArrow);
    emit moveField(Qt::LeftArrow);
    setEdited();
}

void ReportWindow::on_actionDeleteField_triggered()
{
    commitPendingEdits();
    MyGraphicsScene *scene = projectView ? projectView->scene.data() : nullptr;
    // With nothing selected the command ends without marking the template edited.
    if (!scene || !scene->selectedItem)
        return;
    FieldGraphicsItem *item = scene->selectedItem;
    AbstractField *field = item->field();
    // The page drops its pointer first, so that its list never holds a freed field.
    page->fields.removeOne(field);
    // The item leaves the scene's list before it is freed, and the field
    // goes after the item that draws it.
    scene->removeFieldItem(item);
    delete item;
    // The dock was told of this field when it was selected and must forget it before the field is
    // freed.
    if (structureDock)
        structureDock->onFieldChanged(nullptr);
    delete field;
    setEdited();
}

void ReportWindow::on_actionLoadBackgroundImage_triggered()
{
    commitPendingEdits();
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open file"), currentPath, kImageFilter);
    // A cancelled dialog and an image the page does not accept both stop here, without an edited
    // mark.
    if (file.isEmpty() || !page->setBackgroundImage(file))
        return;
    // The address of the page's own image is passed, so the page has to outlive a scene that uses
    // it; replacePage() and the destructor free them in that order.
    if (projectView && projectView->scene)
        projectView->scene->setBackgroundPixmap(&page->backgroundImage);
    setEdited();
}

void ReportWindow::on_actionLoadBackgroundImage2_triggered()
{
    commitPendingEdits();
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open file"), currentPath, kImageFilter);
    if (file.isEmpty() || !page->setBackgroundImage2(file))
        return;
    if (projectView && projectView->scene)
        projectView->scene->setBackgroundPixmap2(&page->backgroundImage2);
    setEdited();
}

void ReportWindow::on_actionOptions_triggered() { }

void ReportWindow::on_updateOptions()
{
    LV_LOG << "updating options";
}

void ReportWindow::on_actionZoomIn_triggered()
{
    commitPendingEdits();
    emit zoomIn();
}

void ReportWindow::on_actionZoomOut_triggered()
{
    commitPendingEdits();
    emit zoomOut();
}

void ReportWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that the focused widget has used do not get here, so letters typed into a text editor
    // do not move the field.
    const int key = event->key();
    if (key == Qt::Key_Plus) {
        commitPendingEdits();
        emit zoomIn();
    } else if (key == Qt::Key_Minus) {
        commitPendingEdits();
        emit zoomOut();
    } else if (const Qt::ArrowType direction
               = movekey::direction(key, event->text(), event->nativeScanCode());
               direction != Qt::NoArrow) {
        commitPendingEdits();
        setEdited();
        emit moveField(direction);
    }
    // The base class gets the event in every case, also when a zoom or a move has been carried
    // out.
    QMainWindow::keyPressEvent(event);
}

void ReportWindow::writeSettings()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kSettingsGroup);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    // The 0 is a version number: restoreState() refuses a state saved under a different one, so
    // readSettings() passes the same.
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("currentPath"), currentPath);
    settings.endGroup();
    // Writes the values to disk now instead of leaving that to the destructor.
    settings.sync();
}

// Restores what is stored and returns whether there was a layout at all. The constructor uses the
// result to choose between the stored layout and the computed one.
bool ReportWindow::readSettings()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kSettingsGroup);
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray state = settings.value(QStringLiteral("windowState")).toByteArray();
    if (!state.isEmpty())
        restoreState(state, 0);
    currentPath = settings.value(QStringLiteral("currentPath"), QStringLiteral(".")).toString();
    settings.endGroup();
    // A stored folder alone does not count as a layout.
    return !geometry.isEmpty() || !state.isEmpty();
}

void ReportWindow::applyFirstWindowSize()
{
    // With no screen to measure, the window keeps the size its form gave it.
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    const designerlayout::FirstWindow first = designerlayout::firstWindow(available.size());
    if (first.maximised) {
        // The whole area becomes the ordinary geometry too, so the window has a sensible size
        // before the maximised state takes effect.
        setGeometry(available);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    resize(first.size);
    // rect() is read after the resize: on an area of 1920 x 1040 at the origin, a window of 1200 x
    // 800 goes to (959 - 599, 519 - 399) = (360, 120).
    move(available.center() - rect().center());
}

void ReportWindow::applyFirstDockWidths()
{
    if (!structureDock || !dataDock)
        return;
    // A maximised window may get its full width only after being shown.
    int width = this->width();
    if (isMaximized() && screen())
        width = std::max(width, screen()->availableGeometry().width());
    // There are two separators, one on each side of the canvas.
    const int separators
        = 2 * style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    // Both docks share one lower limit, the larger of their own minimum widths, so neither is
    // given less than it can take.
    const designerlayout::DockWidths widths
        = designerlayout::dockWidths(width, structureDock->readableWidth(),
            std::max(structureDock->minimumWidth(), dataDock->minimumWidth()), kDockMaxWidth,
            separators);
    // The two lists pair up by position: the data dock with the data width, the structure dock
    // with the properties width.
    resizeDocks({ dataDock.data(), structureDock.data() }, { widths.data, widths.properties },
        Qt::Horizontal);
}

void ReportWindow::showEvent(QShowEvent *event)
{
    // The base class handles the event first, so the docks are resized in a window that is already
    // being shown.
    QMainWindow::showEvent(event);
    if (!m_firstLayout)
        return;
    // Clearing the flag limits this to the first show; hiding and showing the window later keeps
    // the widths the user has set.
    m_firstLayout = false;
    applyFirstDockWidths();
}
