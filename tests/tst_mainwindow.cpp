/*
 * Exercises the register program's main window from outside: tests put records in with SQL,
 * trigger the window's own actions, and compare the table, the settings files, exported workbooks
 * and print jobs with what is expected. A test gets a new database in emptied folders from init()
 * and opens its window through openWindow(), which returns once the deferred settings are in.
 * Dialogs and boxes are answered by a ModalAnswerer, whose queue has to be filled before the
 * action that raises them. Restart tests destroy the window, which writes its settings and closes
 * the database, so a new Database instance must exist before the next openWindow().
 */
#include "database.h"
#include "diskfile.h"
#include "documenteditdialog.h"
#include "documentstable.h"
#include "engine.h"
#include "factorytemplates.h"
#include "filechooser.h"
#include "filterdockwidget.h"
#include "installationfile.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "preferencesdialog.h"
#include "printdialog.h"
#include "printqueue.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "selecttemplatedialog.h"
#include "templatefile.h"
#include "testenvironment.h"
#include "timerwait.h"
#include "workbookreader.h"
#include "xserver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkProxy>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// A register record as the tests need it.
struct Record
{
    // These fields go into the fio1, classNumber and isExcellent columns. The remaining columns
    // get the fixed values written in insertRecord().
    QString fio1;
    QString classNumber;
    bool excellent = false;
};

// Writes straight to the table behind the window's back, so a table view that is already open
// shows the record only after it has been read again. Returns the new row id, or -1 when the
// statement fails, which is why callers test for a result above 0. Records made here share the
// protocol number 17 and one blank number, so a test that needs distinct numbers has to change
// them afterwards.
int insertRecord(const Record &r)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (isTemplate, isDuplicate, isExcellent, fio1, fio2, fio3, "
        "birthDate, finishYear, classNumber, classLetter, protocolNumber, protocolDate, "
        "issueDate, zelNumber) "
        "VALUES (0, 0, :ex, :fio1, 'Иван', 'Петрович', '2008-03-01', '2025', :cls, 'А', '17', "
        "'2025-06-18', '2025-06-20', '1234567')"));
    // The flag is bound as 0 or 1, the same form the literal isTemplate and isDuplicate values
    // have in the statement.
    q.bindValue(QStringLiteral(":ex"), r.excellent ? 1 : 0);
    q.bindValue(QStringLiteral(":fio1"), r.fio1);
    q.bindValue(QStringLiteral(":cls"), r.classNumber);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

// Counts rows without a filter, so templates count as well as records. A failed query gives -1 and
// not 0, so a broken connection cannot pass for an empty register.
int countRecords()
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A value as the file on disk holds it: read from a copy, because settings
// objects of one process share what they hold of a file, written or not.
QVariant diskValue(const QString &path, const QString &key)
{
    // The counter gives each read in this process a file name of its own (disk-1.ini, disk-2.ini
    // and so on). With one fixed name QSettings could answer from what it cached for the earlier
    // copy.
    static int n = 0;
    const QString copy = QDir::temp().filePath(QStringLiteral("disk-%1.ini").arg(++n));
    // QFile::copy() does not overwrite, so a file left by an earlier run under the same name would
    // make the copy fail.
    QFile::remove(copy);
    // A settings file that does not exist gives an invalid QVariant, just like a key that is
    // absent. A test for an absent key therefore means something only after another key was found
    // in the same file.
    if (!QFile::copy(path, copy))
        return QVariant();
    return QSettings(copy, QSettings::IniFormat).value(key);
}

// Tests ask for this path, and for the data directory's one below, also after the window has
// closed the database, so neither may depend on a live Database instance.
QString userSettingsFile()
{
    return Database::settingsPath() + QStringLiteral("/settings.ini");
}

QString dataSettingsFile()
{
    return Database::dataPath() + QStringLiteral("/settings.ini");
}

using lvtest::chooseFile;

// Makes a handler for ModalAnswerer::expectDialog() that closes the dialog as Cancel would. The
// cast result is used unchecked, so pair it only with an expected class that derives from QDialog.
std::function<void(QWidget *)> cancelDialog()
{
    return [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); };
}

// Separators appear as "-", so one list comparison covers the order, the number and the grouping
// of the entries.
QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *a : actions)
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

// Collects the non-empty cell texts row by row from the sheet the reader presents after open().
// Rows and columns count from 1, and only the first 20 rows and 40 columns are looked at, so text
// further out goes unnoticed. A file that cannot be opened gives an empty list, which then fails a
// search for an expected name.
QStringList workbookTexts(const QString &path)
{
    WorkbookReader reader;
    QStringList texts;
    if (!reader.open(path))
        return texts;
    for (int row = 1; row <= 20; ++row)
        for (int column = 1; column <= 40; ++column)
            if (!reader.cell(row, column).text.isEmpty())
                texts << reader.cell(row, column).text;
    return texts;
}

} // namespace

// Catches what the program opens with the desktop's handler.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // URL handlers belong to the whole process, not to a window. While this object lives, file and
    // https addresses land in urls and no desktop program starts. Keep one at a time: a second
    // object would take over both schemes, and its destructor would leave the first one without
    // any.
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // Gives both schemes back, so that later tests do not reach a handler object that is gone.
    ~OpenedUrls() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Keeps the addresses in order and with repeats, so comparing it with a one-element list also
    // proves that the program opened the address exactly once.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Qt Test runs the private slots in the order they are declared here, with init() before and
// cleanup() after each test function and each data row. A slot whose name ends in _data only fills
// the table of rows for the slot it is named after. Since init() rebuilds the database, a test may
// delete, replace or close it without harm to the next one.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menusAndToolBar();
    void actions_data();
    void actions();
    void toolBarIcons();
    void recordActionsFollowSelection_data();
    void recordActionsFollowSelection();
    void emptyRegisterCountsNoSelection();
    void filterActionFollowsPanel();
    void copyAndDeleteFromToolBar();

    void engineErrorsShowOneOkBox();
    void switchesFromBothFiles_data();
    void switchesFromBothFiles();
    void geometryAndColumnWidthsSurviveRestart();
    void firstLayoutOfRegister();
    void showToolbarActionOnlyOnUserAction();

    void backupAndRestoreThroughWindow();
    void backupRefusesLiveFileAndCancelIsSilent();
    void backupNamedWithoutSuffixIsRestorable();
    void restoreDeclinedOrBrokenKeepsRegister();
    void restoreQuestionKeepsRegisterOnEnterOrEscape_data();
    void restoreQuestionKeepsRegisterOnEnterOrEscape();
    void proposedBackupPath();

    void spreadsheetActions_data();
    void spreadsheetActions();
    void importRefreshesRegister();
    void forumOpensInBrowser();

    void templateEditorWarningAndDontAskAgain();
    void templateEditorMissingTemplate();
    void exitWithDialogsOpenDoesNotCrash();
    void preferencesOpenOnce();
    void proxyAppliedAtStart();

    void printFromTableReachesQueue();
    void realProgramEndsWithExit();

    void createRecordsAndTemplatesThroughChooser();
    void registerOpensTheRecordDialog();
    void fillSelectedFromTemplate();
    void settingsOpenOrganisationDetails();
    void printFromRecordDialogReachesQueue();
    void exitWithRecordDialogAndSupplementOpen();

private:
    // A fresh database in empty folders, as at a first start.
    void freshDatabase();
    // The window, shown and with its deferred settings applied.
    std::unique_ptr<MainWindow> openWindow();
    // Finds an action by its object name anywhere below the window and gives null when there is
    // none. The callers use the result directly, so renaming an action in the window breaks these
    // tests at the lookup.
    QAction *action(MainWindow *w, const char *name)
    {
        return w->findChild<QAction *>(QString::fromLatin1(name));
    }

    // Held as a member and not as a local, because a failing QVERIFY returns from the test at
    // once; cleanup() can still destroy the window then.
    std::unique_ptr<MainWindow> m_window;
};

// The old instance goes first and the cached paths are dropped before the folders are removed, so
// no open database points into a folder that is being deleted and the new instance works out its
// paths anew.
void TestMainWindow::freshDatabase()
{
    if (Database::hasInstance())
        Database::destroyInstance();
    Database::forgetPaths();
    const QString root = lvtest::isolatedRoot();
    // The documents folder is emptied too, because tests save backups and workbooks there under
    // fixed names. A leftover file would bring up the question whether to replace it, which no
    // test has queued an answer for.
    for (const QString &sub :
        { QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("home/Documents") }) {
        QDir(root + QLatin1Char('/') + sub).removeRecursively();
        QDir().mkpath(root + QLatin1Char('/') + sub);
    }
    // QVERIFY leaves only this helper when it fails. Qt Test then skips the test function itself,
    // since the failure was recorded during init().
    QVERIFY(Database::createInstance(true));
    migrateIniVariables(Database::legacyIniPath());
}

// Returns the window even when the wait fails, with the failure already recorded, so callers never
// receive null.
std::unique_ptr<MainWindow> TestMainWindow::openWindow()
{
    auto w = std::make_unique<MainWindow>();
    // The window applies its settings half a second after construction (and
    // starts its deferred work sooner still).
    if (!lvtest::waitForEarlierTimers(500, 30000))
        QTest::qFail("the window's settings were never applied", __FILE__, __LINE__);
    // qFail() is called above in place of QVERIFY because QVERIFY expands to a return without a
    // value, which does not compile in a function that returns a pointer.
    return w;
}

void TestMainWindow::init()
{
    // The product type is set before anything else, because names used later, such as the "LvZel"
    // settings group, are taken from it.
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    freshDatabase();
    // The window's update check and banner strip reach nothing, and the tips
    // of the day stay closed unless a test opens them.
    lvtest::pointServersNowhere();
    Database::settings()->setValue(QStringLiteral("LvZel/showTipsOnStartup"), false);
}

void TestMainWindow::cleanup()
{
    // The window goes before the database, since it still writes its settings on the way out. It
    // closes the database itself at that point; the check below covers tests that failed before a
    // window existed or that opened a new instance without one.
    m_window.reset();
    if (Database::hasInstance())
        Database::destroyInstance();
}

