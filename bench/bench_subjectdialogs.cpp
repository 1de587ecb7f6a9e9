// Figures of opening the supplement and the study-certificate dialogs in
// edit mode on a register of 50,000 and then 200,000 records with 20
// subjects each (both tables): building the dialog, loading one record and
// showing it with its mark editors, and the memory the opening adds. The
// first opening on a freshly opened connection counts the known subject
// names and exam marks; later ones read the counts kept since. Beside them,
// in the same run, SQLite's own time for the queries each opening needs:
// the first, the record, its rows and the names and marks counted per
// distinct value; a later one, the record, its rows and the kept counts read
// from a table that holds them. All read forward only as texts to the last
// row. Prints figures; asserts nothing about time.

#include "benchutil.h"
#include "databasefixture.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "additionaleditdialog.h"
#include "certificateeditdialog.h"
#include "database.h"
#include "numericlocale.h"
#include "producttypeinfo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kSubjects = 20;
constexpr int kRuns = 7;

// Grows the register to `records` records with kSubjects subjects each in
// both subject tables. SQLite generates the rows itself, in one transaction
// per table, so that even 200,000 records take seconds.
bool fillRegister(int records)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery q(db);
    auto run = [&q](const QString &sql) {
        if (q.exec(sql))
            return true;
        std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
        return false;
    };
    QStringList subjects;
    for (int s = 0; s < kSubjects; ++s)
        subjects << QStringLiteral("(%1, '%2')").arg(s).arg(lvtest::sampleSubjectNames().at(s));
    const QStringList &surnames = lvtest::sampleSurnames();
    QStringList surnameCases;
    for (int i = 0; i < 15; ++i)
        surnameCases << QStringLiteral("WHEN %1 THEN '%2'").arg(i).arg(surnames.at(i));
    if (!db.transaction())
        return false;
    const bool ok = run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS subjects (i INTEGER, name "
                                       "TEXT)"))
        && run(QStringLiteral("DELETE FROM subjects"))
        && run(QStringLiteral("INSERT INTO subjects VALUES ") + subjects.join(QStringLiteral(", ")))
        && run(QStringLiteral("CREATE TEMP TABLE added AS SELECT max(zelId) AS last FROM "
                              "ZelDocuments"))
        && run(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT (SELECT count(*) FROM ZelDocuments) "
                           "UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO ZelDocuments (isTemplate, fio1, fio2, fio3, classNumber) "
                           "SELECT 0, CASE i %% 15 %2 END, 'Иван', 'Иванович', '9' FROM n")
                .arg(records)
                .arg(surnameCases.join(QLatin1Char(' ')))
                .replace(QStringLiteral("%%"), QStringLiteral("%")))
        && run(QStringLiteral(
            "INSERT INTO ZelDetails (zelId, name, rate) SELECT d.zelId, s.name, "
            "CASE WHEN s.i = 19 THEN 'зачтено' ELSE CAST(2 + (d.zelId + s.i) % 4 AS TEXT) END "
            "FROM ZelDocuments d CROSS JOIN subjects s "
            "WHERE d.zelId > IFNULL((SELECT last FROM added), 0) ORDER BY d.zelId, s.i"))
        && db.commit() && db.transaction()
        && run(QStringLiteral(
            "INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, gosRate) "
            "SELECT d.zelId, s.name, CAST(2 + (d.zelId + s.i) % 4 AS TEXT), "
            "CAST(2 + (d.zelId + s.i + 1) % 4 AS TEXT), CAST(40 + (d.zelId + s.i) % 60 AS TEXT) "
            "FROM ZelDocuments d CROSS JOIN subjects s "
            "WHERE d.zelId > IFNULL((SELECT last FROM added), 0) ORDER BY d.zelId, s.i"))
        && run(QStringLiteral("DROP TABLE added"));
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Reads every row of sql (one bound id when given) forward only, each value
// as a text, as the dialogs read; returns the rows read.
int readAll(const QString &sql, int id = 0)
{
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    q.prepare(sql);
    if (id)
        q.addBindValue(id);
    q.exec();
    const int columns = q.record().count();
    int rows = 0;
    QStringList texts;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            texts << q.value(c).toString();
        ++rows;
    }
    return rows;
}

