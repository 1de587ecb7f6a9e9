/*
 * Drives the options dialog through its real widgets and compares the outcome with the Variables
 * table, in both directions: what Save writes and what a newly opened dialog shows. A test opens
 * the dialog with open(), finds its inputs through Fields, types and clicks, then reads the table
 * back with variables(). The dialog deletes itself once closed, so a test runs the pending
 * deletions with deleteLaterNow() before it expects m_dialog to be null. The database, the parent
 * widget and the answerer for modal windows are made anew in init(), so no test sees rows left by
 * another.
 */
#include "database.h"
#include "databasefixture.h"
#include "dialogsupport.h"
#include "optionsdialog.h"
#include "producttypeinfo.h"
#include "testenvironment.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace dialogtest;

namespace {

// Compared character for character with the hint label, so the markup has to match what the dialog
// shows for a widget without help text.
const QString emptyHint = QStringLiteral("<html><head/><body><p><br/></p></body></html>");

// Every Variables row as name -> value.
QMap<QString, QString> variables()
{
    // The map sorts by name, which lets a test compare keys() with an alphabetical list whatever
    // the row order. Two rows of one name would collapse into one entry with the later value.
    QMap<QString, QString> out;
    for (const QStringList &row : rows(QStringLiteral("SELECT Name, Value FROM Variables")))
        out.insert(row.at(0), row.at(1));
    return out;
}

// The dialog's inputs, looked up by object name. The pointers are borrowed from the dialog and
// dangle once it is deleted, so a test that opens a second dialog has to build a second Fields.
struct Fields
{
    QPlainTextEdit *org1, *org2;
    QLineEdit *region, *city, *date, *boss;
    explicit Fields(QWidget *d)
        : org1(child<QPlainTextEdit>(d, "plainTextEditOrgName_1"))
        , org2(child<QPlainTextEdit>(d, "plainTextEditOrgName_2"))
        , region(child<QLineEdit>(d, "lineEditRegion"))
        , city(child<QLineEdit>(d, "lineEditCity"))
        , date(child<QLineEdit>(d, "lineEditDate"))
        , boss(child<QLineEdit>(d, "lineEditBoss"))
    {
    }
};

} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyTableGivesSixRows();
    void valuesStoredAsTypedAndShownAgain_data();
    void valuesStoredAsTypedAndShownAgain();
    void cancelAndClosingChangeNothing();
    void hintFollowsTheFocus();
    void failedLastWriteKeepsEveryValue();
    void setVariableReportsFailure();
    void fieldsAreSpellChecked();

private:
    // Gives null if the dialog did not show, so callers check the result before they use it.
    OptionsDialog *open();

    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<ModalAnswerer> m_answerer;
    // A QPointer, because the dialog deletes itself: it turns null at that moment, which is how
    // the tests tell a closed dialog from one that stayed open.
    QPointer<OptionsDialog> m_dialog;
};

void TestOptionsDialog::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
}

// Qt Test calls this before each data row too, so the rows of valuesStoredAsTypedAndShownAgain()
// start from an empty table as well.
void TestOptionsDialog::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    startDialogTest(m_parent, m_answerer);
}

// Hands over null when the dialog is already gone; a test that stopped half-way still has it open
// here.
void TestOptionsDialog::cleanup()
{
    finishDialogTest(m_dialog.data(), m_parent, m_answerer);
}

OptionsDialog *TestOptionsDialog::open()
{
    // Stored before showing, so that cleanup() still knows the dialog when showDialog() fails and
    // null is returned.
    m_dialog = new OptionsDialog(m_parent.get());
    if (!showDialog(m_dialog, *m_answerer))
        return nullptr;
    return m_dialog;
}

void TestOptionsDialog::emptyTableGivesSixRows()
{
    QVERIFY(variables().isEmpty());
    OptionsDialog *dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Настройки"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    const Fields f(dialog);
    for (QLineEdit *e : { f.region, f.city, f.date, f.boss })
        QCOMPARE(e->text(), QString());
    QCOMPARE(f.org1->toPlainText(), QString());
    QVERIFY(f.date->isReadOnly());

    QSignalSpy updated(dialog, &OptionsDialog::updateOptions);
    // The saved date is checked against the clock read on both sides of the click. This format
    // sorts as text in the order of time, so plain string comparison works, and both ends are
    // inclusive: a save within one second gives before, date and after all equal.
    const QString before
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    child<QPushButton>(dialog, "pushButtonSave")->click();
    const QString after
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!dialog->isVisible());
    // Save only hides the dialog at once; the object goes when its deferred deletion is run.
    deleteLaterNow();
    QVERIFY(!m_dialog);

    const QMap<QString, QString> stored = variables();
    // The key list is checked first because value() gives an empty string for a missing row too,
    // and the loop below could not tell the two apart.
    QCOMPARE(stored.keys(),
        (QStringList { "Boss", "City", "Date", "OrgName_1", "OrgName_2", "Region" }));
    for (const char *key : { "Boss", "City", "OrgName_1", "OrgName_2", "Region" })
        QCOMPARE(stored.value(QLatin1String(key)), QString());
    const QString date = stored.value(QStringLiteral("Date"));
    QVERIFY2(date >= before && date <= after, qPrintable(date));
    // The range check alone would let a malformed text through: with ends of :05 and :06 seconds,
    // ":05x" sorts between them.
    QVERIFY(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
}

