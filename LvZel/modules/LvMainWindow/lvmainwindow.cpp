#include "lvmainwindow.h"

#include "aboutdialog.h"
#include "busycursor.h"
#include "database.h"
#include "engine.h"
#include "installsettings.h"
#include "lvlog.h"
#include "messagebox.h"
#include "preferencesdialog.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "proxysettings.h"
#include "savefilepath.h"
#include "startupquestions.h"
#include "tipsdialog.h"
#include "updater.h"
#include "weburl.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

QString proposedBackupPath(const QString &directory, const QString &productName, const QDate &date)
{
    // The letters of "-backup-" are quoted so that they are not read as
    // date codes.
    const QString name = productName + date.toString(QStringLiteral("'-backup-'yyyy-MM-dd"))
        + QStringLiteral(".db");
    return QDir(directory).filePath(name);
}

QString templateEditorWarningText()
{
    return QStringLiteral("<p align='justify'>"
                          "Внимание!<br><br>"
                          "Вы переходите в раздел \"Редактор шаблонов\".<br><br>"
                          "Данный ресурс не предназначен для ввода данных учащихся и данных "
                          "об образовательной организации.<br><br>"
                          "Редактор шаблонов предназначен для небольшой корректировки "
                          "расположения полей.<br><br>"
                          "Продолжить?<br>"
                          "</p>");
}

QString LvMainWindow::forumUrl()
{
    return InstallSettings::forumUrl();
}

namespace {
QString updateCheckTitle()
{
    return QStringLiteral("Проверка обновлений");
}

// Opens a link from the network or the installation in the browser, only
// when it is a web address: the desktop would open a local file or run a
// handler for anything else.
bool openWebLink(const QString &link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!isWebUrl(url)) {
        LV_LOG << "link refused" << link;
        return false;
    }
    QDesktopServices::openUrl(url);
    return true;
}
} // namespace

LvMainWindow::LvMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    printEngine = new Engine();
    connect(
        printEngine, &Engine::error, printEngine,
        [this](const QString &text, const QString &title) { showEngineMessage(text, title); },
        Qt::DirectConnection);

    setMinimumSize(800, 600);
    show();

    // Deferred start-up work starts once the window has been painted (a
    // window built longer than the delay would otherwise run it first); a
    // window never painted gets it all the same.
    QTimer::singleShot(2000, this, [this] { scheduleDeferredStart(); });

    startDirectory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool LvMainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::UpdateRequest)
        scheduleDeferredStart();
    return handled;
}

void LvMainWindow::scheduleDeferredStart()
{
    if (m_deferredStartScheduled)
        return;
    m_deferredStartScheduled = true;
    // The proxy first, so that every later request goes through it.
    QTimer::singleShot(100, this, [this] {
        applyProxySettings();
        checkUpdates(true);
        StartupQuestions::checkLastStartedVersion();
    });
}

LvMainWindow::~LvMainWindow()
{
    // Dialogs of this window write their settings when they are destroyed.
    // Destroy them now, while the database object and its stores still exist,
    // instead of leaving them to the QWidget destructor, which runs only
    // after the database has been closed below.
    closeOwnDialogs();

    delete printEngine;
    printEngine = nullptr;
    Database::destroyInstance();
}

void LvMainWindow::closeOwnDialogs()
{
    QList<QPointer<QDialog>> dialogs;
    for (QDialog *dialog : findChildren<QDialog *>())
        dialogs.append(dialog);
    for (const QPointer<QDialog> &dialog : dialogs) {
        // A dialog may own another one: the outer delete takes the inner one.
        if (dialog)
            delete dialog.data();
    }
}