// CPU time of this process: on a machine shared with other work the wall
// time says more about the neighbours than about the code.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
    double addedMiB = 0; // peak memory above what the process held before
};

struct Figures
{
    double median = 0;
    double max = 0;
    double cpuMedian = 0;
    double maxAddedMiB = 0;
};

// One dialog's figures beside its floors', the floors' queries named: the
// first opening (which counts) against the counting floor, the later ones
// against the floor that reads kept counts.
void printFigures(const char *dialog, const char *counted, const char *target, const Sample &first,
    const Figures &program, const Figures &countFloor, const Figures &keptFloor)
{
    std::printf("%s, build + load + show in edit mode (target %s): first opening %.1f ms "
                "(CPU %.1f ms, %s), then median %.1f ms, max %.1f ms of %d; median CPU %.1f "
                "ms; at most %.1f MiB added\n",
        dialog, target, first.wall, first.cpu, counted, program.median, program.max, kRuns,
        program.cpuMedian, std::max(program.maxAddedMiB, first.addedMiB));
    std::printf("  SQLite alone, first opening's queries (record, its rows, %s): median %.1f "
                "ms; median CPU %.1f ms; ratio %.2f\n",
        counted, countFloor.median, countFloor.cpuMedian,
        first.wall / qMax(countFloor.median, 0.001));
    std::printf("  SQLite alone, later openings' queries (record, its rows, kept counts read): "
                "median %.1f ms; median CPU %.1f ms; ratio %.2f\n",
        keptFloor.median, keptFloor.cpuMedian, program.median / qMax(keptFloor.median, 0.001));
}

// Opens the register's connection afresh, as the next run of the program
// finds it: nothing counted yet.
bool reopenConnection()
{
    Database::close();
    return QSqlDatabase::database().isOpen();
}

// What a later opening's floor reads its counts from, made outside the
// measured time.
bool keepCounts(const QString &table, const QString &column)
{
    QSqlQuery q(QSqlDatabase::database());
    const QString kept = QStringLiteral("floor_%1_%2").arg(table, column);
    return q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(kept))
        && q.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT \"%3\" AS value, COUNT(*) AS n "
                                 "FROM \"%2\" GROUP BY \"%3\"")
                      .arg(kept, table, column));
}