// The rows hold text that careless storing would change: a line break, quotes that would end an
// SQL literal if pasted into the statement, the LIKE wildcards % and _, and leading or trailing
// blanks that trimming would lose.
void TestOptionsDialog::valuesStoredAsTypedAndShownAgain_data()
{
    QTest::addColumn<QString>("org1");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("boss");

    QTest::newRow("two lines") << "Муниципальное бюджетное\nобщеобразовательное учреждение"
                               << "77"
                               << "Петрова Анна Ивановна";
    QTest::newRow("quotes") << "МБОУ «Школа» \"№ 1\" им. О'Нила"
                            << "'; DROP TABLE Variables; --"
                            << "О'Нил Л. Д.";
    QTest::newRow("LIKE characters") << "100% _школа_"
                                     << "%"
                                     << "_";
    QTest::newRow("blanks kept") << "  Школа  \n"
                                 << " 7 "
                                 << " ";
}

void TestOptionsDialog::valuesStoredAsTypedAndShownAgain()
{
    QFETCH(QString, org1);
    QFETCH(QString, region);
    QFETCH(QString, boss);

    OptionsDialog *dialog = open();
    QVERIFY(dialog);
    Fields f(dialog);
    retype(f.org1, org1);
    retype(f.org2, QStringLiteral("школе\n№ 1"));
    retype(f.region, region);
    retype(f.city, QStringLiteral("г. Энск"));
    retype(f.boss, boss);
    child<QPushButton>(dialog, "pushButtonSave")->click();
    deleteLaterNow();
    QVERIFY(!m_dialog);

    const QMap<QString, QString> stored = variables();
    // Exactly six names: the input with SQL in it neither removed nor added a row.
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.value("OrgName_1"), org1);
    QCOMPARE(stored.value("OrgName_2"), QStringLiteral("школе\n№ 1"));
    QCOMPARE(stored.value("Region"), region);
    QCOMPARE(stored.value("City"), QStringLiteral("г. Энск"));
    QCOMPARE(stored.value("Boss"), boss);

    dialog = open();
    QVERIFY(dialog);
    // The first Fields points into the deleted dialog. These values can only have come from
    // storage, and the date shown must be the one the first Save wrote.
    const Fields again(dialog);
    QCOMPARE(again.org1->toPlainText(), org1);
    QCOMPARE(again.org2->toPlainText(), QStringLiteral("школе\n№ 1"));
    QCOMPARE(again.region->text(), region);
    QCOMPARE(again.boss->text(), boss);
    QCOMPARE(again.date->text(), stored.value("Date"));
}

// Only three of the six rows exist beforehand. Comparing the whole map therefore also catches a
// row that closing would add, such as City, not just a changed value.
void TestOptionsDialog::cancelAndClosingChangeNothing()
{
    for (const auto &pair : { qMakePair(QStringLiteral("OrgName_1"), QStringLiteral("Школа")),
             qMakePair(QStringLiteral("Boss"), QStringLiteral("Директор")),
             qMakePair(QStringLiteral("Date"), QStringLiteral("2020-01-02 03:04:05")) })
        QVERIFY(Database::setVariable(pair.first, pair.second));
    const QMap<QString, QString> before = variables();

    for (bool cancel : { true, false }) {
        OptionsDialog *dialog = open();
        QVERIFY(dialog);
        const Fields f(dialog);
        QCOMPARE(f.org1->toPlainText(), QStringLiteral("Школа"));
        QCOMPARE(f.date->text(), QStringLiteral("2020-01-02 03:04:05"));
        retype(f.org1, QStringLiteral("Другая"));
        retype(f.city, QStringLiteral("Город"));
        // The spy keeps its count after the dialog is deleted, so it can still be read below.
        QSignalSpy updated(dialog, &OptionsDialog::updateOptions);
        if (cancel)
            child<QPushButton>(dialog, "pushButtonCancel")->click();
        else
            dialog->close();
        deleteLaterNow();
        QVERIFY(!m_dialog);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(variables(), before);
    }
}

