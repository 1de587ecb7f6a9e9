// Register figures over a generated register of 10,000 and then 50,000
// records with 20 subjects each: first screen, filter changes (with and
// without a sorted column), header-click sorts (the click and the deferred
// re-filter it starts), the refresh after a copy, a delete and an import,
// and "select all", each beside the time SQLite itself needs for the same
// query in the same run. Prints figures; asserts nothing about time.

#include "testenvironment.h"
#include "databasefixture.h"
#include "benchutil.h"
#include "samplerecords.h"

#include "database.h"
#include "documentstable.h"
#include "producttypeinfo.h"
#include "reportlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSplashScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

using lvtest::ms;

constexpr int kSubjects = 20;

void line(const char *what, double program, double sqlite, const char *target)
{
    // Pad by characters, not bytes: the labels hold Cyrillic text.
    const QString label = QString::fromUtf8(what).leftJustified(46);
    std::printf("%s %9.1f ms   SQLite %8.1f ms   ratio %5.1f   target %s\n",
        label.toUtf8().constData(), program, sqlite, program / qMax(sqlite, 0.001), target);
    std::fflush(stdout);
}

// Time SQLite needs to run sql and step through every row.
double sqliteTime(const QString &sql, int *rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q;
    q.setForwardOnly(true);
    q.exec(sql);
    int n = 0;
    while (q.next())
        ++n;
    const double elapsed = ms(t);
    if (rows)
        *rows = n;
    return elapsed;
}

// Counts the paint events of a widget.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

bool generate(int from, int to)
{
    return lvtest::insertEverydayRecords(from, to, kSubjects);
}

} // namespace

class BenchRegister : public QObject
{
    Q_OBJECT
private slots:
    void run();

private:
    void runSize(int records);
};

void BenchRegister::run()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    {
        // The program shows its splash, with a message, before the main
        // window and its register: the process's first window sets up the
        // font system (fontconfig's configuration, the first font and the
        // first shaped text) there. Timed and shown here, so the register's
        // first screen below is charged with the register's own work, as in
        // the program; start-up as a whole is bench_startup's figure.
        QElapsedTimer t;
        t.start();
        QPixmap picture(400, 250);
        picture.fill(Qt::white);
        QSplashScreen splash(picture);
        splash.show();
        splash.showMessage(QStringLiteral("Загрузка реестра..."), Qt::AlignBottom | Qt::AlignLeft);
        QCoreApplication::processEvents();
        std::printf("the process's first window (a splash with a message): %.1f ms\n", ms(t));
    }
    int have = 0;
    for (int records : { 10000, 50000 }) {
        QElapsedTimer t;
        t.start();
        QVERIFY(generate(have, records));
        have = records;
        std::printf(
            "\n--- generated %d records x %d subjects (%.0f ms)\n", records, kSubjects, ms(t));
        runSize(records);
    }
}

