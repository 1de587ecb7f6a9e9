// The register table against a real database file: the whole register is
// seen, the record operations (copy, delete, fill from a template, the blank
// check), the context menu, printing hand-over and the column widths.

#include "databasefixture.h"
#include "dialogsupport.h"
#include "modalanswerer.h"
#include "samplerecords.h"
#include "testenvironment.h"
#include "timerwait.h"

#include "blankcheck.h"
#include "database.h"
#include "documenteditdialog.h"
#include "documentstable.h"
#include "filterstate.h"
#include "myfiltermodel.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "registermodel.h"
#include "reportlist.h"
#include "transaction.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QtTest>

using dialogtest::expectKindChosen;
using lvtest::countOf;
using lvtest::insertRow;
using lvtest::rowsOf;

namespace {

// Writes one row to ZelDocuments and returns the id that insertRow gives, which the tests use as
// zelId. The defaults describe an ordinary class 11 record without honours that is not a template,
// so a test names just the columns it is about.
int insertRecord(const QString &surname, const QVariantMap &more = {})
{
    QVariantMap columns{{"fio1", surname}, {"fio2", QStringLiteral("Иван")},
                        {"fio3", QStringLiteral("Иванович")}, {"classNumber", "11"},
                        {"issueDate", "2020-06-25"}, {"isExcellent", 0}, {"isTemplate", 0}};
    // QVariantMap::insert replaces a value already stored under the key, so an entry in more wins
    // over a default. That is how a test stores a NULL: it passes a null QVariant for fio1 and the
    // default surname is gone.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        columns.insert(it.key(), it.value());
    return insertRow(QStringLiteral("ZelDocuments"), columns);
}

// Reads the first row that matches as a map from column name to value. With no match the map is
// empty, and value() on it gives an invalid QVariant, which also counts as null. The condition is
// pasted into the statement as it stands, so callers build it from ids they have just inserted.
QVariantMap rowOf(const QString &table, const QString &where)
{
    QSqlQuery q(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    QVariantMap row;
    if (q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), r.value(i));
    }
    return row;
}

// The FRDO columns that a copied record must share with its source. insertFullRecord fills them
// and copyRecordWithDependentRows compares them, so a column added here is covered in both places.
const QStringList frdoCopied{"sexIsMale",     "birthPlace",    "citizenship",  "snils",
                             "yearElistment", "studyPeriod",   "docSerial",    "docNumber",
                             "docName",       "docType",       "educationLevel", "StateDuplicate",
                             "docNameOrig",   "issueDateOrig", "docSerialOrig", "docNumberOrig",
                             "regNumberOrig", "fio1orig",      "fio2orig",     "fio3orig"};
// The FRDO columns that must be NULL in a copy. insertFullRecord gives them values in the source,
// since otherwise a null in the copy would prove nothing.
const QStringList frdoNotCopied{"changingNumber", "studyForm",     "studyForm2",   "paySource",
                                "confirmation1",  "confirmation2", "confirmation3"};

// A record with two subjects, one study-certificate row and a full FRDO row.
int insertFullRecord(const QString &surname, const QVariantMap &more = {})
{
    const int id = insertRecord(surname, more);
    insertRow("ZelDetails", {{"zelId", id}, {"name", "Алгебра"}, {"rate", "5"}});
    insertRow("ZelDetails", {{"zelId", id}, {"name", "История"}, {"rate", "4"}});
    insertRow("ZelCertificates", {{"zelId", id}, {"name", "Химия"}, {"yearRate", "4"},
                                  {"finalRate", "4"}, {"gosRate", "зачтено"}});
    QVariantMap frdo{{"zelId", id}};
    // Text values carry the column name and the surname, for example birthPlace becomes
    // "birthPlace-Смирнов". A test can therefore tell whose FRDO row it is looking at, which
    // fillFromTemplate relies on. The two flag columns get 1 instead.
    for (const QString &c : frdoCopied)
        frdo.insert(c, c == "sexIsMale" || c == "StateDuplicate" ? QVariant(1)
                                                                 : QVariant(c + "-" + surname));
    for (const QString &c : frdoNotCopied)
        frdo.insert(c, c.startsWith("confirmation") ? QVariant(1) : QVariant(c));
    insertRow("ZelFrdo", frdo);
    return id;
}

// Lists the ids in the order the view shows them, after filter and sort. The id sits in column 0,
// which is hidden in the view but still present in the model, so it can be read from the proxy.
QList<int> shownIds(const DocumentsTable &table)
{
    QList<int> ids;
    for (int r = 0; r < table.proxy()->rowCount(); ++r)
        ids << table.proxy()->index(r, 0).data().toInt();
    return ids;
}

// Finds the proxy row of a record by a plain scan, or gives -1 when the record is gone or the
// filter hides it. The number is good only until the next sort, filter or refresh.
int rowOfId(const DocumentsTable &table, int id)
{
    for (int r = 0; r < table.proxy()->rowCount(); ++r)
        if (table.proxy()->index(r, 0).data().toInt() == id)
            return r;
    return -1;
}

