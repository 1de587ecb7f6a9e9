// Register figures over a generated register of 10,000, then 50,000 and
// 200,000 records with 20 subjects each: first screen, filter changes (with
// and without a sorted column), header-click sorts (the click and the
// deferred re-filter it starts), the refresh after a copy, a delete and an
// import, the full re-read (with the records as they were, and after every
// one changed), and "select all". Beside each, in the same run, a floor doing the
// same work the least way: the first screen and the full re-read beside
// SQLite reading the view into plain vectors of each column's type (ids and
// flags as integers, texts as strings: what the register's model holds,
// without a model), reserved from the highest id, both the medians of three
// turns; filters beside a substring (or range) scan over the texts held in
// memory, sorts beside a stable sort of them, the refreshes beside reading
// just the rows concerned and placing them into a sorted list held in
// memory; each floor then repaints a plain table view of the same size, as
// the program repaints its table. Prints figures; asserts nothing about
// time.

#include "testenvironment.h"
#include "databasefixture.h"
#include "benchutil.h"
#include "samplerecords.h"

#include "database.h"
#include "documentstable.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "sqlitecolumn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSplashScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>

#include <sqlite3.h>

namespace {

using lvtest::ms;

constexpr int kSubjects = 20;
// Runs of the first screen and of the full re-read, for their medians.
constexpr int kTurns = 3;

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void line(const char *what, double program, double floor, const char *target,
    const char *floorName = "SQLite")
{
    // Pad by characters, not bytes: the labels hold Cyrillic text.
    const QString label = QString::fromUtf8(what).leftJustified(46);
    std::printf("%s %9.1f ms   %s %8.1f ms   ratio %5.1f   target %s\n", label.toUtf8().constData(),
        program, floorName, floor, program / qMax(floor, 0.001), target);
    std::fflush(stdout);
}

// The register's texts as a floor holds them: one list per column, the row
// order of the source, and a copy kept sorted by name for the refreshes.
struct HeldTexts
{
    QVector<QVector<QString>> columns; // zelId, fio, class, number, date, honours, comment
    QVector<QString> sortedNames;
    QVector<int> sortedIds;

    int rows() const { return columns.isEmpty() ? 0 : columns.first().size(); }

    // Reads one row of the view by id and puts it in its place by name, or
    // takes the id out when the view has no such row.
    void refresh(QSqlQuery &byId, int id)
    {
        byId.addBindValue(id);
        byId.exec();
        if (byId.next()) {
            const QString name = byId.value(1).toString();
            for (int c = 0; c < columns.size(); ++c)
                columns[c].append(byId.value(c).toString());
            const auto at = std::upper_bound(sortedNames.begin(), sortedNames.end(), name);
            const int pos = int(at - sortedNames.begin());
            sortedNames.insert(pos, name);
            sortedIds.insert(pos, id);
        } else {
            const int pos = sortedIds.indexOf(id);
            if (pos >= 0) {
                sortedIds.remove(pos);
                sortedNames.remove(pos);
            }
        }
        byId.finish();
    }
};

HeldTexts holdTexts(const QAbstractItemModel *source)
{
    HeldTexts held;
    held.columns.resize(source->columnCount());
    for (int r = 0; r < source->rowCount(); ++r)
        for (int c = 0; c < source->columnCount(); ++c)
            held.columns[c].append(source->index(r, c).data().toString());
    QVector<int> order(held.rows());
    std::iota(order.begin(), order.end(), 0);
    const QVector<QString> &names = held.columns.at(1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
    for (int r : order) {
        held.sortedNames.append(names.at(r));
        held.sortedIds.append(held.columns.at(0).at(r).toInt());
    }
    return held;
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

// The register as plain vectors of each column's type.
struct TypedRegister
{
    QVector<qint64> ids, honours;
    QVector<QString> fio, cls, number, date, comment;
};

// A text column as SQLite gives it in UTF-16; NULL a null string.
QString columnString(sqlite3_stmt *stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return QString();
    return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
        sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar)));
}

