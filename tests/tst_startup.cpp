// The built program as a user starts it: real processes, each with its own
// HOME, XDG folders and TMPDIR (so their single-instance keys and files are
// their own), on the offscreen platform.
//
// Boxes shown before the main window (the second-instance refusal, the
// broken-database question) are answered the way a person would: the
// process runs on a private Xvfb server and xdotool presses the key on the
// box's window. The program has no switch of its own for tests. Without Xvfb
// or xdotool those cases are skipped.
#include "database.h"
#include "databasefixture.h"
#include "diskfile.h"
#include "httpfixture.h"
#include "testenvironment.h"
#include "xserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>

#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(LV_BIN_DIR "/LvZel");

// One user's folders for the program.
class Sandbox
{
public:
    explicit Sandbox(const QString &name)
        : m_root(lvtest::isolatedRoot() + "/sandbox-" + name)
    {
        QDir(m_root).removeRecursively();
        for (const char *d : { "home", "config", "data", "cache", "etc-xdg", "tmp" })
            QDir().mkpath(m_root + "/" + d);
        // The program's update check and banner strip ask a loopback port
        // nothing listens on: no request leaves the machine, no name lookup.
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort());
        QSettings install(m_root + "/etc-xdg/LvSoftware/LvZel-install.ini", QSettings::IniFormat);
        install.setValue("Network/updateServer", closed);
        install.setValue("Network/bannerServer", closed);
    }
    ~Sandbox() { lvtest::removeInstanceLeftovers(m_root); }

    QString settingsDir() const { return m_root + "/config/LvSoftware"; }
    // The tips of the day stay closed at start (they are a window of their
    // own).
    void noTipsAtStart() const
    {
        QSettings user(settingsDir() + "/settings.ini", QSettings::IniFormat);
        user.setValue("LvZel/showTipsOnStartup", false);
    }
    QString dataDir() const { return m_root + "/data/LvSoftware"; }
    QString debugLog() const { return settingsDir() + "/debug.txt"; }
    QString dbFile() const { return dataDir() + "/LvZel.db"; }

    QProcessEnvironment environment(const QString &display = QString()) const
    {
        QProcessEnvironment env = lvtest::programEnvironment(m_root);
        if (!display.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display);
        }
        return env;
    }

    // With asUser, the program runs under that user id (through setpriv;
    // the caller must be root).
    std::unique_ptr<QProcess> start(const QString &display = QString(), int asUser = -1,
        const QString &program = kProgram) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment(display));
        // Where a relative "dataPath" would land.
        p->setWorkingDirectory(m_root);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        if (asUser >= 0)
            p->start(QStringLiteral("setpriv"),
                { QStringLiteral("--reuid=%1").arg(asUser),
                    QStringLiteral("--regid=%1").arg(asUser), QStringLiteral("--clear-groups"),
                    kProgram });
        else
            p->start(program, QStringList());
        return p;
    }
    QString root() const { return m_root; }

    // Waits until the program has started its log (past the database and
    // the single-instance guard): the printer list is there and staleMark,
    // left from an earlier run, is gone.
    bool waitUntilLogging(
        QProcess *p, const QByteArray &staleMark = QByteArray(), int timeoutMs = 30000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QByteArray log = lvtest::fileBytes(debugLog());
            if (log.contains("availablePrinters:")
                && (staleMark.isEmpty() || !log.contains(staleMark)))
                return true;
            if (p->state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

private:
    QString m_root;
};

void stop(QProcess *p)
{
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
    }
}

using lvtest::XServer;