// Replaces the selection with the given records, added one by one in the order of the list.
// printHandsOverSelection depends on that order, so the ids must not be sorted here.
void selectIds(DocumentsTable &table, const QList<int> &ids)
{
    table.clearSelection();
    for (int id : ids) {
        const int row = rowOfId(table, id);
        // On failure QVERIFY returns from this helper, not from the test that called it. The test
        // is marked as failed but goes on with a partial selection, so later failures may just
        // follow from this one.
        QVERIFY(row >= 0);
        // Selecting through the selection model leaves the current cell where it was.
        // editAndCopyActOnTheSelectedRow needs this to put the current cell on one record and the
        // selection on another.
        table.selectionModel()->select(table.proxy()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

using dialogtest::typeText;

// Uses column 1 because column 0 is hidden and has no area to point at. The point is in viewport
// coordinates, the ones a context menu request of a scrolling view carries.
QPoint cellCentre(const DocumentsTable &table, int row)
{
    return table.visualRect(table.proxy()->index(row, 1)).center();
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without the suffix, and initTestCase() and
// init() are the set-up hooks. A new test needs just a slot here, while helpers must stay outside
// the slots section or they would run as tests.
class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void columns();
    void wholeRegisterIsSeen();
    void filterClearsSelection();
    void headerClickReappliesFilter();
    void updateDataSeesNewRecords();
    void registerModelShowsWhatTheSqlModelShows();
    void registerModelReadsStoredValuesAsTheDriver_data();
    void registerModelReadsStoredValuesAsTheDriver();
    void refreshOfChangedRecordsEqualsAFreshRead_data();
    void refreshOfChangedRecordsEqualsAFreshRead();
    void refreshKeepsEveryCellAsTheDriverGivesIt_data();
    void refreshKeepsEveryCellAsTheDriverGivesIt();
    void refreshLeavesNoSelection_data();
    void refreshLeavesNoSelection();
    void copyRecordWithDependentRows();
    void copyWithoutSurname();
    void copyThatInsertsNothingOpensNothing();
    void editAndCopyActOnTheSelectedRow();
    void deleteAfterConfirmation_data();
    void deleteAfterConfirmation();
    void deleteQuestionKeepsRecordsOnEnterOrEscape_data();
    void deleteQuestionKeepsRecordsOnEnterOrEscape();
    void deleteRecordsFromAllTables();
    void fillFromTemplate();
    void fillIgnoresForeignColumns();
    void fillWithUnknownTemplateKeepsIds();
    void failedWritesLeaveNothingHalfDone();
    void blankCheck_data();
    void blankCheck();
    void printHandsOverSelection_data();
    void printHandsOverSelection();
    void printStopsAtFirstRefusal();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void menuOrderAndSignals();
    void columnWidthsKeptBetweenRuns();

private:
    // Kept out of the slots so that Qt Test does not call it as a test. The caller owns the table,
    // and letting the pointer go closes it.
    std::unique_ptr<DocumentsTable> makeTable();
};

// Runs once before the first test and sets what the whole process shares. State that tests change,
// the database above all, belongs in init() instead.
void TestRegister::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
}

// Runs before each test and again before each data row, so ids and records of one row never reach
// the next. If the check fails, Qt Test does not run the test function itself.
void TestRegister::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

// Builds the table and puts it on screen, because header clicks, cell rectangles and popups need
// real geometry. Records must be inserted beforehand to be seen without a refresh. The size
// matters too: contextMenuEntries needs empty space below three rows.
std::unique_ptr<DocumentsTable> TestRegister::makeTable()
{
    auto table = std::make_unique<DocumentsTable>();
    table->resize(900, 500);
    table->show();
    // A window that is not exposed gives a warning and not a failure, so tests that work on the
    // model alone can still pass where no window can be shown.
    if (!QTest::qWaitForWindowExposed(table.get()))
        qWarning("table not exposed");
    return table;
}

void TestRegister::columns()
{
    insertRecord("Иванов");
    auto table = makeTable();
    QStringList visible;
    for (int c = 0; c < table->proxy()->columnCount(); ++c)
        if (!table->isColumnHidden(c))
            visible << table->proxy()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(visible, QStringList({"ФИО", "Класс", "Номер бланка", "Дата выдачи", "Примечание"}));
    QStringList all;
    for (int c = 0; c < table->proxy()->columnCount(); ++c)
        all << table->proxy()->headerData(c, Qt::Horizontal).toString();
    // The full list fixes the column numbers that the other tests use: 0 id, 1 name, 2 class, 3
    // blank number, 4 date, 5 honours, 6 comment. Moving a column means changing the sort columns,
    // hidden columns and width keys in those tests as well.
    QCOMPARE(all, QStringList({"docID", "ФИО", "Класс", "Номер бланка", "Дата выдачи", "Отличник",
                               "Примечание"}));
    // A refresh could rebuild the columns and bring the hidden ones back, so the two are checked
    // again after it.
    table->updateData();
    QVERIFY(table->isColumnHidden(0));
    QVERIFY(table->isColumnHidden(5));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestRegister::wholeRegisterIsSeen()
{
    // Far more rows than the SQL model fetches at once.
    const int count = 700;
    // One transaction around the 700 inserts saves a separate commit to disk for each row, which
    // would make the test slow.
    QSqlDatabase::database().transaction();
    // The number is padded to four digits, so text order equals number order: Ученик0000 to
    // Ученик0699. Honours go to i = 99, 199 and so on up to 699, which makes the seven rows
    // expected from the honours filter below.
    for (int i = 0; i < count; ++i)
        insertRecord(QStringLiteral("Ученик%1").arg(i, 4, 10, QLatin1Char('0')),
                     {{"isExcellent", i % 100 == 99 ? 1 : 0}});
    QSqlDatabase::database().commit();

    auto table = makeTable();
    // The tester watches the proxy through the filters, sorts and refreshes that follow and turns
    // a broken model signal into a test failure. It is held by pointer so that it can be dropped
    // before the part that depends on rows not yet fetched.
    auto tester = std::make_unique<QAbstractItemModelTester>(
        table->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(table->proxy()->rowCount(), count);

    // The filter text is in lower case while the stored name begins with a capital, so this also
    // shows that names are matched without regard to case. It finds the last record, far beyond a
    // first batch of rows.
    table->onFiltersChanged({qMakePair(QStringLiteral("fio"), QVariant("ученик0699"))});
    QCOMPARE(table->proxy()->rowCount(), 1);
    table->onFiltersChanged({qMakePair(QStringLiteral("isExcellent"), QVariant(1))});
    QCOMPARE(table->proxy()->rowCount(), 7);
    table->onFiltersChanged({});
    QCOMPARE(table->proxy()->rowCount(), count);

    table->sortByColumn(1, Qt::DescendingOrder);
    // Eleven characters are six letters, four digits and the space before the first name. The
    // space is part of the check: it tells Ученик0699 apart from a longer surname that merely
    // begins the same way.
    QCOMPARE(table->proxy()->index(0, 1).data().toString().left(11), QStringLiteral("Ученик0699 "));
    table->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(table->proxy()->index(0, 1).data().toString().left(11), QStringLiteral("Ученик0000 "));

    // A refresh keeps the sort over the whole register, new records included.
    insertRecord(QStringLiteral("Ученик0350а"));
    table->updateData();
    QCOMPARE(table->proxy()->rowCount(), count + 1);
    QVERIFY(table->isColumnHidden(0) && table->isColumnHidden(5));
    QStringList names;
    for (int r = 0; r < table->proxy()->rowCount(); ++r)
        names << table->proxy()->index(r, 1).data().toString();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    // Ученик0350 is at index 350, counting from 0. The new name differs from it by a letter where
    // the old one has a space, and a space sorts before a letter, so the new record comes right
    // after it at 351.
    QCOMPARE(names.at(351).left(11), QStringLiteral("Ученик0350а"));
    // The delete goes straight to the database and the table is not told, so the row leaves the
    // view with the updateData() call that follows.
    deleteDocumentRecords({table->proxy()->index(351, 0).data().toInt()});
    table->updateData();
    QCOMPARE(table->proxy()->rowCount(), count);

    // "Выделить всё" selects every record, not only the rows loaded so far.
    tester.reset(); // the tester fetches rows on its own
    table->source()->select(); // back to one batch, as a plain re-query leaves it
    // Checks the starting point of the last step. If all 700 rows were loaded already, selecting
    // them would not show that the action fetches the rest first.
    QVERIFY(table->proxy()->rowCount() < count);
    table->onSelectAllAction();
    QCOMPARE(table->selectedIds().size(), count);
}

void TestRegister::filterClearsSelection()
{
    for (int i = 0; i < 3; ++i)
        insertRecord(QStringLiteral("Петров%1").arg(i));
    auto table = makeTable();
    QSignalSpy unselect(table.get(), &DocumentsTableAbstract::unselect);
    table->selectAll();
    QCOMPARE(table->selectedIds().size(), 3);
    // The table starts without a filter, so this sets the list it already has. The selection must
    // go all the same, and unselect must be sent once.
    table->onFiltersChanged({});
    QCOMPARE(unselect.count(), 1);
    QVERIFY(table->selectedIds().isEmpty());
    table->selectAll();
    table->onFiltersChanged({}); // the same list again
    // The spy counts from its creation, so 2 means one more signal for the second call, even
    // though the filter did not change.
    QCOMPARE(unselect.count(), 2);
    QVERIFY(table->selectedIds().isEmpty());
}

void TestRegister::headerClickReappliesFilter()
{
    for (const char *name : {"Борисов", "Жуков", "Алексеев", "Волков"})
        insertRecord(QString::fromUtf8(name));
    auto table = makeTable();
    // Matches inside the name and in either case: "КОВ" is found in Жуков and Волков but not in
    // Борисов or Алексеев, which gives the two rows expected.
    const FilterListType filter{qMakePair(QStringLiteral("fio"), QVariant("КОВ"))};
    table->onFiltersChanged(filter);
    QCOMPARE(table->proxy()->rowCount(), 2);
    table->selectAll();
    QSignalSpy unselect(table.get(), &DocumentsTableAbstract::unselect);

    QHeaderView *header = table->horizontalHeader();
    // The click goes to the header's viewport, the widget that receives mouse events in a
    // scrolling view. The point is taken from the section's position in that viewport, five pixels
    // in from the left edge of the name column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    // Applying the filter again after a sort is started from a timer, so the signal comes only
    // once the event loop runs. A plain QCOMPARE here would look too early.
    QTRY_COMPARE(unselect.count(), 1);
    QVERIFY(table->selectedIds().isEmpty());
    QCOMPARE(table->filterList(), filter);
    QCOMPARE(table->proxy()->rowCount(), 2);
}

void TestRegister::updateDataSeesNewRecords()
{
    insertRecord("Первый");
    auto table = makeTable();
    QSignalSpy reselected(table.get(), &DocumentsTableAbstract::reselected);
    QCOMPARE(table->proxy()->rowCount(), 1);
    // Inserted behind the table's back. The table still shows one row until updateData() is
    // called, which must report the re-read with a single reselected signal.
    const int second = insertRecord("Второй");
    table->updateData();
    QCOMPARE(reselected.count(), 1);
    QVERIFY(shownIds(*table).contains(second));

    // New records meet the filter in force.
    table->onFiltersChanged({qMakePair(QStringLiteral("fio"), QVariant("трет"))});
    // Neither Первый nor Второй contains "трет", so the view starts empty. Of the two records
    // added next just Третий matches, and the refresh must show it and keep Четвёртый out.
    QCOMPARE(table->proxy()->rowCount(), 0);
    const int third = insertRecord("Третий");
    insertRecord("Четвёртый");
    table->updateData();
    QCOMPARE(shownIds(*table), QList<int>{third});
}

void TestRegister::registerModelShowsWhatTheSqlModelShows()
{
    // The register reads the view itself; every cell must be the value, of
    // the same type, that the SQL table model over the view gives: sorting
    // and filtering compare those.
    insertRecord(
        "Иванов", { { "classLetter", "А" }, { "zelNumber", "0012" }, { "customComment", "к" } });
    // The rows mix what a column may hold: a class letter of spaces, an empty date, NULL names,
    // class and honours. Empty text and NULL look alike on screen but differ in the model, which
    // is what the comparison below is after.
    insertRecord("Петров", { { "classLetter", "  " }, { "isExcellent", 1 }, { "issueDate", "" } });
    insertRecord(QString(),
        { { "fio1", QVariant(QVariant::String) }, { "fio3", QVariant(QVariant::String) },
            { "classNumber", QVariant(QVariant::String) },
            { "isExcellent", QVariant(QVariant::Int) },
            { "issueDate", QVariant(QVariant::String) } });
    insertRecord("Сидоров", { { "isTemplate", 1 } });
    // This record has a NULL template flag and is expected in the view, unlike the one before it
    // with the flag set. Five records are inserted and four rows expected, so only the template is
    // left out.
    insertRecord("Орлов", { { "isTemplate", QVariant(QVariant::Int) }, { "isExcellent", "1" } });

    auto table = makeTable();
    QAbstractItemModelTester tester(
        table->source(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSqlTableModel sql(nullptr, QSqlDatabase::database());
    sql.setTable(QStringLiteral("ViewZelDocuments"));
    QVERIFY(sql.select());
    RegisterModel *model = table->source();
    // The register is small enough for QSqlTableModel to hold it whole after select(), so the row
    // counts can be compared without fetching more.
    QCOMPARE(model->rowCount(), sql.rowCount());
    QCOMPARE(model->columnCount(), sql.columnCount());
    QCOMPARE(model->rowCount(), 4);
    for (int r = 0; r < sql.rowCount(); ++r) {
        for (int c = 0; c < sql.columnCount(); ++c) {
            const QVariant expected = sql.index(r, c).data();
            const QVariant shown = model->index(r, c).data();
            // Row and column go into the failure message, since a bare mismatch inside the double
            // loop would not say which cell it was.
            const QByteArray where = QByteArray::number(r) + "," + QByteArray::number(c);
            // The type is compared first because QVariant's == may convert between types and call
            // a number and its text equal. Sorting and filtering would treat those two
            // differently.
            QVERIFY2(shown.userType() == expected.userType(), where.constData());
            // Nullness is compared apart from the value, because == can hold between a null string
            // and an empty one.
            QVERIFY2(shown == expected && shown.isNull() == expected.isNull(), where.constData());
        }
    }
}

void TestRegister::registerModelReadsStoredValuesAsTheDriver_data()
{
    // A value of every storage class SQLite keeps, in the view's columns
    // that pass it through unchanged (TEXT columns turn numbers into text,
    // the honours column keeps a real).
    QTest::addColumn<QString>("column");
    // An SQL literal, pasted unquoted into the UPDATE statement. Text rows therefore bring their
    // own quotes, blobs their X prefix, and expressions such as 'a' || char(0) || 'b' are worked
    // out by SQLite.
    QTest::addColumn<QString>("literal");
    QTest::newRow("integer flag") << "isExcellent"
                                  << "1";
    // This and the next row are the limits of a signed 64-bit integer. They would come out changed
    // if the value passed through a 32-bit integer or a double.
    QTest::newRow("largest integer") << "isExcellent"
                                     << "9223372036854775807";
    QTest::newRow("smallest integer") << "isExcellent"
                                      << "-9223372036854775808";
    QTest::newRow("real flag") << "isExcellent"
                               << "1.5";
    QTest::newRow("huge real") << "isExcellent"
                               << "1e300";
    QTest::newRow("text flag") << "isExcellent"
                               << "'да'";
    QTest::newRow("null flag") << "isExcellent"
                               << "NULL";
    QTest::newRow("blob flag") << "isExcellent"
                               << "X'0001FF'";
    // An empty blob, an empty text and a NULL are three different values to SQLite, so this row
    // and the two after it must keep their own type and null state.
    QTest::newRow("empty blob") << "customComment"
                                << "X''";
    QTest::newRow("empty text") << "customComment"
                                << "''";
    QTest::newRow("null comment") << "customComment"
                                  << "NULL";
    // Characters beyond the basic plane take two UTF-16 units in a QString, so text length and
    // character count differ here. The row fails if the reading mixes up the two or drops half a
    // pair.
    QTest::newRow("text beyond the BMP") << "customComment"
                                         << "'к😀' || char(0x10FFFF)";
    // Text with a zero character inside must be read by its stored length. Reading up to the
    // terminator would give just "a".
    QTest::newRow("text with a NUL") << "customComment"
                                     << "'a' || char(0) || 'b'";
    QTest::newRow("blob number") << "zelNumber"
                                 << "X'3132'";
    QTest::newRow("null class") << "classNumber"
                                << "NULL";
    QTest::newRow("null surname") << "fio1"
                                  << "NULL";
    QTest::newRow("null date") << "issueDate"
                               << "NULL";
}

void TestRegister::registerModelReadsStoredValuesAsTheDriver()
{
    // The register reads the view on the connection's own handle; every cell
    // must be what the connection's query object gives for it (type, value,
    // null or not), whether read whole or first rows then the rest.
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QSqlDatabase::database().transaction();
    // Three hundred ordinary records come first so that the register is longer than the batch that
    // select() reads. The record under test is inserted last, which leaves it to fetchMore() when
    // the model reads in steps.
    for (int i = 0; i < 300; ++i)
        insertRecord(QStringLiteral("Ученик%1").arg(i));
    const int id = insertRecord(QStringLiteral("Особый"));
    QSqlDatabase::database().commit();
    QSqlQuery update;
    // The value is set by an UPDATE after the insert because the literal must reach SQLite as
    // written. Bound as a QVariant, it would arrive with the storage class that the driver picks
    // for the Qt type.
    QVERIFY2(update.exec(QStringLiteral("UPDATE ZelDocuments SET %1 = %2 WHERE zelId = %3")
                             .arg(column, literal)
                             .arg(id)),
        qPrintable(update.lastError().text()));

    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("SELECT zelId, fio, classNumber, zelNumber, issueDate, "
                                      "isExcellent, customComment FROM ViewZelDocuments "
                                      "ORDER BY zelId")));
    // The expected cells are copied out once and then serve both ways of reading. The query is
    // ordered by id because the comparison goes row by row and the model is expected in that
    // order.
    QVector<QVector<QVariant>> expected;
    while (query.next()) {
        QVector<QVariant> row;
        for (int c = 0; c < 7; ++c)
            row << query.value(c);
        expected << row;
    }
    QCOMPARE(expected.size(), 301);

    // The first pass reads everything with selectAll(), the second reads a batch with select() and
    // the rest with one fetchMore(). After either there must be nothing left to fetch.
    for (const bool whole : { true, false }) {
        RegisterModel model;
        if (whole) {
            QVERIFY(model.selectAll());
            QVERIFY(!model.canFetchMore());
        } else {
            QVERIFY(model.select());
            QVERIFY(model.canFetchMore());
            // Makes sure the second pass really stops part-way. Without it, a larger batch would
            // quietly turn both passes into the same test.
            QVERIFY(model.rowCount() < expected.size());
            model.fetchMore();
            QVERIFY(!model.canFetchMore());
        }
        QCOMPARE(model.rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            for (int c = 0; c < 7; ++c) {
                const QVariant &want = expected.at(r).at(c);
                const QVariant shown = model.index(r, c).data();
                const QByteArray where = QByteArray(whole ? "whole " : "in steps ")
                    + QByteArray::number(r) + "," + QByteArray::number(c);
                QVERIFY2(shown.userType() == want.userType(), where.constData());
                QVERIFY2(shown == want && shown.isNull() == want.isNull(), where.constData());
            }
        }
        // The special record has the highest id of the 301, so looking it up by id must give row
        // 300, the last one. That holds only if the id lookup also covers rows that came with the
        // second fetch.
        QCOMPARE(model.rowOfId(id), expected.size() - 1);
    }
}

void TestRegister::refreshOfChangedRecordsEqualsAFreshRead_data()
{
    // Names the branch that refreshOfChangedRecordsEqualsAFreshRead takes. A name that matches no
    // branch falls through to the last one, the import, so a new kind of change needs a branch of
    // its own there.
    QTest::addColumn<QString>("change");
    QTest::addColumn<FilterListType>("filter");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");

    const FilterListType none;
    const FilterListType names { qMakePair(QStringLiteral("fio"), QVariant("ов")) };
    const FilterListType honours { qMakePair(QStringLiteral("isExcellent"), QVariant(1)) };
    const FilterListType classes { qMakePair(QStringLiteral("classNumber"), QVariant("11")) };
    const int asc = int(Qt::AscendingOrder);
    const int desc = int(Qt::DescendingOrder);
    // The sort columns are proxy column numbers, so 0 is the hidden id column and a descending
    // sort on it puts the newest record on top.
    QTest::newRow("copy, newest first") << "copy" << none << 0 << desc;
    QTest::newRow("copy, by name") << "copy" << none << 1 << asc;
    QTest::newRow("copy of a namesake, by name descending") << "copy" << names << 1 << desc;
    QTest::newRow("copy of an honours record, honours only") << "copy" << honours << 4 << asc;
    QTest::newRow("delete, by blank number") << "delete" << none << 3 << asc;
    QTest::newRow("delete, honours only, by date descending") << "delete" << honours << 4 << desc;
    QTest::newRow("delete that failed") << "failed delete" << names << 1 << asc;
    QTest::newRow("import, by name") << "import" << none << 1 << asc;
    QTest::newRow("import, class filter, by class descending") << "import" << classes << 2 << desc;
    QTest::newRow("import, by comment") << "import" << names << 6 << asc;
    QTest::newRow("save of an edited record, by name") << "save" << none << 1 << asc;
    QTest::newRow("save that leaves the filter") << "save" << names << 1 << desc;
    QTest::newRow("save that enters the filter") << "save" << honours << 3 << asc;
    QTest::newRow("save of a new record, by name descending") << "save new" << none << 1 << desc;
    QTest::newRow("fill, by class") << "fill" << none << 2 << asc;
    QTest::newRow("fill, honours only, by date") << "fill" << honours << 4 << desc;
    QTest::newRow("fill, class filter") << "fill" << classes << 1 << asc;
    // "Обновить" after other writers changed the file: a few records (kept
    // in place), or every one (read anew).
    QTest::newRow("re-read, a few records changed, by name") << "re-read few" << none << 1 << asc;
    QTest::newRow("re-read, a few changed, honours only, by comment")
        << "re-read few" << honours << 6 << desc;
    QTest::newRow("re-read, a few changed, name filter, by name descending")
        << "re-read few" << names << 1 << desc;
    QTest::newRow("re-read, every record changed, by comment") << "re-read all" << none << 6 << asc;
    QTest::newRow("re-read, every record changed, class filter, by name")
        << "re-read all" << classes << 1 << desc;
}

void TestRegister::refreshLeavesNoSelection_data()
{
    QTest::addColumn<int>("changed"); // records another writer changed
    QTest::newRow("nothing changed") << 0;
    QTest::newRow("one record changed") << 1;
    // Must equal the number of records that refreshLeavesNoSelection inserts, since the UPDATE
    // there takes its LIMIT from this value.
    QTest::newRow("every record changed") << 70;
}

// "Обновить" leaves the view as a fresh read of the register does, whether
// the re-read found the records it holds (and updated them in place) or
// read the register anew: nothing selected, no current row.
void TestRegister::refreshLeavesNoSelection()
{
    QFETCH(int, changed);
    QSqlDatabase::database().transaction();
    for (int i = 0; i < 70; ++i)
        insertRecord(QStringLiteral("Ученик %1").arg(i, 2, 10, QLatin1Char('0')), {});
    QSqlDatabase::database().commit();
    auto table = makeTable();
    // Takes the fourth and fifth rows shown, so the selection is in the middle of the register and
    // not at an edge.
    selectIds(*table, shownIds(*table).mid(3, 2));
    QVERIFY(table->selectionModel()->hasSelection());
    // This check and the one before it make sure there is a selection and a current cell to lose.
    // Otherwise the checks at the end would pass on a table that never had either.
    QVERIFY(table->currentIndex().isValid());

    QSqlQuery q;
    // Changes the first records by id, as many as the data row says. With 0 the LIMIT matches
    // nothing and the re-read finds the register as it was.
    QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET customComment = 'другой' "
                                  "WHERE zelId IN (SELECT zelId FROM ZelDocuments "
                                  "ORDER BY zelId LIMIT %1)")
                       .arg(changed)));
    const QList<int> before = shownIds(*table);
    table->updateData();
    // A new comment must not move a row, so the same ids are expected in the same order. This also
    // rules out that the selection vanished because the rows did.
    QCOMPARE(shownIds(*table), before);
    QVERIFY(!table->selectionModel()->hasSelection());
    QVERIFY(!table->currentIndex().isValid());
}

void TestRegister::refreshOfChangedRecordsEqualsAFreshRead()
{
    // After a copy, a delete or an import the register reads only the
    // records concerned; what it shows must be exactly what a table that
    // reads the whole register anew shows, in the same order, under the
    // same filter and sort.
    QFETCH(QString, change);
    QFETCH(FilterListType, filter);
    QFETCH(int, column);
    QFETCH(int, order);

    // Namesakes, a surname that differs from another only in case, and an empty one. They produce
    // ties and near ties, where a row put back in the wrong place would show.
    const QStringList surnames { "Иванов", "Петрова", "иванов", "Ананьев", "Яковлев", "" };
    QList<int> ids;
    QSqlDatabase::database().transaction();
    for (int i = 0; i < 60; ++i) {
        // The columns repeat with different periods, so values, empty texts and NULLs meet in many
        // combinations. Record 6, for example, gets no honours (6 % 4 is 2), class 9, letter А,
        // the date 2020-06-21, no blank number and no comment. The save branch depends on this
        // record having no honours.
        QVariantMap more { { "isExcellent", i % 4 == 0 ? 1 : 0 },
            { "classNumber", i % 3 ? "11" : "9" }, { "classLetter", i % 5 ? "А" : "" },
            { "issueDate", i % 7 ? QStringLiteral("2020-06-%1").arg(20 + i % 5) : QString() },
            { "zelNumber", i % 6 ? QVariant(QString::number(500 + i % 9)) : QVariant() },
            { "customComment", i % 2 ? QVariant("заметка") : QVariant() } };
        ids << insertRecord(surnames.at(i % surnames.size()), more);
    }
    QSqlDatabase::database().commit();

    auto table = makeTable();
    // The refresh changes rows in place, so the tester on the proxy checks that each insert,
    // removal and change is announced correctly while it happens.
    QAbstractItemModelTester tester(
        table->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Filter and sort are set before the change, because the refresh has to fit the changed
    // records into an arrangement already in force.
    table->onFiltersChanged(filter);
    table->sortByColumn(column, Qt::SortOrder(order));
    QVERIFY(lvtest::waitForEarlierTimers()); // the re-filter a sort starts

    // This half of the fill runs before the spy is created. Opening the chooser may refresh the
    // register by itself, and the count of reselected signals at the end is meant for the fill
    // alone.
    if (change == QLatin1String("fill")) {
        // The chooser opens on a register read whole; the fill that
        // follows reads only the records filled.
        selectIds(*table, shownIds(*table).mid(1, 4));
        table->onFillFromTemplateAction();
    }

    // Created after all the set-up, so that the single signal expected at the end belongs to the
    // change under test.
    QSignalSpy reselected(table.get(), &DocumentsTableAbstract::reselected);
    if (change == QLatin1String("save") || change == QLatin1String("save new")) {
        // Through the record dialog, as the main window follows it: a new
        // surname moves the row (and takes it out of the name filter),
        // honours (into that filter) and a blank number of its own.
        DocumentEditDialog dialog;
        // The table is connected to the dialog before the document is set and saved. Nothing in
        // this branch calls an update on the table, so the refresh must come through this link.
        table->followRecordDialog(&dialog);
        // Record 6 for an edit, or 0 for a new record. An existing record is switched to editing
        // with a button first, while a new one can be typed into at once.
        dialog.setDocument(change == QLatin1String("save") ? ids.at(6) : 0);
        dialog.show();
        if (change == QLatin1String("save"))
            dialog.findChild<QPushButton *>("pushButtonEdit")->click();
        // Each field's old value selected with Ctrl+A and typed over.
        auto *surname = dialog.findChild<QLineEdit *>("lineEditFio_1");
        QTest::keyClick(surname, Qt::Key_A, Qt::ControlModifier);
        typeText(surname, QStringLiteral("Бобрик"));
        auto *number = dialog.findChild<QLineEdit *>("lineEditZelNumber");
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QStringLiteral("7777"));
        auto *honoursBox = dialog.findChild<QCheckBox *>("checkBoxisExcellent");
        // The click below toggles the box, so it sets honours only if the box starts out clear.
        // This is where the choice of record 6 matters.
        QVERIFY(!honoursBox->isChecked());
        QTest::mouseClick(honoursBox, Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonSave"), Qt::LeftButton);
        // Confirms that the dialog stored the typed values under its own id. Without this, a save
        // that did nothing would leave the register unchanged and the comparison with a fresh read
        // would still pass.
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments WHERE fio1 = "
                                        "'Бобрик' AND zelNumber = '7777' AND zelId = %1")
                             .arg(dialog.documentId())),
            1);
    } else if (change == QLatin1String("fill")) {
        // The template is written after the chooser was opened, behind the table's back, and then
        // picked by id. Its class letter Б occurs in no other record, so it marks the filled ones.
        const int templ = insertRecord("Шаблон",
            { { "isTemplate", 1 }, { "classNumber", "9" }, { "classLetter", "Б" },
                { "isExcellent", 1 }, { "issueDate", "2019-06-01" } });
        table->onTemplateForFillSelected(templ);
        // Five is the template itself plus the four records selected before the fill.
        QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDocuments WHERE classLetter = 'Б'"), 5);
    } else if (change == QLatin1String("copy")) {
        // Through the action, as the user does it: a namesake of others.
        selectIds(*table, { rowOfId(*table, ids.at(8)) >= 0 ? ids.at(8) : ids.first() });
        table->onCopyRecordAction();
        QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDocuments"), 61);
    } else if (change == QLatin1String("delete")) {
        // Two neighbours, one from the middle and the last record. The same ids are then passed to
        // updateRecords(), which has to notice that they are no longer in the database and drop
        // their rows.
        const QList<int> gone { ids.at(4), ids.at(5), ids.at(30), ids.at(59) };
        QVERIFY(deleteDocumentRecords(gone));
        table->updateRecords(gone);
    } else if (change.startsWith(QLatin1String("re-read"))) {
        // The same records, other values: a moved surname, honours into the
        // filter, an empty comment where none was (a text where a NULL
        // was, shown alike) and a comment taken away.
        QSqlQuery q;
        if (change == QLatin1String("re-read few")) {
            QVERIFY(
                q.exec(QStringLiteral("UPDATE ZelDocuments SET fio1 = 'Бобрик', isExcellent = 1 "
                                      "WHERE zelId = %1")
                           .arg(ids.at(6))));
            QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET customComment = '' "
                                          "WHERE zelId IN (%1, %2)")
                               .arg(ids.at(2))
                               .arg(ids.at(10))));
            QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET customComment = NULL "
                                          "WHERE zelId = %1")
                               .arg(ids.at(9))));
        } else {
            // The comment is computed from the id and falls as the id rises, so a sort by comment
            // has to rearrange the rows. The surname grows by a letter as well, which leaves no
            // record as the table last read it.
            QVERIFY(q.exec(QStringLiteral("UPDATE ZelDocuments SET customComment = "
                                          "CAST(100 - zelId AS TEXT), fio1 = fio1 || 'а'")));
        }
        table->updateData();
    } else if (change == QLatin1String("failed delete")) {
        // With query_only set, SQLite refuses writes on this connection, which makes the delete
        // fail without damage to the data. It must be switched off again, since the connection is
        // shared with the rest of the test.
        QSqlQuery(QStringLiteral("PRAGMA query_only = 1"));
        QVERIFY(!deleteDocumentRecords({ ids.at(0), ids.at(2) }));
        QSqlQuery(QStringLiteral("PRAGMA query_only = 0"));
        // The caller passes the ids on even though the delete failed. The records are still in the
        // database, so the refresh must keep both rows.
        table->updateRecords({ ids.at(0), ids.at(2) });
        QVERIFY(rowOfId(*table, ids.at(0)) >= 0 && rowOfId(*table, ids.at(2)) >= 0);
    } else {
        QSqlDatabase::database().transaction();
        for (int i = 0; i < 25; ++i)
            insertRecord(surnames.at(i % 4) + QStringLiteral("ов"),
                { { "isExcellent", i % 3 == 0 ? 1 : 0 }, { "classNumber", i % 2 ? "11" : "9" },
                    { "customComment", i % 2 ? QVariant("а") : QVariant() } });
        // An import may bring templates too. This one must stay out of the register although it is
        // the newest record.
        insertRecord("Шаблон", { { "isTemplate", 1 } });
        QSqlDatabase::database().commit();
        // No ids are passed here, so the table has to find the added records by itself.
        table->updateNewRecords();
    }
    // Whichever branch ran, the change must be reported once. Two signals would mean that the
    // register was refreshed twice for one action.
    QCOMPARE(reselected.count(), 1);

    // Against the register read anew, sorted by the plain proxy and
    // filtered by the filter rule itself.
    RegisterModel freshSource;
    freshSource.select();
    freshSource.fetchMore();
    // The source models are compared before the proxies. A failure here points at the records
    // read, and a failure further down at filter or order.
    QCOMPARE(table->source()->rowCount(), freshSource.rowCount());
    for (int r = 0; r < freshSource.rowCount(); ++r)
        for (int c = 0; c < freshSource.columnCount(); ++c)
            QCOMPARE(table->source()->index(r, c).data(), freshSource.index(r, c).data());
    // The standard proxy keeps rows with equal keys in source order, so namesakes have a definite
    // place in the expected list and the table must agree even on ties.
    QSortFilterProxyModel reference;
    reference.setSourceModel(&freshSource);
    reference.sort(column, Qt::SortOrder(order));
    const FilterState state = FilterState::fromList(filter);
    QList<int> expected;
    for (int r = 0; r < reference.rowCount(); ++r) {
        auto text = [&](int c) { return reference.index(r, c).data().toString(); };
        // The four arguments are name, class, date and honours, taken from columns 1, 2, 4 and 5.
        // Calling the rule directly keeps the expected list independent of the table's own proxy.
        if (state.accepts(text(1), text(2), text(4), text(5)))
            expected << text(0).toInt();
    }
    // Guards against a data row whose filter lets nothing through, where two empty lists would
    // compare equal and test nothing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(shownIds(*table), expected);

    auto fresh = makeTable();
    fresh->onFiltersChanged(filter);
    fresh->sortByColumn(column, Qt::SortOrder(order));
    QVERIFY(lvtest::waitForEarlierTimers());
    QCOMPARE(shownIds(*table), shownIds(*fresh));

    // The refreshed table keeps following: a filter change and a sort give
    // what the fresh one gives.
    const FilterListType other { qMakePair(QStringLiteral("classNumber"), QVariant("9")) };
    table->onFiltersChanged(other);
    fresh->onFiltersChanged(other);
    QCOMPARE(shownIds(*table), shownIds(*fresh));
    table->sortByColumn(1, Qt::DescendingOrder);
    fresh->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(shownIds(*table), shownIds(*fresh));
}

