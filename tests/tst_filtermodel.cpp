// The register's filter model over the real register view: which records a
// filter list lets through, the honours background, and the model's
// consistency under filter changes.

#include "testenvironment.h"
#include "databasefixture.h"

#include "database.h"
#include "filterstate.h"
#include "myfiltermodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QtTest>

#include <limits>

namespace {

// One fixture record for insertPupil(). A null pointer in a text field is stored as SQL NULL and
// "" as an empty text, so the fixture can hold both kinds of missing value; isExcellent is a
// QVariant so that the flag can be NULL too.
struct Pupil {
    const char *fio1;
    const char *fio2;
    const char *fio3;
    const char *classNumber;
    const char *classLetter;
    const char *issueDate;
    QVariant isExcellent;
    int isTemplate;
};

// The null result still carries the string type, so the bound parameter is a typed NULL. Text goes
// through fromUtf8 because the fixture names are Cyrillic.
QVariant textOrNull(const char *text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant(QVariant::String);
}

// Returns the new record's id, or -1 when the INSERT fails. The query names no connection and so
// runs on the default one, which has to be open before the first call.
int insertPupil(const Pupil &p)
{
    QSqlQuery q;
    q.prepare(QStringLiteral(
        "INSERT INTO ZelDocuments (isTemplate, isExcellent, fio1, fio2, fio3, classNumber, "
        "classLetter, issueDate) VALUES (:t, :e, :f1, :f2, :f3, :c, :l, :d)"));
    q.bindValue(QStringLiteral(":t"), p.isTemplate);
    q.bindValue(QStringLiteral(":e"), p.isExcellent);
    q.bindValue(QStringLiteral(":f1"), textOrNull(p.fio1));
    q.bindValue(QStringLiteral(":f2"), textOrNull(p.fio2));
    q.bindValue(QStringLiteral(":f3"), textOrNull(p.fio3));
    q.bindValue(QStringLiteral(":c"), textOrNull(p.classNumber));
    q.bindValue(QStringLiteral(":l"), textOrNull(p.classLetter));
    q.bindValue(QStringLiteral(":d"), textOrNull(p.issueDate));
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

FilterListType list(std::initializer_list<QPair<QString, QVariant>> entries)
{
    return FilterListType(entries);
}

// Only the key is read as Latin-1, so keys have to stay plain ASCII. Cyrillic search texts belong
// in the value, where QVariant decodes a char literal as UTF-8.
QPair<QString, QVariant> entry(const char *key, const QVariant &value)
{
    return qMakePair(QString::fromLatin1(key), value);
}

} // namespace

// Qt Test runs initTestCase() once before the other slots and calls each _data() slot ahead of the
// test of the same name. Tests over the register share source and ids and leave the records
// unchanged; tests that edit rows build their own QStandardItemModel, so they cannot disturb the
// others.
class TestFilterModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptedRecords_data();
    void acceptedRecords();
    void honoursRowsAreGold();
    void modelStaysConsistent();
    void exportRulesMatchModel();
    void honoursFlagOfAStoredValue_data();
    void honoursFlagOfAStoredValue();
    void followsSourceChanges();
    void sortMatchesTheProxysOwnComparison_data();
    void sortMatchesTheProxysOwnComparison();

private:
    // Kept out of the slots section because Qt Test would run a private slot without arguments as
    // a test.
    QList<int> shownIds(const FilterListType &filter);

    // Filled by initTestCase() and null before that; each test puts its own MyFilterModel on top
    // of it.
    QSqlTableModel *source = nullptr;
    // The template's id is stored last, at index 5, so positions 1 to 5 in the expectations are
    // exactly the records the view shows.
    QVector<int> ids; // ids of the fixture records, in fixture order
};