// Time SQLite needs to run sql (the view's seven columns) and put every
// value into held, reserved from the highest id. held is cleared first and
// not timed: its release is no part of a read.
double typedReadTime(const QString &sql, TypedRegister *held, int *rows = nullptr)
{
    *held = TypedRegister();
    QElapsedTimer t;
    t.start();
    sqlite3 *db = defaultSqliteHandle();
    int reserve = 0;
    if (sqlite3_stmt *max
        = prepareSqlite(db, QStringLiteral("SELECT MAX(zelId) FROM ZelDocuments"))) {
        if (sqlite3_step(max) == SQLITE_ROW)
            reserve = int(sqlite3_column_int64(max, 0));
        sqlite3_finalize(max);
    }
    held->ids.reserve(reserve);
    held->honours.reserve(reserve);
    for (QVector<QString> *texts :
        { &held->fio, &held->cls, &held->number, &held->date, &held->comment })
        texts->reserve(reserve);
    sqlite3_stmt *stmt = prepareSqlite(db, sql);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        held->ids.append(sqlite3_column_int64(stmt, 0));
        held->fio.append(columnString(stmt, 1));
        held->cls.append(columnString(stmt, 2));
        held->number.append(columnString(stmt, 3));
        held->date.append(columnString(stmt, 4));
        held->honours.append(sqlite3_column_int64(stmt, 5));
        held->comment.append(columnString(stmt, 6));
    }
    sqlite3_finalize(stmt);
    const double elapsed = ms(t);
    if (rows)
        *rows = held->ids.size();
    return elapsed;
}