// run() returns the wall and CPU milliseconds it measured itself.
template <typename F> Figures measure(F run)
{
    QList<double> times;
    QList<double> cpu;
    Figures f;
    for (int i = 0; i < kRuns; ++i) {
        const Sample s = run();
        times << s.wall;
        cpu << s.cpu;
        f.maxAddedMiB = std::max(f.maxAddedMiB, s.addedMiB);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    f.median = times.at(times.size() / 2);
    f.max = times.last();
    f.cpuMedian = cpu.at(cpu.size() / 2);
    return f;
}

// Times work() in wall and CPU milliseconds.
template <typename F> Sample timed(F work)
{
    QElapsedTimer t;
    const double cpu = cpuMs();
    t.start();
    work();
    return { lvtest::ms(t), cpuMs() - cpu };
}

// Builds, loads and shows one dialog in edit mode, then closes it outside
// the measured time.
template <typename Dialog> Sample openOnce(QWidget *parent, int id, int expectedRows)
{
    Dialog *dialog = nullptr;
    lvtest::resetPeakRss();
    const double before = lvtest::peakRssSinceResetMiB();
    Sample elapsed = timed([&] {
        dialog = new Dialog(parent);
        dialog->setDocument(id);
        dialog->show();
        dialog->template findChild<QPushButton *>(QStringLiteral("pushButtonEditForm"))->click();
        QCoreApplication::processEvents();
    });
    elapsed.addedMiB = lvtest::peakRssSinceResetMiB() - before;
    auto *view = dialog->template findChild<QAbstractItemView *>(QStringLiteral("tableView"));
    if (view->model()->rowCount() != expectedRows)
        std::fprintf(stderr, "expected %d rows, got %d\n", expectedRows, view->model()->rowCount());
    delete dialog;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    lvtest::isolateEnvironment("bench_subjectdialogs");
    QApplication app(argc, argv);
    resetNumericLocale(); // as the program does
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    if (!lvtest::DatabaseFixture::freshDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    QWidget parent;
    parent.show();

    struct Size
    {
        int records;
        const char *target;
    };
    for (const Size size : { Size { 50000, "<= 250 ms, <= 20 MiB added" },
             Size { 200000, "<= 150 ms from the second opening on" } }) {
        if (!reopenConnection()) {
            std::fprintf(stderr, "register not reopened\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (!fillRegister(size.records)) {
            std::fprintf(stderr, "register not filled\n");
            return 1;
        }
        std::printf("\n--- register: %d records, %d subjects each in both tables (filled in %.0f "
                    "ms)\n",
            size.records, kSubjects, lvtest::ms(t));
        const int id = size.records / 2;
        if (!keepCounts(QStringLiteral("ZelDetails"), QStringLiteral("name"))
            || !keepCounts(QStringLiteral("ZelCertificates"), QStringLiteral("name"))
            || !keepCounts(QStringLiteral("ZelCertificates"), QStringLiteral("gosRate"))) {
            std::fprintf(stderr, "floor counts not kept\n");
            return 1;
        }

        const Sample supplementFirst = openOnce<AdditionalEditDialog>(&parent, id, kSubjects);
        const Figures supplement
            = measure([&] { return openOnce<AdditionalEditDialog>(&parent, id, kSubjects); });
        const Figures supplementCountFloor = measure([&] {
            return timed([&] {
                readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT * FROM ZelDetails WHERE zelId=?"), id);
                readAll(QStringLiteral(
                    "SELECT \"name\", COUNT(*) FROM \"ZelDetails\" GROUP BY \"name\""));
            });
        });
        const Figures supplementKeptFloor = measure([&] {
            return timed([&] {
                readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT * FROM ZelDetails WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT value, n FROM temp.floor_ZelDetails_name"));
            });
        });
        printFigures("supplement", "subject names counted", size.target, supplementFirst,
            supplement, supplementCountFloor, supplementKeptFloor);

        const Sample certificateFirst = openOnce<CertificateEditDialog>(&parent, id, kSubjects);
        const Figures certificate
            = measure([&] { return openOnce<CertificateEditDialog>(&parent, id, kSubjects); });
        const Figures certificateCountFloor = measure([&] {
            return timed([&] {
                readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT * FROM ZelCertificates WHERE zelId=?"), id);
                readAll(QStringLiteral(
                    "SELECT \"name\", COUNT(*) FROM \"ZelCertificates\" GROUP BY \"name\""));
                readAll(QStringLiteral("SELECT \"gosRate\", COUNT(*) FROM \"ZelCertificates\" "
                                       "GROUP BY \"gosRate\""));
            });
        });
        const Figures certificateKeptFloor = measure([&] {
            return timed([&] {
                readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT * FROM ZelCertificates WHERE zelId=?"), id);
                readAll(QStringLiteral("SELECT value, n FROM temp.floor_ZelCertificates_name"));
                readAll(QStringLiteral("SELECT value, n FROM temp.floor_ZelCertificates_gosRate"));
            });
        });
        printFigures("study certificate", "names and exam marks counted", size.target,
            certificateFirst, certificate, certificateCountFloor, certificateKeptFloor);
        std::fflush(stdout);
    }

    lvtest::DatabaseFixture::reset();
    lvtest::cleanupEnvironment();
    return 0;
}