void TestFilterModel::initTestCase()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // The expectations below count on these details: record 3 has no third name part and a letter
    // of blanks, record 4 has a NULL letter, an empty date and a NULL flag, and record 5 has an
    // empty letter and a date that is not in ISO form.
    const Pupil pupils[] = {
        {"Иванов", "Иван", "Иванович", "9", "А", "2020-06-25", 0, 0},
        {"ПЕТРОВА", "Анна", "Сергеевна", "11", "Б", "2020-06-30", 1, 0},
        {"Сидоров", "Пётр", nullptr, "10", "  ", "2021-06-25", 0, 0},
        {"Ёлкин", "Семён", "Ильич", "1", nullptr, "", QVariant(QVariant::Int), 0},
        {"Орлова", "Вера", "Олеговна", "11", "", "25.06.2020", 1, 0},
        {"Шаблон 9 класс", nullptr, nullptr, "9", "А", "2020-06-25", 0, 1},
    };
    for (const Pupil &p : pupils) {
        const int id = insertPupil(p);
        QVERIFY(id > 0);
        ids << id;
    }
    source = Database::tableModel(QStringLiteral("ViewZelDocuments"));
    QVERIFY(source);
    QVERIFY(source->select());
    QCOMPARE(source->rowCount(), 5); // the template is not a record
}

// Builds a new model on each call, so no earlier filter can influence the result. The ids are
// sorted because the caller asks which records are shown, not in what order.
QList<int> TestFilterModel::shownIds(const FilterListType &filter)
{
    MyFilterModel model;
    model.setSourceModel(source);
    model.setFilterList(filter);
    QList<int> shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.index(r, MyFilterModel::ColumnId).data().toInt();
    std::sort(shown.begin(), shown.end());
    return shown;
}

void TestFilterModel::acceptedRecords_data()
{
    QTest::addColumn<FilterListType>("filter");
    QTest::addColumn<QList<int>>("expected"); // fixture positions, 1-based

    const QDate d0625(2020, 6, 25), d0630(2020, 6, 30);
    QTest::newRow("empty list: every record") << FilterListType() << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("name, other case") << list({entry("fio", "иВАН")}) << QList<int>{1};
    // The stored name is in capitals and the search text in small letters, so folding has to work
    // beyond ASCII.
    QTest::newRow("name, Cyrillic capitals folded") << list({entry("fio", "петрова")})
                                                    << QList<int>{2};
    QTest::newRow("name, Ё folded") << list({entry("fio", "ёлкин")}) << QList<int>{4};
    // Matches the end of both "ПЕТРОВА" and "Орлова"; the search is for a substring, not for the
    // start of a word.
    QTest::newRow("name, inside a word") << list({entry("fio", "ОВА")}) << QList<int>{2, 5};
    // The search text spans the second and third name parts, so it matches only if the parts are
    // joined by one space.
    QTest::newRow("name across parts") << list({entry("fio", "Иван Иванович")}) << QList<int>{1};
    QTest::newRow("name, no match") << list({entry("fio", "Смирнов")}) << QList<int>{};
    // The labels are "9-А", "11-Б", "10", "1" and "11"; only the first has no 1 in it.
    QTest::newRow("class 1 is a substring of 1, 10, 11")
        << list({entry("classNumber", "1")}) << QList<int>{2, 3, 4, 5};
    // Record 5 is in class 11 as well, but its empty letter leaves the label "11" without a dash,
    // so "11-б" finds record 2 alone.
    QTest::newRow("class label with letter, other case")
        << list({entry("classNumber", "11-б")}) << QList<int>{2};
    QTest::newRow("class letter of blanks gives the bare number")
        << list({entry("classNumber", "10-")}) << QList<int>{};
    // Records 1 and 2 lie exactly on the two bounds. Record 5 names the same day as record 1, but
    // as "25.06.2020", which does not count as a date here; the empty date of record 4 fails too.
    QTest::newRow("date range inclusive, unreadable dates fail")
        << list({entry("dateFrom", d0625), entry("dateTo", d0630)}) << QList<int>{1, 2};
    QTest::newRow("date range of one day") << list({entry("dateFrom", d0625), entry("dateTo", d0625)})
                                           << QList<int>{1};
    // With one bound missing there is no range test at all, so even records 4 and 5, whose dates
    // cannot be read, stay in.
    QTest::newRow("dateFrom alone filters nothing") << list({entry("dateFrom", d0630)})
                                                    << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("dateTo alone filters nothing") << list({entry("dateTo", d0625)})
                                                  << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("honours only") << list({entry("isExcellent", 1)}) << QList<int>{2, 5};
    QTest::newRow("all but honours, empty flag counts as 0")
        << list({entry("isExcellent", 0)}) << QList<int>{1, 3, 4};
    // "ов" keeps records 1, 2, 3 and 5, class 11 leaves 2 and 5, and the date range then drops 5
    // for its unreadable date.
    QTest::newRow("criteria combine with AND")
        << list({entry("fio", "ов"), entry("classNumber", "11"), entry("isExcellent", 1),
                 entry("dateFrom", d0625), entry("dateTo", d0630)})
        << QList<int>{2};
    // If both names were applied, nothing would match; record 3 appears only because the second
    // "fio" replaces the first.
    QTest::newRow("a later entry overrides, unknown keys ignored")
        << list({entry("fio", "Смирнов"), entry("colour", "red"), entry("fio", "Сидоров")})
        << QList<int>{3};
}