// Holds a process stopped (SIGSTOP) while it lives, so that whatever it
// writes is written either before the test looks or after: no guess at how
// long it takes to settle.
class Paused
{
public:
    explicit Paused(qint64 pid)
        : m_pid(pid)
    {
        if (::kill(pid_t(m_pid), SIGSTOP) != 0)
            return;
        // Stopped once /proc says so.
        for (int i = 0; i < 1000 && !m_stopped; ++i) {
            const QByteArray stat = lvtest::fileBytes(QStringLiteral("/proc/%1/stat").arg(m_pid));
            const int end = stat.lastIndexOf(')');
            m_stopped = end > 0 && stat.mid(end + 2, 1) == "T";
            if (!m_stopped)
                QThread::msleep(10);
        }
    }
    ~Paused() { ::kill(pid_t(m_pid), SIGCONT); }
    Paused(const Paused &) = delete;
    Paused &operator=(const Paused &) = delete;
    bool stopped() const { return m_stopped; }

private:
    qint64 m_pid;
    bool m_stopped = false;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstStartInEmptyFolders();
    void secondStartIsRefused();
    void killedInstanceDoesNotLockTheProgramOut();
    void brokenDatabaseCancelEndsWithZero();
    void splashGivesWayToTheMainWindow();
    void spellCheckerFromTheSystemDictionary();
    void readOnlyRegisterIsReported();
    void busyRegisterIsLeftAloneUntilFreed();
    void unreadableRegisterIsNotCalledBroken();
    void missingRegisterBesideAStagedCopyIsOffered();
    void secondCopyOnTheSameDataDirectoryIsRefused();
    void dataFolderNotThereIsAskedAbout_data();
    void missingSqlDriverIsNotCalledADamagedRegister();
    void dataFolderNotThereIsAskedAbout();
};

void TestStartup::initTestCase()
{
    QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram + " is not built"));
}

void TestStartup::firstStartInEmptyFolders()
{
    Sandbox box("first");
    QVERIFY(!QFileInfo::exists(box.settingsDir()));
    QVERIFY(!QFileInfo::exists(box.dataDir()));

    auto p = box.start();
    QVERIFY2(box.waitUntilLogging(p.get()), "the program did not reach its log");
    QTest::qWait(500);
    QVERIFY(p->state() == QProcess::Running);

    QVERIFY(QFileInfo(box.settingsDir()).isDir());
    QVERIFY(QFileInfo(box.dbFile()).isFile());
    QSettings user(box.settingsDir() + "/settings.ini", QSettings::IniFormat);
    QVERIFY(!user.contains("LvZel/dataPath"));

    const QByteArray log = lvtest::fileBytes(box.debugLog());
    // The printer list is the first entry; entries end with CR LF LF.
    QVERIFY2(log.startsWith("main:"), log.constData());
    const int firstEnd = log.indexOf("\r\n\n");
    QVERIFY(firstEnd > 0);
    QVERIFY2(log.left(firstEnd).contains("availablePrinters:"), log.constData());
    // By name, among the others the print server has.
    const QByteArray printer = qgetenv("PRINTER");
    if (!printer.isEmpty())
        QVERIFY2(log.left(firstEnd).contains('"' + printer + '"'), log.constData());
    // Nothing logged before the handler (the database object's own messages).
    QVERIFY2(!log.contains("checkDbStructure"), log.constData());
    QVERIFY2(!log.contains("LvZel.db"), log.constData());
    stop(p.get());

    // The next start empties the log again.
    {
        QFile f(box.debugLog());
        QVERIFY(f.open(QIODevice::Append));
        f.write("from the run before\r\n\n");
    }
    QVERIFY(lvtest::fileBytes(box.debugLog()).endsWith("from the run before\r\n\n"));
    auto again = box.start();
    QVERIFY2(box.waitUntilLogging(again.get(), "from the run before"),
        "the second run did not empty the log and reach it");
    const QByteArray second = lvtest::fileBytes(box.debugLog());
    QVERIFY2(!second.contains("from the run before"), second.constData());
    QVERIFY(second.startsWith("main:"));
    QVERIFY(second.endsWith("\r\n\n"));
    stop(again.get());
}