void TestRegister::copyRecordWithDependentRows()
{
    // The columns checked below for a copied or a blanked value are given values here wherever the
    // defaults leave them out. A column that is NULL in the source could show neither that it was
    // copied nor that it was cleared.
    const int source = insertFullRecord("Иванов", {{"zelNumber", "123456"},
                                                   {"comment", "к"},
                                                   {"customComment", "заметка"},
                                                   {"fio1_", "Иванову"},
                                                   {"birthDate", "2004-05-06"},
                                                   {"protocolNumber", "15"},
                                                   {"protocolDate", "2020-06-20"},
                                                   {"regNumber", "77"},
                                                   {"finishYear", "2020"},
                                                   {"classLetter", "А"},
                                                   {"addInfo", "доп"},
                                                   {"isDuplicate", 1},
                                                   {"editDate", "2020-06-21 10:11:12"}});
    auto table = makeTable();
    QSignalSpy clicked(table.get(), &DocumentsTableAbstract::documentClicked);
    selectIds(*table, {source});
    table->onCopyRecordAction();
    QCOMPARE(clicked.count(), 1);
    // The signal carries the id of the new record, not of the one selected, so the copy is what
    // gets opened.
    const int copy = clicked.first().at(0).toInt();
    QVERIFY(copy > source);
    QVERIFY(shownIds(*table).contains(copy)); // the table was refreshed

    const QVariantMap original = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(source));
    const QVariantMap copied = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(copy));
    QCOMPARE(copied.value("fio1").toString(), QStringLiteral("КОПИЯ Иванов"));
    // What identifies the person and the paper form is left empty in a copy: first and middle
    // names, the second set of names, the blank number and both comments. The surname is kept with
    // a prefix, as checked above.
    for (const char *empty : {"fio2", "fio3", "fio1_", "fio2_", "fio3_", "comment", "zelNumber",
                              "customComment"})
        QVERIFY2(copied.value(empty).isNull(), empty);
    for (const char *same : {"isTemplate", "isDuplicate", "isExcellent", "protocolDate",
                             "protocolNumber", "regNumber", "issueDate", "birthDate", "editDate",
                             "finishYear", "classNumber", "classLetter", "addInfo"})
        QVERIFY2(copied.value(same) == original.value(same), same);

    // The row's own id is left out of the columns since it differs between source and copy, but it
    // still gives the order. %1 stays open so that one text serves both records.
    const QString details("SELECT name, rate FROM ZelDetails WHERE zelId=%1 ORDER BY detId");
    QCOMPARE(rowsOf(details.arg(copy)), rowsOf(details.arg(source)));
    // Two empty lists would be equal as well, so the number of rows is checked besides the
    // comparison.
    QCOMPARE(rowsOf(details.arg(copy)).size(), 2);
    const QString certs("SELECT name, yearRate, finalRate, gosRate FROM ZelCertificates "
                        "WHERE zelId=%1 ORDER BY certId");
    QCOMPARE(rowsOf(certs.arg(copy)), rowsOf(certs.arg(source)));
    const QVariantMap frdo = rowOf("ZelFrdo", QStringLiteral("zelId=%1").arg(copy));
    const QVariantMap frdoSource = rowOf("ZelFrdo", QStringLiteral("zelId=%1").arg(source));
    for (const QString &c : frdoCopied)
        QVERIFY2(frdo.value(c) == frdoSource.value(c), qPrintable(c));
    for (const QString &c : frdoNotCopied)
        QVERIFY2(frdo.value(c).isNull(), qPrintable(c));
}