void TestFilterModel::acceptedRecords()
{
    QFETCH(FilterListType, filter);
    QFETCH(QList<int>, expected);
    // This list is not sorted, while shownIds() returns ascending ids. The positions in each data
    // row must therefore be written in ascending order, and the ids must grow in order of
    // insertion.
    QList<int> expectedIds;
    for (int position : expected)
        expectedIds << ids.at(position - 1);
    QCOMPARE(shownIds(filter), expectedIds);
}

void TestFilterModel::honoursRowsAreGold()
{
    MyFilterModel model;
    model.setSourceModel(source);
    int checked = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        const int id = model.index(r, 0).data().toInt();
        // Indexes 1 and 4 are fixture positions 2 and 5, the two records inserted with the flag 1.
        const bool honours = id == ids.at(1) || id == ids.at(4);
        const QColor expected = honours ? QColor(255, 215, 0) : QColor(Qt::white);
        // Every cell is checked, so the colour has to cover the whole row. Other rows must supply
        // a solid white brush of their own; an absent background would fail the conversion check.
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant background = model.index(r, c).data(Qt::BackgroundRole);
            QVERIFY2(background.canConvert<QBrush>(), qPrintable(QString::number(c)));
            const QBrush brush = background.value<QBrush>();
            QCOMPARE(brush.style(), Qt::SolidPattern);
            QCOMPARE(brush.color(), expected);
            ++checked;
        }
    }
    // Guards against a silent pass: with no rows or columns the loops would compare nothing. Five
    // records times seven columns make 35 cells.
    QCOMPARE(checked, 5 * 7);
}

void TestFilterModel::modelStaysConsistent()
{
    MyFilterModel model;
    // Attached before the source is set, so the tester also sees the reset this causes and checks
    // the signals of each later change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(source);
    model.sort(1, Qt::AscendingOrder);
    // The three lists shrink the rows, swap them for another set and then restore them: records 1,
    // 2, 3 and 5, then 2 and 5, then all five.
    model.setFilterList(list({entry("fio", "ов")}));
    model.setFilterList(list({entry("isExcellent", 1)}));
    model.setFilterList(FilterListType());
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(source->select()); // a refresh of the source keeps the filter
    model.setFilterList(list({entry("classNumber", "11")}));
    QCOMPARE(model.rowCount(), 2);
    // This time the refresh happens while a filter is active; records 2 and 5, both in class 11,
    // have to remain the only rows.
    QVERIFY(source->select());
    QCOMPARE(model.rowCount(), 2);
}

void TestFilterModel::exportRulesMatchModel()
{
    // The exports judge records with FilterState::accepts on the stored
    // texts; over the fixture it must agree with the model for every list.
    const QList<FilterListType> filters = {
        list({entry("fio", "ов")}), list({entry("classNumber", "1")}),
        list({entry("dateFrom", QDate(2020, 1, 1)), entry("dateTo", QDate(2020, 12, 31))}),
        list({entry("isExcellent", 0)})};
    for (const FilterListType &filter : filters) {
        const FilterState state = FilterState::fromList(filter);
        QList<int> accepted;
        for (int r = 0; r < source->rowCount(); ++r) {
            auto text = [&](int c) { return source->index(r, c).data().toString(); };
            // The arguments are name, class label, issue date and honours flag, in that order.
            // Column 3 is skipped because accepts() takes no blank number.
            if (state.accepts(text(1), text(2), text(4), text(5)))
                accepted << text(0).toInt();
        }
        std::sort(accepted.begin(), accepted.end());
        QCOMPARE(accepted, shownIds(filter));
    }
}