void TestMainWindow::menusAndToolBar()
{
    m_window = openWindow();
    MainWindow *w = m_window.get();
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w->windowTitle(), ProductTypeInfo::titleVersion());
    QCOMPARE(w->iconSize(), QSize(56, 48));
    QVERIFY(w->documentMode());
    QCOMPARE(w->minimumSize(), QSize(800, 600));
    QCOMPARE(w->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(w->isVisible());

    QMenuBar *bar = w->menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("menuBar"));
    QStringList menus, titles;
    // Relies on each entry of the menu bar being a menu: a plain action would have a null menu()
    // here.
    for (QAction *a : bar->actions()) {
        menus << a->menu()->objectName();
        titles << a->text();
    }
    // Object names and visible titles are compared as ordered lists, so moving, adding or dropping
    // a menu fails here. The lambda below finds the menus by these object names, so they matter as
    // much as the titles do.
    QCOMPARE(menus, QStringList({ "menuPreferences", "menu_4", "menu_2", "menu_3", "menu" }));
    QCOMPARE(titles, QStringList({ "Файл", "Вид", "Инструменты", "Справка", "Поддержка" }));

    auto menuActions = [w](const char *name) {
        return actionNames(w->findChild<QMenu *>(QString::fromLatin1(name))->actions());
    };
    // The menu really begins with a separator, hence the leading "-".
    QCOMPARE(menuActions("menuPreferences"), QStringList({ "-", "actionSettings", "actionExit" }));
    QCOMPARE(menuActions("menu_4"),
        QStringList({ "actionFilter", "actionShowToolbar", "actionShowBanner" }));
    QCOMPARE(menuActions("menu_2"),
        QStringList({ "actionSaveDb", "actionLoadDb", "-", "actionExport", "actionImport",
            "actionExportExcelCompact", "actionFrdo", "actionExcelControl", "-", "actionEditor",
            "-", "actionPreferences" }));
    QCOMPARE(menuActions("menu_3"),
        QStringList({ "actionAbout", "actionCheckUpdates", "-", "actionTips" }));
    QCOMPARE(menuActions("menu"), QStringList({ "actionForumUrl" }));

    // The five record actions are in the tool bar's action list even with an empty register; what
    // the selection changes is their visibility, not their place in the list.
    auto *toolBar = w->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QVERIFY(toolBar);
    QCOMPARE(toolBar->windowTitle(), QStringLiteral("toolBar"));
    QCOMPARE(w->toolBarArea(toolBar), Qt::TopToolBarArea);
    QVERIFY(!toolBar->isMovable());
    QVERIFY(!toolBar->isFloatable());
    QCOMPARE(actionNames(toolBar->actions()),
        QStringList(
            { "actionCreateDoc", "actionEdit", "actionCopy", "actionPrint", "actionRemove" }));
    QVERIFY(w->findChild<QStatusBar *>(QStringLiteral("statusBar")));

    // Every action is a child of the window; no two share a shortcut (Qt
    // would fire neither).
    QSet<QString> shortcuts;
    // The pattern keeps to actions whose names start with "action". Qt adds unnamed or differently
    // named actions of its own to line edits, docks and tool bars, and those would break the
    // parent check.
    for (QAction *a : w->findChildren<QAction *>(QRegularExpression(QStringLiteral("^action")))) {
        QCOMPARE(a->parent(), static_cast<QObject *>(w));
        // Most actions have no shortcut, so empty ones are left out; otherwise the second of them
        // would count as a clash.
        if (!a->shortcut().isEmpty()) {
            QVERIFY2(!shortcuts.contains(a->shortcut().toString()), qPrintable(a->objectName()));
            shortcuts << a->shortcut().toString();
        }
    }
}

// One row per action, looked up by object name. The shortcut column holds the text
// QKeySequence::toString() gives, with an empty string for no shortcut. The enabled column counts
// only for actions that are visible without a selection.
void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("settings") << "actionSettings"
                              << "Настройки"
                              << "" << false << true;
    QTest::newRow("exit") << "actionExit"
                          << "Выход"
                          << "" << false << true;
    QTest::newRow("filter") << "actionFilter"
                            << "Фильтры"
                            << "" << true << true;
    QTest::newRow("toolbar") << "actionShowToolbar"
                             << "Панель инструментов"
                             << "" << true << true;
    QTest::newRow("banner") << "actionShowBanner"
                            << "Баннер"
                            << "" << true << true;
    QTest::newRow("save db") << "actionSaveDb"
                             << "Создать резервную копию"
                             << "" << false << true;
    QTest::newRow("load db") << "actionLoadDb"
                             << "Восстановить из резервной копии"
                             << "" << false << true;
    QTest::newRow("export") << "actionExport"
                            << "Экспорт"
                            << "Ctrl+S" << false << true;
    QTest::newRow("import") << "actionImport"
                            << "Импорт"
                            << "" << false << true;
    QTest::newRow("book") << "actionExportExcelCompact"
                          << "Книга учёта аттестатов"
                          << "" << false << true;
    QTest::newRow("frdo") << "actionFrdo"
                          << "ФРДО"
                          << "" << false << true;
    QTest::newRow("control") << "actionExcelControl"
                             << "Контрольный черновик"
                             << "" << false << true;
    QTest::newRow("editor") << "actionEditor"
                            << "Редактор форм"
                            << "F7" << false << true;
    QTest::newRow("preferences") << "actionPreferences"
                                 << "Настройки программы"
                                 << "" << false << true;
    QTest::newRow("about") << "actionAbout"
                           << "О программе"
                           << "F1" << false << true;
    QTest::newRow("updates") << "actionCheckUpdates"
                             << "Проверить обновления"
                             << "" << false << true;
    QTest::newRow("tips") << "actionTips"
                          << "Совет дня"
                          << "" << false << true;
    QTest::newRow("forum") << "actionForumUrl"
                           << "Форум поддержки"
                           << "" << false << true;
    QTest::newRow("create") << "actionCreateDoc"
                            << "Создать документ"
                            << "" << false << true;
    QTest::newRow("edit") << "actionEdit"
                          << "Редактировать документ"
                          << "" << false << true;
    QTest::newRow("copy") << "actionCopy"
                          << "Создать копию документа"
                          << "" << false << true;
    QTest::newRow("print") << "actionPrint"
                           << "Печать"
                           << "" << false << true;
    QTest::newRow("remove") << "actionRemove"
                            << "Удалить"
                            << "" << false << true;
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    if (!m_window)
        m_window = openWindow();
    auto *a = m_window->findChild<QAction *>(name);
    QVERIFY2(a, qPrintable(name));
    // QTEST compares with the column of that name in the current data row, which is why only the
    // name is fetched above.
    QTEST(a->text(), "text");
    QTEST(a->shortcut().toString(), "shortcut");
    QTEST(a->isCheckable(), "checkable");
    // Qt counts a hidden action as disabled; the record actions are hidden
    // while no row is selected, and their state is checked with a selection.
    if (a->isVisible())
        QTEST(a->isEnabled(), "enabled");
}

// Compares each tool bar action's icon with the picture file it should come from, pixel by pixel,
// so a swapped pair of icons is found as well as a missing one.
void TestMainWindow::toolBarIcons()
{
    m_window = openWindow();
    // The two lists are matched by index, so a new button has to be added at the same place in
    // both.
    const QStringList names = { "add", "edit", "copy", "print", "remove" };
    const QStringList actions
        = { "actionCreateDoc", "actionEdit", "actionCopy", "actionPrint", "actionRemove" };
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QStringLiteral(":/icons/icons/%1.png").arg(names[i]);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        // 56 by 48 is also the window's icon size, so the picture can be shown without scaling and
        // the comparison below can be exact.
        QCOMPARE(image.size(), QSize(56, 48));
        // A picture, not an empty canvas: a good part of it is drawn.
        int opaque = 0;
        // Counts pixels that are more than half opaque. Of the 56 * 48 = 2688 pixels more than 537
        // must be, which is 2688 / 5 in whole numbers.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(opaque > image.width() * image.height() / 5, qPrintable(path));

        auto *a = m_window->findChild<QAction *>(actions[i]);
        QVERIFY(!a->icon().isNull());
        // Both sides are brought to one pixel format first, because QImage's comparison treats
        // images of different formats as unequal even when they look the same.
        QCOMPARE(a->icon().pixmap(QSize(56, 48)).toImage().convertToFormat(QImage::Format_ARGB32),
            image.convertToFormat(QImage::Format_ARGB32));
    }
    // The create action carries its picture for the "on" state too.
    auto *create = action(m_window.get(), "actionCreateDoc");
    QCOMPARE(create->icon()
                 .pixmap(QSize(56, 48), QIcon::Normal, QIcon::On)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
        QImage(":/icons/icons/add.png").convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(create->toolTip(), QStringLiteral("Создать документ"));
}

// Edit and copy need exactly one selected row, while delete and print accept one or more. The
// two-row case takes rows 0 and 2, so the selection is also not contiguous.
void TestMainWindow::recordActionsFollowSelection_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("editAndCopy");
    QTest::addColumn<bool>("removeAndPrint");
    QTest::newRow("none") << QList<int>() << false << false;
    QTest::newRow("one") << QList<int> { 1 } << true << true;
    QTest::newRow("two") << QList<int> { 0, 2 } << false << true;
    QTest::newRow("all three") << QList<int> { 0, 1, 2 } << false << true;
}