void TestRegister::copyWithoutSurname()
{
    // In SQL, joining text to NULL gives NULL, so a surname that is missing needs care when the
    // prefix is put before it. The copy must still carry the prefix, with its trailing space and
    // nothing after it.
    const int source = insertRecord(QString(), {{"fio1", QVariant(QVariant::String)}});
    const int copy = copyDocumentRecord(source);
    QVERIFY(copy > 0);
    QCOMPARE(rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(copy)).value("fio1").toString(),
             QStringLiteral("КОПИЯ "));
}

void TestRegister::copyThatInsertsNothingOpensNothing()
{
    const int earlier = insertFullRecord("Ранний");
    const int target = insertRecord("Копируемый");
    auto table = makeTable();
    // The record disappears behind the table's back, after the last insert
    // of the connection: the driver would report `earlier`-like ids.
    insertRow("ZelDetails", {{"zelId", earlier}, {"name", "Физика"}, {"rate", "3"}});
    selectIds(*table, {target});
    QSqlQuery(QStringLiteral("DELETE FROM ZelDocuments WHERE zelId=%1").arg(target));
    // SQLite keeps the last inserted row id when a statement inserts nothing, so that id alone
    // cannot tell success from failure. The copy of a vanished record must give -1 and not the id
    // left by the ZelDetails insert above.
    QCOMPARE(copyDocumentRecord(target), -1);

    const int documents = countOf("SELECT COUNT(*) FROM ZelDocuments");
    const int details = countOf("SELECT COUNT(*) FROM ZelDetails");
    QSignalSpy clicked(table.get(), &DocumentsTableAbstract::documentClicked);
    // A message box runs its own event loop and holds up the call that opened it. The expected
    // answer therefore has to be queued before the action is triggered.
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось создать копию записи."));
    table->onCopyRecordAction();
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDocuments"), documents);
    QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDetails"), details);

    // A failing insert (read-only connection) gives no id either.
    QSqlQuery(QStringLiteral("PRAGMA query_only = 1"));
    // The record copied here still exists, so the failure comes from the refused write and not
    // from a missing source.
    QCOMPARE(copyDocumentRecord(earlier), -1);
    QSqlQuery(QStringLiteral("PRAGMA query_only = 0"));
}