void BenchRegister::runSize(int records)
{
    QElapsedTimer t;
    const QString view = QStringLiteral("SELECT zelId, fio, classNumber, zelNumber, issueDate, "
                                        "isExcellent, customComment FROM ViewZelDocuments");
    int rows = 0;
    // Warm the file cache once, then measure.
    sqliteTime(view);

    // First screen: construct the table (reads the whole register), show it
    // and paint it.
    const double sqlAll = sqliteTime(view, &rows);
    t.restart();
    DocumentsTable table;
    table.resize(1000, 700);
    PaintCounter painted(table.viewport());
    table.show();
    QCoreApplication::processEvents();
    // Painted once, as the program's window is: the events above paint the
    // exposed window; only if they did not is the table painted here.
    if (painted.count == 0)
        table.viewport()->repaint();
    const double firstScreen = ms(t);
    QVERIFY(painted.count > 0);
    QCOMPARE(table.proxy()->rowCount(), rows);
    line("first screen (construct, read all, paint)", firstScreen, sqlAll, "400 ms");

    struct FilterCase {
        const char *what;
        FilterListType list;
        QString sql;
    };
    const QList<FilterCase> filters = {
        {"filter: name fragment \"ов\"", {qMakePair(QStringLiteral("fio"), QVariant("ов"))},
         view + QStringLiteral(" WHERE fio LIKE '%ов%'")},
        {"filter: name fragment \"смирнов\"",
         {qMakePair(QStringLiteral("fio"), QVariant("смирнов"))},
         view + QStringLiteral(" WHERE fio LIKE '%Смирнов%'")},
        {"filter: class \"11-б\"", {qMakePair(QStringLiteral("classNumber"), QVariant("11-б"))},
         view + QStringLiteral(" WHERE classNumber LIKE '%11-Б%'")},
        {"filter: issue dates 2019",
         {qMakePair(QStringLiteral("dateFrom"), QVariant(QDate(2019, 1, 1))),
          qMakePair(QStringLiteral("dateTo"), QVariant(QDate(2019, 12, 31)))},
         view + QStringLiteral(" WHERE issueDate BETWEEN '2019-01-01' AND '2019-12-31'")},
        {"filter: honours only", {qMakePair(QStringLiteral("isExcellent"), QVariant(1))},
         view + QStringLiteral(" WHERE isExcellent = 1")},
        {"filter: cleared", {}, view},
    };
    for (const FilterCase &f : filters) {
        const double sql = sqliteTime(f.sql);
        t.restart();
        table.onFiltersChanged(f.list);
        table.viewport()->repaint();
        line(f.what, ms(t), sql, "50 ms");
    }

    // A header click: the sort and the re-filter it starts 1 ms later, up to
    // the painted screen.
    auto click = [&table](int column, Qt::SortOrder order) {
        QElapsedTimer t;
        t.start();
        table.horizontalHeader()->setSortIndicator(column, order);
        table.viewport()->repaint();
        QTest::qWait(2);
        QCoreApplication::processEvents();
        table.viewport()->repaint();
        return ms(t) - 2; // the wait itself is not the program's
    };
    struct SortCase {
        const char *what;
        int column;
        Qt::SortOrder order;
        QString sql;
    };
    const QList<SortCase> sorts = {
        {"sort: name ascending", 1, Qt::AscendingOrder, view + QStringLiteral(" ORDER BY fio")},
        {"sort: name descending", 1, Qt::DescendingOrder,
         view + QStringLiteral(" ORDER BY fio DESC")},
        {"sort: issue date", 4, Qt::AscendingOrder, view + QStringLiteral(" ORDER BY issueDate")},
        {"sort: blank number", 3, Qt::AscendingOrder, view + QStringLiteral(" ORDER BY zelNumber")},
    };
    for (const SortCase &s : sorts) {
        const double sql = sqliteTime(s.sql);
        line(s.what, click(s.column, s.order), sql, "200 ms");
    }

    // Filter changes while a column is sorted: a key typed in the name
    // filter, another, and the filter cleared.
    {
        const QList<FilterCase> typed = {
            { "sorted by number, name filter \"о\"",
                { qMakePair(QStringLiteral("fio"), QVariant("о")) },
                view + QStringLiteral(" WHERE fio LIKE '%о%' ORDER BY zelNumber") },
            { "sorted by number, name filter \"ов\"",
                { qMakePair(QStringLiteral("fio"), QVariant("ов")) },
                view + QStringLiteral(" WHERE fio LIKE '%ов%' ORDER BY zelNumber") },
            { "sorted by number, filter cleared", {},
                view + QStringLiteral(" ORDER BY zelNumber") },
        };
        for (const FilterCase &f : typed) {
            const double sql = sqliteTime(f.sql);
            t.restart();
            table.onFiltersChanged(f.list);
            table.viewport()->repaint();
            line(f.what, ms(t), sql, "50 ms");
        }
    }

    {
        table.onFiltersChanged({qMakePair(QStringLiteral("fio"), QVariant("ов"))});
        const double sql = sqliteTime(view + QStringLiteral(" WHERE fio LIKE '%ов%' ORDER BY fio"));
        line("sort with a name filter set", click(1, Qt::AscendingOrder), sql, "200 ms");
        table.onFiltersChanged({});
    }

    // The refresh after a copy, a delete and an import (the register sorted
    // by name): the change itself is made directly, the refresh the action
    // runs afterwards is timed.
    const double sqlRefresh = sqliteTime(view + QStringLiteral(" ORDER BY fio"));
    auto timed = [&](const char *what, const std::function<void()> &refresh,
                     const char *target = "200 ms") {
        t.restart();
        refresh();
        table.viewport()->repaint();
        line(what, ms(t), sqlRefresh, target);
    };
    {
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ZelDocuments (isTemplate, fio1, fio2, fio3, zelNumber) SELECT isTemplate, "
            "'КОПИЯ ' || fio1, fio2, fio3, zelNumber FROM ZelDocuments WHERE zelId = 5")));
        const int copy = q.lastInsertId().toInt();
        timed("refresh after a copy", [&] { table.updateRecords({ copy }); });
        // Three records of this size's own (those of an earlier size may be
        // gone already).
        const QList<int> deleted { records / 2, records / 2 + 1, records / 2 + 2 };
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ZelDocuments WHERE zelId IN (%1, %2, %3)")
                           .arg(deleted.at(0))
                           .arg(deleted.at(1))
                           .arg(deleted.at(2))));
        QCOMPARE(q.numRowsAffected(), 3);
        timed("refresh after a delete", [&] { table.updateRecords(deleted); });
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ZelDocuments (isTemplate, fio1, fio2, fio3, zelNumber) SELECT isTemplate, "
            "fio1, fio2, fio3, zelNumber FROM ZelDocuments WHERE zelId BETWEEN 100 AND 199")));
        timed("refresh after an import of 100 records", [&] { table.updateNewRecords(); });
        QCOMPARE(table.proxy()->rowCount(), rows + 1 - 3 + 100);
        // The "Обновить" entry and a restored backup still read everything.
        timed(
            "full re-read (menu \"Обновить\")", [&] { table.updateData(); }, "-");
        QCOMPARE(table.proxy()->rowCount(), rows + 1 - 3 + 100);
    }

    t.restart();
    table.onSelectAllAction();
    const int selected = table.selectedIds().size();
    line("select all + collect ids", ms(t), sqlRefresh, "-");
    QCOMPARE(selected, table.proxy()->rowCount());

    std::printf("peak RSS %.1f MiB\n", lvtest::peakRssMiB());
}

LV_TEST_MAIN(BenchRegister)
#include "bench_register.moc"