void TestMainWindow::recordActionsFollowSelection()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, editAndCopy);
    QFETCH(bool, removeAndPrint);

    for (const char *name : { "Алексеев", "Борисов", "Васильев" })
        QVERIFY(insertRecord({ name, "11" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    QVERIFY(table);
    QCOMPARE(table->model()->rowCount(), 3);

    // Start from one selected row, so that every case is a change.
    table->selectRow(0);
    // Clearing after the first selection leaves every case to build its rows from nothing. In the
    // "none" row the loop below adds nothing, so the change under test is from one selected row to
    // no row.
    table->clearSelection();
    // Rows are added one at a time with Select, since selectRow() would replace the earlier
    // choice. The index uses column 1 because column 0 is the hidden record id; the Rows flag
    // widens the selection to the whole row.
    for (int row : rows)
        table->selectionModel()->select(
            table->model()->index(row, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The tool bar lays its buttons out on its next turn.
    QVERIFY(lvtest::waitForEarlierTimers());
    auto *toolBar = m_window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    // An action counts as shown only if it is visible itself and its tool bar button exists and is
    // visible. Looking at the action alone would miss a button the tool bar has not laid out.
    auto shown = [&](const char *name) {
        QAction *a = action(m_window.get(), name);
        QWidget *button = toolBar->widgetForAction(a);
        return a->isVisible() && button && button->isVisible();
    };
    QVERIFY(shown("actionCreateDoc"));
    QCOMPARE(shown("actionEdit"), editAndCopy);
    QCOMPARE(shown("actionCopy"), editAndCopy);
    QCOMPARE(shown("actionRemove"), removeAndPrint);
    QCOMPARE(shown("actionPrint"), removeAndPrint);

    // Shown actions work.
    if (removeAndPrint) {
        QVERIFY(action(m_window.get(), "actionRemove")->isEnabled());
        QVERIFY(action(m_window.get(), "actionPrint")->isEnabled());
    }
    if (editAndCopy) {
        QVERIFY(action(m_window.get(), "actionCopy")->isEnabled());
        QVERIFY(action(m_window.get(), "actionEdit")->isEnabled());
    }
}

void TestMainWindow::emptyRegisterCountsNoSelection()
{
    const int id = insertRecord({ "Григорьев", "9" });
    QVERIFY(id > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    table->selectRow(0);
    // Makes sure the record actions were there to begin with; without this the checks at the end
    // could pass on a window that never showed them.
    QVERIFY(action(m_window.get(), "actionEdit")->isVisible());

    // The filter hides every row while the selection model may still hold
    // the old one: no record action stays on the tool bar.
    FilterListType filter;
    filter << qMakePair(QStringLiteral("fio"), QVariant(QStringLiteral("нет такого")));
    // The panel's signal is emitted directly, without typing into its fields, so the test covers
    // only what the window does with a filter that matches no record.
    emit m_window->filterDockWidget()->filtersChanged(filter);
    QCoreApplication::processEvents();
    QCOMPARE(table->model()->rowCount(), 0);
    // Emitted by hand with two empty selections, so the window cannot learn anything from the
    // arguments and has to look at the table as it is now.
    emit table->selectionModel()->selectionChanged(QItemSelection(), QItemSelection());
    QVERIFY(!action(m_window.get(), "actionEdit")->isVisible());
    QVERIFY(!action(m_window.get(), "actionRemove")->isVisible());
    QVERIFY(!action(m_window.get(), "actionPrint")->isVisible());
}

void TestMainWindow::copyAndDeleteFromToolBar()
{
    for (const char *name : { "Тимофеев", "Устинов", "Фёдоров" })
        QVERIFY(insertRecord({ name, "11" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    // Finds a row by the beginning of the name column and gives -1 if there is none. Rows are
    // looked up again before each use, because copying and deleting move them. A copy's name
    // starts with "КОПИЯ", so searching for the plain surname still finds the original.
    auto rowOf = [table](const QString &fio) {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 1).data().toString().startsWith(fio))
                return row;
        return -1;
    };

    // Copy the selected record: a new record, shown at once, and opened in
    // the record dialog.
    table->selectRow(rowOf(QStringLiteral("Устинов")));
    action(m_window.get(), "actionCopy")->trigger();
    // Three records were inserted and one copied, so both the database and the table hold 4.
    QCOMPARE(countRecords(), 4);
    QCOMPARE(table->model()->rowCount(), 4);
    QVERIFY(rowOf(QStringLiteral("КОПИЯ Устинов")) >= 0);
    QPointer<DocumentEditDialog> dialog = m_window->documentEditDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditFio_1"))->text(),
        QStringLiteral("КОПИЯ Устинов"));
    dialog->close();
    // Closing the dialog only schedules its deletion, and the test does not return to an event
    // loop that would carry it out. Sending the deferred deletions by hand makes the QPointer turn
    // null here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);

    // Delete two selected records: asked first; Cancel keeps them.
    table->clearSelection();
    // The row numbers are looked up inside the loop and the selection is extended, so the test
    // does not depend on the order in which the table sorts the records.
    for (const QString &fio : { QStringLiteral("Тимофеев"), QStringLiteral("Фёдоров") })
        table->selectionModel()->select(table->model()->index(rowOf(fio), 1),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Cancel,
        QStringLiteral("Вы уверены, что хотите удалить выделеннные документы?"));
    action(m_window.get(), "actionRemove")->trigger();
    // Checked without waiting: the question is modal and has been answered by the time trigger()
    // returns.
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(countRecords(), 4);

    // Empties the answerer's record, so that the checks after the second attempt speak of that
    // attempt alone.
    answerer.clear();
    answerer.expectMessageBox(QMessageBox::Ok);
    action(m_window.get(), "actionRemove")->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Of the 4 records the two selected ones go; the original that was copied and its copy stay.
    QCOMPARE(countRecords(), 2);
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(rowOf(QStringLiteral("Тимофеев")), -1);
    QCOMPARE(rowOf(QStringLiteral("Фёдоров")), -1);
    // Nothing is selected any more: the record actions leave the tool bar.
    QVERIFY(!action(m_window.get(), "actionRemove")->isVisible());
    QVERIFY(!action(m_window.get(), "actionPrint")->isVisible());
    QVERIFY(!action(m_window.get(), "actionCopy")->isVisible());
}

void TestMainWindow::filterActionFollowsPanel()
{
    m_window = openWindow();
    FilterDockWidget *panel = m_window->filterDockWidget();
    QAction *filter = action(m_window.get(), "actionFilter");
    QVERIFY(panel->isVisible());
    QVERIFY(filter->isChecked());
    // Beside the table inside the central widget, not docked to the window.
    QVERIFY(m_window->centralWidget()->isAncestorOf(panel));
    QVERIFY(m_window->centralWidget()->isAncestorOf(m_window->documentsTable()));
    QCOMPARE(m_window->dockWidgetArea(panel), Qt::NoDockWidgetArea);
    // Equal minimum and maximum widths mean the panel has a fixed width and cannot be dragged
    // wider or narrower.
    QCOMPARE(panel->minimumWidth(), panel->maximumWidth());

    panel->close();
    QCoreApplication::processEvents();
    QVERIFY(!filter->isChecked());
    // setChecked() emits toggled() but not triggered(), so this also proves that the panel follows
    // the check mark itself and not only a click on the menu entry.
    filter->setChecked(true);
    QVERIFY(panel->isVisible());

    // Closed at exit, shown again at the next start.
    panel->close();
    m_window.reset();
    // Destroying the window closed the database, so a new instance has to be there before the next
    // window is built. Restart steps in the other tests do the same.
    QVERIFY(Database::createInstance(true));
    m_window = openWindow();
    QVERIFY(m_window->filterDockWidget()->isVisible());
    QVERIFY(action(m_window.get(), "actionFilter")->isChecked());
}

void TestMainWindow::engineErrorsShowOneOkBox()
{
    m_window = openWindow();
    ModalAnswerer answerer;
    // Both answers are queued before the first signal. After the first box one is left, which is
    // what pendingCount() shows between the two signals.
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Что-то случилось"));
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("<b>не разметка</b>"));

    emit m_window->engine()->error(QStringLiteral("Что-то случилось"));
    // The box is modal: the emitter resumes only after it was closed.
    QCOMPARE(answerer.pendingCount(), 1);
    const ModalAnswerer::Seen box = answerer.seenBox(QStringLiteral("Что-то случилось"));
    QCOMPARE(box.title, QStringLiteral("Ошибка"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, static_cast<QWidget *>(m_window.get()));

    // The second argument becomes the box's title. The first signal left it out and got "Ошибка".
    emit m_window->engine()->error(
        QStringLiteral("<b>не разметка</b>"), QStringLiteral("Информация"));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Информация"));
}

void TestMainWindow::switchesFromBothFiles_data()
{
    // Values written to the per-user file, then to the data directory's file
    // (an invalid QVariant: key absent); the window applies the per-user
    // values first and the data directory's after them.
    QTest::addColumn<QVariant>("userToolBar");
    QTest::addColumn<QVariant>("userBanner");
    QTest::addColumn<QVariant>("dataToolBar");
    QTest::addColumn<QVariant>("dataBanner");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("banner");
    QTest::newRow("nothing stored")
        << QVariant() << QVariant() << QVariant() << QVariant() << true << true;
    QTest::newRow("data file decides")
        << QVariant(true) << QVariant(true) << QVariant(false) << QVariant(false) << false << false;
    QTest::newRow("data file says true")
        << QVariant(false) << QVariant(false) << QVariant(true) << QVariant(true) << true << true;
    // The data directory's file has no keys here, and an absent key there counts as true. As that
    // file is applied last, its default overrides the stored false: false from the user file, then
    // true by default, gives true.
    QTest::newRow("only the user file: data default wins")
        << QVariant(false) << QVariant(false) << QVariant() << QVariant() << true << true;
    // Both switches end with the data directory's value: the tool bar goes from false to true, the
    // banner from true to false.
    QTest::newRow("mixed") << QVariant(false) << QVariant(true) << QVariant(true) << QVariant(false)
                           << true << false;
}

void TestMainWindow::switchesFromBothFiles()
{
    QFETCH(QVariant, userToolBar);
    QFETCH(QVariant, userBanner);
    QFETCH(QVariant, dataToolBar);
    QFETCH(QVariant, dataBanner);
    QFETCH(bool, toolBar);
    QFETCH(bool, banner);

    {
        QSettings *user = Database::settings();
        user->beginGroup(ProductTypeInfo::productName());
        // An invalid QVariant stands for "do not write the key at all". Writing it anyway would
        // create a key, and the case for missing keys would no longer be tested.
        if (userToolBar.isValid())
            user->setValue(QStringLiteral("showToolBar"), userToolBar);
        if (userBanner.isValid())
            user->setValue(QStringLiteral("showBanner"), userBanner);
        // The editor and export switches are written to the user file, the FRDO switch to the data
        // directory's file. The control draft's switch is written to neither, so it must come up
        // with its default, true.
        user->setValue(QStringLiteral("askBeforeEditor"), false);
        user->setValue(QStringLiteral("askBeforeExport"), false);
        user->endGroup();
        user->sync();
        // A separate settings object for the data directory's file. It is destroyed at the end of
        // this block, which puts its values on disk before the window is built.
        QSettings data(dataSettingsFile(), QSettings::IniFormat);
        data.beginGroup(ProductTypeInfo::productName());
        if (dataToolBar.isValid())
            data.setValue(QStringLiteral("showToolBar"), dataToolBar);
        if (dataBanner.isValid())
            data.setValue(QStringLiteral("showBanner"), dataBanner);
        data.setValue(QStringLiteral("askBeforeExportFrdo"), false);
        data.endGroup();
    }

    m_window = openWindow();
    QCOMPARE(m_window->isToolBarVisible(), toolBar);
    QCOMPARE(m_window->isBannerVisible(), banner);
    QCOMPARE(action(m_window.get(), "actionShowToolbar")->isChecked(), toolBar);
    QCOMPARE(action(m_window.get(), "actionShowBanner")->isChecked(), banner);
    // Each ask-before switch lives in one file only.
    QVERIFY(!m_window->isAskBeforeEditor());
    QVERIFY(!m_window->isAskBeforeExport());
    QVERIFY(!m_window->isAskBeforeExportFrdo());
    QVERIFY(m_window->isAskBeforeExportControl());

    // At exit both files receive the values the window ended with.
    m_window.reset();
    const QString user = userSettingsFile();
    const QString data = dataSettingsFile();
    QCOMPARE(diskValue(user, QStringLiteral("LvZel/showToolBar")).toBool(), toolBar);
    QCOMPARE(diskValue(user, QStringLiteral("LvZel/showBanner")).toBool(), banner);
    QCOMPARE(diskValue(data, QStringLiteral("LvZel/showToolBar")).toBool(), toolBar);
    QCOMPARE(diskValue(data, QStringLiteral("LvZel/showBanner")).toBool(), banner);
    // An ini file holds plain text, so a value read back from a copy is the string "false" and not
    // a bool. That is why the comparison is made with a string.
    QCOMPARE(diskValue(user, QStringLiteral("LvZel/askBeforeEditor")),
        QVariant(QStringLiteral("false")));
    QCOMPARE(diskValue(data, QStringLiteral("LvZel/askBeforeExportControl")),
        QVariant(QStringLiteral("true")));
    QCOMPARE(diskValue(data, QStringLiteral("LvZel/askBeforeExportFrdo")),
        QVariant(QStringLiteral("false")));
}

void TestMainWindow::geometryAndColumnWidthsSurviveRestart()
{
    QVERIFY(insertRecord({ "Дмитриев", "11" }) > 0);
    m_window = openWindow();
    // Larger than the window's minimum of 800 by 600, so the minimum cannot change the size that
    // is stored and restored.
    m_window->resize(1111, 777);
    QHeaderView *header = m_window->documentsTable()->horizontalHeader();
    // The column has to be visible, because Qt reports a hidden section's size as 0 and the width
    // would not come back as set.
    QVERIFY(!m_window->documentsTable()->isColumnHidden(2));
    header->resizeSection(2, 123);
    header->resizeSection(3, 45);
    QCoreApplication::processEvents();
    const QSize size = m_window->size();
    QCOMPARE(size, QSize(1111, 777));

    // Closing the window writes both files and closes the database.
    m_window.reset();
    // Tells that the window closed the database itself; had it stayed open, the restart below
    // would not start from the files alone.
    QVERIFY(!Database::hasInstance());
    {
        const QString user = userSettingsFile();
        const QString data = dataSettingsFile();
        QVERIFY(!diskValue(user, QStringLiteral("LvZel/geometry")).toByteArray().isEmpty());
        QVERIFY(!diskValue(user, QStringLiteral("LvZel/windowState")).toByteArray().isEmpty());
        // A width is stored under a key that holds the column's number, and in the data
        // directory's file, while the window's geometry and state are in the per-user file.
        QCOMPARE(diskValue(data, QStringLiteral("LvZel/Table_geometry_Zel_column_2_width")).toInt(),
            123);
        QCOMPARE(
            diskValue(data, QStringLiteral("LvZel/Table_geometry_Zel_column_3_width")).toInt(), 45);
        // The hidden record id column is not stored.
        QVERIFY(
            !diskValue(data, QStringLiteral("LvZel/Table_geometry_Zel_column_0_width")).isValid());
    }

    // The next start, as a new process would find it.
    Database::forgetPaths();
    QVERIFY(Database::createInstance(true));
    m_window = openWindow();
    QCOMPARE(m_window->size(), size);
    header = m_window->documentsTable()->horizontalHeader();
    QCOMPARE(header->sectionSize(2), 123);
    QCOMPARE(header->sectionSize(3), 45);
}

// No stored widths: the full names get the room, the row numbers of the
// source model are not shown, and Tab leads out of the table.
void TestMainWindow::firstLayoutOfRegister()
{
    // The long text goes into the surname field alone; the record still gets the fixed first name
    // and patronymic.
    QVERIFY(
        insertRecord({ "Константинопольский-Преображенский Александр Вячеславович", "11" }) > 0);
    m_window = openWindow();
    m_window->resize(1366, 768);
    DocumentsTable *table = m_window->documentsTable();
    QTRY_VERIFY(table->isVisible());
    // Called directly, so that the widths belong to the size the window has just been given.
    table->fitColumnsToWidth();
    QHeaderView *header = table->horizontalHeader();
    // Starts at 2, since column 0 is the hidden id and column 1 holds the names that are being
    // compared with the others. Hidden columns are passed over.
    for (int c = 2; c < header->count(); ++c)
        if (!table->isColumnHidden(c))
            QVERIFY2(
                header->sectionSize(1) > header->sectionSize(c), qPrintable(QString::number(c)));
    const QFontMetrics metrics(table->font());
    // Measured in the table's own font, so the check holds with whatever font the test machine
    // has. The column has to be at least as wide as the surname field's text.
    QVERIFY(header->sectionSize(1) >= metrics.horizontalAdvance(
                QStringLiteral("Константинопольский-Преображенский Александр Вячеславович")));
    QVERIFY(header->sectionSize(1) > table->viewport()->width() / 3);
    QVERIFY(table->verticalHeader()->isHidden());

    m_window->activateWindow();
    // Keyboard focus needs an active window; without this wait the Tab key below could go nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    // By default a table view uses Tab to step from cell to cell. Here one press has to move the
    // focus to a widget inside the filter panel; if it does not, the failure message names the
    // class that received it.
    QTest::keyClick(table, Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && focus != table);
    QVERIFY2(m_window->findChild<FilterDockWidget *>()->isAncestorOf(focus),
        focus->metaObject()->className());
}

void TestMainWindow::showToolbarActionOnlyOnUserAction()
{
    {
        // The block ends the settings object's life and so writes the value before the window
        // reads it.
        QSettings data(dataSettingsFile(), QSettings::IniFormat);
        data.setValue(QStringLiteral("LvZel/showToolBar"), false);
    }
    m_window = openWindow();
    auto *toolBar = m_window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QAction *show = action(m_window.get(), "actionShowToolbar");
    // Loading the switch only sets the check mark; the tool bar follows the
    // stored window state (here: none, so it stays shown).
    QVERIFY(!show->isChecked());
    QVERIFY(toolBar->isVisible());

    // The switch was loaded as false while the tool bar was shown. The first trigger therefore
    // only brings the two into agreement, and the second one is the first to hide the bar.
    show->trigger(); // the user checks it
    QVERIFY(show->isChecked());
    QVERIFY(m_window->isToolBarVisible());
    QVERIFY(toolBar->isVisible());
    show->trigger(); // and unchecks it
    QVERIFY(!m_window->isToolBarVisible());
    QVERIFY(!toolBar->isVisible());

    // Hidden at exit, hidden at the next start through the window state.
    m_window.reset();
    Database::forgetPaths();
    QVERIFY(Database::createInstance(true));
    m_window = openWindow();
    // Here bar and check mark agree: the bar was hidden when its state was saved. At the first
    // start there was no stored state and only the check mark was off.
    QVERIFY(!m_window->findChild<QToolBar *>(QStringLiteral("toolBar"))->isVisible());
    QVERIFY(!action(m_window.get(), "actionShowToolbar")->isChecked());
}

void TestMainWindow::backupAndRestoreThroughWindow()
{
    const int kept = insertRecord({ "Егоров", "11" });
    QVERIFY(kept > 0);
    QVERIFY(insertRecord({ "Жуков", "9" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    QCOMPARE(table->model()->rowCount(), 2);

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    // A name of the test's own, in place of the proposed one, so the file that is checked later is
    // known to come from the user's choice.
    const QString backupFile = QDir(documents).filePath(QStringLiteral("копия.db"));

    // Back up: the dialog proposes the documents folder and today's name.
    ModalAnswerer answerer;
    QString proposed;
    answerer.expectDialog(
        [&](QWidget *w) {
            // The proposal is put together from the folder the dialog shows and the last part of
            // its selected file, taken with section('/', -1). It has to be read before
            // chooseFile() replaces the selection.
            auto *dialog = qobject_cast<QFileDialog *>(w);
            proposed
                = QDir(dialog->directory().absolutePath())
                      .filePath(dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save file"));
            // chooseFile() gives back a handler like those expectDialog() takes; it is called at
            // once on this dialog.
            chooseFile(backupFile)(w);
        },
        "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Резервная копия успешно создана."));
    action(m_window.get(), "actionSaveDb")->trigger();
    // The file dialog and the box after it may still be to come when trigger() returns, so the
    // queue is waited out first. Only then does allAnswered() give a final verdict.
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // The leading :: is needed, because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(
        proposed, ::proposedBackupPath(documents, QStringLiteral("LvZel"), QDate::currentDate()));
    QVERIFY(QFileInfo(backupFile).isFile());
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Информация"));

    // Change the register, then restore the copy.
    {
        QSqlQuery q(QSqlDatabase::database());
        // Deleted with SQL and not through the window, so the table has to be told to read the
        // register again before its row count is compared.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ZelDocuments")));
    }
    table->updateData();
    QCOMPARE(table->model()->rowCount(), 0);

    answerer.clear();
    answerer.expectDialog(chooseFile(backupFile), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Yes,
        QStringLiteral("Вновь загруженная база полностью заменит собой "
                       "существующую. Продолжить?"));
    answerer.expectMessageBox(
        QMessageBox::Ok, QStringLiteral("Резервная копия успешно загружена."));
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // Entry 0 of what was seen is the file dialog, entry 1 the question and entry 2 the closing
    // message.
    QCOMPARE(answerer.seen().at(1).title, QStringLiteral("Внимание!"));
    // The register shows the restored records at once.
    QCOMPARE(countRecords(), 2);
    QCOMPARE(table->model()->rowCount(), 2);
}

void TestMainWindow::backupRefusesLiveFileAndCancelIsSilent()
{
    QVERIFY(insertRecord({ "Зайцев", "11" }) > 0);
    m_window = openWindow();

    ModalAnswerer answerer;
    // Cancelled: nothing happens, no box.
    answerer.expectDialog(cancelDialog(), "QFileDialog");
    action(m_window.get(), "actionSaveDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    // Gives a box that should not come some time to appear before the answerer is asked. Without
    // the pause the check could run too early to notice it.
    QTest::qWait(100);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // The live database file itself is refused and stays intact.
    answerer.clear();
    // Three steps are expected: the live file is chosen, replacing it is agreed to, and only then
    // does the backup refuse. The user's Yes must not be enough to let the copy overwrite its own
    // source.
    answerer.expectDialog(chooseFile(Database::databaseFilePath()), "QFileDialog");
    // The program asks before replacing an existing file.
    answerer.expectMessageBox(QMessageBox::Yes);
    answerer.expectMessageBox(
        QMessageBox::Ok, QStringLiteral("Не удалось сохранить резервную копию."));
    action(m_window.get(), "actionSaveDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Ошибка"));
    QCOMPARE(countRecords(), 1);
    // The count above uses the open connection; this reads the register again through the table,
    // so both ways must still work after the refusal.
    m_window->documentsTable()->updateData();
    QCOMPARE(m_window->documentsTable()->model()->rowCount(), 1);
}

// The names of the files a file dialog lists in the folder it shows.
QStringList listedFiles(QFileDialog *dialog)
{
    QStringList names;
    auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

// A name typed without ".db" (or with a dot of its own) is saved with it, so
// that the restore dialog lists the copy and finds it by its name.
void TestMainWindow::backupNamedWithoutSuffixIsRestorable()
{
    QVERIFY(insertRecord({ "Егоров", "11" }) > 0);
    QVERIFY(insertRecord({ "Жуков", "9" }) > 0);
    m_window = openWindow();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);

    ModalAnswerer answerer;
    // A bare name without a folder, so the copy lands in the folder the dialog starts in, the
    // documents folder.
    answerer.expectDialog(chooseFile(QStringLiteral("копия реестра")), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Резервная копия успешно создана."));
    action(m_window.get(), "actionSaveDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(QFileInfo(QDir(documents).filePath(QStringLiteral("копия реестра.db"))).isFile());
    // The copy must exist under one name only: with the suffix and not also without it.
    QVERIFY(!QFileInfo::exists(QDir(documents).filePath(QStringLiteral("копия реестра"))));

    // A dot of its own: the suffix still comes; the file it would then hit
    // is replaced only when the user says so.
    const QString dotted = QDir(documents).filePath(QStringLiteral("Выпуск 11.А.db"));
    answerer.clear();
    // Qt's own default suffix is added only to names that have no dot, so this name would be saved
    // as typed if the program relied on that alone. Expected is "Выпуск 11.А" turning into "Выпуск
    // 11.А.db".
    answerer.expectDialog(chooseFile(QStringLiteral("Выпуск 11.А")), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Резервная копия успешно создана."));
    action(m_window.get(), "actionSaveDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(QFileInfo(dotted).isFile());
    const QByteArray dottedBefore = lvtest::fileBytes(dotted);
    // Changes the register between the two attempts, so a backup written in spite of the No would
    // differ from the bytes kept above.
    QVERIFY(insertRecord({ "Зотов", "10" }) > 0);
    answerer.clear();
    answerer.expectDialog(chooseFile(QStringLiteral("Выпуск 11.А")), "QFileDialog");
    // The question has to name the file with its suffix, since that is the one that would be
    // replaced, and in the platform's own path style.
    answerer.expectMessageBox(QMessageBox::No,
        QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
            .arg(QDir::toNativeSeparators(dotted)));
    action(m_window.get(), "actionSaveDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QTest::qWait(100);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(lvtest::fileBytes(dotted), dottedBefore);

    // The restore dialog lists the copy and takes it by the typed name.
    {
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ZelDocuments")));
    }
    QStringList listed;
    answerer.clear();
    answerer.expectDialog(
        [&listed](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            // The dialog's file model fills in the background, so the listing is retried until the
            // copy appears. A failure returns only from this handler and leaves the dialog open,
            // and the wait after the action then reports it.
            QTRY_VERIFY(listedFiles(dialog).contains(QStringLiteral("копия реестра.db")));
            listed = listedFiles(dialog);
            chooseFile(QStringLiteral("копия реестра.db"))(w);
        },
        "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Продолжить?"));
    answerer.expectMessageBox(
        QMessageBox::Ok, QStringLiteral("Резервная копия успешно загружена."));
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(10000), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report() + listed.join(", ")));
    // This copy was made when the register held two records; the third was added later and must be
    // gone after the restore.
    QCOMPARE(countRecords(), 2);
    QCOMPARE(m_window->documentsTable()->model()->rowCount(), 2);
}

void TestMainWindow::restoreDeclinedOrBrokenKeepsRegister()
{
    QVERIFY(insertRecord({ "Ильин", "11" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    const QString notADatabase = QDir(documents).filePath(QStringLiteral("не база.db"));
    {
        QFile f(notADatabase);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text under a .db name: the restore dialog accepts it by its suffix, and only the
        // content can give it away.
        f.write("это не база данных, а просто текст\n");
    }

    // Declined: nothing changes, yet the register is re-read (a record added
    // behind its back appears).
    QVERIFY(insertRecord({ "Калинин", "9" }) > 0);
    ModalAnswerer answerer;
    answerer.expectDialog(chooseFile(notADatabase), "QFileDialog");
    // The question comes before the file is looked into, so declining it works the same with a
    // file that is no database.
    answerer.expectMessageBox(QMessageBox::No, QStringLiteral("Продолжить?"));
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(table->model()->rowCount(), 2);

    // Cancelled file dialog: refreshed as well, no box.
    answerer.clear();
    answerer.expectDialog(cancelDialog(), "QFileDialog");
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QTest::qWait(100);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // A file that is no register database is refused; the register stays.
    answerer.clear();
    answerer.expectDialog(chooseFile(notADatabase), "QFileDialog");
    answerer.expectMessageBox(QMessageBox::Yes, QStringLiteral("Продолжить?"));
    // The user agrees here, and the refusal comes from the content. The record count afterwards
    // shows that the old register was not removed before the new file was tested.
    answerer.expectMessageBox(
        QMessageBox::Ok, QStringLiteral("Не удалось загрузить резервную копию."));
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Ошибка"));
    QCOMPARE(countRecords(), 2);
    QCOMPARE(table->model()->rowCount(), 2);
}

// Return presses the box's default button and Escape its escape button. Both must mean No, so each
// gets a row of its own.
void TestMainWindow::restoreQuestionKeepsRegisterOnEnterOrEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// A good copy of fewer records: one key on the question must not put it in
// place of the register.
void TestMainWindow::restoreQuestionKeepsRegisterOnEnterOrEscape()
{
    QFETCH(int, key);
    QVERIFY(insertRecord({ "Ильин", "11" }) > 0);
    m_window = openWindow();
    const QString backupFile = QDir(lvtest::isolatedRoot()).filePath(QStringLiteral("copy.db"));
    // The copy is made with one record in the register and a second is added after it. A count of
    // 2 at the end therefore means the register stayed, and a count of 1 that the copy took its
    // place.
    QVERIFY(Database::backup(backupFile));
    QVERIFY(insertRecord({ "Калинин", "9" }) > 0);

    ModalAnswerer answerer;
    answerer.expectDialog(chooseFile(backupFile), "QFileDialog");
    answerer.expectDialog(
        [key](QWidget *box) { QTest::keyClick(box, Qt::Key(key)); }, "QMessageBox");
    action(m_window.get(), "actionLoadDb")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QTest::qWait(100);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(countRecords(), 2);
}

void TestMainWindow::proposedBackupPath()
{
    // The month and the day are padded to two digits: month 3, day 7 gives 03-07. Padded this way,
    // the names also sort by date.
    QCOMPARE(::proposedBackupPath(
                 QStringLiteral("/home/u/Documents"), QStringLiteral("LvZel"), QDate(2026, 3, 7)),
        QStringLiteral("/home/u/Documents/LvZel-backup-2026-03-07.db"));
    // The letters of "-backup-" are no date codes in any month or day.
    QCOMPARE(
        ::proposedBackupPath(QStringLiteral("/d"), QStringLiteral("LvZel"), QDate(2025, 12, 31)),
        QStringLiteral("/d/LvZel-backup-2025-12-31.db"));
}

void TestMainWindow::spreadsheetActions_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("askSwitch"); // empty: the export asks nothing first
    QTest::addColumn<bool>("namesOnSheet"); // the active sheet lists the records
    QTest::newRow("full export") << "actionExport"
                                 << "askBeforeExport" << true;
    QTest::newRow("certificate book") << "actionExportExcelCompact"
                                      << "" << true;
    QTest::newRow("frdo") << "actionFrdo"
                          << "askBeforeExportFrdo" << true;
    QTest::newRow("control draft") << "actionExcelControl"
                                   << "askBeforeExportControl" << false;
}

// Runs one export per data row over a filtered register: the warning if there is one, the file
// dialog, the written workbook, and its opening on the desktop.
void TestMainWindow::spreadsheetActions()
{
    QFETCH(QString, actionName);
    QFETCH(QString, askSwitch);
    QFETCH(bool, namesOnSheet);

    for (const char *name : { "Орлов", "Павлов" }) {
        const int id = insertRecord({ name, "11" });
        QVERIFY(id > 0);
        QSqlQuery q(QSqlDatabase::database());
        // Gives each record a row in ZelFrdo tied to it by its id, so the exports also have this
        // data to work with.
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO ZelFrdo (zelId, sexIsMale) VALUES (%1, 1)").arg(id)));
    }
    m_window = openWindow();
    // The filter panel's name field lets only one record through.
    auto *fio
        = m_window->filterDockWidget()->findChild<QLineEdit *>(QStringLiteral("lineEditFio1"));
    QVERIFY(fio);
    // Typed into the panel's own field, so the filter takes the user's path. The first record's
    // surname begins with these letters, the second's does not.
    fio->setText(QStringLiteral("Орл"));

    // Turns the column's switch name into the window's getter. Any other name, the empty one too,
    // falls through to the control draft's switch, so it is called only when askSwitch is not
    // empty.
    auto askState = [&] {
        if (askSwitch == QLatin1String("askBeforeExport"))
            return m_window->isAskBeforeExport();
        if (askSwitch == QLatin1String("askBeforeExportFrdo"))
            return m_window->isAskBeforeExportFrdo();
        return m_window->isAskBeforeExportControl();
    };
    // The switch must be on at the start. Otherwise finding it off at the end would prove nothing.
    if (!askSwitch.isEmpty())
        QVERIFY(askState());

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    const QString target = QDir(documents).filePath(QStringLiteral("выгрузка.xlsx"));
    // Has to exist before the action runs, since the finished workbook is passed to the desktop,
    // and would otherwise be opened in a real program.
    OpenedUrls opened;
    ModalAnswerer answerer;
    if (!askSwitch.isEmpty())
        answerer.expectMessageBox(QMessageBox::Ok,
            QStringLiteral("При экспорте в Excel будут применены текущие "
                           "настройки фильтрации"),
            true);
    QString startFolder;
    answerer.expectDialog(
        [&](QWidget *w) {
            startFolder = qobject_cast<QFileDialog *>(w)->directory().absolutePath();
            chooseFile(target)(w);
        },
        "QFileDialog");
    action(m_window.get(), qPrintable(actionName))->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Both paths are compared in canonical form, so a temporary folder reached through a symbolic
    // link still counts as the same folder.
    QCOMPARE(QDir(startFolder).canonicalPath(), QDir(documents).canonicalPath());
    QVERIFY(QFileInfo(target).isFile());
    QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(target) });
    if (!askSwitch.isEmpty())
        QVERIFY(!askState()); // "Больше не предупреждать" cleared it
    if (namesOnSheet) {
        const QStringList texts = workbookTexts(target);
        // The cells are joined into one text, so the surname is found whether it has a cell of its
        // own or shares one with the other names. The same text must lack the second surname,
        // which proves that the filter reached the export.
        QVERIFY2(texts.join(QLatin1Char(' ')).contains(QStringLiteral("Орлов")),
            qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QStringLiteral("Павлов")));
    }
}

void TestMainWindow::importRefreshesRegister()
{
    QVERIFY(insertRecord({ "Романов", "11" }) > 0);
    QVERIFY(insertRecord({ "Семёнов", "9" }) > 0);
    {
        // Each blank has its own number: the import leaves out a row whose
        // number is taken.
        QSqlQuery q(QSqlDatabase::database());
        // The SQL operator || joins text, so the shared number 1234567 becomes 12345671 for id 1
        // and 12345672 for id 2.
        QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET zelNumber = zelNumber || zelId")));
    }
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    const QString file = QDir(documents).filePath(QStringLiteral("реестр.xlsx"));

    // Written by the window's own full export, then read back in.
    OpenedUrls opened;
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok);
    answerer.expectDialog(chooseFile(file), "QFileDialog");
    action(m_window.get(), "actionExport")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY(QFileInfo(file).isFile());

    {
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ZelDocuments")));
    }
    table->updateData();
    QCOMPARE(table->model()->rowCount(), 0);

    answerer.clear();
    answerer.expectDialog(chooseFile(file), "QFileDialog");
    // Starts at -1, so a handler that never ran can be told from a table that was still empty.
    int rowsWhenAsked = -1;
    answerer.expectDialog(
        [&](QWidget *w) {
            // The count is taken while the box is still open. Reading it after the action would
            // not show whether the table was refreshed before or after the message. That is why
            // this box has a handler of its own and is closed by hand.
            rowsWhenAsked = table->model()->rowCount();
            qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
        },
        "QMessageBox");
    action(m_window.get(), "actionImport")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().text, QStringLiteral("Импорт завершён успешно."));
    // The register already shows the imported records when the box says so.
    QCOMPARE(rowsWhenAsked, 2);
    QCOMPARE(table->model()->rowCount(), 2);
}

void TestMainWindow::forumOpensInBrowser()
{
    m_window = openWindow();
    // Catches https addresses only besides files, so the forum's address has to be of that kind to
    // be seen here and not reach a browser.
    OpenedUrls opened;
    action(m_window.get(), "actionForumUrl")->trigger();
    QCOMPARE(opened.urls, QList<QUrl> { QUrl(LvMainWindow::forumUrl()) });
}

void TestMainWindow::templateEditorWarningAndDontAskAgain()
{
    // The templates have to be in the data folder before the editor is asked to open one; the
    // database folders are empty after init().
    QVERIFY(installFactoryTemplates(Database::dataPath()));
    m_window = openWindow();
    QVERIFY(m_window->isAskBeforeEditor());
    QAction *editor = action(m_window.get(), "actionEditor");

    // The warning, its check box ticked, answered No: no dialog, and the
    // switch is off at once.
    ModalAnswerer answerer;
    // No text is given here; the box's text, buttons, default button and icon are compared one by
    // one from what the answerer recorded.
    answerer.expectMessageBox(QMessageBox::No, QString(), true);
    editor->trigger();
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const ModalAnswerer::Seen warning = answerer.lastSeen();
    QCOMPARE(warning.text, templateEditorWarningText());
    QVERIFY(warning.text.contains(QStringLiteral("\"Редактор шаблонов\"")));
    QCOMPARE(warning.checkBoxText, QStringLiteral("Больше не предупреждать"));
    QCOMPARE(warning.defaultButton, QMessageBox::No);
    QCOMPARE(warning.icon, QMessageBox::Information);
    QCOMPARE(warning.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!m_window->findChild<PrintDialog *>());
    QVERIFY(!m_window->isAskBeforeEditor());

    // The next attempt opens the print dialog in editor mode at once.
    answerer.clear();
    // The empty handler takes note of the dialog and leaves it open, because the following steps
    // work with it.
    answerer.expectDialog([](QWidget *) {}, "PrintDialog");
    editor->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    auto dialogs = m_window->findChildren<PrintDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Редактировать шаблон"));
    QVERIFY(dialogs.first()->isVisible());
    // Once open, the command does nothing more.
    editor->trigger();
    QCOMPARE(m_window->findChildren<PrintDialog *>().size(), 1);

    // Choosing a kind whose template exists opens the designer on it and
    // keeps the dialog open, no box.
    QPointer<ReportWindow> designer;
    // The handler keeps the window for the checks below. A QPointer is used so that its deletion
    // on closing can be seen.
    answerer.expectDialog(
        [&](QWidget *w) { designer = qobject_cast<ReportWindow *>(w); }, "ReportWindow");
    auto *list = dialogs.first()->findChild<QListWidget *>(QStringLiteral("listWidget"));
    // Row 0 is the basic certificate, as the window title expected below shows.
    list->setCurrentRow(0);
    dialogs.first()->findChild<QPushButton *>(QStringLiteral("pushButtonPrint"))->click();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(designer);
    QCOMPARE(designer->windowTitle(),
        QStringLiteral("Редактор отчёта - %1").arg(templateFilePath(ReportList::BasicCertificate)));
    QVERIFY(designer->isVisible());
    // The engine refers to the page of the open designer as its active one. It has to drop it when
    // the designer goes, or it would keep a pointer to a deleted page; the check after the closing
    // covers that.
    QCOMPARE(m_window->engine()->activePage(), designer->reportPage());
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(dialogs.first()->isEnabled());
    // Unchanged, the designer closes without a question and takes its page.
    QVERIFY(designer->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!designer);
    QVERIFY(!m_window->engine()->activePage());

    dialogs.first()->close();
    // The print dialog too is only marked for deletion when it is closed, so findChildren() would
    // still return it without this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChildren<PrintDialog *>().isEmpty());

    // The switch reaches the settings file at exit: the next run opens the
    // dialog without a warning.
    m_window.reset();
    Database::forgetPaths();
    QVERIFY(Database::createInstance(true));
    m_window = openWindow();
    QVERIFY(!m_window->isAskBeforeEditor());
    // A single expectation: if the warning still came first, it would not match, and the answerer
    // would report it.
    answerer.clear();
    answerer.expectDialog([](QWidget *w) { qobject_cast<QDialog *>(w)->close(); }, "PrintDialog");
    action(m_window.get(), "actionEditor")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestMainWindow::templateEditorMissingTemplate()
{
    QVERIFY(installFactoryTemplates(Database::dataPath()));
    const auto type = ReportList::SecondaryCertificate;
    const QString path = templateFilePath(type);
    // Removing one template file makes its kind appear in the dialog's list without anything to
    // open.
    QVERIFY(QFile::remove(path));
    m_window = openWindow();

    // Checking the box and unchecking it again still leaves the switch off.
    ModalAnswerer answerer;
    // The box is worked by hand, since expectMessageBox() can tick the check box but not tick and
    // untick it again.
    answerer.expectDialog(
        [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            box->checkBox()->setChecked(true);
            box->checkBox()->setChecked(false);
            box->button(QMessageBox::Yes)->click();
        },
        "QMessageBox");
    // Set inside the handler and checked at the end, so it also shows whether the dialog survived
    // the error message.
    QPointer<PrintDialog> dialog;
    answerer.expectDialog(
        [&](QWidget *w) {
            dialog = qobject_cast<PrintDialog *>(w);
            auto *list = w->findChild<QListWidget *>(QStringLiteral("listWidget"));
            // The row is found by the report kind stored under Qt::UserRole, so the order of the
            // list does not matter.
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toInt() == type)
                    list->setCurrentRow(row);
            w->findChild<QPushButton *>(QStringLiteral("pushButtonPrint"))->click();
        },
        "PrintDialog");
    // Queued last, because the message comes up as a result of the click made in the handler
    // before it.
    answerer.expectMessageBox(
        QMessageBox::Ok, QStringLiteral("Шаблон отчёта %1 не найден.").arg(path));
    action(m_window.get(), "actionEditor")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Ошибка"));
    QVERIFY(!m_window->isAskBeforeEditor());
    // The dialog stays open for another choice.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
}

void TestMainWindow::exitWithDialogsOpenDoesNotCrash()
{
    QVERIFY(insertRecord({ "Лебедев", "11" }) > 0);
    m_window = openWindow();
    // Two dialogs that write their settings when they are destroyed: the
    // template editor's print dialog and the register's print dialog.
    ModalAnswerer answerer;
    // Yes without a tick in the check box, so the warning leaves its switch alone and the editor's
    // dialog opens.
    answerer.expectMessageBox(QMessageBox::Yes);
    answerer.expectDialog(
        [](QWidget *w) {
            // The changed check box is what gives the dialog something to write: it comes out as
            // previewEnabled=true in the file read at the end.
            auto *check = w->findChild<QCheckBox *>(QStringLiteral("checkBoxPreview"));
            check->setChecked(true);
        },
        "PrintDialog");
    action(m_window.get(), "actionEditor")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    m_window->documentsTable()->selectRow(0);
    // The editor's dialog is still open and the register's print dialog has to come up beside it,
    // not take its place; the count of 2 below confirms it.
    answerer.expectDialog([](QWidget *) {}, "PrintDialog");
    action(m_window.get(), "actionPrint")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QCOMPARE(m_window->findChildren<PrintDialog *>().size(), 2);

    // "Выход" while both are open ends the event loop with 0, as in the
    // program; then the window goes, as start-up destroys it.
    QTimer::singleShot(0, action(m_window.get(), "actionExit"), &QAction::trigger);
    QCOMPARE(QApplication::exec(), 0);
    // The window takes its child dialogs with it. They write their settings while being destroyed,
    // so this one call has to get through window, dialogs and database in a workable order.
    m_window.reset();
    QVERIFY(!Database::hasInstance());

    // The dialogs' settings reached the file on disk (read as bytes: a
    // QSettings object of this process would also see unwritten values).
    const QByteArray text = lvtest::fileBytes(userSettingsFile());
    QVERIFY2(text.contains("[PrintDialog]"), text.constData());
    QVERIFY2(text.contains("previewEnabled=true"), text.constData());
}

void TestMainWindow::preferencesOpenOnce()
{
    m_window = openWindow();
    QAction *preferences = action(m_window.get(), "actionPreferences");
    QVERIFY(preferences->isEnabled());
    ModalAnswerer answerer;
    answerer.expectDialog([](QWidget *) {}, "PreferencesDialog");
    preferences->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    auto dialogs = m_window->findChildren<PreferencesDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    // Being a child of the window is what makes findChildren() a valid count and lets the dialog
    // go together with the window.
    QCOMPARE(dialogs.first()->parentWidget(), m_window.get());
    QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Настройки программы"));

    // While it is open the command opens no other.
    preferences->trigger();
    // Gives a second dialog time to appear before the dialogs are counted.
    QTest::qWait(50);
    QCOMPARE(m_window->findChildren<PreferencesDialog *>().size(), 1);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Once it is closed, the command opens a new one.
    dialogs.first()->close();
    // Without the deletion being carried out the old dialog would still be found, and the next
    // trigger might be taken as a request for one that is open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChildren<PreferencesDialog *>().isEmpty());
    answerer.clear();
    answerer.expectDialog(
        [](QWidget *w) { qobject_cast<QDialog *>(w)->close(); }, "PreferencesDialog");
    preferences->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestMainWindow::proxyAppliedAtStart()
{
    QSettings *data = Database::dataSettings();
    data->setValue(QStringLiteral("Proxy/enabled"), true);
    data->setValue(QStringLiteral("Proxy/hostName"), QStringLiteral("proxy.lan"));
    data->setValue(QStringLiteral("Proxy/port"), 1080);
    // The application proxy is shared by the whole process. It is set to none first, so what is
    // found afterwards must come from the window's start.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_window = openWindow();
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    // Put back before the comparisons and not after them: a failing QCOMPARE returns at once and
    // would leave the proxy on for the tests that follow.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy.hostName(), QStringLiteral("proxy.lan"));
    QCOMPARE(proxy.port(), quint16(1080));
}

void TestMainWindow::printFromTableReachesQueue()
{
    QString why;
    // Without a usable print queue the test is skipped with the reason the helper gives; it does
    // not count as failed.
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));

    QVERIFY(installFactoryTemplates(Database::dataPath()));
    const auto type = ReportList::BasicCertificate;
    // The page count is read from the template itself, so the numbers of boxes and print jobs
    // expected below follow the template when it changes.
    int pages = 0;
    {
        ReportPage page;
        QVERIFY(page.loadFromFile(templateFilePath(type)));
        pages = page.pagesCount();
    }
    QVERIFY(pages > 0);
    QVERIFY(insertRecord({ "Медведев", "9" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    table->selectRow(0);

    // Jobs are told apart by their ids: only those after this one belong to the test, whatever the
    // queue held before.
    const int before = PrintQueue::lastJobId();
    ModalAnswerer answerer;
    // Chooses the report kind, switches the preview off so that printing starts at once, and
    // presses Print, all while the dialog is open.
    answerer.expectDialog(
        [type](QWidget *w) {
            auto *list = w->findChild<QListWidget *>(QStringLiteral("listWidget"));
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toInt() == type)
                    list->setCurrentRow(row);
            w->findChild<QCheckBox *>(QStringLiteral("checkBoxPreviewBeforePrinting"))
                ->setChecked(false);
            w->findChild<QPushButton *>(QStringLiteral("pushButtonPrint"))->click();
        },
        "PrintDialog");
    // Between the pages of one record the library asks to turn the sheet.
    for (int p = 1; p < pages; ++p)
        answerer.expectMessageBox(QMessageBox::Ok);
    action(m_window.get(), "actionPrint")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(30000), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Each page arrives as a job of its own, so the number of jobs has to equal the number of
    // pages.
    const QList<int> jobs = PrintQueue::waitForJobs(before, pages);
    QCOMPARE(jobs.size(), pages);
    // The record's surname is printed on one of the pages.
    QStringList printed;
    // Reads the words back from the job files. The surname must appear as a whole word, since the
    // list is searched for an equal entry and not for a part of one.
    for (int job : jobs)
        for (const PdfWord &word : PdfTools::words(PrintQueue::jobFile(job)))
            printed << word.text;
    QVERIFY2(
        printed.contains(QStringLiteral("Медведев")), qPrintable(printed.join(QLatin1Char(' '))));
}

namespace {

// The answerer takes every application-modal window in turn: the record
// dialog and the chooser too.
void expectWindow(ModalAnswerer &answerer, const char *className)
{
    answerer.expectDialog([](QWidget *) {}, className);
}

// Accepts a null widget and gives null, so an expired QPointer can be passed in. The result still
// has to be checked or known to exist before it is used.
template <typename T> T *childOf(QWidget *w, const char *name)
{
    return w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// A missing button is recorded as a failure with its name, but QVERIFY2 returns from this helper
// only, and the calling test goes on.
void clickButton(QWidget *w, const char *name)
{
    auto *b = childOf<QPushButton>(w, name);
    QVERIFY2(b, name);
    b->click();
}

// Looks for the row whose name column begins with the given text and gives -1 if there is none.
int rowOfSurname(DocumentsTable *table, const QString &fio)
{
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 1).data().toString().startsWith(fio))
            return row;
    return -1;
}

} // namespace

void TestMainWindow::createRecordsAndTemplatesThroughChooser()
{
    QVERIFY(insertRecord({ "Иванов", "9" }) > 0);
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    // Counts how often the table reads the register again, to show that saving a template also
    // reaches the register.
    QSignalSpy registerRead(table, &DocumentsTableAbstract::reselected);
    ModalAnswerer answerer;

    expectWindow(answerer, "SelectTemplateDialog");
    action(m_window.get(), "actionCreateDoc")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QPointer<SelectTemplateDialog> chooser = m_window->templateChooserDialog();
    QVERIFY(chooser);
    auto *list = childOf<QListWidget>(chooser, "listWidget");
    // The register holds a record, but the chooser lists templates only.
    QCOMPARE(list->count(), 0);

    // A new template from the chooser: saved, it shows up in the list.
    expectWindow(answerer, "DocumentEditDialog");
    clickButton(chooser, "pushButtonNewTempl");
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QPointer<DocumentEditDialog> dialog = m_window->documentEditDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Реактирование шаблона"));
    childOf<QLineEdit>(dialog, "lineEditFio_1")->setText(QStringLiteral("Шаблон 9Б"));
    childOf<QComboBox>(dialog, "comboBoxClassLetter")->setCurrentText(QStringLiteral("Б"));
    clickButton(dialog, "pushButtonSave");
    // The chooser stayed open all the while, so its list has to follow the save without being
    // reopened.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Шаблон 9Б"));
    QVERIFY(registerRead.count() >= 1);
    // Kept so that the edit below can be shown to open the same template and not a new one.
    const int templateId = dialog->documentId();

    // Renamed from the chooser's edit button: the list follows.
    dialog->close();
    list->setCurrentRow(0);
    expectWindow(answerer, "DocumentEditDialog");
    clickButton(chooser, "pushButtonEditTempl");
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    dialog = m_window->documentEditDialog();
    QCOMPARE(dialog->documentId(), templateId);
    // An existing document is switched to editing first; only then is the name changed and saved.
    clickButton(dialog, "pushButtonEdit");
    childOf<QLineEdit>(dialog, "lineEditFio_1")->setText(QStringLiteral("Шаблон 9-х Б"));
    clickButton(dialog, "pushButtonSave");
    QCOMPARE(list->item(0)->text(), QStringLiteral("Шаблон 9-х Б"));
    dialog->close();

    // A record from the template: the chooser goes, the record dialog comes,
    // and the saved record is in the register at once.
    list->setCurrentRow(0);
    expectWindow(answerer, "DocumentEditDialog");
    clickButton(chooser, "pushButtonCreateWithTemplate");
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chooser);
    dialog = m_window->documentEditDialog();
    // The letter was set on the template, so finding it here shows that the template's values were
    // copied into the new record.
    QCOMPARE(childOf<QComboBox>(dialog, "comboBoxClassLetter")->currentText(), QStringLiteral("Б"));
    childOf<QLineEdit>(dialog, "lineEditFio_1")->setText(QStringLiteral("Шаблонов"));
    clickButton(dialog, "pushButtonSave");
    // The first record and the new one make 2. The template is a row of the same database table
    // but does not count in the register.
    QCOMPARE(table->model()->rowCount(), 2);
    QVERIFY(rowOfSurname(table, QStringLiteral("Шаблонов")) >= 0);
    dialog->close();

    // "Создать пустой документ": an empty new record.
    expectWindow(answerer, "SelectTemplateDialog");
    expectWindow(answerer, "DocumentEditDialog");
    action(m_window.get(), "actionCreateDoc")->trigger();
    // Two windows are expected. When one is still pending, the chooser has been taken and can be
    // used; its button then brings up the second.
    QTRY_VERIFY(m_window->templateChooserDialog() && answerer.pendingCount() == 1);
    clickButton(m_window->templateChooserDialog(), "pushButtonCreateEmpty");
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    dialog = m_window->documentEditDialog();
    QCOMPARE(childOf<QComboBox>(dialog, "comboBoxClassLetter")->currentText(), QString());
    // Id 0 stands for a record that has not been saved yet.
    QCOMPARE(dialog->documentId(), 0);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestMainWindow::registerOpensTheRecordDialog()
{
    const int first = insertRecord({ "Алексеев", "11" });
    const int second = insertRecord({ "Борисов", "9" });
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    ModalAnswerer answerer;

    // A double click opens the record clicked.
    const QRect cell = table->visualRect(table->model()->index(rowOfSurname(table, "Борисов"), 1));
    expectWindow(answerer, "DocumentEditDialog");
    // A user's double click begins with a single click, so that is sent first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QPointer<DocumentEditDialog> dialog = m_window->documentEditDialog();
    QCOMPARE(dialog->documentId(), second);
    QCOMPARE(dialog->parentWidget(), m_window.get());
    dialog->close();

    // "Редактировать документ" opens the selected one.
    table->selectRow(rowOfSurname(table, "Алексеев"));
    expectWindow(answerer, "DocumentEditDialog");
    action(m_window.get(), "actionEdit")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QCOMPARE(m_window->documentEditDialog()->documentId(), first);
    m_window->documentEditDialog()->close();

    // The register's "Добавить новый" asks with -1: the chooser opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_window->documentEditDialog());
    expectWindow(answerer, "SelectTemplateDialog");
    // The signal is emitted directly with the value that means "no existing record"; the same
    // signal with a real id opens that record.
    emit table->documentClicked(-1);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY(m_window->templateChooserDialog());
    QVERIFY(!m_window->documentEditDialog());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestMainWindow::fillSelectedFromTemplate()
{
    const int first = insertRecord({ "Григорьев", "9" });
    const int second = insertRecord({ "Дмитриев", "9" });
    const int other = insertRecord({ "Егоров", "9" });
    QSqlQuery q;
    // The template sets a protocol number that differs from the 17 of the inserted records, so a
    // filled record can be told from an untouched one.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO ZelDocuments (isTemplate, fio1, protocolNumber) "
                                  "VALUES (1, 'Приказ 99', '99-у')")));
    m_window = openWindow();
    DocumentsTable *table = m_window->documentsTable();
    table->clearSelection();
    for (const char *fio : { "Григорьев", "Дмитриев" })
        table->selectionModel()->select(table->model()->index(rowOfSurname(table, fio), 1),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);

    ModalAnswerer answerer;
    expectWindow(answerer, "SelectTemplateDialog");
    // Calls the table's slot directly, since this command does not come from one of the window's
    // own actions.
    table->onFillFromTemplateAction();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QPointer<SelectTemplateDialog> chooser = m_window->templateChooserDialog();
    // isHidden() asks whether the group itself was hidden, whatever its parents' state. For
    // filling existing records the chooser leaves these controls out.
    QVERIFY(childOf<QWidget>(chooser, "widgetGroup1")->isHidden());
    auto *list = childOf<QListWidget>(chooser, "listWidget");
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    // The same button that creates a record from a template. With the chooser opened for filling
    // it writes into the selected records, and no record dialog may follow.
    clickButton(chooser, "pushButtonCreateWithTemplate");

    // Reads from the database and not from the table view. A missing record gives an empty string,
    // which matches none of the expected values.
    auto protocol = [](int id) {
        QSqlQuery q(
            QStringLiteral("SELECT protocolNumber FROM ZelDocuments WHERE zelId=%1").arg(id));
        return q.next() ? q.value(0).toString() : QString();
    };
    QCOMPARE(protocol(first), QStringLiteral("99-у"));
    QCOMPARE(protocol(second), QStringLiteral("99-у"));
    // The record outside the selection keeps the number insertRecord() gave it.
    QCOMPARE(protocol(other), QStringLiteral("17"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chooser);
    QVERIFY(!m_window->documentEditDialog());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestMainWindow::settingsOpenOrganisationDetails()
{
    m_window = openWindow();
    ModalAnswerer answerer;
    QWidget *opened = nullptr;
    answerer.expectDialog([&opened](QWidget *w) { opened = w; }, "OptionsDialog");
    action(m_window.get(), "actionSettings")->trigger();
    // The operands are evaluated from left to right, so the wait is over before the final check is
    // made.
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    QVERIFY(opened);
    QCOMPARE(opened->parentWidget(), m_window.get());
}

// The way from an open record to the queue: the id comes in through the table's signal, and the
// record dialog's own Print button brings up the print dialog. The rest has to end just as when
// printing from the table.
void TestMainWindow::printFromRecordDialogReachesQueue()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));

    QVERIFY(installFactoryTemplates(Database::dataPath()));
    const auto type = ReportList::BasicCertificate;
    int pages = 0;
    {
        ReportPage page;
        QVERIFY(page.loadFromFile(templateFilePath(type)));
        pages = page.pagesCount();
    }
    const int id = insertRecord({ "Соколов", "9" });
    m_window = openWindow();

    ModalAnswerer answerer;
    expectWindow(answerer, "DocumentEditDialog");
    emit m_window->documentsTable()->documentClicked(id);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));

    // Taken before the Print button is pressed, so that this test's jobs all come after it.
    const int before = PrintQueue::lastJobId();
    answerer.expectDialog(
        [type](QWidget *w) {
            auto *list = w->findChild<QListWidget *>(QStringLiteral("listWidget"));
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->data(Qt::UserRole).toInt() == type)
                    list->setCurrentRow(row);
            w->findChild<QCheckBox *>(QStringLiteral("checkBoxPreviewBeforePrinting"))
                ->setChecked(false);
            w->findChild<QPushButton *>(QStringLiteral("pushButtonPrint"))->click();
        },
        "PrintDialog");
    // As many boxes as there are changes of page, none for a template of one page.
    for (int p = 1; p < pages; ++p)
        answerer.expectMessageBox(QMessageBox::Ok);
    clickButton(m_window->documentEditDialog(), "pushButtonPrint");
    QVERIFY2(answerer.waitUntilAnswered(30000), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    const QList<int> jobs = PrintQueue::waitForJobs(before, pages);
    QCOMPARE(jobs.size(), pages);
    QStringList printed;
    for (int job : jobs)
        for (const PdfWord &word : PdfTools::words(PrintQueue::jobFile(job)))
            printed << word.text;
    QVERIFY2(
        printed.contains(QStringLiteral("Соколов")), qPrintable(printed.join(QLatin1Char(' '))));
}

void TestMainWindow::exitWithRecordDialogAndSupplementOpen()
{
    const int id = insertRecord({ "Лебедев", "11" });
    m_window = openWindow();
    ModalAnswerer answerer;
    expectWindow(answerer, "DocumentEditDialog");
    expectWindow(answerer, "AdditionalEditDialog");
    emit m_window->documentsTable()->documentClicked(id);
    // Waits until the record dialog is up and only the supplement is still expected, because the
    // supplement's button is inside that dialog.
    QTRY_VERIFY(m_window->documentEditDialog() && answerer.pendingCount() == 1);
    clickButton(m_window->documentEditDialog(), "pushButtonAdditonal");
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));

    // Both dialogs are still open when the exit runs from inside the event loop; exec() must
    // nevertheless return 0.
    QTimer::singleShot(0, action(m_window.get(), "actionExit"), &QAction::trigger);
    QCOMPARE(QApplication::exec(), 0);
    m_window.reset();
    QVERIFY(!Database::hasInstance());

    const QByteArray text = lvtest::fileBytes(userSettingsFile());
    // Each of the two dialogs leaves its own geometry key, so a dialog that did not get to write
    // on the way out can be named.
    QVERIFY2(text.contains("DocumentEditDialogGeometry="), text.constData());
    QVERIFY2(text.contains("AdditionalEditDialogGeometry="), text.constData());
}