void TestFilterModel::honoursFlagOfAStoredValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    // Held as qlonglong so that intMax + 1 and intMin - 1 further down are real values just
    // outside int instead of an int overflow.
    const qlonglong intMax = std::numeric_limits<int>::max();
    const qlonglong intMin = std::numeric_limits<int>::min();
    QTest::newRow("int 1") << QVariant(1) << 1;
    QTest::newRow("int 0") << QVariant(0) << 0;
    QTest::newRow("int -1") << QVariant(-1) << -1;
    QTest::newRow("int max") << QVariant(int(intMax)) << int(intMax);
    QTest::newRow("int min") << QVariant(int(intMin)) << int(intMin);
    QTest::newRow("null int") << QVariant(QVariant::Int) << 0;
    QTest::newRow("long long 1") << QVariant(qlonglong(1)) << 1;
    QTest::newRow("long long int max") << QVariant(intMax) << int(intMax);
    QTest::newRow("long long int min") << QVariant(intMin) << int(intMin);
    QTest::newRow("long long above int") << QVariant(intMax + 1) << 0;
    QTest::newRow("long long below int") << QVariant(intMin - 1) << 0;
    // The low 32 bits of this value are 1, so cutting it down to int would wrongly make it an
    // honours record; a value outside int has to count as 0.
    QTest::newRow("long long 2^32 + 1") << QVariant(qlonglong(1) << 32 | 1) << 0;
    QTest::newRow("text 1 with spaces") << QVariant(QStringLiteral(" 1 ")) << 1;
    QTest::newRow("text 01") << QVariant(QStringLiteral("01")) << 1;
    // The text "1.0" is not a whole number and gives 0, while the double 1.0 below gives 1,
    // because QVariant writes that double out as "1".
    QTest::newRow("text 1.0") << QVariant(QStringLiteral("1.0")) << 0;
    QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << 0;
    QTest::newRow("empty text") << QVariant(QString()) << 0;
    QTest::newRow("no value") << QVariant() << 0;
    QTest::newRow("double 1.0") << QVariant(1.0) << 1;
    QTest::newRow("double 1.5") << QVariant(1.5) << 0;
    // QVariant writes true as "true", which is no number, so the flag is 0 although a direct
    // conversion to int would give 1.
    QTest::newRow("bool true") << QVariant(true) << 0;
    QTest::newRow("unsigned 1") << QVariant(1u) << 1;
    // All bits are set, so a plain cast to int would give -1; the expected 0 shows that the range
    // is checked first.
    QTest::newRow("unsigned long long huge") << QVariant(~qulonglong(0)) << 0;
}

void TestFilterModel::honoursFlagOfAStoredValue()
{
    // The filter reads the stored value without writing it out as text; it
    // must judge exactly as the text rule the exports use.
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(FilterState::honoursFlag(value.toString()), expected);
    QCOMPARE(FilterState::honoursFlag(value), expected);

    // And through the model: a record shows under the filter for its flag.
    QStandardItemModel source(1, 7);
    source.setData(source.index(0, MyFilterModel::ColumnId), 1);
    source.setData(source.index(0, MyFilterModel::ColumnExcellent), value);
    MyFilterModel model;
    model.setSourceModel(&source);
    // The filter compares for equality with any int, not just 0 and 1. For a stored -1 the record
    // is hidden under 0 and 1 and shown under -1; where expected is 0 or 1, that flag is simply
    // tried twice.
    for (int flag : { 0, 1, expected }) {
        model.setFilterList(list({ entry("isExcellent", flag) }));
        QCOMPARE(model.rowCount(), flag == expected ? 1 : 0);
    }
}

