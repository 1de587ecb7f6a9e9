// Figures of opening the supplement and the study-certificate dialogs in
// edit mode on a register of 10,000 records with 20 subjects each (both
// tables): building the dialog, loading one record and showing it with its
// mark editors. Beside them, in the same run, SQLite's own time for the same
// queries (the record's rows and the scans for the known subject names and
// state-exam texts), read to the last row. Prints figures; asserts nothing
// about time.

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

constexpr int kRecords = 10000;
constexpr int kSubjects = 20;
constexpr int kRuns = 7;

bool fillRegister(QList<int> *ids)
{
    const bool ok = lvtest::insertSampleRecords(
        0, kRecords,
        [](int i) {
            lvtest::SampleRecord r;
            r.document = { { "isTemplate", 0 }, { "fio1", lvtest::sampleSurnames().at(i % 15) },
                { "fio2", lvtest::sampleNames().at(i % 7) }, { "fio3", QStringLiteral("Иванович") },
                { "classNumber", QStringLiteral("9") } };
            r.subjects = lvtest::sampleSubjects(kSubjects, [i](int s) {
                return s == 19 ? QStringLiteral("зачтено") : QString::number(2 + (i + s) % 4);
            });
            return r;
        },
        ids);
    if (!ok)
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO ZelCertificates (zelId, name, yearRate, finalRate, "
                             "gosRate) VALUES (?, ?, ?, ?, ?)"));
    for (int id : *ids) {
        for (int s = 0; s < kSubjects; ++s) {
            q.addBindValue(id);
            q.addBindValue(lvtest::sampleSubjectNames().at(s));
            q.addBindValue(QString::number(2 + (id + s) % 4));
            q.addBindValue(QString::number(2 + (id + s + 1) % 4));
            q.addBindValue(QString::number(40 + (id + s) % 60));
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                db.rollback();
                return false;
            }
        }
    }
    return db.commit();
}

// Reads every row of sql (one bound id when given) as texts, as a dialog
// would; returns the rows read.
int readAll(const QString &sql, int id = 0)
{
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    q.prepare(sql);
    if (id)
        q.addBindValue(id);
    q.exec();
    int rows = 0;
    QStringList texts;
    while (q.next()) {
        for (int c = 0; c < q.record().count(); ++c)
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
};

struct Figures
{
    double first = 0;
    double median = 0;
    double max = 0;
    double cpuMedian = 0;
};

// run() returns the wall and CPU milliseconds it measured itself.
template <typename F> Figures measure(F run)
{
    QList<double> times;
    QList<double> cpu;
    for (int i = 0; i < kRuns; ++i) {
        const Sample s = run();
        times << s.wall;
        cpu << s.cpu;
    }
    Figures f;
    f.first = times.first();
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
    const Sample elapsed = timed([&] {
        dialog = new Dialog(parent);
        dialog->setDocument(id);
        dialog->show();
        dialog->template findChild<QPushButton *>(QStringLiteral("pushButtonEditForm"))->click();
        QCoreApplication::processEvents();
    });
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
    QElapsedTimer t;
    t.start();
    QList<int> ids;
    if (!fillRegister(&ids)) {
        std::fprintf(stderr, "register not filled\n");
        return 1;
    }
    std::printf("register filled: %d records, %d subjects each in both tables, in %.0f ms\n",
        kRecords, kSubjects, lvtest::ms(t));
    const int id = ids.at(ids.size() / 2);

    QWidget parent;
    parent.show();

    const Figures supplement
        = measure([&] { return openOnce<AdditionalEditDialog>(&parent, id, kSubjects); });
    const Figures supplementFloor = measure([&] {
        return timed([&] {
            readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
            readAll(QStringLiteral("SELECT * FROM ZelDetails WHERE zelId=?"), id);
            readAll(QStringLiteral("SELECT \"name\" FROM \"ZelDetails\""));
        });
    });
    std::printf("supplement, build + load + show in edit mode (target < 300 ms): first %.1f ms, "
                "median %.1f ms, max %.1f ms of %d; median CPU %.1f ms\n",
        supplement.first, supplement.median, supplement.max, kRuns, supplement.cpuMedian);
    std::printf("  SQLite alone, same queries (record, its rows, subject-name scan): first %.1f "
                "ms, median %.1f ms; median CPU %.1f ms\n",
        supplementFloor.first, supplementFloor.median, supplementFloor.cpuMedian);

    const Figures certificate
        = measure([&] { return openOnce<CertificateEditDialog>(&parent, id, kSubjects); });
    const Figures certificateFloor = measure([&] {
        return timed([&] {
            readAll(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=?"), id);
            readAll(QStringLiteral("SELECT * FROM ZelCertificates WHERE zelId=?"), id);
            readAll(QStringLiteral("SELECT \"name\" FROM \"ZelCertificates\""));
            readAll(QStringLiteral("SELECT \"gosRate\" FROM \"ZelCertificates\""));
        });
    });
    std::printf("study certificate, build + load + show in edit mode (target < 300 ms): first "
                "%.1f ms, median %.1f ms, max %.1f ms of %d; median CPU %.1f ms\n",
        certificate.first, certificate.median, certificate.max, kRuns, certificate.cpuMedian);
    std::printf("  SQLite alone, same queries (record, its rows, name and result scans): first "
                "%.1f ms, median %.1f ms; median CPU %.1f ms\n",
        certificateFloor.first, certificateFloor.median, certificateFloor.cpuMedian);

    lvtest::DatabaseFixture::reset();
    lvtest::cleanupEnvironment();
    return 0;
}
