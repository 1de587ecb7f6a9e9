#include "reportwindow.h"
#include "ui_reportwindow.h"

#include "lvlog.h"
#include "mygraphicsscene.h"
#include "projectviewwidget.h"
#include "reportpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {
ReportWindow *s_instance = nullptr;

const QString kFileFilter = QStringLiteral("Report files (*.lvrpt)");
const QString kSettingsGroup = QStringLiteral("ReportWindow");

// A plain box without parent, title or icon, as the designer's notices are.
int showBox(const QString &text, const QString &informative, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    box.setStandardButtons(buttons);
    box.setDefaultButton(defaultButton);
    return box.exec();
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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    // This window edits the one template it was opened on; the page it
    // shows may be held by the host program.
    ui->actionNew->setEnabled(false);
    ui->actionOpen->setEnabled(false);
    ui->actionSaveAs->setEnabled(false);
    updateTitle();

    // The properties and data docks are created here, before the first
    // project view, so that createProjectWidget can give them the page.

    createProjectWidget();

    // The docks' change signals mark the template edited for the window's
    // whole life.

    readSettings();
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/LV-Software") + QStringLiteral("/settings.ini");
}

void ReportWindow::setEdited()
{
    edited = true;
    updateTitle();
}

void ReportWindow::updateTitle()
{
    QString name;
    if (fileName.isEmpty())
        name = QStringLiteral("Несохранённый документ");
    else
        name = fileName + (edited ? QStringLiteral("*") : QString());
    setWindowTitle(QStringLiteral("Редактор отчёта - %1").arg(name));
}

void ReportWindow::clearEditedLater()
{
    QTimer::singleShot(1, this, [this] {
        edited = false;
        updateTitle();
    });
}

void ReportWindow::disconnectAll()
{
    while (!connections.isEmpty())
        QObject::disconnect(connections.takeLast());
}

void ReportWindow::createProjectWidget()
{
    disconnectAll();
    if (!page)
        page = new ReportPage(nullptr);

    auto *view = new ProjectViewWidget(page, this);

    // The docks are given the page here.

    // The previous canvas is freed at once rather than deferred: the caller
    // may free the page it showed right after this returns.
    QPointer<ProjectViewWidget> previous = projectView;
    setCentralWidget(view);
    projectView = view;
    delete previous.data();

    connect(this, &ReportWindow::zoomIn, view, &ProjectViewWidget::on_zoomIn);
    connect(this, &ReportWindow::zoomOut, view, &ProjectViewWidget::on_zoomOut);
    connect(this, &ReportWindow::moveField, view->scene.data(), &MyGraphicsScene::onMoveField);

    // The connections between the scene and the properties dock are made
    // here and kept in `connections`.
}

void ReportWindow::replacePage(ReportPage *newPage)
{
    ReportPage *previous = page;
    page = newPage;
    createProjectWidget();
    if (previous && previous != page)
        delete previous;
}

bool ReportWindow::openFile(const QString &name)
{
    if (!QFileInfo::exists(name))
        return false;
    writeSettings();
    fileName = name;

    auto *loaded = new ReportPage(nullptr);
    if (loaded->loadFromFile(name)) {
        replacePage(loaded);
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
    QTimer::singleShot(1, this, &QObject::deleteLater);
    return false;
}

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

bool ReportWindow::checkSaved()
{
    if (!edited)
        return true;
    QMessageBox box;
    box.setText(QStringLiteral("Шаблон был изменен."));
    box.setInformativeText(QStringLiteral("Сохранить изменения?"));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return on_actionSave_triggered();
    case QMessageBox::Discard:
        return true;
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
    LV_LOG << "template not saved" << fileName;
    updateTitle();
    showBox(QStringLiteral("Не удалось сохранить шаблон."), QString(), QMessageBox::Ok,
        QMessageBox::Ok);
    return false;
}

void ReportWindow::closeEvent(QCloseEvent *event)
{
    if (!checkSaved()) {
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
    currentPath = QFileInfo(file).absolutePath();
    openFile(file);
}

bool ReportWindow::on_actionSave_triggered()
{
    if (!fileName.isEmpty())
        return saveFile(fileName);
    const QString name
        = QFileDialog::getSaveFileName(this, QStringLiteral("Save file"), currentPath, kFileFilter);
    if (name.isEmpty())
        return false;
    return saveFile(name);
}

void ReportWindow::on_actionSaveAs_triggered()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save file"),
        fileName.isEmpty() ? currentPath : fileName, kFileFilter);
    if (!name.isEmpty())
        saveFile(name);
}

void ReportWindow::on_actionPrint_triggered()
{
    print();
}

void ReportWindow::writeSettings()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kSettingsGroup);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("currentPath"), currentPath);
    settings.endGroup();
    settings.sync();
}

void ReportWindow::readSettings()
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
}