// The rows of held in the order of a stable sort by one column; the order
// itself is the result.
QVector<int> sortTyped(const TypedRegister &held, int column, Qt::SortOrder order)
{
    QVector<int> rows(held.ids.size());
    std::iota(rows.begin(), rows.end(), 0);
    const QVector<QString> *const texts[]
        = { nullptr, &held.fio, &held.cls, &held.number, &held.date, nullptr, &held.comment };
    const QVector<qint64> &numbers = column == 5 ? held.honours : held.ids;
    const QVector<QString> *text = column >= 0 && column < 7 ? texts[column] : nullptr;
    auto before = [&](int a, int b) {
        return text ? text->at(a) < text->at(b) : numbers.at(a) < numbers.at(b);
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), before);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return before(b, a); });
    return rows;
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
    for (int records : { 10000, 50000, 200000 }) {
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
    // and paint it. The floor and the program in turn, three times (the
    // machine's load changes from one second to the next), each starting
    // from the memory the other has let go of; the medians are printed.
    TypedRegister typed;
    QVector<double> floorTimes, programTimes;
    std::unique_ptr<DocumentsTable> shown;
    for (int i = 0; i < kTurns; ++i) {
        shown.reset();
        floorTimes << typedReadTime(view, &typed, &rows);
        typed = TypedRegister();
        t.restart();
        shown = std::make_unique<DocumentsTable>();
        shown->resize(1000, 700);
        PaintCounter painted(shown->viewport());
        shown->show();
        QCoreApplication::processEvents();
        // Painted once, as the program's window is: the events above paint
        // the exposed window; only if they did not is the table painted
        // here.
        if (painted.count == 0)
            shown->viewport()->repaint();
        programTimes << ms(t);
        QVERIFY(painted.count > 0);
    }
    DocumentsTable &table = *shown;
    const double sqlAll = median(floorTimes);
    const double firstScreen = median(programTimes);
    QCOMPARE(table.proxy()->rowCount(), rows);
    line("first screen (construct, read all, paint)", firstScreen, sqlAll, "400 ms");

    // The floors' texts and their plain view: the same size, the same
    // visible rows.
    HeldTexts held = holdTexts(table.source());
    QStandardItemModel visible(60, held.columns.size());
    for (int r = 0; r < 60 && r < held.rows(); ++r)
        for (int c = 0; c < held.columns.size(); ++c)
            visible.setItem(r, c, new QStandardItem(held.columns.at(c).at(r)));
    QTableView plain;
    plain.setModel(&visible);
    plain.resize(table.size());
    plain.show();
    QCoreApplication::processEvents();
    // A scan of the held texts (in a given order) keeping the rows accepted,
    // then the repaint.
    auto scanFloor = [&](const std::function<bool(int)> &accepts, const QVector<int> &order) {
        QElapsedTimer f;
        f.start();
        QVector<int> kept;
        kept.reserve(held.rows());
        for (int r : order)
            if (accepts(r))
                kept.append(r);
        plain.viewport()->repaint();
        return ms(f);
    };
    QVector<int> sourceOrder(held.rows());
    std::iota(sourceOrder.begin(), sourceOrder.end(), 0);
    auto text = [&held](int column) {
        return [&held, column](int r) -> const QString & { return held.columns.at(column).at(r); };
    };
    const auto fio = text(1);
    const auto cls = text(2);
    const auto date = text(4);
    const auto honours = text(5);
    // A stable sort of the held texts of one column, then the repaint.
    auto sortFloor = [&](int column, Qt::SortOrder order, QVector<int> rowsToSort) {
        QElapsedTimer f;
        f.start();
        const QVector<QString> &texts = held.columns.at(column);
        if (order == Qt::AscendingOrder)
            std::stable_sort(rowsToSort.begin(), rowsToSort.end(),
                [&](int a, int b) { return texts[a] < texts[b]; });
        else
            std::stable_sort(rowsToSort.begin(), rowsToSort.end(),
                [&](int a, int b) { return texts[b] < texts[a]; });
        plain.viewport()->repaint();
        return ms(f);
    };

    struct FilterCase {
        const char *what;
        FilterListType list;
        std::function<bool(int)> accepts; // the floor's test of a held row
    };
    auto contains = [](std::function<const QString &(int)> column, const QString &part) {
        return [column, part](int r) { return column(r).contains(part, Qt::CaseInsensitive); };
    };
    const QList<FilterCase> filters = {
        { "filter: name fragment \"ов\"", { qMakePair(QStringLiteral("fio"), QVariant("ов")) },
            contains(fio, QStringLiteral("ов")) },
        { "filter: name fragment \"смирнов\"",
            { qMakePair(QStringLiteral("fio"), QVariant("смирнов")) },
            contains(fio, QStringLiteral("смирнов")) },
        { "filter: class \"11-б\"", { qMakePair(QStringLiteral("classNumber"), QVariant("11-б")) },
            contains(cls, QStringLiteral("11-б")) },
        { "filter: issue dates 2019",
            { qMakePair(QStringLiteral("dateFrom"), QVariant(QDate(2019, 1, 1))),
                qMakePair(QStringLiteral("dateTo"), QVariant(QDate(2019, 12, 31))) },
            [&](int r) {
                const QString &d = date(r);
                return d >= QLatin1String("2019-01-01") && d <= QLatin1String("2019-12-31");
            } },
        { "filter: honours only", { qMakePair(QStringLiteral("isExcellent"), QVariant(1)) },
            [&](int r) { return honours(r) == QLatin1String("1"); } },
        { "filter: cleared", {}, [](int) { return true; } },
    };
    for (const FilterCase &f : filters) {
        const double floor = scanFloor(f.accepts, sourceOrder);
        t.restart();
        table.onFiltersChanged(f.list);
        table.viewport()->repaint();
        line(f.what, ms(t), floor, "50 ms", "scan  ");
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
    };
    const QList<SortCase> sorts = {
        { "sort: name ascending", 1, Qt::AscendingOrder },
        { "sort: name descending", 1, Qt::DescendingOrder },
        { "sort: issue date", 4, Qt::AscendingOrder },
        { "sort: blank number", 3, Qt::AscendingOrder },
    };
    for (const SortCase &s : sorts) {
        const double floor = sortFloor(s.column, s.order, sourceOrder);
        line(s.what, click(s.column, s.order), floor, "200 ms", "sort  ");
    }

    // Filter changes while a column is sorted: a key typed in the name
    // filter, another, and the filter cleared. The floor scans the held
    // texts in the sorted order.
    {
        QVector<int> byNumber = sourceOrder;
        const QVector<QString> &numbers = held.columns.at(3);
        std::stable_sort(byNumber.begin(), byNumber.end(),
            [&](int a, int b) { return numbers[a] < numbers[b]; });
        const QList<FilterCase> typed = {
            { "sorted by number, name filter \"о\"",
                { qMakePair(QStringLiteral("fio"), QVariant("о")) },
                contains(fio, QStringLiteral("о")) },
            { "sorted by number, name filter \"ов\"",
                { qMakePair(QStringLiteral("fio"), QVariant("ов")) },
                contains(fio, QStringLiteral("ов")) },
            { "sorted by number, filter cleared", {}, [](int) { return true; } },
        };
        for (const FilterCase &f : typed) {
            const double floor = scanFloor(f.accepts, byNumber);
            t.restart();
            table.onFiltersChanged(f.list);
            table.viewport()->repaint();
            line(f.what, ms(t), floor, "50 ms", "scan  ");
        }
    }

    {
        table.onFiltersChanged({qMakePair(QStringLiteral("fio"), QVariant("ов"))});
        QVector<int> kept;
        for (int r = 0; r < held.rows(); ++r)
            if (fio(r).contains(QStringLiteral("ов"), Qt::CaseInsensitive))
                kept.append(r);
        const double floor = sortFloor(1, Qt::AscendingOrder, kept);
        line(
            "sort with a name filter set", click(1, Qt::AscendingOrder), floor, "200 ms", "sort  ");
        table.onFiltersChanged({});
    }

    // The refresh after a copy, a delete and an import (the register sorted
    // by name): the change itself is made directly, the refresh the action
    // runs afterwards is timed. The floor reads the same rows by id from the
    // view and places them into the held list sorted by name.
    QSqlQuery byId;
    byId.setForwardOnly(true);
    QVERIFY(byId.prepare(view + QStringLiteral(" WHERE zelId = ?")));
    auto timed = [&](const char *what, const std::function<void()> &refresh,
                     const std::function<void()> &floorWork, const char *target = "200 ms") {
        QElapsedTimer f;
        f.start();
        floorWork();
        plain.viewport()->repaint();
        const double floor = ms(f);
        t.restart();
        refresh();
        table.viewport()->repaint();
        line(what, ms(t), floor, target, "rows  ");
    };
    double sqlAgain = 0;
    {
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ZelDocuments (isTemplate, fio1, fio2, fio3, zelNumber) SELECT isTemplate, "
            "'КОПИЯ ' || fio1, fio2, fio3, zelNumber FROM ZelDocuments WHERE zelId = 5")));
        const int copy = q.lastInsertId().toInt();
        timed(
            "refresh after a copy", [&] { table.updateRecords({ copy }); },
            [&] { held.refresh(byId, copy); });
        // Three records of this size's own (those of an earlier size may be
        // gone already).
        const QList<int> deleted { records / 2, records / 2 + 1, records / 2 + 2 };
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ZelDocuments WHERE zelId IN (%1, %2, %3)")
                           .arg(deleted.at(0))
                           .arg(deleted.at(1))
                           .arg(deleted.at(2))));
        QCOMPARE(q.numRowsAffected(), 3);
        timed(
            "refresh after a delete", [&] { table.updateRecords(deleted); },
            [&] {
                for (int id : deleted)
                    held.refresh(byId, id);
            });
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ZelDocuments (isTemplate, fio1, fio2, fio3, zelNumber) SELECT isTemplate, "
            "fio1, fio2, fio3, zelNumber FROM ZelDocuments WHERE zelId BETWEEN 100 AND 199")));
        const int lastHeld = *std::max_element(held.sortedIds.cbegin(), held.sortedIds.cend());
        timed(
            "refresh after an import of 100 records", [&] { table.updateNewRecords(); },
            [&] {
                QSqlQuery newIds;
                newIds.setForwardOnly(true);
                newIds.exec(QStringLiteral("SELECT zelId FROM ViewZelDocuments WHERE zelId > %1")
                                .arg(lastHeld));
                while (newIds.next())
                    held.refresh(byId, newIds.value(0).toInt());
            });
        QCOMPARE(table.proxy()->rowCount(), rows + 1 - 3 + 100);
        // The "Обновить" entry and a restored backup still read everything.
        QCOMPARE(held.sortedIds.size(), rows + 1 - 3 + 100);
        // The register is shown sorted (by name, from the clicks above): a
        // re-read shows the new rows in that order, so the floor sorts what
        // it read by the same column too (a stable sort, as the sort floors
        // above). The read alone is printed beside it.
        const int sortColumn = table.horizontalHeader()->sortIndicatorSection();
        const Qt::SortOrder sortOrder = table.horizontalHeader()->sortIndicatorOrder();
        QVector<double> floorAgain, readAgain, programAgain;
        // Each replaces what it read before: the floor lets go of its
        // vectors (untimed) just before it reads again, the program of its
        // rows as it reads again.
        for (int i = 0; i < kTurns; ++i) {
            const double read = typedReadTime(view, &typed);
            QElapsedTimer s;
            s.start();
            sortTyped(typed, sortColumn, sortOrder);
            readAgain << read;
            floorAgain << read + ms(s);
            t.restart();
            table.updateData();
            table.viewport()->repaint();
            programAgain << ms(t);
        }
        sqlAgain = median(readAgain);
        line("full re-read (menu \"Обновить\")", median(programAgain), median(floorAgain), "-");
        line("  beside the read alone", median(programAgain), sqlAgain, "-");
        QCOMPARE(table.proxy()->rowCount(), rows + 1 - 3 + 100);
        // The same after every record changed on the disk since the last
        // read (another copy of the program, a restored backup): the
        // register is read and sorted anew. Every turn changes them again;
        // the change itself is not timed.
        floorAgain.clear();
        programAgain.clear();
        for (int i = 0; i < kTurns; ++i) {
            QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET customComment = '%1'")
                               .arg(i % 2 ? QStringLiteral("a") : QStringLiteral("b"))));
            const double read = typedReadTime(view, &typed);
            QElapsedTimer s;
            s.start();
            sortTyped(typed, sortColumn, sortOrder);
            floorAgain << read + ms(s);
            t.restart();
            table.updateData();
            table.viewport()->repaint();
            programAgain << ms(t);
        }
        line("full re-read, every record changed", median(programAgain), median(floorAgain), "-");
        QCOMPARE(table.proxy()->rowCount(), rows + 1 - 3 + 100);
    }

    t.restart();
    table.onSelectAllAction();
    const int selected = table.selectedIds().size();
    line("select all + collect ids", ms(t), sqlAgain, "-");
    QCOMPARE(selected, table.proxy()->rowCount());

    std::printf("peak RSS %.1f MiB\n", lvtest::peakRssMiB());
}

LV_TEST_MAIN(BenchRegister)
#include "bench_register.moc"