void TestStartup::secondStartIsRefused()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("second");
    auto first = box.start();
    QVERIFY2(box.waitUntilLogging(first.get()), "the first instance did not start");
    // Its deferred start has stored the version it runs.
    QTRY_VERIFY_WITH_TIMEOUT(
        lvtest::fileBytes(box.settingsDir() + "/settings.ini").contains("last_started_version"),
        30000);
    // It writes nothing more while the second start is looked at.
    const Paused held(first->processId());
    QVERIFY(held.stopped());

    const QByteArray logBefore = lvtest::fileBytes(box.debugLog());
    const QByteArray dbBefore = lvtest::fileBytes(box.dbFile());
    const QByteArray settingsBefore = lvtest::fileBytes(box.settingsDir() + "/settings.ini");

    auto second = box.start(x.readyDisplay());
    QVERIFY(second->waitForStarted());
    const QString window = x.waitForWindow(second->processId(), QString());
    QVERIFY2(!window.isEmpty(), "the second instance showed no box");
    // While its box is up it has touched nothing of the running instance.
    QVERIFY(lvtest::fileBytes(box.debugLog()).startsWith(logBefore));
    QCOMPARE(lvtest::fileBytes(box.dbFile()), dbBefore);

    x.press(window, "Return");
    QVERIFY2(second->waitForFinished(15000), "the box was not answered");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);

    QVERIFY(first->state() == QProcess::Running);
    QVERIFY(lvtest::fileBytes(box.debugLog()).startsWith(logBefore));
    QCOMPARE(lvtest::fileBytes(box.dbFile()), dbBefore);
    QCOMPARE(lvtest::fileBytes(box.settingsDir() + "/settings.ini"), settingsBefore);
    stop(first.get());
}

void TestStartup::killedInstanceDoesNotLockTheProgramOut()
{
    Sandbox box("killed");
    auto first = box.start();
    QVERIFY2(box.waitUntilLogging(first.get()), "the first instance did not start");
    first->kill(); // SIGKILL: no clean-up of its segment
    QVERIFY(first->waitForFinished(10000));
    // Its lock file in the data directory stays behind too.
    QVERIFY(QFileInfo::exists(box.dataDir() + "/LvZel.lock"));
    QFile::remove(box.debugLog());

    auto next = box.start();
    QVERIFY2(
        box.waitUntilLogging(next.get()), "a start after the killed instance did not get going");
    QTest::qWait(500);
    QVERIFY(next->state() == QProcess::Running);
    stop(next.get());
}

void TestStartup::brokenDatabaseCancelEndsWithZero()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("broken");
    QDir().mkpath(box.dataDir());
    {
        QFile f(box.dbFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("a spreadsheet saved under the wrong name\n").repeated(40));
    }
    const QByteArray before = lvtest::fileBytes(box.dbFile());
    const QStringList filesBefore = QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden);

    auto p = box.start(x.readyDisplay());
    QVERIFY(p->waitForStarted());
    const QString window = x.waitForWindow(p->processId(), QStringLiteral("Внимание!"));
    QVERIFY2(!window.isEmpty(), "no question about the broken file");
    x.press(window, "Escape");
    QVERIFY2(p->waitForFinished(15000), "the question was not answered");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);

    QCOMPARE(lvtest::fileBytes(box.dbFile()), before);
    QCOMPARE(QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QVERIFY(!QFileInfo::exists(box.debugLog()));
}

void TestStartup::splashGivesWayToTheMainWindow()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("splash");
    box.noTipsAtStart();
    auto p = box.start(x.readyDisplay());
    QVERIFY(p->waitForStarted());
    const QSize splashSize = QImage(":/icons/banner2.png").size();
    QVERIFY(!splashSize.isEmpty());

    // Both the splash and the main window are up at once...
    QString splash;
    QString main;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && (splash.isEmpty() || main.isEmpty())) {
        splash.clear();
        main.clear();
        for (const auto &w : x.windowsOf(p->processId())) {
            const QByteArray geometry = x.xdotool({ "getwindowgeometry", w.first });
            const QString size
                = QStringLiteral("%1x%2").arg(splashSize.width()).arg(splashSize.height());
            if (QString::fromLatin1(geometry).contains(size))
                splash = w.first;
            else
                main = w.first;
        }
        QTest::qWait(100);
    }
    QVERIFY2(!splash.isEmpty(), "no splash screen seen");
    QVERIFY2(!main.isEmpty(), "no main window seen beside the splash");

    // ...then the splash closes by itself and the main window stays.
    t.restart();
    QList<QPair<QString, QString>> windows;
    while (t.elapsed() < 15000) {
        windows = x.windowsOf(p->processId());
        if (windows.size() == 1)
            break;
        QTest::qWait(200);
    }
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().first, main);
    QVERIFY(p->state() == QProcess::Running);
    stop(p.get());
}