void TestRegister::editAndCopyActOnTheSelectedRow()
{
    const int first = insertFullRecord("Альфа");
    const int second = insertFullRecord("Бета");
    auto table = makeTable();
    QSignalSpy clicked(table.get(), &DocumentsTableAbstract::documentClicked);

    // The current cell is on one row, the selection on another.
    table->setCurrentIndex(table->proxy()->index(rowOfId(*table, first), 1));
    selectIds(*table, {second});
    QCOMPARE(table->selectedIds(), QList<int>{second});
    table->onEditAction();
    QCOMPARE(clicked.count(), 1);
    // takeFirst() removes the signal from the spy, so the next count starts from zero again.
    QCOMPARE(clicked.takeFirst().at(0).toInt(), second);

    table->setCurrentIndex(table->proxy()->index(rowOfId(*table, first), 1));
    selectIds(*table, {second});
    table->onCopyRecordAction();
    QCOMPARE(clicked.count(), 1);
    const int copy = clicked.takeFirst().at(0).toInt();
    QCOMPARE(rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(copy)).value("fio1").toString(),
             QStringLiteral("КОПИЯ Бета"));

    // Several rows, or none: neither acts.
    selectIds(*table, {first, second});
    table->onEditAction();
    table->onCopyRecordAction();
    table->clearSelection();
    table->onEditAction();
    QCOMPARE(clicked.count(), 0);

    // A double click opens the row clicked.
    const QRect cell = table->visualRect(table->proxy()->index(rowOfId(*table, first), 1));
    // The double click is preceded by a single one, as with a real mouse. One signal for the pair
    // shows that a single click does not open the record.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.takeFirst().at(0).toInt(), first);
}

void TestRegister::deleteAfterConfirmation_data()
{
    // Four records are inserted by the test, so this may go up to 3. The last record must stay
    // unselected to show that the others are left alone.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    const QString one = QStringLiteral("Вы уверены, что хотите удалить выделеннный документ?");
    const QString many = QStringLiteral("Вы уверены, что хотите удалить выделеннные документы?");
    QTest::newRow("one, OK") << 1 << int(QMessageBox::Ok) << one;
    QTest::newRow("three, OK") << 3 << int(QMessageBox::Ok) << many;
    QTest::newRow("three, Cancel") << 3 << int(QMessageBox::Cancel) << many;
}

void TestRegister::deleteAfterConfirmation()
{
    QFETCH(int, selected);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << insertFullRecord(QStringLiteral("Удаляемый%1").arg(i));
    auto table = makeTable();
    QAbstractItemModelTester tester(table->proxy(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<int> chosen = ids.mid(0, selected);
    selectIds(*table, chosen);
    QSignalSpy unselect(table.get(), &DocumentsTableAbstract::unselect);

    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::StandardButton(answer), question);
    table->onDeleteAction();
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Внимание!"));

    // The remaining checks all branch on this. With OK the chosen rows go and unselect is sent
    // once; with Cancel four rows stay and no signal is sent.
    const bool deleted = answer == QMessageBox::Ok;
    QCOMPARE(table->proxy()->rowCount(), deleted ? 4 - selected : 4);
    QCOMPARE(unselect.count(), deleted ? 1 : 0);
    for (int id : chosen)
        for (const char *t : {"ZelDocuments", "ZelDetails", "ZelCertificates", "ZelFrdo"})
            QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE zelId=%2").arg(t).arg(id)),
                     deleted ? 0 : (QByteArray(t) == "ZelDetails" ? 2 : 1));
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails WHERE zelId=%1").arg(ids.last())),
             2);
}