void LvMainWindow::showEngineMessage(const QString &text, const QString &title)
{
    MessageBox::show(this, QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

void LvMainWindow::importDocuments()
{
    emit printEngine->error(
        QStringLiteral("В текущей версии возможность импорта ещё не реализована"),
        QStringLiteral("Ошибка"));
}

void LvMainWindow::exportDocuments()
{
    emit printEngine->error(
        QStringLiteral("В текущей версии возможность экспорта ещё не реализована"),
        QStringLiteral("Ошибка"));
}

void LvMainWindow::saveSettings()
{
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    settings->beginGroup(ProductTypeInfo::productName());
    settings->setValue(QStringLiteral("geometry"), saveGeometry());
    settings->setValue(QStringLiteral("windowState"), saveState(0));
    settings->setValue(QStringLiteral("askBeforeExport"), askBeforeExport);
    settings->setValue(QStringLiteral("askBeforeEditor"), askBeforeEditor);
    settings->setValue(QStringLiteral("showToolBar"), toolBarVisible);
    settings->setValue(QStringLiteral("showBanner"), bannerVisible);
    settings->endGroup();
    QCoreApplication::processEvents();
}

void LvMainWindow::loadSettings()
{
    QSettings *settings = Database::settings();
    if (!settings)
        return;
    settings->beginGroup(ProductTypeInfo::productName());
    restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings->value(QStringLiteral("windowState")).toByteArray(), 0);

    askBeforeExport = settings->value(QStringLiteral("askBeforeExport"), true).toBool();
    askBeforeEditor = settings->value(QStringLiteral("askBeforeEditor"), true).toBool();
    toolBarVisible = settings->value(QStringLiteral("showToolBar"), true).toBool();
    bannerVisible = settings->value(QStringLiteral("showBanner"), true).toBool();

    // setChecked raises toggled, not triggered: the tool bar itself keeps the
    // visibility the window state gave it.
    if (toolBarAction)
        toolBarAction->setChecked(toolBarVisible);
    if (bannerAction) {
        const bool blocked = bannerAction->blockSignals(true);
        bannerAction->setChecked(bannerVisible);
        bannerAction->blockSignals(blocked);
    }
    if (bannerWidget)
        bannerWidget->setVisible(bannerVisible);

    const bool tipsOnStartup = settings->value(QStringLiteral("showTipsOnStartup"), true).toBool();
    settings->endGroup();
    if (tipsOnStartup)
        showTips();
}

void LvMainWindow::showBanner(bool visible)
{
    bannerVisible = visible;
    if (bannerWidget)
        bannerWidget->setVisible(visible);
}

void LvMainWindow::saveBackup()
{
    const QString proposed
        = proposedBackupPath(startDirectory, ProductTypeInfo::productName(), QDate::currentDate());
    // A name typed without ".db" gets it, as the restore dialog lists only
    // such files.
    const QString fileName = askSaveFilePath(this, QStringLiteral("Save file"), proposed,
        QStringLiteral("Database files (*.db)"), QStringLiteral("db"));
    if (fileName.isEmpty())
        return;

    bool saved = false;
    {
        const BusyCursor busy;
        saved = Database::backup(fileName);
    }
    if (saved)
        emit printEngine->error(
            QStringLiteral("Резервная копия успешно создана."), QStringLiteral("Информация"));
    else
        emit printEngine->error(
            QStringLiteral("Не удалось сохранить резервную копию."), QStringLiteral("Ошибка"));
}

void LvMainWindow::loadBackup()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open file"), startDirectory, QStringLiteral("Database files (*.db)"));
    if (fileName.isEmpty())
        return;

    // "Нет" is the default: Enter alone must not replace the register.
    const auto answer = MessageBox::show(this, QMessageBox::Warning, QStringLiteral("Внимание!"),
        QStringLiteral("Вновь загруженная база полностью заменит собой существующую. Продолжить?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    bool restored = false;
    {
        const BusyCursor busy;
        restored = Database::restore(fileName);
    }
    if (restored)
        emit printEngine->error(
            QStringLiteral("Резервная копия успешно загружена."), QStringLiteral("Информация"));
    else
        emit printEngine->error(
            QStringLiteral("Не удалось загрузить резервную копию."), QStringLiteral("Ошибка"));
}

void LvMainWindow::checkUpdates(bool isSilent)
{
    auto *updater = new Updater(this);
    if (isSilent) {
        connect(updater, &Updater::updateIsReady, updater,
            [this](const QString &link) { onSilentUpdateReady(link); });
    } else {
        connect(updater, &Updater::updateIsReady, updater,
            [this](const QString &link) { onLoudUpdateReady(link); });
        connect(updater, &Updater::updatingError, updater,
            [this](const QString &text) { onUpdateError(text); });
    }
}

void LvMainWindow::onSilentUpdateReady(const QString &link)
{
    // Nothing to offer without a link the browser may open.
    if (!isWebUrl(QUrl(link, QUrl::TolerantMode))) {
        LV_LOG << "new version without a usable download link" << link;
        return;
    }
    const auto answer = MessageBox::show(nullptr, QMessageBox::NoIcon, updateCheckTitle(),
        QStringLiteral("Доступна новая версия. Загрузить?"), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        openWebLink(link);
}

void LvMainWindow::onLoudUpdateReady(const QString &link)
{
    if (!isWebUrl(QUrl(link, QUrl::TolerantMode))) {
        LV_LOG << "new version without a usable download link" << link;
        emit printEngine->error(
            QStringLiteral(
                "Доступна новая версия, но ссылка для скачивания отсутствует или неверна."),
            updateCheckTitle());
        return;
    }
    emit printEngine->error(
        QStringLiteral("Доступна новая версия. \nСсылка для скачивания будет открыта в вашем "
                       "браузере."),
        updateCheckTitle());
    openWebLink(link);
}

void LvMainWindow::onUpdateError(const QString &text)
{
    emit printEngine->error(text, updateCheckTitle());
}

void LvMainWindow::showAbout()
{
    auto *dialog = new AboutDialog(this);
    dialog->show();
}

void LvMainWindow::showTips()
{
    auto *dialog = new TipsDialog(this);
    dialog->show();
}

void LvMainWindow::openForum()
{
    openWebLink(forumUrl());
}

void LvMainWindow::showPreferences()
{
    if (preferencesDialog)
        return;
    preferencesDialog = new PreferencesDialog(this);
    preferencesDialog->show();
}

void LvMainWindow::openTemplateEditor()
{
    if (templateEditorDialog)
        return;

    if (askBeforeEditor) {
        // Fixed program text in rich form, so not the plain-text seam.
        QMessageBox box;
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        box.setTextFormat(Qt::RichText);
        box.setText(templateEditorWarningText());
        auto *dontAsk = new QCheckBox(MessageBox::dontAskAgainText(), &box);
        box.setCheckBox(dontAsk);
        // Checking the box clears the switch at once, whatever button then
        // closes the box; unchecking it again does not set it back.
        connect(dontAsk, &QCheckBox::stateChanged, this, [this](int state) {
            if (state == Qt::Checked)
                askBeforeEditor = false;
        });
        if (box.exec() != QMessageBox::Yes)
            return;
    }

    auto *dialog = new PrintDialog(this);
    templateEditorDialog = dialog;
    dialog->setEditMode();
    // The engine finds the chosen kind's template and reports a missing one.
    connect(dialog, &PrintDialog::reportTypeSelected, dialog,
        [this](ReportList::ReportType type, bool, bool) { printEngine->onGuiEdit(type); });
    dialog->show();
}