void TestStartup::spellCheckerFromTheSystemDictionary()
{
    const QString system = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("hunspell/ru_RU.dic"));
    if (system.isEmpty())
        QSKIP("no system Russian dictionary (hunspell-ru)");

    // The user chose a data directory of their own: it gets the dictionary,
    // and so does the default one.
    Sandbox box("dict");
    const QString chosen = box.dataDir() + "-chosen";
    QVERIFY(QDir().mkpath(chosen));
    {
        QSettings user(box.settingsDir() + "/settings.ini", QSettings::IniFormat);
        user.setValue("LvZel/dataPath", chosen);
    }

    auto p = box.start();
    QVERIFY2(box.waitUntilLogging(p.get()), "the program did not reach its log");
    QTRY_VERIFY_WITH_TIMEOUT(
        lvtest::fileBytes(box.debugLog()).contains("Encoding set to UTF-8"), 30000);
    QVERIFY(p->state() == QProcess::Running);

    const QByteArray dictionary = lvtest::fileBytes(system);
    QCOMPARE(lvtest::fileBytes(chosen + "/dict/ru_RU.dic"), dictionary);
    QCOMPARE(lvtest::fileBytes(box.dataDir() + "/dict/ru_RU.dic"), dictionary);
    QVERIFY(QFileInfo(chosen + "/dict/ru_RU.aff").isFile());
    QVERIFY(QFileInfo(box.settingsDir() + "/dict/user.dic").isFile());
    stop(p.get());
}

void TestStartup::readOnlyRegisterIsReported()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("readonly");
    QVERIFY(QDir().mkpath(box.dataDir()));
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(box.dbFile()));
    const QByteArray before = lvtest::fileBytes(box.dbFile());
    QVERIFY(!before.isEmpty());

    // Root writes whatever the modes say: then the program runs as nobody,
    // who owns everything of the sandbox but the register and its folder.
    const bool root = ::geteuid() == 0;
    const int nobody = 65534;
    if (root) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("setpriv is not installed");
        // A build inside a folder only root may enter (a clone under
        // mktemp -d) leaves nobody without the program or its libraries.
        const int reachable = QProcess::execute("setpriv",
            { "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
                "ldd \"$0\" >/dev/null 2>&1 && ! ldd \"$0\" | grep -q 'not found'", kProgram });
        if (reachable != 0)
            QSKIP("the built program cannot be run as nobody from where it lies");
        QProcess::execute("chown", { "-R", QString("%1:%1").arg(nobody), box.root() });
        QProcess::execute("chown", { "root:root", box.dataDir(), box.dbFile() });
        // nobody must reach the sandbox through the folders above it.
        for (QDir d(box.root()); !d.isRoot(); d.cdUp())
            QFile::setPermissions(d.path(), QFile::permissions(d.path()) | QFile::ExeOther);
    }
    QFile::setPermissions(box.dbFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(box.dataDir(),
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);

    auto p = box.start(x.readyDisplay(), root ? nobody : -1);
    QVERIFY(p->waitForStarted());
    const QString window = x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the read-only register");
    x.press(window, "Return");
    const auto boxGone = [&x, &p, &window] {
        for (const auto &w : x.windowsOf(p->processId()))
            if (w.first == window)
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(boxGone() || p->state() == QProcess::NotRunning, 15000);
    // A program that ended after the box would have done so by now.
    QTest::qWait(1000);
    QVERIFY2(p->state() == QProcess::Running, "the program did not go on after the box");
    QVERIFY(x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 1000).isEmpty());
    QVERIFY2(lvtest::fileBytes(box.debugLog()).contains("register cannot be written"),
        lvtest::fileBytes(box.debugLog()).constData());
    stop(p.get());
    QCOMPARE(lvtest::fileBytes(box.dbFile()), before);

    QFile::setPermissions(box.dataDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(box.dbFile(), QFile::ReadOwner | QFile::WriteOwner);
}

// Another program holding the register: a process of its own, since a lock
// of this process would go with the first file of it this process closes.
class RegisterHolder
{
public:
    explicit RegisterHolder(const QString &path)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sqlite3, sys\n"
                               "c = sqlite3.connect(sys.argv[1], timeout=1, isolation_level=None)\n"
                               "try:\n"
                               "    c.execute('BEGIN EXCLUSIVE')\n"
                               "except sqlite3.OperationalError:\n"
                               "    print('busy', flush=True)\n"
                               "    sys.exit(0)\n"
                               "print('held', flush=True)\n"
                               "sys.stdin.read()\n"),
                path });
        m_process.waitForReadyRead(10000);
        m_held = m_process.readAllStandardOutput().startsWith("held");
    }
    ~RegisterHolder() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    bool m_held = false;
};

