#pragma once

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class Engine;
class PreferencesDialog;
class PrintDialog;
class QAction;
class QMessageBox;

// The product-independent base of the program's main window. It owns the
// print engine and shows every notice that goes through Engine::error in one
// modal box; it keeps the window's switches (tool bar and banner shown, ask
// before exporting, ask before opening the template editor) with the window
// geometry; and it offers the common commands: update check, database backup
// and restore, about box, tips of the day, the support forum and the template
// editor.
class LvMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit LvMainWindow(QWidget *parent = nullptr);
    ~LvMainWindow() override;

    // The engine this window owns (for the derived window and for tests).
    Engine *engine() const { return printEngine; }

    bool isAskBeforeExport() const { return askBeforeExport; }
    bool isAskBeforeEditor() const { return askBeforeEditor; }
    bool isToolBarVisible() const { return toolBarVisible; }
    bool isBannerVisible() const { return bannerVisible; }

    // The web address of the support forum, from the installation settings.
    static QString forumUrl();

public slots:
    virtual void importDocuments();
    virtual void exportDocuments();
    virtual void saveSettings();
    virtual void loadSettings();

protected slots:
    // One update check. A silent one (at start) speaks only to offer a newer
    // version; a loud one (from the menu) reports every outcome.
    void checkUpdates(bool isSilent = false);
    void showBanner(bool visible);

protected:
    // The first update request paints and flushes the window: the deferred
    // start-up work is timed from then on.
    bool event(QEvent *event) override;

    void saveBackup();
    void loadBackup();
    void showAbout();
    void showTips();
    void openForum();
    void openTemplateEditor();
    // Opens the preferences dialog unless it is open already.
    void showPreferences();

    Engine *printEngine = nullptr;
    bool toolBarVisible = true;
    bool bannerVisible = true;
    QPointer<QAction> toolBarAction;
    QPointer<QAction> bannerAction;
    QPointer<QWidget> bannerWidget;
    bool askBeforeExport = true;
    bool askBeforeEditor = true;
    QString startDirectory;
    QPointer<PrintDialog> templateEditorDialog;
    QPointer<PreferencesDialog> preferencesDialog;

private:
    // Starts the deferred start-up work's timer, once.
    void scheduleDeferredStart();
    void showEngineMessage(const QString &text, const QString &title);
    void onSilentUpdateReady(const QString &link);
    void onLoudUpdateReady(const QString &link);
    void onUpdateError(const QString &text);
    void closeOwnDialogs();

    bool m_deferredStartScheduled = false;
};

// The file a backup proposes: <directory>/<product>-backup-yyyy-MM-dd.db.
QString proposedBackupPath(const QString &directory, const QString &productName, const QDate &date);

// The rich text of the warning before the template editor opens.
QString templateEditorWarningText();