// Starts the built program as a separate process and ends it by mouse and keyboard. Unlike the
// other tests it covers the program's own start-up and exit code. It is skipped when the program
// is not built or no X server can be had.
void TestMainWindow::realProgramEndsWithExit()
{
    const QString program = QStringLiteral(LV_BIN_DIR "/LvZel");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program is not built");
    lvtest::XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));

    // The program runs in this test's isolated folders, on a virtual X
    // server; nothing of the test's own database is shared with it.
    if (Database::hasInstance())
        Database::destroyInstance();
    // A folder of its own below the test's root, emptied first, so settings from an earlier run
    // cannot influence the start.
    const QString root = lvtest::isolatedRoot() + QStringLiteral("/program");
    QDir(root).removeRecursively();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : { "home", "config", "data", "cache", "tmp" }) {
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    }
    // These variables steer Qt's standard locations on Linux: settings go below config, the
    // database below data. The checks at the end look for the files in just these places.
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    // The test process may itself run on another Qt platform. The variable is removed so that the
    // program does not inherit that choice and connects to the X display set next.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), x.readyDisplay());
    // The installation file of this test (servers nowhere) is the program's
    // too; its tips of the day stay closed.
    QSettings(root + QStringLiteral("/config/LvSoftware/settings.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("LvZel/showTipsOnStartup"), false);

    // Wait for the window, open "Файл" with a click, take its last entry
    // ("Выход") with Up and confirm it with Return.
    const QString script = QStringLiteral(R"(
"$1" >"$2/out.txt" 2>&1 &
app=$!
wid=""
for i in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name 'v0\.5\.7' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.2
done
if [ -z "$wid" ]; then echo "no window"; kill $app; wait $app; exit 90; fi
sleep 1.5
for attempt in 1 2 3; do
  xdotool mousemove --window "$wid" 18 10 click 1
  sleep 0.7
  xdotool key Up
  sleep 0.3
  xdotool key Return
  for i in $(seq 50); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
  kill -0 $app 2>/dev/null || break
  echo "attempt $attempt did not end the program"
  xdotool key Escape
  sleep 0.3
done
if kill -0 $app 2>/dev/null; then echo "still running"; kill $app; wait $app; exit 91; fi
wait $app
echo "exit=$?"
)");
    // The script looks for the window for up to 20 seconds (100 tries of 0.2) and then tries the
    // menu up to three times. It exits with 90 if no window came and 91 if the program would not
    // end. Otherwise its own status is that of the last echo, so the program's status has to be
    // read from the printed "exit=" line.
    QProcess session;
    session.setProcessEnvironment(env);
    // With bash -c the first argument after the script becomes $0, so "lvzel" is only a name; $1
    // is the program and $2 the folder for out.txt.
    session.start(QStringLiteral("bash"),
        { QStringLiteral("-c"), script, QStringLiteral("lvzel"), program, root });
    QVERIFY(session.waitForStarted());
    // The limit leaves room for the script's slowest way: about 20 seconds for the window and
    // roughly 6 for each of the three attempts.
    QVERIFY(session.waitForFinished(90000));
    const QString out = QString::fromLocal8Bit(session.readAllStandardOutput());
    // The program's output was sent to this file, apart from the script's messages, and is added
    // to the failure text.
    QFile log(root + QStringLiteral("/out.txt"));
    log.open(QIODevice::ReadOnly);
    const QString programOutput = QString::fromLocal8Bit(log.readAll());
    // Both parts are needed: status 0 says the script got through to its end, "exit=0" that the
    // program itself ended without an error.
    QVERIFY2(session.exitCode() == 0 && out.contains(QStringLiteral("exit=0")),
        qPrintable(out + QStringLiteral("\n")
            + QString::fromLocal8Bit(session.readAllStandardError()) + programOutput));

    // The window wrote its settings on the way out.
    QSettings user(root + QStringLiteral("/config/LvSoftware/settings.ini"), QSettings::IniFormat);
    QVERIFY2(!user.value(QStringLiteral("LvZel/geometry")).toByteArray().isEmpty(),
        qPrintable(user.fileName()));
    QVERIFY(user.contains(QStringLiteral("LvZel/showToolBar")));
    // The two settings files are both checked, as the window writes some values to each, and after
    // them the database file the first start has to create.
    QSettings data(root + QStringLiteral("/data/LvSoftware/settings.ini"), QSettings::IniFormat);
    QVERIFY2(data.contains(QStringLiteral("LvZel/showBanner")), qPrintable(data.fileName()));
    QVERIFY(QFileInfo(root + QStringLiteral("/data/LvSoftware/LvZel.db")).isFile());
}

// The classes with Q_OBJECT are declared in this source file and not in a header, so their moc
// output has to be included at its end, after the full class definitions.
LV_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