void TestRegister::deleteQuestionKeepsRecordsOnEnterOrEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// After "select all", one stray key on the question must not erase the register.
void TestRegister::deleteQuestionKeepsRecordsOnEnterOrEscape()
{
    QFETCH(int, key);
    for (int i = 0; i < 3; ++i)
        insertFullRecord(QStringLiteral("Оставляемый%1").arg(i));
    auto table = makeTable();
    table->selectAll();
    QCOMPARE(table->selectionModel()->selectedRows().size(), 3);

    ModalAnswerer answerer;
    // The key goes to the box itself, so Enter presses whatever button is the default there. The
    // key is captured by value because the function runs later, from within the dialog's event
    // loop.
    answerer.expectDialog(
        [key](QWidget *box) { QTest::keyClick(box, Qt::Key(key)); }, "QMessageBox");
    table->onDeleteAction();
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments")), 3);
    // Two subjects for each of the three records. Checking them too rules out a delete that keeps
    // the records but loses their dependent rows.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails")), 6);
}

void TestRegister::deleteRecordsFromAllTables()
{
    QList<int> ids;
    for (int i = 0; i < 8; ++i)
        ids << insertFullRecord(QStringLiteral("Запись%1").arg(i));
    deleteDocumentRecords({ids.at(2), ids.at(6)});
    for (const char *t : {"ZelDocuments", "ZelDetails", "ZelCertificates", "ZelFrdo"}) {
        QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE zelId IN (%2, %3)")
                             .arg(t).arg(ids.at(2)).arg(ids.at(6))),
                 0);
        // Makes sure that the delete was limited to the two ids and did not empty the table. The
        // zero count just above would be the same in both cases.
        QVERIFY(countOf(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)) > 0);
    }
    QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDocuments"), 6);
    // An empty list must delete nothing, rather than end up as a delete without a condition. The
    // count stays at 6, which is 8 less the two removed before.
    deleteDocumentRecords({});
    QCOMPARE(countOf("SELECT COUNT(*) FROM ZelDocuments"), 6);
}

void TestRegister::fillFromTemplate()
{
    // The template mixes three kinds of value: set ones, an empty comment, and a blank number left
    // NULL. Only the set ones may reach the target, and a 0 in isExcellent counts as set, unlike
    // an empty text.
    const int templ = insertFullRecord("Шаблон 9А", {{"isTemplate", 1},
                                                     {"classNumber", "9"},
                                                     {"classLetter", "А"},
                                                     {"issueDate", "2021-06-30"},
                                                     {"isExcellent", 0},
                                                     {"protocolNumber", "12-п"},
                                                     {"comment", ""},
                                                     {"birthDate", "2000-01-01"},
                                                     {"editDate", "2021-01-01 00:00:00"}});
    // One record with subjects, a study-certificate row and FRDO data of its own...
    const int withFrdo = insertFullRecord("Смирнов", {{"isExcellent", 1},
                                                      {"comment", "своё"},
                                                      {"zelNumber", "555"},
                                                      {"customComment", "своя заметка"},
                                                      {"birthDate", "2005-02-03"},
                                                      {"editDate", "2021-05-05 05:05:05"}});
    // ...and one without any dependent rows.
    const int bare = insertRecord("Кузнецов", {{"birthDate", "2006-07-08"}});
    const int untouched = insertFullRecord("Посторонний");
    const QVariantMap untouchedBefore = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(untouched));

    auto table = makeTable();
    QSignalSpy fillAsked(table.get(), &DocumentsTableAbstract::documetsForFillSelected);
    selectIds(*table, {withFrdo, bare});
    table->onFillFromTemplateAction();
    QCOMPARE(fillAsked.count(), 1);
    // The table remembers the selected ids between asking for a template and receiving the choice.
    // They are cleared once the fill has succeeded, which the next check confirms.
    QCOMPARE(table->idsForFillFromTemplate(), QList<int>({withFrdo, bare}));
    table->onTemplateForFillSelected(templ);
    QVERIFY(table->idsForFillFromTemplate().isEmpty());

    const QVariantMap a = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(withFrdo));
    const QVariantMap b = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(bare));
    for (const QVariantMap &r : {a, b}) {
        QCOMPARE(r.value("classNumber").toString(), QStringLiteral("9"));
        QCOMPARE(r.value("classLetter").toString(), QStringLiteral("А"));
        QCOMPARE(r.value("issueDate").toString(), QStringLiteral("2021-06-30"));
        // Смирнов had honours before the fill, so this 0 was really copied from the template.
        QCOMPARE(r.value("isExcellent").toInt(), 0);
        QCOMPARE(r.value("protocolNumber").toString(), QStringLiteral("12-п"));
        // The template flag itself is not passed on. If it were, the filled records would leave
        // the register and turn into templates.
        QCOMPARE(r.value("isTemplate").toInt(), 0);
    }
    // Names, birth date and edit time stay; an empty template value is not copied.
    QCOMPARE(a.value("fio1").toString(), QStringLiteral("Смирнов"));
    QCOMPARE(b.value("fio1").toString(), QStringLiteral("Кузнецов"));
    QCOMPARE(a.value("birthDate").toString(), QStringLiteral("2005-02-03"));
    QCOMPARE(b.value("birthDate").toString(), QStringLiteral("2006-07-08"));
    QCOMPARE(a.value("editDate").toString(), QStringLiteral("2021-05-05 05:05:05"));
    QCOMPARE(a.value("comment").toString(), QStringLiteral("своё"));
    // Values the template lacks (NULL) do not wipe the record's own.
    QCOMPARE(a.value("zelNumber").toString(), QStringLiteral("555"));
    QCOMPARE(a.value("customComment").toString(), QStringLiteral("своя заметка"));

    // Subjects replaced by the template's, study-certificate rows added.
    const QString details("SELECT name, rate FROM ZelDetails WHERE zelId=%1 ORDER BY detId");
    QCOMPARE(rowsOf(details.arg(withFrdo)), rowsOf(details.arg(templ)));
    QCOMPARE(rowsOf(details.arg(bare)), rowsOf(details.arg(templ)));
    // One row of its own plus one from the template makes 2, while the record that had none ends
    // up with 1. Subjects are treated differently: they are replaced, so their lists equal the
    // template's.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelCertificates WHERE zelId=%1").arg(withFrdo)), 2);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelCertificates WHERE zelId=%1").arg(bare)), 1);
    // FRDO: the record that had data keeps it; the other gets the template's.
    QCOMPARE(rowOf("ZelFrdo", QStringLiteral("zelId=%1").arg(withFrdo)).value("birthPlace").toString(),
             QStringLiteral("birthPlace-Смирнов"));
    QCOMPARE(rowOf("ZelFrdo", QStringLiteral("zelId=%1").arg(bare)).value("birthPlace").toString(),
             QStringLiteral("birthPlace-Шаблон 9А"));
    // Other records and the template itself are left alone.
    QCOMPARE(rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(untouched)), untouchedBefore);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails WHERE zelId=%1").arg(templ)), 2);
}

void TestRegister::fillIgnoresForeignColumns()
{
    // A restored file may carry columns the program does not know; their
    // names never reach a statement, and their values are not copied.
    QVERIFY(QSqlQuery().exec(
        QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN \"x=1 WHERE 0; --\" TEXT")));
    QVERIFY(QSqlQuery().exec(QStringLiteral("ALTER TABLE ZelDocuments ADD COLUMN extraNote TEXT")));
    const int templ = insertRecord("Шаблон", {{"isTemplate", 1}, {"finishYear", "2022"},
                                              {"extraNote", "чужое"}});
    QVERIFY(QSqlQuery().exec(
        QStringLiteral("UPDATE ZelDocuments SET \"x=1 WHERE 0; --\" = 'y' WHERE zelId=%1").arg(templ)));
    const int target = insertRecord("Цель");
    // The extra columns must not make the fill fail. It succeeds and copies finishYear, which
    // shows that the nulls checked afterwards are not just the result of a fill that did nothing.
    QVERIFY(fillDocumentsFromTemplate(templ, {target}));
    const QVariantMap row = rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(target));
    QCOMPARE(row.value("finishYear").toString(), QStringLiteral("2022"));
    QVERIFY(row.value("extraNote").isNull());
    QVERIFY(row.value("x=1 WHERE 0; --").isNull());
    // Names and birth date belong to the person, so the list of columns to fill must leave them
    // out.
    QVERIFY(!templateFillColumns().contains("fio1"));
    QVERIFY(!templateFillColumns().contains("birthDate"));
}

void TestRegister::fillWithUnknownTemplateKeepsIds()
{
    const int target = insertFullRecord("Цель");
    auto table = makeTable();
    selectIds(*table, {target});
    table->onFillFromTemplateAction();
    table->onTemplateForFillSelected(987654);
    // After a failed choice the ids stay, so that another template can still be picked for the
    // same records. fillFromTemplate shows the opposite case, where success clears them.
    QCOMPARE(table->idsForFillFromTemplate(), QList<int>{target});
    // The target's own two subjects are still there, so nothing was removed before the template
    // turned out not to exist.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails WHERE zelId=%1").arg(target)), 2);
}