int recordCount(const QString &path)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM ZelDocuments") && q.next())
                count = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("count");
    return count;
}

// A register file at path holding three pupils, as another copy of the
// program left it.
bool registerOfThree(const QString &path)
{
    if (!lvtest::DatabaseFixture::createDatabaseFile(path))
        return false;
    bool filled = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "three");
        db.setDatabaseName(path);
        filled = db.open();
        for (int i = 0; filled && i < 3; ++i)
            filled = QSqlQuery(db).exec(
                QStringLiteral("INSERT INTO ZelDocuments (fio1) VALUES ('Ученик %1')").arg(i));
        db.close();
    }
    QSqlDatabase::removeDatabase("three");
    return filled;
}

// Another program holds the register: the program says so at once, exits
// without touching it, or opens it once it is free.
void TestStartup::busyRegisterIsLeftAloneUntilFreed()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("busy");
    box.noTipsAtStart();
    QVERIFY(QDir().mkpath(box.dataDir()));
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(box.dbFile()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(box.dbFile());
        QVERIFY(db.open());
        QVERIFY(db.transaction());
        for (int i = 0; i < 300; ++i) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO ZelDocuments (fio1, zelNumber) "
                                          "VALUES ('Ученик %1', '%1')")
                               .arg(i)));
        }
        QVERIFY(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
    const QByteArray before = lvtest::fileBytes(box.dbFile());

    {
        RegisterHolder holder(box.dbFile());
        QVERIFY(holder.held());
        const QStringList filesBefore = QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden);
        QElapsedTimer clock;
        clock.start();
        auto p = box.start(x.readyDisplay());
        QVERIFY(p->waitForStarted());
        const QString window = x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 30000);
        QVERIFY2(!window.isEmpty(), "no box about the busy register");
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        x.press(window, "Escape"); // "Выход"
        QVERIFY2(p->waitForFinished(15000), "the box was not answered");
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 2);
        QCOMPARE(QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
    QCOMPARE(lvtest::fileBytes(box.dbFile()), before);

    // "Повторить" once the other program has let go.
    RegisterHolder holder(box.dbFile());
    QVERIFY(holder.held());
    auto again = box.start(x.readyDisplay());
    QVERIFY(again->waitForStarted());
    const QString window = x.waitForWindow(again->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the busy register");
    holder.release();
    x.press(window, "Return");
    QVERIFY2(box.waitUntilLogging(again.get()), "the program did not go on after the retry");
    QTest::qWait(500);
    QVERIFY(again->state() == QProcess::Running);
    // It holds the register now, as it does for its whole run.
    RegisterHolder late(box.dbFile());
    QVERIFY(!late.held());
    late.release();
    stop(again.get());
    QCOMPARE(recordCount(box.dbFile()), 300);
    QCOMPARE(QDir(box.dataDir()).entryList({ "*.bak" }, QDir::Files), QStringList());
}

// A register whose journal cannot be read (a folder in its place): the
// program says it cannot open the register, not that it is broken, and
// exits on "Выход" with nothing renamed.
void TestStartup::unreadableRegisterIsNotCalledBroken()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("unreadable");
    QVERIFY(QDir().mkpath(box.dataDir()));
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(box.dbFile()));
    QVERIFY(QDir().mkpath(box.dbFile() + "-journal/inside"));
    const QByteArray before = lvtest::fileBytes(box.dbFile());
    const QStringList filesBefore = QDir(box.dataDir()).entryList(QDir::AllEntries | QDir::Hidden);

    auto p = box.start(x.readyDisplay());
    QVERIFY(p->waitForStarted());
    const QString window = x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the register that cannot be opened");
    QVERIFY(x.waitForWindow(p->processId(), QStringLiteral("Внимание!"), 300).isEmpty());
    x.press(window, "Escape"); // "Выход"
    QVERIFY2(p->waitForFinished(15000), "the box was not answered");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lvtest::fileBytes(box.dbFile()), before);
    QCOMPARE(QDir(box.dataDir()).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
}

