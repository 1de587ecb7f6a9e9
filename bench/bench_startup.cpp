// Start-up figures: the time from starting the built program until its main
// window is on the screen with the register's table painted, with an empty
// register and with 50,000 records of 20 subjects and an FRDO row each,
// beside a bare Qt program
// (startfloor: a splash, then a main window with one table of the same rows)
// measured the same way in the same run. Prints figures; asserts nothing
// about time.
//
// Both programs run as a user starts them: their own HOME and XDG folders,
// the offscreen platform at 96 dpi, the print server of the caller (an
// office workstation has one), update and banner servers on a loopback port
// nothing listens on. How "on the screen" is seen: a small library
// (startprobe, LD_PRELOAD, in neither program) takes every
// QBackingStore::flush, the one call through which a widget window reaches
// the screen, and writes the clock after the flush; the run counts until the
// first flush of a main window whose visible table holds every row.

#include "benchutil.h"
#include "databasefixture.h"
#include "httpfixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRuns = 11;
constexpr int kRecords = 50000;
constexpr int kSubjects = 20;

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

QString binDir()
{
    return QStringLiteral(LV_BIN_DIR);
}

// One user's folders; every run of a program in it sees the same state, as
// on a workstation started every morning.
class Sandbox
{
public:
    explicit Sandbox(const QString &name)
        : m_root(lvtest::isolatedRoot() + "/start-" + name)
    {
        for (const char *d : { "home", "config", "data", "cache", "etc-xdg", "tmp" })
            QDir().mkpath(m_root + "/" + d);
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::closedPort());
        QSettings install(m_root + "/etc-xdg/LvSoftware/LvZel-install.ini", QSettings::IniFormat);
        install.setValue("Network/updateServer", closed);
        install.setValue("Network/bannerServer", closed);
    }

    QString dbFile() const { return m_root + "/data/LvSoftware/LvZel.db"; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = lvtest::programEnvironment(m_root);
        env.insert("LD_PRELOAD", binDir() + "/libstartprobe.so");
        return env;
    }

    void removeInstanceLeftovers() const { lvtest::removeInstanceLeftovers(m_root); }

private:
    QString m_root;
};

struct Run
{
    double splashMs = -1;
    double windowMs = -1; // main window with every row painted
    QString window; // its size
    QString failure;
};

// Starts program, reads the probe's lines until the main window's table
// shows `rows` rows, then kills the program.
Run runOnce(const Sandbox &box, const QString &program, const QStringList &args, int rows)
{
    Run run;
    QProcess p;
    p.setProcessEnvironment(box.environment());
    p.setStandardOutputFile(QProcess::nullDevice());
    const long long started = monotonicNs();
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        run.failure = "did not start";
        return run;
    }
    QByteArray pending;
    QString lastTable;
    QElapsedTimer timeout;
    timeout.start();
    while (run.windowMs < 0 && timeout.elapsed() < 120000) {
        if (p.state() == QProcess::NotRunning) {
            run.failure = QStringLiteral("ended with code %1").arg(p.exitCode());
            break;
        }
        p.waitForReadyRead(100);
        pending += p.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.startsWith("lvprobe "))
                continue;
            const QList<QByteArray> f = line.split(' ');
            const double at = (f.value(1).toLongLong() - started) / 1e6;
            if (f.value(2) == "splash") {
                run.splashMs = at;
            } else if (f.value(2) == "table") {
                lastTable = QString::fromLatin1(line.mid(line.indexOf("table")));
                if (f.value(3).toInt() == rows) {
                    run.windowMs = at;
                    run.window = QString::fromLatin1(f.value(4));
                }
            }
        }
    }
    if (run.windowMs < 0 && run.failure.isEmpty())
        run.failure = "no main window with " + QString::number(rows)
            + " rows painted in time; last seen: " + (lastTable.isEmpty() ? "none" : lastTable);
    p.kill();
    p.waitForFinished(10000);
    box.removeInstanceLeftovers();
    return run;
}

bool fillRegister(const QString &path)
{
    if (!lvtest::DatabaseFixture::createDatabaseFile(path))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        ok = lvtest::insertEverydayRecords(0, kRecords, kSubjects);
        // An FRDO row for every record, as a register kept for the federal
        // export has: the start-up's structure check must not cost with it.
        QSqlQuery frdo(db);
        ok = ok
            && frdo.exec(QStringLiteral(
                "INSERT INTO ZelFrdo (zelId, sexIsMale, birthPlace, citizenship, snils, "
                "yearElistment, studyPeriod, docName, docType, educationLevel, StateDuplicate) "
                "SELECT zelId, zelId % 2, 'г. Тверь', 'Россия', "
                "printf('%03d-%03d-%03d 00', zelId % 1000, zelId / 1000, zelId % 997), '2010', "
                "'11 лет', 'Аттестат', 'Аттестат о среднем общем образовании', 'Среднее общее', "
                "0 FROM ZelDocuments"));
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(frdo.lastError().text()));
        frdo.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    return ok;
}

} // namespace