void TestRegister::failedWritesLeaveNothingHalfDone()
{
    const int templ = insertFullRecord("Шаблон", { { "isTemplate", 1 }, { "finishYear", "2030" } });
    const int target = insertRecord("Цель", { { "finishYear", "2020" } });
    insertRow("ZelDetails", { { "zelId", target }, { "name", "Своё" }, { "rate", "3" } });
    // The FRDO row, the last of the copies, cannot be written.
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TRIGGER noFrdo BEFORE INSERT ON ZelFrdo "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const QString details("SELECT name, rate FROM ZelDetails WHERE zelId=%1 ORDER BY detId");
    const auto targetDetails = rowsOf(details.arg(target));

    bool found = false;
    QVERIFY(!fillDocumentsFromTemplate(templ, { target }, &found));
    // Tells the two kinds of failure apart: the template was found, and it was the writing that
    // failed.
    QVERIFY(found);
    QCOMPARE(rowsOf(details.arg(target)), targetDetails);
    QCOMPARE(rowOf("ZelDocuments", QStringLiteral("zelId=%1").arg(target))
                 .value("finishYear")
                 .toString(),
        QStringLiteral("2020"));

    // The detail copy reports the failure; its caller's transaction takes
    // back the rows already added.
    {
        // The block ends the transaction object's life without a commit, which undoes the rows
        // copied so far. The counts must be read after the closing brace, as inside it the rows
        // would still be visible to this connection.
        Transaction transaction;
        QVERIFY(!copyDocumentDetailRecords(templ, target));
    }
    QCOMPARE(rowsOf(details.arg(target)), targetDetails);
    QCOMPARE(
        countOf(QStringLiteral("SELECT COUNT(*) FROM ZelCertificates WHERE zelId=%1").arg(target)),
        0);

    // The register's copy: a new record, without half of its rows.
    QVERIFY(QSqlQuery().exec(QStringLiteral("DROP TRIGGER noFrdo")));
    const int source = insertFullRecord("Источник");
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TRIGGER noFrdo BEFORE INSERT ON ZelFrdo "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    auto table = makeTable();
    selectIds(*table, { source });
    QSignalSpy clicked(table.get(), &DocumentsTableAbstract::documentClicked);
    table->onCopyRecordAction();
    // The new record itself is kept and opened although its dependent rows could not be copied.
    // The next check shows that the subjects, copied before the FRDO row failed, were taken back.
    QCOMPARE(clicked.count(), 1);
    const int copy = clicked.first().first().toInt();
    QCOMPARE(
        countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails WHERE zelId=%1").arg(copy)), 0);

    // A delete that fails part-way deletes nothing.
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TRIGGER keepFrdo BEFORE DELETE ON ZelFrdo "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(!deleteDocumentRecords({ templ }));
    QCOMPARE(
        countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments WHERE zelId=%1").arg(templ)), 1);
    QCOMPARE(rowsOf(details.arg(templ)).size(), 2);
    QVERIFY(QSqlQuery().exec(QStringLiteral("DROP TRIGGER keepFrdo")));
    // The same call succeeds once the trigger is gone, so the refusal above came from the trigger
    // and from nothing else about the record.
    QVERIFY(deleteDocumentRecords({ templ }));
    QCOMPARE(rowsOf(details.arg(templ)).size(), 0);
}

void TestRegister::refreshKeepsEveryCellAsTheDriverGivesIt_data()
{
    // A cell whose stored value changes to another storage class, in a
    // record held in the middle of the register, and in a record that comes
    // back into it there (a template turned into a record).
    QTest::addColumn<QString>("column");
    // Both states are SQL literals pasted into an UPDATE, so texts need their own quotes. The
    // column must be one of the view's columns other than the id, because the test looks up its
    // number by name.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("flag: integer to real") << "isExcellent"
                                           << "1"
                                           << "2.5";
    QTest::newRow("flag: integer to text") << "isExcellent"
                                           << "0"
                                           << "'да'";
    QTest::newRow("flag: null to blob") << "isExcellent"
                                        << "NULL"
                                        << "X'01'";
    QTest::newRow("flag: text to integer") << "isExcellent"
                                           << "'нет'"
                                           << "1";
    QTest::newRow("comment: null to text") << "customComment"
                                           << "NULL"
                                           << "'заметка'";
    QTest::newRow("comment: text to null") << "customComment"
                                           << "'заметка'"
                                           << "NULL";
    QTest::newRow("comment: text to blob") << "customComment"
                                           << "'a'"
                                           << "X'00FF'";
    QTest::newRow("number: blob to text") << "zelNumber"
                                          << "X'3132'"
                                          << "'12'";
    QTest::newRow("number: text to empty text") << "zelNumber"
                                                << "'12'"
                                                << "''";
    QTest::newRow("class: text to null") << "classNumber"
                                         << "'11'"
                                         << "NULL";
}

void TestRegister::refreshKeepsEveryCellAsTheDriverGivesIt()
{
    QFETCH(QString, column);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QStringList viewColumns { "zelId", "fio", "classNumber", "zelNumber", "issueDate",
        "isExcellent", "customComment" };
    const int viewColumn = int(viewColumns.indexOf(column));
    QVERIFY(viewColumn > 0);

    QList<int> ids;
    QSqlDatabase::database().transaction();
    for (int i = 0; i < 40; ++i)
        ids << insertRecord(QStringLiteral("Ученик%1").arg(i % 7),
            { { "zelNumber", QString::number(100 + i % 5) },
                { "customComment", i % 3 ? QVariant("к") : QVariant() } });
    QSqlDatabase::database().commit();
    // Positions 20, 25 and 10 of 40 lie well inside the register. Rows therefore have to be
    // changed, inserted and removed in the middle, and the rows after them keep their values but
    // shift.
    const int changed = ids.at(20);
    const int returning = ids.at(25);
    const int deleted = ids.at(10);
    // A failed check inside the lambda returns from the lambda alone, so the test goes on after
    // it, marked as failed.
    auto set = [&](int id, const QString &assignments) {
        QSqlQuery update;
        QVERIFY2(update.exec(QStringLiteral("UPDATE ZelDocuments SET %1 WHERE zelId = %2")
                                 .arg(assignments)
                                 .arg(id)),
            qPrintable(update.lastError().text()));
    };
    set(changed, column + " = " + before);
    set(returning, QStringLiteral("isTemplate = 1, %1 = %2").arg(column, after));

    auto table = makeTable();
    QAbstractItemModelTester tester(
        table->source(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Sorting by the column that is about to change means that the refreshed row may have to move,
    // and that values of different storage classes are compared with one another.
    table->sortByColumn(viewColumn, Qt::AscendingOrder);
    QVERIFY(lvtest::waitForEarlierTimers()); // the re-filter a sort starts
    // Forty records less the one turned into a template. It already holds its new value, so
    // clearing the flag later is enough to make it appear with that value.
    QCOMPARE(table->source()->rowCount(), 39);

    set(changed, column + " = " + after);
    set(returning, QStringLiteral("isTemplate = 0"));
    QSqlQuery(QStringLiteral("DELETE FROM ZelDocuments WHERE zelId = %1").arg(deleted));
    // One call covers three cases: a record whose value changed, one the register did not hold
    // before, and one that no longer exists.
    table->updateRecords({ changed, returning, deleted });

    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("SELECT zelId, fio, classNumber, zelNumber, issueDate, "
                                      "isExcellent, customComment FROM ViewZelDocuments "
                                      "ORDER BY zelId")));
    const RegisterModel *model = table->source();
    int r = 0;
    for (; query.next(); ++r) {
        // Stops the test if the query gives more rows than the model has. The opposite case, rows
        // left over in the model, is caught by the row count after the loop.
        QVERIFY(r < model->rowCount());
        for (int c = 0; c < 7; ++c) {
            const QVariant want = query.value(c);
            const QVariant shown = model->index(r, c).data();
            const QByteArray where = QByteArray::number(r) + "," + QByteArray::number(c);
            QVERIFY2(shown.userType() == want.userType(), where.constData());
            QVERIFY2(shown == want && shown.isNull() == want.isNull(), where.constData());
        }
    }
    QCOMPARE(model->rowCount(), r);
    QCOMPARE(model->rowOfId(deleted), -1);

    // Sorted by the changed column both ways, as a table reading the
    // register anew sorts it.
    auto fresh = makeTable();
    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        table->sortByColumn(viewColumn, order);
        fresh->sortByColumn(viewColumn, order);
        QVERIFY(lvtest::waitForEarlierTimers());
        QCOMPARE(shownIds(*table), shownIds(*fresh));
    }
}

void TestRegister::blankCheck_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("honours");
    QTest::addColumn<QString>("classNumber");
    QTest::addColumn<QString>("detail"); // empty: no question

    QTest::newRow("501 fits class 9") << 501 << 0 << "9" << "";
    QTest::newRow("501 honours record") << 501 << 1 << "9" << "Выбран бланк аттестата без отличия.";
    // Both things are wrong here, class and honours, yet the question names just the class. The
    // class is judged first and one reason is enough.
    QTest::newRow("501 class 11 honours: class only") << 501 << 1 << "11"
                                                      << "Выбран бланк для 9 класса.";
    QTest::newRow("502 without honours") << 502 << 0 << "9" << "Выбран бланк аттестата с отличием.";
    QTest::newRow("502 fits") << 502 << 1 << "9" << "";
    // Taken with the 501 and 502 rows: those two kinds ask about honours, while this kind accepts
    // an honours record of class 9 without a question and objects only to the class.
    QTest::newRow("503 class 9") << 503 << 1 << "9" << "";
    QTest::newRow("503 class 11") << 503 << 0 << "11" << "Выбран бланк для 9 класса.";
    QTest::newRow("504 class 9") << 504 << 0 << "9" << "Выбран бланк для 11 класса.";
    QTest::newRow("504 honours record") << 504 << 1 << "11" << "Выбран бланк аттестата без отличия.";
    QTest::newRow("505 fits") << 505 << 1 << "11" << "";
    QTest::newRow("505 without honours") << 505 << 0 << "11" << "Выбран бланк аттестата с отличием.";
    QTest::newRow("506 class 9") << 506 << 1 << "9" << "Выбран бланк для 11 класса.";
    // Class 10 passes for a blank that refuses class 9, so the check does not insist on the number
    // 11.
    QTest::newRow("506 class 10") << 506 << 0 << "10" << "";
    QTest::newRow("507 never asks") << 507 << 1 << "9" << "";
    QTest::newRow("508 never asks") << 508 << 0 << "11" << "";
    // A class that cannot be read as a number gives nothing to compare with, so the print goes
    // ahead without a question.
    QTest::newRow("class not a number") << 501 << 0 << "девятый" << "";
}