// No register, but the copy a restore had staged beside it: the program asks,
// and Enter takes that copy as the register.
void TestStartup::missingRegisterBesideAStagedCopyIsOffered()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("leftover");
    box.noTipsAtStart();
    QVERIFY(QDir().mkpath(box.dataDir()));
    const QString staged = box.dataDir() + "/.restore-Qw3Er5.db";
    QVERIFY(registerOfThree(staged));

    auto p = box.start(x.readyDisplay());
    QVERIFY(p->waitForStarted());
    const QString window = x.waitForWindow(p->processId(), QStringLiteral("Внимание!"), 30000);
    QVERIFY2(!window.isEmpty(), "no question about the file found beside the register");
    QVERIFY(!QFileInfo::exists(box.dbFile()));
    x.press(window, "Return");
    QVERIFY2(box.waitUntilLogging(p.get()), "the program did not go on with the file found");
    stop(p.get());
    QCOMPARE(recordCount(box.dbFile()), 3);
    QVERIFY(!QFileInfo::exists(staged));
}

// Two sessions (their own temporary folders, so their own single-instance
// keys) on one data directory: the second meets the guard, not the register.
void TestStartup::secondCopyOnTheSameDataDirectoryIsRefused()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox first("shared-first");
    Sandbox second("shared-second");
    QVERIFY(QDir().mkpath(second.settingsDir()));
    {
        QSettings user(second.settingsDir() + "/settings.ini", QSettings::IniFormat);
        user.setValue("LvZel/dataPath", first.dataDir());
    }
    auto p = first.start();
    QVERIFY2(first.waitUntilLogging(p.get()), "the first instance did not start");
    // Its deferred start has run; from here it writes nothing while the
    // second copy is looked at.
    QTRY_VERIFY_WITH_TIMEOUT(
        lvtest::fileBytes(first.settingsDir() + "/settings.ini").contains("last_started_version"),
        30000);
    const Paused held(p->processId());
    QVERIFY(held.stopped());
    const QByteArray dbBefore = lvtest::fileBytes(first.dbFile());
    QVERIFY(!dbBefore.isEmpty());

    auto other = second.start(x.readyDisplay());
    QVERIFY(other->waitForStarted());
    const QString window = x.waitForWindow(other->processId(), QString());
    QVERIFY2(!window.isEmpty(), "the second copy showed no box");
    QVERIFY(x.waitForWindow(other->processId(), QStringLiteral("Ошибка"), 300).isEmpty());
    x.press(window, "Return");
    QVERIFY2(other->waitForFinished(15000), "the box was not answered");
    QCOMPARE(other->exitCode(), 1);
    QVERIFY(!QFileInfo::exists(second.debugLog()));

    QVERIFY(p->state() == QProcess::Running);
    QCOMPARE(lvtest::fileBytes(first.dbFile()), dbBefore);
    QCOMPARE(QDir(first.dataDir()).entryList({ "*.bak" }, QDir::Files), QStringList());
    stop(p.get());
}

void TestStartup::dataFolderNotThereIsAskedAbout_data()
{
    QTest::addColumn<QString>("folder"); // relative to the sandbox
    QTest::addColumn<bool>("storedAbsolute");
    QTest::newRow("a share that is not mounted") << "share/Данные" << true;
    QTest::newRow("a relative path") << "rel/dir" << false;
}