namespace {

// Inserts at the given row, which may be in the middle, and shifts later rows down. The values
// follow the register's column order: id, name, class, blank number, issue date, honours flag and
// one empty column.
void appendRow(QStandardItemModel &model, int row, int id, const QString &fio, int honours)
{
    QList<QStandardItem *> items;
    for (const QVariant &v : {QVariant(id), QVariant(fio), QVariant("11"), QVariant("100"),
                              QVariant("2020-06-25"), QVariant(honours), QVariant("")}) {
        auto *item = new QStandardItem;
        // Setting the variant itself keeps the id and the flag as ints, where an item built from
        // text would hold strings. The model takes ownership of the items in insertRow().
        item->setData(v, Qt::DisplayRole);
        items << item;
    }
    model.insertRow(row, items);
}

// What the proxy must show: the accepted source rows, sorted by column 1.
QStringList expectedNames(const QStandardItemModel &source, const FilterState &state)
{
    // Worked out anew from the source on each call, so it shows any value the model failed to
    // update.
    QStringList names;
    for (int r = 0; r < source.rowCount(); ++r) {
        auto text = [&](int c) { return source.index(r, c).data().toString(); };
        if (state.accepts(text(1), text(2), text(4), text(5)))
            names << text(1);
    }
    // QString's operator< compares UTF-16 code units, as the proxy does by default, so both orders
    // can be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the model's own row order, so comparing with expectedNames() checks the sorting as well as
// the selection.
QStringList shownNames(const MyFilterModel &model)
{
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.index(r, 1).data().toString();
    return names;
}

} // namespace

void TestFilterModel::followsSourceChanges()
{
    // The model keeps the source rows' values between filter runs; every
    // kind of source change must reach the next filter and sort.
    QStandardItemModel source(0, 7);
    // Names run from "Ученик F" down to "Ученик A" so that the ascending sort has to reorder them.
    // Odd i gets the flag, which leaves E, C and A, the three rows counted below.
    for (int i = 0; i < 6; ++i)
        appendRow(source, i, i + 1, QStringLiteral("Ученик %1").arg(QChar('F' - i)), i % 2);
    MyFilterModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(&source);
    model.sort(1, Qt::AscendingOrder);
    const FilterListType filter = list({entry("fio", "ученик"), entry("isExcellent", 1)});
    model.setFilterList(filter);
    const FilterState state = FilterState::fromList(filter);
    QCOMPARE(shownNames(model), expectedNames(source, state));
    QCOMPARE(model.rowCount(), 3);

    source.setData(source.index(0, 5), 1); // now an honours record
    QCOMPARE(shownNames(model), expectedNames(source, state));
    QCOMPARE(model.index(0, 3).data(Qt::BackgroundRole).value<QBrush>().color(),
             MyFilterModel::honoursColor());
    source.setData(source.index(1, 1), QStringLiteral("Аардварк")); // renamed: filtered out
    // Row 1 already had the flag 1; setting it again must not bring the row back while its name
    // fails the filter.
    source.setData(source.index(1, 5), 1);
    QCOMPARE(shownNames(model), expectedNames(source, state));
    source.setData(source.index(1, 1), QStringLiteral("Ученик 0")); // sorts first
    QCOMPARE(shownNames(model), expectedNames(source, state));
    QCOMPARE(shownNames(model).first(), QStringLiteral("Ученик 0"));

    appendRow(source, 2, 100, QStringLiteral("Ученик Б"), 1); // in the middle
    QCOMPARE(shownNames(model), expectedNames(source, state));
    // Removes "Ученик F" and "Ученик 0", so each remaining row moves up by two. Values remembered
    // under the old row numbers would now belong to the wrong records.
    source.removeRows(0, 2);
    QCOMPARE(shownNames(model), expectedNames(source, state));
    // Row 0 is now "Ученик Б", the row inserted above; the new name lacks "ученик", so exactly
    // this row has to disappear.
    source.setData(source.index(0, 1), QStringLiteral("Посторонний"));
    QCOMPARE(shownNames(model), expectedNames(source, state));

    source.clear();
    // clear() drops the columns along with the rows, so the seven columns are restored before a
    // row is added. The filter list stays in force across this reset.
    source.setColumnCount(7);
    appendRow(source, 0, 7, QStringLiteral("Ученик Я"), 1);
    QCOMPARE(shownNames(model), QStringList{QStringLiteral("Ученик Я")});
    model.setFilterList(FilterListType());
    QCOMPARE(model.rowCount(), 1);
}

void TestFilterModel::sortMatchesTheProxysOwnComparison_data()
{
    QTest::addColumn<int>("column");
    // The order travels as an int and is cast back to Qt::SortOrder in the test.
    QTest::addColumn<int>("order");
    QTest::newRow("name ascending") << 1 << int(Qt::AscendingOrder);
    QTest::newRow("name descending") << 1 << int(Qt::DescendingOrder);
    // Class labels are compared as text, so "11-А" comes before "9-А". With only two different
    // labels over 40 rows, this case is mostly about the order of equal values.
    QTest::newRow("class") << 2 << int(Qt::AscendingOrder);
    QTest::newRow("blank number descending") << 3 << int(Qt::DescendingOrder);
    QTest::newRow("issue date") << 4 << int(Qt::AscendingOrder);
    QTest::newRow("id") << 0 << int(Qt::AscendingOrder);
}

void TestFilterModel::sortMatchesTheProxysOwnComparison()
{
    // Equal values (namesakes, empty cells) keep their source order, as in
    // QSortFilterProxyModel's own stable sort; a filter change and a source
    // change leave the order what a fresh sort gives.
    QFETCH(int, column);
    QFETCH(int, order);
    // Holds a repeated name, the same name in other case, names that are prefixes of each other
    // and an empty one. "😀" starts with the unit D83D and so sorts before "ﬁ" (FB01) by UTF-16
    // units, though its code point is higher; a comparison by code point would swap them.
    const QStringList names { "Иванов", "иванов", "", "Петров", "Иванов", "Абрамов", "петров", "Я",
        "Иван", "Иванова", "Ива", "ﬁ", "😀", "Ивано" };
    QStandardItemModel source(0, 7);
    // The columns repeat with different periods, so each sort column except the id has ties whose
    // rows differ elsewhere. Every fifth blank number is an invalid QVariant, and every third row
    // has the honours flag.
    for (int i = 0; i < 40; ++i) {
        QList<QStandardItem *> items;
        const QVariant values[] = { i + 1, names.at(i % names.size()),
            QString::number(9 + 2 * (i % 2)) + QStringLiteral("-А"),
            i % 5 ? QVariant(QString::number(100 + i % 7)) : QVariant(),
            QStringLiteral("2020-06-%1").arg(10 + i % 4), i % 3 == 0 ? 1 : 0, QString() };
        for (const QVariant &v : values) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            items << item;
        }
        source.appendRow(items);
    }
    // Has the same source but no filter, so it supplies the order of all rows for the comparisons
    // below.
    QSortFilterProxyModel reference;
    reference.setSourceModel(&source);
    MyFilterModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(&source);
    const auto sortOrder = Qt::SortOrder(order);
    reference.sort(column, sortOrder);
    model.sort(column, sortOrder);