class BenchStartup : public QObject
{
    Q_OBJECT
private slots:
    void run();

private:
    void measure(const char *what, const Sandbox &box, int rows, const char *target);
};

void BenchStartup::run()
{
    for (const QString &file :
        { binDir() + "/LvZel", binDir() + "/startfloor", binDir() + "/libstartprobe.so" })
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file + " is not built"));

    std::printf("start-up to the main window with the register's table painted: from starting "
                "the process\nto the first flush of a main window whose visible table holds "
                "every row (seen by the\npreloaded probe startprobe in both programs); median "
                "of %d runs after a first start\nthat is not counted; print server: %s\n",
        kRuns, qEnvironmentVariableIsEmpty("CUPS_SERVER") ? "none" : "running");
    std::printf("floor: startfloor, a bare Qt program: splash with the same picture, the same "
                "query\nof the register's rows into a plain table model, one QTableView in "
                "a QMainWindow\nof the same size\n\n");
    std::fflush(stdout);

    Sandbox empty(QStringLiteral("empty"));
    measure("empty register", empty, 0, "<= 2x");

    Sandbox full(QStringLiteral("full"));
    QElapsedTimer t;
    t.start();
    QVERIFY(fillRegister(full.dbFile()));
    std::printf("\nregister filled: %d records x %d subjects, an FRDO row each, in %.0f ms\n",
        kRecords, kSubjects, lvtest::ms(t));
    measure("50000 records with FRDO rows", full, kRecords, "<= 1.4x");
}

void BenchStartup::measure(const char *what, const Sandbox &box, int rows, const char *target)
{
    const QString program = binDir() + "/LvZel";
    const QString floor = binDir() + "/startfloor";
    const QStringList floorArgs
        = { QStringLiteral(LV_SOURCE_DIR "/LvZel/resources/icons/banner2.png"), box.dbFile() };

    // The first start puts templates, the dictionary and the settings in
    // place (and creates an empty register); every later one finds them.
    const Run first = runOnce(box, program, {}, rows);
    QVERIFY2(first.failure.isEmpty(), qPrintable("program: " + first.failure));
    const Run floorFirst = runOnce(box, floor, floorArgs, rows);
    QVERIFY2(floorFirst.failure.isEmpty(), qPrintable("floor: " + floorFirst.failure));

    QVector<double> programSplash, programWindow, floorSplash, floorWindow;
    QString programSize, floorSize;
    for (int i = 0; i < kRuns; ++i) {
        // Alternating, so that load from elsewhere falls on both alike.
        const Run a = runOnce(box, program, {}, rows);
        QVERIFY2(a.failure.isEmpty(), qPrintable("program: " + a.failure));
        const Run b = runOnce(box, floor, floorArgs, rows);
        QVERIFY2(b.failure.isEmpty(), qPrintable("floor: " + b.failure));
        programSplash << a.splashMs;
        programWindow << a.windowMs;
        floorSplash << b.splashMs;
        floorWindow << b.windowMs;
        programSize = a.window;
        floorSize = b.window;
    }
    const double ratio = median(programWindow) / qMax(median(floorWindow), 0.001);
    std::printf(
        "%s: first start %.0f ms (floor %.0f ms)\n", what, first.windowMs, floorFirst.windowMs);
    std::printf("  program: main window %7.1f ms (min %.1f, max %.1f), splash at %.1f ms, "
                "window %s\n",
        median(programWindow), *std::min_element(programWindow.begin(), programWindow.end()),
        *std::max_element(programWindow.begin(), programWindow.end()), median(programSplash),
        qPrintable(programSize));
    std::printf("  floor:   main window %7.1f ms (min %.1f, max %.1f), splash at %.1f ms, "
                "window %s\n",
        median(floorWindow), *std::min_element(floorWindow.begin(), floorWindow.end()),
        *std::max_element(floorWindow.begin(), floorWindow.end()), median(floorSplash),
        qPrintable(floorSize));
    std::printf("  ratio %.2f%s%s\n", ratio, target ? "   target " : "", target ? target : "");
    std::fflush(stdout);
}

LV_TEST_MAIN(BenchStartup)
#include "bench_startup.moc"