void TestOptionsDialog::hintFollowsTheFocus()
{
    OptionsDialog *dialog = open();
    QVERIFY(dialog);
    auto *hint = child<QLabel>(dialog, "labelHelp");
    const Fields f(dialog);
    // The first organisation field has the focus when the dialog opens. The comparison is retried
    // because the hint follows focus events; the text check after it rules out that both sides are
    // merely empty or equally wrong.
    QTRY_COMPARE(hint->text(), f.org1->whatsThis());
    QVERIFY(hint->text().contains(QStringLiteral("(в винительном падеже)")));

    f.region->setFocus();
    QTRY_COMPARE(hint->text(), f.region->whatsThis());
    QVERIFY(hint->text().contains(QStringLiteral("QR-кода")));
    // Widgets without a text of their own show the dialog's empty paragraph.
    child<QPushButton>(dialog, "pushButtonSave")->setFocus();
    QTRY_COMPARE(hint->text(), emptyHint);
    QCOMPARE(OptionsDialog::whatsThisOf(child<QPushButton>(dialog, "pushButtonCancel")), emptyHint);
    f.boss->setFocus();
    QTRY_COMPARE(hint->text(), f.boss->whatsThis());
    QVERIFY(hint->text().contains(QStringLiteral("Фамилия Имя Отчество")));
}

// Save is all or nothing. The trigger refuses just the Boss row, so if the other rows were written
// first, they have to be rolled back for the table to equal the earlier copy. It fires on INSERT,
// so the test relies on Boss being inserted even though a row of that name exists.
void TestOptionsDialog::failedLastWriteKeepsEveryValue()
{
    const QStringList keys { "OrgName_1", "OrgName_2", "City", "Region", "Date", "Boss" };
    for (const QString &key : keys)
        QVERIFY(Database::setVariable(key, QStringLiteral("old ") + key));
    const QMap<QString, QString> before = variables();
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER failBoss BEFORE INSERT ON Variables "
                                "WHEN NEW.Name = 'Boss' BEGIN SELECT RAISE(ABORT, 'no'); END")));

    OptionsDialog *dialog = open();
    QVERIFY(dialog);
    const Fields f(dialog);
    retype(f.org1, QStringLiteral("new"));
    retype(f.city, QStringLiteral("new"));
    retype(f.boss, QStringLiteral("new"));
    QSignalSpy updated(dialog, &OptionsDialog::updateOptions);
    // Arranged before the click, since the message box is modal and click() does not return until
    // it is answered.
    auto box = expectBox(*m_answerer, QMessageBox::Ok);
    child<QPushButton>(dialog, "pushButtonSave")->click();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Ошибка"));
    QCOMPARE(box->text, QStringLiteral("Не удалось сохранить настройки."));
    // Runs pending deletions first, so that a dialog merely waiting to be deleted is not taken for
    // one that stayed open.
    deleteLaterNow();
    QVERIFY(m_dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(updated.count(), 0);
    QCOMPARE(variables(), before);
    QCOMPARE(f.city->text(), QStringLiteral("new"));

    // Once the write is possible, the same input saves.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER failBoss")));
    child<QPushButton>(dialog, "pushButtonSave")->click();
    // One signal over both clicks: the failed save sent none.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(variables().value("Boss"), QStringLiteral("new"));
    QCOMPARE(variables().value("OrgName_2"), QStringLiteral("old OrgName_2"));
}

// The block limits how long the database is read-only. The final lookup asks for "city" although
// "City" was stored, so it also checks that names are found regardless of case.
void TestOptionsDialog::setVariableReportsFailure()
{
    QVERIFY(Database::setVariable(QStringLiteral("City"), QStringLiteral("Энск")));
    {
        ReadOnlyDatabase readOnly;
        QVERIFY(!Database::setVariable(QStringLiteral("City"), QStringLiteral("Другой")));
    }
    QCOMPARE(Database::variable(QStringLiteral("city")), QStringLiteral("Энск"));
}

void TestOptionsDialog::fieldsAreSpellChecked()
{
    QVERIFY(makeSpellChecker());
    OptionsDialog *dialog = open();
    QVERIFY(dialog);
    const Fields f(dialog);
    // A misspelt word must leave red marks in the field, while the known words typed into the
    // other field must leave exactly none.
    retype(f.city, QStringLiteral("мамма"));
    QVERIFY(redPixels(f.city) > 10);
    retype(f.boss, QStringLiteral("мама рама"));
    QCOMPARE(redPixels(f.boss), 0);
    deleteSpellChecker();
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
LV_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