void TestRegister::blankCheck()
{
    QFETCH(int, type);
    QFETCH(int, honours);
    QFETCH(QString, classNumber);
    QFETCH(QString, detail);
    const int id = insertRecord("Проверка", {{"isExcellent", honours}, {"classNumber", classNumber}});
    const auto kind = ReportList::ReportType(type);
    if (detail.isEmpty()) {
        // No answer is queued in this branch, since the check is expected to pass without opening
        // a box.
        ModalAnswerer answerer;
        QVERIFY(checkReportForDocument(kind, id));
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        return;
    }
    const QString text = QStringLiteral("Несоответствие введённых данных \nи выбора бланка для "
                                        "печати! \n")
        + detail + QStringLiteral("\nПродолжить?");
    // Both answers are tried on the same record: Yes lets the print go on and No stops it. Each
    // round has its own answerer, so seen().first() is the box of that round.
    for (auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        ModalAnswerer answerer;
        answerer.expectMessageBox(answer, text);
        QCOMPARE(checkReportForDocument(kind, id), answer == QMessageBox::Yes);
        QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
        QCOMPARE(answerer.seen().first().text, text);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("Внимание!"));
    }
    // An id that names no record passes without a question.
    ModalAnswerer answerer;
    QVERIFY(checkReportForDocument(kind, 987654));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
}

void TestRegister::printHandsOverSelection_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestRegister::printHandsOverSelection()
{
    QFETCH(int, selected);
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << insertRecord(QStringLiteral("Печать%1").arg(i));
    auto table = makeTable();
    // Selection order, not row order: the last record first.
    QList<int> chosen;
    // Takes the records from the end: for three selected these are ids 3, 2 and 1 of the list. Row
    // order would be the reverse, so the comparison at the end can tell the two apart.
    for (int i = 0; i < selected; ++i)
        chosen << ids.at(3 - i);
    selectIds(*table, chosen);
    QSignalSpy one(table.get(), &DocumentsTableAbstract::documentPrint);
    QSignalSpy many(table.get(), &DocumentsTableAbstract::documentsPrint);

    ModalAnswerer answerer;
    // The chooser is expected in every data row, even with nothing selected. In that case it is
    // answered and neither print signal follows.
    expectKindChosen(answerer, ReportList::CorrectionalCertificate, true, false);
    table->onPrintAction();
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    // One record and several go out through different signals, and exactly one of the two may
    // fire. The two flags chosen in the dialog come back as the last two arguments.
    QCOMPARE(one.count(), selected == 1 ? 1 : 0);
    QCOMPARE(many.count(), selected > 1 ? 1 : 0);
    if (selected == 1) {
        QCOMPARE(one.first().at(0).value<ReportList::ReportType>(), ReportList::CorrectionalCertificate);
        QCOMPARE(one.first().at(1).toInt(), chosen.first());
        QCOMPARE(one.first().at(2).toBool(), true);
        QCOMPARE(one.first().at(3).toBool(), false);
    } else if (selected > 1) {
        QCOMPARE(many.first().at(1).value<QList<int>>(), chosen);
    }
}

void TestRegister::printStopsAtFirstRefusal()
{
    // Honours blank: the first record fits, the second and third do not.
    const int fits = insertRecord("Отличник", {{"isExcellent", 1}, {"classNumber", "9"}});
    const int second = insertRecord("Второй", {{"isExcellent", 0}, {"classNumber", "9"}});
    const int third = insertRecord("Третий", {{"isExcellent", 0}, {"classNumber", "9"}});
    auto table = makeTable();
    selectIds(*table, {fits, second, third});
    QSignalSpy one(table.get(), &DocumentsTableAbstract::documentPrint);
    QSignalSpy many(table.get(), &DocumentsTableAbstract::documentsPrint);

    ModalAnswerer answerer;
    expectKindChosen(answerer, ReportList::BasicCertificateHonours, false, true);
    answerer.expectMessageBox(QMessageBox::No, QStringLiteral("Выбран бланк аттестата с отличием."));
    table->onPrintAction();
    QVERIFY2(answerer.waitUntilAnswered() && answerer.allAnswered(), qPrintable(answerer.report()));
    // Gives a late second question time to appear before the boxes are counted.
    QTest::qWait(50);
    // The two are the chooser and the question about the second record.
    QCOMPARE(answerer.seen().size(), 2); // the third record was never looked at
    // One refusal cancels the whole job. Even the first record, which fits the blank, is not
    // handed over.
    QCOMPARE(one.count() + many.count(), 0);
}

void TestRegister::contextMenuEntries_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("onRow");
    QTest::addColumn<bool>("single");   // edit, copy
    QTest::addColumn<bool>("multiple"); // delete, print, fill
    QTest::newRow("below the rows, nothing selected") << 0 << false << false << false;
    QTest::newRow("below the rows, one selected") << 1 << false << false << false;
    QTest::newRow("on a row, nothing selected") << 0 << true << false << false;
    QTest::newRow("on a row, one selected") << 1 << true << true << true;
    QTest::newRow("on a row, two selected") << 2 << true << false << true;
}

void TestRegister::contextMenuEntries()
{
    QFETCH(int, selected);
    QFETCH(bool, onRow);
    QFETCH(bool, single);
    QFETCH(bool, multiple);
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << insertRecord(QStringLiteral("Меню%1").arg(i));
    auto table = makeTable();
    selectIds(*table, ids.mid(0, selected));
    // Five pixels above the bottom edge is empty space, as three rows do not fill a table of the
    // size that makeTable() sets.
    const QPoint pos = onRow ? cellCentre(*table, 0)
                             : QPoint(20, table->viewport()->height() - 5);

    // The real menu, as the right-click shows it.
    QMap<QString, bool> enabled;
    // Showing the menu holds up the emit below until the menu is closed, so the entries have to be
    // read from a timer that fires while it is open. Closing it there lets the test go on.
    QTimer::singleShot(50, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    enabled.insert(a->text(), a->isEnabled());
            menu->close();
        }
    });
    // A fallback that closes a popup still open after three seconds, so that the test ends with a
    // failure instead of hanging.
    QTimer::singleShot(3000, this, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    emit table->customContextMenuRequested(pos);
    // Five entries depend on the selection and three do not, which makes eight without the
    // separators. If no menu came up the map would be empty, and the test stops here.
    QCOMPARE(enabled.size(), 8);
    QCOMPARE(enabled.value("Редактировать"), single);
    QCOMPARE(enabled.value("Создать копию записи"), single);
    QCOMPARE(enabled.value("Удалить"), multiple);
    QCOMPARE(enabled.value("Печатать"), multiple);
    QCOMPARE(enabled.value("Заполнить по шаблону"), multiple);
    QVERIFY(enabled.value("Добавить новый"));
    QVERIFY(enabled.value("Выделить всё"));
    QVERIFY(enabled.value("Обновить"));
    // Asks for the key itself, because value() would give false for a missing entry and for a
    // disabled one alike.
    QVERIFY(!enabled.contains("Автозаполнение ФРДО"));
}

void TestRegister::menuOrderAndSignals()
{
    insertRecord("Один");
    auto table = makeTable();
    QStringList texts;
    for (QAction *a : table->menu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("---") : a->text());
    QCOMPARE(texts, QStringList({"Добавить новый", "Создать копию записи", "---", "Редактировать",
                                 "Удалить", "Печатать", "---", "Выделить всё", "Обновить",
                                 "Заполнить по шаблону"}));
    QSignalSpy clicked(table.get(), &DocumentsTableAbstract::documentClicked);
    table->menu()->actions().first()->trigger();
    QCOMPARE(clicked.count(), 1);
    // The entry for a new record uses the same signal as opening one, with -1 in place of an id.
    QCOMPARE(clicked.first().at(0).toInt(), -1);
}

void TestRegister::columnWidthsKeptBetweenRuns()
{
    insertRecord("Ширина");
    {
        // The table lives in a block of its own so that it is gone before the database and the
        // settings are reset below.
        auto table = makeTable();
        table->setColumnWidth(1, 321);
        table->setColumnWidth(3, 123);
        QSettings *settings = Database::dataSettings();
        // The keys are stored under the product's name. beginGroup() and endGroup() must come in
        // pairs on this shared object, or later keys would end up in the wrong group.
        settings->beginGroup(ProductTypeInfo::productName());
        table->saveColumnsGeometry(settings, QStringLiteral("Zel"));
        settings->endGroup();
    }
    // Next run: the stores are written out and read again.
    lvtest::DatabaseFixture::reset();
    QVERIFY(Database::createInstance(true));
    // Reads the file through a separate QSettings object, so the check is on what was written to
    // disk and not on what the program keeps in memory.
    QSettings file(lvtest::DatabaseFixture::dataDir() + QStringLiteral("/settings.ini"),
                   QSettings::IniFormat);
    file.beginGroup(ProductTypeInfo::productName());
    QCOMPARE(file.value("Table_geometry_Zel_column_1_width").toInt(), 321);
    QCOMPARE(file.value("Table_geometry_Zel_column_3_width").toInt(), 123);
    QVERIFY(!file.contains("Table_geometry_Zel_column_0_width")); // hidden columns
    QVERIFY(!file.contains("Table_geometry_Zel_column_5_width"));
    file.endGroup();

    // The settings are asked for again, since the pointer used before the reset belongs to the
    // earlier run.
    QSettings *settings = Database::dataSettings();
    settings->beginGroup(ProductTypeInfo::productName());
    // Zero and a negative number are no usable widths. Restoring must skip them and leave these
    // two columns as they are, while the valid widths of columns 1 and 3 are applied.
    settings->setValue("Table_geometry_Zel_column_2_width", 0);
    settings->setValue("Table_geometry_Zel_column_4_width", -7);
    settings->setValue("Table_geometry_Zel_column_5_width", 90); // hidden: not read
    auto table = makeTable();
    // Taken from a new table before the restore. These are the widths that columns 2 and 4 must
    // still have afterwards.
    const int width2 = table->columnWidth(2);
    const int width4 = table->columnWidth(4);
    table->restoreColumnsGeometry(settings, QStringLiteral("Zel"));
    settings->endGroup();
    QCOMPARE(table->columnWidth(1), 321);
    QCOMPARE(table->columnWidth(3), 123);
    QCOMPARE(table->columnWidth(2), width2);
    QCOMPARE(table->columnWidth(4), width4);
    QVERIFY(table->isColumnHidden(5));
}

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included by hand below. Without it the slots would have no meta-object code and the program
// would not link.
LV_TEST_MAIN(TestRegister)
#include "tst_register.moc"