    // Hides the member ids inside this test. Comparing ids rather than sorted values reveals two
    // namesakes that have changed places.
    const auto ids = [](const QAbstractItemModel &m) {
        QList<int> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, 0).data().toInt();
        return out;
    };
    // Walks the reference in its sorted order and drops the rejected rows, which gives the order a
    // filtered model must show.
    const auto expected = [&](const FilterState &state) {
        QList<int> out;
        for (int r = 0; r < reference.rowCount(); ++r) {
            auto text = [&](int c) { return reference.index(r, c).data().toString(); };
            if (state.accepts(text(1), text(2), text(4), text(5)))
                out << text(0).toInt();
        }
        return out;
    };
    QCOMPARE(ids(model), ids(reference));

    const FilterListType filter = list({ entry("isExcellent", 1) });
    model.setFilterList(filter);
    QCOMPARE(ids(model), expected(FilterState::fromList(filter)));
    // The rows that were hidden must return to their sorted places, not be added at the end.
    model.setFilterList({});
    QCOMPARE(ids(model), ids(reference));

    // A changed value moves its row; the order is a fresh sort's.
    source.setData(source.index(6, column), source.index(30, column).data());
    // Rows 6 and 12 both have the honours flag, so the filtered comparison below still includes
    // the two changed rows.
    source.setData(source.index(12, column), QVariant());
    reference.invalidate(); // a fresh sort, not the reference's own re-placing
    QCOMPARE(ids(model), ids(reference));
    model.setFilterList(filter);
    QCOMPARE(ids(model), expected(FilterState::fromList(filter)));

    // The same column the other way round, and back.
    for (const Qt::SortOrder again :
        { sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder, sortOrder }) {
        // The filter from the previous step is still set and has to go first, since the reference
        // shows all rows.
        model.setFilterList({});
        // Descending is not the ascending list reversed: rows 0 and 4 are both "Иванов", and id 1
        // stays ahead of id 5 in either direction.
        model.sort(column, again);
        reference.sort(column, again);
        QCOMPARE(ids(model), ids(reference));
    }
}

LV_TEST_MAIN(TestFilterModel)
#include "tst_filtermodel.moc"