// "dataPath" names a folder that is not there, or is no absolute path: the
// program says so and creates nothing; "Выход" ends it, and "Повторить" once
// the folder is back (or the setting names it in full) opens its register.
void TestStartup::dataFolderNotThereIsAskedAbout()
{
    QFETCH(QString, folder);
    QFETCH(bool, storedAbsolute);
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box(storedAbsolute ? "share" : "relative");
    box.noTipsAtStart();
    const QString where = box.root() + "/" + folder;
    {
        QSettings user(box.settingsDir() + "/settings.ini", QSettings::IniFormat);
        user.setValue("LvZel/dataPath", storedAbsolute ? where : folder);
    }
    const auto nothingCreated = [&box, &where] {
        return !QFileInfo::exists(where) && !QFileInfo::exists(QFileInfo(where).absolutePath())
            && !QFileInfo::exists(box.dataDir()) && !QFileInfo::exists(box.debugLog());
    };

    auto p = box.start(x.readyDisplay());
    QVERIFY(p->waitForStarted());
    QString window = x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the missing data folder");
    QVERIFY(nothingCreated());
    x.press(window, "Escape"); // "Выход"
    QVERIFY2(p->waitForFinished(15000), "the box was not answered");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(nothingCreated());

    auto again = box.start(x.readyDisplay());
    QVERIFY(again->waitForStarted());
    window = x.waitForWindow(again->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the missing data folder");
    QVERIFY(nothingCreated());
    // The folder comes back (the share is mounted) with its register; a
    // relative setting is written in full.
    const QString db = where + "/LvZel.db";
    if (!storedAbsolute) {
        QSettings user(box.settingsDir() + "/settings.ini", QSettings::IniFormat);
        user.setValue("LvZel/dataPath", where);
    }
    QVERIFY(registerOfThree(db));
    x.press(window, "Return"); // "Повторить"
    QVERIFY2(box.waitUntilLogging(again.get()), "the program did not go on after the retry");
    QVERIFY(again->state() == QProcess::Running);
    stop(again.get());
    QCOMPARE(recordCount(db), 3);
    // No register in the default folder: Enter took the folder named.
    QVERIFY(!QFileInfo::exists(box.dbFile()));
    QVERIFY(QFileInfo::exists(where + "/LvZel.lock"));
    QCOMPARE(QDir(where).entryList({ "*.bak" }, QDir::Files), QStringList());
}

// A broken installation (the SQLite driver missing) cannot open the
// register, but says nothing about the file: the cannot-open box, never the
// damaged-register question, and nothing renamed.
void TestStartup::missingSqlDriverIsNotCalledADamagedRegister()
{
    XServer x;
    if (!x.ok())
        QSKIP(qPrintable(x.reason()));
    Sandbox box("nodriver");
    box.noTipsAtStart();
    QVERIFY(QDir().mkpath(box.dataDir()));
    QVERIFY(lvtest::DatabaseFixture::createDatabaseFile(box.dbFile()));
    const QByteArray before = lvtest::fileBytes(box.dbFile());
    const QStringList filesBefore = QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden);

    // The program as installed, but its plugins folder lacks the SQL drivers.
    const QString install = box.root() + "/install";
    const QString plugins = install + "/plugins";
    QVERIFY(QDir().mkpath(plugins));
    const QDir system(QLibraryInfo::location(QLibraryInfo::PluginsPath));
    for (const QString &kind : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (kind != QLatin1String("sqldrivers"))
            QVERIFY(QFile::link(system.filePath(kind), plugins + "/" + kind));
    const QString program = install + "/LvZel";
    QVERIFY(QFile::copy(kProgram, program));
    {
        QFile conf(install + "/qt.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Paths]\nPlugins=" + QFile::encodeName(plugins) + "\n");
    }

    auto p = box.start(x.readyDisplay(), -1, program);
    QVERIFY(p->waitForStarted());
    const QString window = x.waitForWindow(p->processId(), QStringLiteral("Ошибка"), 30000);
    QVERIFY2(!window.isEmpty(), "no box about the register that cannot be opened");
    QVERIFY(x.waitForWindow(p->processId(), QStringLiteral("Внимание!"), 300).isEmpty());
    x.press(window, "Escape"); // "Выход"
    QVERIFY2(p->waitForFinished(15000), "the box was not answered");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lvtest::fileBytes(box.dbFile()), before);
    QCOMPARE(QDir(box.dataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

LV_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
