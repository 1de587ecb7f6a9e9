/*
 * Drives the FRDO form of a register record through its widgets and checks what ends up in the
 * ZelFrdo table. Each test starts from a fresh database with one ZelDocuments record, opens the
 * form with open(), works its buttons and fields, and reads the row back with frdoRow(), often
 * through asTexts() to make it comparable. Message boxes are modal and hold up the click that
 * raises them, so a test announces the expected box with expectBox() before that click. The dialog
 * deletes itself when closed, which is why the fixture holds it in a QPointer and leaves the
 * clearing up to cleanup().
 */
#include "database.h"
#include "databasefixture.h"
#include "datefield.h"
#include "dialogsupport.h"
#include "frdodialog.h"
#include "frdorow.h"
#include "producttypeinfo.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace dialogtest;

namespace {

QPushButton *button(QWidget *dialog, const char *name)
{
    return child<QPushButton>(dialog, name);
}

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

QComboBox *combo(QWidget *dialog, const char *name)
{
    return child<QComboBox>(dialog, name);
}

QRadioButton *radio(QWidget *dialog, const char *name)
{
    return child<QRadioButton>(dialog, name);
}

// Every column of the record's FRDO row by name, in table order; empty when
// it has none.
QVariantMap frdoRow(int zelId)
{
    QVariantMap out;
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT * FROM ZelFrdo WHERE zelId=:z"));
    q.bindValue(QStringLiteral(":z"), zelId);
    // A failed query and a missing row both give an empty map. Comparing the map from before a
    // save with the one after it therefore also works when there was no row: empty must stay
    // empty.
    if (!q.exec() || !q.next())
        return out;
    const QSqlRecord r = q.record();
    // The map sorts by column name, so two rows compare equal whatever order the table's columns
    // have.
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i), r.value(i));
    return out;
}

// Counts the rows of all records, so a row written under a wrong id is noticed too.
int frdoRows()
{
    return value(QStringLiteral("SELECT COUNT(*) FROM ZelFrdo")).toInt();
}

// A stored row with every column set.
QVariantMap filledRow(int zelId, bool listed)
{
    // Many values would show a careless load or save: blanks around the snils are lost by
    // trimming, leading zeros by a conversion to a number, and quotes, % and _ cause trouble when
    // text is pasted into SQL. With listed false, the study forms and the pay source hold texts
    // outside the form's fixed lists.
    return {
        { QStringLiteral("zelId"), zelId },
        { QStringLiteral("sexIsMale"), 0 },
        { QStringLiteral("birthPlace"), QStringLiteral("г. Энск") },
        { QStringLiteral("citizenship"), QStringLiteral("643") },
        { QStringLiteral("snils"), QStringLiteral(" 123-456-789 01 ") },
        { QStringLiteral("yearElistment"), QStringLiteral("2011") },
        { QStringLiteral("studyPeriod"), QStringLiteral("9") },
        { QStringLiteral("docSerial"), QStringLiteral("02424") },
        { QStringLiteral("docNumber"), QStringLiteral("000123456") },
        { QStringLiteral("docName"), QStringLiteral("Аттестат") },
        { QStringLiteral("docType"), QStringLiteral("Особый вид") },
        { QStringLiteral("educationLevel"), QStringLiteral("Основное общее образование") },
        { QStringLiteral("StateDuplicate"), 1 },
        { QStringLiteral("docNameOrig"), QStringLiteral("Аттестат 'старый'") },
        { QStringLiteral("issueDateOrig"), QStringLiteral("2015-06-30") },
        { QStringLiteral("docSerialOrig"), QStringLiteral("11111") },
        { QStringLiteral("docNumberOrig"), QStringLiteral("222") },
        { QStringLiteral("regNumberOrig"), QStringLiteral("%_7") },
        { QStringLiteral("fio1orig"), QStringLiteral("Иванова") },
        { QStringLiteral("fio2orig"), QStringLiteral("Анна") },
        { QStringLiteral("fio3orig"), QStringLiteral("Петровна") },
        { QStringLiteral("changingNumber"), QStringLiteral("5") },
        { QStringLiteral("studyForm"),
            listed ? QStringLiteral("Заочная") : QStringLiteral("Экстернат") },
        { QStringLiteral("studyForm2"),
            listed ? QStringLiteral("вне образовательной организации") : QStringLiteral("семья") },
        { QStringLiteral("paySource"),
            listed ? QStringLiteral("Платное обучение") : QStringLiteral("Грант") },
        { QStringLiteral("confirmation1"), 1 },
        { QStringLiteral("confirmation2"), 0 },
        { QStringLiteral("confirmation3"), 1 },
    };
}

// Makes rows comparable: names in lower case, values as text, so a stored 1 equals "1". NULL
// becomes "<null>" and so stays distinct from an empty text, which matters as saving turns some
// NULLs into ''.
QVariantMap asTexts(const QVariantMap &row)
{
    QVariantMap out;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        out.insert(it.key().toLower(),
            it.value().isNull() ? QStringLiteral("<null>") : it.value().toString());
    return out;
}

} // namespace

class TestFrdoDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordWithoutRowSavesEveryColumn();
    void storedRowSavedUnchanged_data();
    void storedRowSavedUnchanged();
    void autoFill_data();
    void autoFill();
    void autoFillForADuplicate();
    void unknownRecordCannotBeEdited_data();
    void unknownRecordCannotBeEdited();
    void failedSaveLeavesNoRow_data();
    void failedSaveLeavesNoRow();
    void fieldsAreSpellChecked();
    void typedOriginalDate_data();
    void typedOriginalDate();
    void duplicateAsksForTheOriginalsDate_data();
    void duplicateAsksForTheOriginalsDate();

private:
    // Returns null when the dialog could not be shown, so callers check the result before they use
    // it.
    FrdoDialog *open(int zelId, bool edit);

    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Turns null by itself when the dialog is deleted on close, so it cannot dangle in cleanup().
    QPointer<FrdoDialog> m_dialog;
    // The id of the ZelDocuments record that init() inserts.
    int m_record = 0;
};

void TestFrdoDialog::initTestCase()
{
    // As the program runs.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
}

void TestFrdoDialog::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // Several expectations come from these values: auto-fill splits the 14-character number after
    // the fifth one, and class 9 decides the kind of document. isDuplicate is not set here; tests
    // that need a duplicate update the record.
    m_record = lvtest::insertRow(QStringLiteral("ZelDocuments"),
        { { QStringLiteral("isTemplate"), 0 }, { QStringLiteral("fio1"), QStringLiteral("Иванов") },
            { QStringLiteral("fio2"), QStringLiteral("Иван") },
            { QStringLiteral("fio3"), QStringLiteral("Иванович") },
            { QStringLiteral("classNumber"), QStringLiteral("9") },
            { QStringLiteral("finishYear"), QStringLiteral("2020") },
            { QStringLiteral("zelNumber"), QStringLiteral("12345678901234") } });
    QVERIFY(m_record > 0);
    startDialogTest(m_parent, m_answerer);
}

void TestFrdoDialog::cleanup()
{
    // The pointer passed is null if the test never opened a dialog or the dialog is already gone.
    finishDialogTest(m_dialog.data(), m_parent, m_answerer);
}

FrdoDialog *TestFrdoDialog::open(int zelId, bool editMode)
{
    m_dialog = new FrdoDialog(m_parent.get());
    // The record is loaded before the dialog is shown, so the tests see the form already filled.
    m_dialog->setDocument(zelId);
    if (!showDialog(m_dialog, *m_answerer))
        return nullptr;
    // The form opens for viewing with its groups disabled; typing works after this click. For a
    // record that cannot be edited the button is disabled, and click() on a disabled button does
    // nothing.
    if (editMode)
        button(m_dialog, "pushButtonEdit")->click();
    return m_dialog;
}

void TestFrdoDialog::recordWithoutRowSavesEveryColumn()
{
    FrdoDialog *dialog = open(m_record, false);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("ФРДО"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(edit(dialog, "lineEditFio")->text(), QStringLiteral("Иванов Иван Иванович"));

    // View mode, construction values.
    for (QGroupBox *box : dialog->findChildren<QGroupBox *>())
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    QVERIFY(!button(dialog, "pushButtonSave")->isVisible());
    QVERIFY(button(dialog, "pushButtonEdit")->isVisible());
    QVERIFY(!button(dialog, "pushButtonAutoFill")->isEnabled());
    QVERIFY(radio(dialog, "radioButtonMale")->isChecked());
    // At first neither the original nor the duplicate is chosen. Saving in that state stores
    // StateDuplicate as 0.
    QVERIFY(!radio(dialog, "radioButtonStateOrig")->isChecked());
    QVERIFY(!radio(dialog, "radioButtonStateDuplicate")->isChecked());
    QVERIFY(!child<QGroupBox>(dialog, "groupBoxOriginalInfo")->isVisible());
    // The kind starts blank even though its list has 13 items; no item is picked for the clerk.
    QCOMPARE(combo(dialog, "comboBoxDocType")->currentText(), QString());
    QCOMPARE(combo(dialog, "comboBoxDocType")->count(), 13);
    QCOMPARE(child<DateField>(dialog, "dateEdit")->text(), QString());

    button(dialog, "pushButtonEdit")->click();
    for (QGroupBox *box : dialog->findChildren<QGroupBox *>())
        QVERIFY2(box->isEnabled(), qPrintable(box->objectName()));
    QVERIFY(button(dialog, "pushButtonAutoFill")->isEnabled());
    // Going into edit mode writes nothing. The row comes into being on Save.
    QCOMPARE(frdoRows(), 0);
    button(dialog, "pushButtonSave")->click();
    // A successful save takes the form back to viewing: Edit shows again and Save is hidden. Other
    // tests use this as the sign that a save went through.
    QVERIFY(button(dialog, "pushButtonEdit")->isVisible());
    QVERIFY(!button(dialog, "pushButtonSave")->isVisible());

    // birthPlace is the one column expected to stay NULL; the other texts are stored as '' or, for
    // the study forms and the pay source, as the choice the form starts with. The keys are in
    // lower case to match asTexts().
    const QVariantMap expected { { "zelid", QString::number(m_record) }, { "sexismale", "1" },
        { "birthplace", "<null>" }, { "citizenship", "" }, { "snils", "" }, { "yearelistment", "" },
        { "studyperiod", "" }, { "docserial", "" }, { "docnumber", "" }, { "docname", "" },
        { "doctype", "" }, { "educationlevel", "" }, { "stateduplicate", "0" },
        { "docnameorig", "" }, { "issuedateorig", "" }, { "docserialorig", "" },
        { "docnumberorig", "" }, { "regnumberorig", "" }, { "fio1orig", "" }, { "fio2orig", "" },
        { "fio3orig", "" }, { "changingnumber", "" }, { "studyform", QStringLiteral("Очная") },
        { "studyform2", QStringLiteral("в образовательной организации") },
        { "paysource", QStringLiteral("Федеральный бюджет") }, { "confirmation1", "0" },
        { "confirmation2", "0" }, { "confirmation3", "0" } };
    QCOMPARE(asTexts(frdoRow(m_record)), expected);
    QCOMPARE(frdoRows(), 1);
}

void TestFrdoDialog::storedRowSavedUnchanged_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("changes"); // what saving may change

    // The id 1 is a filler: the test puts the real record's id in its place before inserting the
    // row.
    QTest::newRow("listed values") << filledRow(1, true) << QVariantMap();
    // Texts outside the fixed lists are shown and written back.
    QTest::newRow("unlisted values") << filledRow(1, false) << QVariantMap();
    // Only NULLs become 0 or ''.
    QVariantMap nulls = filledRow(1, true);
    QVariantMap changes;
    // The numbers become "0" and the texts below become empty. The keys of changes are in lower
    // case because they are laid over a map from asTexts(), while nulls needs the table's own
    // column names.
    for (const char *column : { "sexIsMale", "StateDuplicate", "confirmation1" }) {
        nulls.insert(column, QVariant());
        changes.insert(QString::fromLatin1(column).toLower(), QStringLiteral("0"));
    }
    for (const char *column : { "citizenship", "snils", "docType", "fio2orig", "studyForm" }) {
        nulls.insert(column, QVariant());
        changes.insert(QString::fromLatin1(column).toLower(), QString());
    }
    QTest::newRow("NULLs") << nulls << changes;
}

void TestFrdoDialog::storedRowSavedUnchanged()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, changes);
    stored.insert(QStringLiteral("zelId"), m_record);
    QVERIFY(lvtest::insertRow(QStringLiteral("ZelFrdo"), stored) >= 0);
    // Read back from the table instead of taken from stored, so that any conversion by the
    // database is part of both sides of the comparison.
    const QVariantMap before = asTexts(frdoRow(m_record));
    // Proves that the row was found. Otherwise two empty maps could be compared later.
    QCOMPARE(before.value("zelid").toString(), QString::number(m_record));

    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    // What was loaded is what the form shows.
    QCOMPARE(radio(dialog, "radioButtonFemale")->isChecked(), true);
    // The rows hold either 1 or NULL in this column, so testing for NULL is enough to tell whether
    // a duplicate is expected. The group with the original's details follows that choice.
    const bool duplicate = !stored.value("StateDuplicate").isNull();
    QCOMPARE(radio(dialog, "radioButtonStateDuplicate")->isChecked(), duplicate);
    QCOMPARE(child<QGroupBox>(dialog, "groupBoxOriginalInfo")->isVisible(), duplicate);
    // A NULL study form has no text to compare here. It is judged by the saved row, which must
    // hold '' and not the form's usual first choice.
    if (!stored.value("studyForm").isNull())
        QCOMPARE(combo(dialog, "comboBoxStudyForm")->currentText(),
            stored.value("studyForm").toString());
    QCOMPARE(
        combo(dialog, "comboBoxPaySource")->currentText(), stored.value("paySource").toString());
    // The blanks on both sides must show in the field; trimming on load would already lose them.
    QCOMPARE(edit(dialog, "lineEditSnils")->text(), stored.value("snils").toString());
    QCOMPARE(child<DateField>(dialog, "dateEdit")->date(), QDate(2015, 6, 30));

    button(dialog, "pushButtonSave")->click();
    // Starts from the row as it was and overrides just the listed changes, so a difference in any
    // other column fails the test.
    QVariantMap expected = before;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(asTexts(frdoRow(m_record)), expected);
}

void TestFrdoDialog::autoFill_data()
{
    // The first five columns go into the record; the rest are what the form must show after
    // auto-fill.
    QTest::addColumn<QString>("classNumber");
    QTest::addColumn<QString>("finishYear");
    QTest::addColumn<int>("honours");
    QTest::addColumn<QString>("blankNumber");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("female");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("level");

    // The text the test types beforehand. A row that expects it says that auto-fill must leave
    // that field alone.
    const QString kept = QStringLiteral("прежнее");
    const QString basic = QStringLiteral("Основное общее образование");
    const QString secondary = QStringLiteral("Среднее общее образование");
    // The number splits after five characters: 12345 is the series and 678901234 the number. Class
    // 9 counts five years of study, so the year of entry is 2020 - 5 = 2015.
    QTest::newRow("class 9 honours, 14 characters")
        << "9"
        << "2020" << 1 << "12345678901234"
        << "Анна" << true << "12345"
        << "678901234"
        << "5"
        << "2015"
        << "Аттестат об основном общем образовании с отличием" << basic;
    // Class 11 counts two years: 2020 - 2 = 2018. The blank after the name is dropped before its
    // last letter is looked at, and the final я makes the form choose female, whatever the name.
    QTest::newRow("class 11, 7 characters, name ending in я and a blank")
        << "11"
        << "2020" << 0 << "1234567"
        << "Илья " << true << "12345"
        << "67"
        << "2"
        << "2018"
        << "Аттестат о среднем общем образовании" << secondary;
    // After the first five characters "  678 " is left and gets trimmed to 678. The name in
    // capitals shows that the case of the last letter does not matter. The year of entry is 2021 -
    // 2 = 2019.
    QTest::newRow("class 11 honours, blanks after the series")
        << "11"
        << "2021" << 1 << "12345  678 "
        << "АННА" << true << "12345"
        << "678"
        << "2"
        << "2019"
        << "Аттестат о среднем общем образовании с отличием" << secondary;
    // For a class other than 9 and 11, period, year of entry and level keep their old text
    // although the finish year is known. A number of three characters goes into the series whole.
    QTest::newRow("class 10 clears the kind only") << "10"
                                                   << "2020" << 0 << "123"
                                                   << "Иван" << false << "123"
                                                   << "" << kept << kept << "" << kept;
    // 1990 is not used to work out a year of entry, so 1985 does not appear and the old text
    // stays; period, kind and level still follow from class 9. Exactly five characters all go into
    // the series.
    QTest::newRow("finish year 1990")
        << "9"
        << "1990" << 0 << "12345"
        << "Иван" << false << "12345"
        << ""
        << "5" << kept << "Аттестат об основном общем образовании" << basic;
    // Without a finish year there is nothing to subtract from, so the year of entry stays. A blank
    // first name gives male.
    QTest::newRow("finish year empty")
        << "11"
        << "" << 0 << ""
        << "" << false << ""
        << ""
        << "2" << kept << "Аттестат о среднем общем образовании" << secondary;
}

void TestFrdoDialog::autoFill()
{
    QFETCH(QString, classNumber);
    QFETCH(QString, finishYear);
    QFETCH(int, honours);
    QFETCH(QString, blankNumber);
    QFETCH(QString, firstName);
    QFETCH(bool, female);
    QFETCH(QString, serial);
    QFETCH(QString, number);
    QFETCH(QString, period);
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    QFETCH(QString, level);

    // A record of its own, since the one from init() has a fixed class, year and number.
    // isDuplicate is 0, which leads to the "original" button being chosen below.
    const int record = lvtest::insertRow(QStringLiteral("ZelDocuments"),
        { { QStringLiteral("fio1"), QStringLiteral("Петров") },
            { QStringLiteral("fio2"), firstName }, { QStringLiteral("classNumber"), classNumber },
            { QStringLiteral("finishYear"), finishYear },
            { QStringLiteral("isExcellent"), honours }, { QStringLiteral("isDuplicate"), 0 },
            { QStringLiteral("zelNumber"), blankNumber } });
    FrdoDialog *dialog = open(record, true);
    QVERIFY(dialog);
    const QString kept = QStringLiteral("прежнее");
    // Every field in these two loops gets a known old text, so a field that auto-fill left alone
    // can be told from one it wrote. Some of them must be overwritten, others must not.
    for (const char *name : { "lineEditStudyPeriod", "lineEditeYearElistment", "lineEditSnils",
             "lineEditChangingNumber" })
        typeText(edit(dialog, name), kept);
    for (const char *name : { "comboBoxEducationLevel", "comboBoxDocType", "comboBoxCitizenship" })
        typeText(combo(dialog, name)->lineEdit(), kept);
    // An index other than the first, so that a reset to the default would be noticed.
    chooseItem(combo(dialog, "comboBoxPaySource"), 2);

    button(dialog, "pushButtonAutoFill")->click();
    QCOMPARE(radio(dialog, "radioButtonFemale")->isChecked(), female);
    QCOMPARE(radio(dialog, "radioButtonMale")->isChecked(), !female);
    QCOMPARE(edit(dialog, "lineEditDocSerial")->text(), serial);
    QCOMPARE(edit(dialog, "lineEditDocNumber")->text(), number);
    QCOMPARE(combo(dialog, "comboBoxDocName")->currentText(), QStringLiteral("Аттестат"));
    QCOMPARE(edit(dialog, "lineEditStudyPeriod")->text(), period);
    QCOMPARE(edit(dialog, "lineEditeYearElistment")->text(), entry);
    QCOMPARE(combo(dialog, "comboBoxDocType")->currentText(), kind);
    QCOMPARE(combo(dialog, "comboBoxEducationLevel")->currentText(), level);
    // Auto-fill also settles the state, which a new form leaves open.
    QVERIFY(radio(dialog, "radioButtonStateOrig")->isChecked());
    QVERIFY(!child<QGroupBox>(dialog, "groupBoxOriginalInfo")->isVisible());
    // Fields auto-fill does not own stay as they were.
    QCOMPARE(edit(dialog, "lineEditSnils")->text(), kept);
    QCOMPARE(edit(dialog, "lineEditChangingNumber")->text(), kept);
    QCOMPARE(combo(dialog, "comboBoxCitizenship")->currentText(), kept);
    QCOMPARE(combo(dialog, "comboBoxPaySource")->currentIndex(), 2);
    // Nothing is written until "Сохранить".
    QCOMPARE(frdoRows(), 0);
}

void TestFrdoDialog::autoFillForADuplicate()
{
    // The first name is changed along with the flag, so the stored sexIsMale of 0 comes from
    // auto-fill and not from the form's default, which is male.
    QVERIFY(exec(QStringLiteral("UPDATE ZelDocuments SET isDuplicate=1, fio2='Мария' "
                                "WHERE zelId=%1")
                     .arg(m_record)));
    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    button(dialog, "pushButtonAutoFill")->click();
    QVERIFY(radio(dialog, "radioButtonStateDuplicate")->isChecked());
    QVERIFY(child<QGroupBox>(dialog, "groupBoxOriginalInfo")->isVisible());
    // For a duplicate, auto-fill also copies the record's three names into the fields of the
    // original.
    QCOMPARE(edit(dialog, "lineEditFio1orig")->text(), QStringLiteral("Иванов"));
    QCOMPARE(edit(dialog, "lineEditFio2orig")->text(), QStringLiteral("Мария"));
    QCOMPARE(edit(dialog, "lineEditFio3orig")->text(), QStringLiteral("Иванович"));
    // The original's date is the clerk's to type.
    QTest::keyClicks(child<DateField>(dialog, "dateEdit"), QStringLiteral("20.06.2015"));

    button(dialog, "pushButtonSave")->click();
    const QVariantMap stored = asTexts(frdoRow(m_record));
    // Typed with the day first, stored with the year first: 20.06.2015 becomes 2015-06-20.
    QCOMPARE(stored.value("issuedateorig").toString(), QStringLiteral("2015-06-20"));
    QCOMPARE(stored.value("stateduplicate").toString(), QStringLiteral("1"));
    QCOMPARE(stored.value("sexismale").toString(), QStringLiteral("0"));
    QCOMPARE(stored.value("fio2orig").toString(), QStringLiteral("Мария"));
    // The first five characters of 12345678901234, the number init() gave the record.
    QCOMPARE(stored.value("docserial").toString(), QStringLiteral("12345"));
    QCOMPARE(stored.value("doctype").toString(),
        QStringLiteral("Аттестат об основном общем образовании"));
}

void TestFrdoDialog::unknownRecordCannotBeEdited_data()
{
    QTest::addColumn<int>("id");
    // None of these ids exists: the table holds just the record from init() in a fresh database.
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("no such record") << 777;
}

void TestFrdoDialog::unknownRecordCannotBeEdited()
{
    QFETCH(int, id);
    FrdoDialog *dialog = open(id, false);
    QVERIFY(dialog);
    QCOMPARE(edit(dialog, "lineEditFio")->text(), QString());
    QVERIFY(!button(dialog, "pushButtonEdit")->isEnabled());
    // click() does nothing on a disabled button, so the form must not slip into edit mode and Save
    // must stay hidden.
    button(dialog, "pushButtonEdit")->click();
    QVERIFY(!button(dialog, "pushButtonSave")->isVisible());
    QVERIFY(!button(dialog, "pushButtonSave")->isEnabled());
    QCOMPARE(frdoRows(), 0);
}

void TestFrdoDialog::failedSaveLeavesNoRow_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only database") << true;
    // The row is inserted, then its values fail: the insert goes too.
    QTest::newRow("values refused") << false;
}

void TestFrdoDialog::failedSaveLeavesNoRow()
{
    QFETCH(bool, readOnly);
    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    QTest::keyClicks(edit(dialog, "lineEditSnils"), QStringLiteral("111"));
    {
        // Made only for the read-only row and bound to this block, because the second save further
        // down needs a database that can be written again.
        std::unique_ptr<ReadOnlyDatabase> guard;
        if (readOnly)
            guard.reset(new ReadOnlyDatabase);
        else
            QVERIFY(exec(QStringLiteral("CREATE TRIGGER failFrdo BEFORE UPDATE ON ZelFrdo "
                                        "BEGIN SELECT RAISE(ABORT, 'no'); END")));
        // Must come before the click: the message box runs inside click(), which returns once the
        // box has been answered.
        auto box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonSave")->click();
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Ошибка"));
        QCOMPARE(box->text, QStringLiteral("Не удалось сохранить данные ФРДО."));
    }
    // The trigger lets the INSERT through and stops the UPDATE, so a row left here would mean that
    // the insert was not rolled back.
    QCOMPARE(frdoRows(), 0);
    // After a failed save the form stays in edit mode with the typed text, so the clerk can try
    // again without entering it twice.
    QVERIFY(button(dialog, "pushButtonSave")->isVisible());
    QCOMPARE(edit(dialog, "lineEditSnils")->text(), QStringLiteral("111"));

    // Removes the cause of the failure; the same open form must then be able to save.
    if (!readOnly)
        QVERIFY(exec(QStringLiteral("DROP TRIGGER failFrdo")));
    button(dialog, "pushButtonSave")->click();
    QCOMPARE(frdoRow(m_record).value(QStringLiteral("snils")).toString(), QStringLiteral("111"));
}

void TestFrdoDialog::typedOriginalDate_data()
{
    QTest::addColumn<QString>("keys"); // "" deletes the whole text
    QTest::addColumn<QString>("stored"); // empty: refused

    // The dots may be left out: 05062015 is read as day 05, month 06, year 2015.
    QTest::newRow("digits only") << "05062015"
                                 << "2015-06-05";
    QTest::newRow("no 31 February") << "31.02.2007" << QString();
    // The original's date is never blank.
    QTest::newRow("cleared") << QString() << QString();
}

void TestFrdoDialog::typedOriginalDate()
{
    QFETCH(QString, keys);
    QFETCH(QString, stored);

    // The stored row is a duplicate, which makes the group with the original's date visible, and
    // it holds 2015-06-30, shown as 30.06.2015.
    lvtest::insertRow(QStringLiteral("ZelFrdo"), filledRow(m_record, true));
    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    // The test checks where the focus goes, and that needs an active window.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto *date = child<DateField>(dialog, "dateEdit");
    QVERIFY(date->isVisible());
    QCOMPARE(date->text(), QStringLiteral("30.06.2015"));
    const QVariantMap before = frdoRow(m_record);

    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
    // Typing no keys would leave the date as it was, so the empty case deletes the text with
    // Backspace instead.
    if (keys.isEmpty())
        QTest::keyClick(date, Qt::Key_Backspace);
    else
        QTest::keyClicks(date, keys);
    QTest::keyClick(date, Qt::Key_Tab);
    // Tab must get out of the field even when its date is wrong. The complaint comes on Save, not
    // on leaving.
    QVERIFY(QApplication::focusWidget() != date);

    if (stored.isEmpty()) {
        auto box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonSave")->click();
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Внимание!"));
        QCOMPARE(box->text, QStringLiteral("Неверная дата: «Дата выдачи (оригинала)»."));
        // A refused date stops the whole save: no column changes, the form stays in edit mode, and
        // the focus returns to the field with the wrong text still in it.
        QCOMPARE(frdoRow(m_record), before);
        QVERIFY(button(dialog, "pushButtonSave")->isVisible());
        QCOMPARE(dialog->focusWidget(), date);
        QCOMPARE(date->text(), keys);
    } else {
        button(dialog, "pushButtonSave")->click();
        QVERIFY(button(dialog, "pushButtonEdit")->isVisible());
        QCOMPARE(frdoRow(m_record).value(QStringLiteral("issueDateOrig")).toString(), stored);
    }
    // Catches a box that was announced but did not come.
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
}

void TestFrdoDialog::duplicateAsksForTheOriginalsDate_data()
{
    QTest::addColumn<bool>("stored"); // a stored row without the date; else none

    QTest::newRow("new form") << false;
    QTest::newRow("stored without the date") << true;
}

// Only the clerk knows when the original was issued: the form never offers
// a date of its own, and Save asks for the real one.
void TestFrdoDialog::duplicateAsksForTheOriginalsDate()
{
    QFETCH(bool, stored);

    // The new form takes the duplicate state from this flag by auto-fill. The stored row has
    // StateDuplicate 1 of its own and needs no auto-fill.
    QVERIFY(
        exec(QStringLiteral("UPDATE ZelDocuments SET isDuplicate=1 WHERE zelId=%1").arg(m_record)));
    if (stored) {
        QVariantMap row = filledRow(m_record, true);
        row.insert(QStringLiteral("issueDateOrig"), QString(QLatin1String("")));
        QVERIFY(lvtest::insertRow(QStringLiteral("ZelFrdo"), row) >= 0);
    }
    // Empty for the new form, so the same comparison after the refused save also shows that no row
    // was added.
    const QVariantMap before = frdoRow(m_record);
    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    if (!stored)
        button(dialog, "pushButtonAutoFill")->click();
    auto *date = child<DateField>(dialog, "dateEdit");
    QVERIFY(date->isVisible());
    // Auto-fill completes the names but leaves this date blank, and a row without a date must not
    // show one either.
    QCOMPARE(date->text(), QString());

    auto box = expectBox(*m_answerer, QMessageBox::Ok);
    button(dialog, "pushButtonSave")->click();
    QVERIFY(box->shown);
    QCOMPARE(box->text, QStringLiteral("Неверная дата: «Дата выдачи (оригинала)»."));
    QCOMPARE(frdoRow(m_record), before);
    // One row if it was stored before, none for the new form: the refused save must not add any.
    QCOMPARE(frdoRows(), stored ? 1 : 0);
    // The focus moves to the field that is missing, so the date is then typed without clicking
    // into it.
    QCOMPARE(dialog->focusWidget(), date);

    QTest::keyClicks(date, QStringLiteral("30.06.2015"));
    QTest::keyClick(date, Qt::Key_Tab);
    // The same form saves once the date is there; the refusal left nothing behind that blocks it.
    button(dialog, "pushButtonSave")->click();
    QVERIFY(button(dialog, "pushButtonEdit")->isVisible());
    const QVariantMap saved = asTexts(frdoRow(m_record));
    QCOMPARE(saved.value("issuedateorig").toString(), QStringLiteral("2015-06-30"));
    QCOMPARE(saved.value("stateduplicate").toString(), QStringLiteral("1"));
}

void TestFrdoDialog::fieldsAreSpellChecked()
{
    // Made before the dialog is opened, so that the fields find a spell checker when they are set
    // up and typed into.
    QVERIFY(makeSpellChecker());
    FrdoDialog *dialog = open(m_record, true);
    QVERIFY(dialog);
    QLineEdit *field = edit(dialog, "lineEditDocNameOrig");
    // No duplicate is chosen, so the group is hidden. It is shown directly because a field that is
    // not visible has nothing to look at.
    child<QGroupBox>(dialog, "groupBoxOriginalInfo")->show();
    typeText(field, QStringLiteral("мамма"));
    // A misspelt word is marked in red. Asking for more than 10 red pixels means that a stray one
    // is not taken for a mark.
    QVERIFY(redPixels(field) > 10);
    // The combo box is editable, and its inner line edit must mark errors just like a plain field.
    QLineEdit *kind = combo(dialog, "comboBoxDocType")->lineEdit();
    typeText(kind, QStringLiteral("рамма"));
    QVERIFY(redPixels(kind) > 10);
    // The spell checker is shared by the test program, so it is removed again at the end of this
    // test.
    deleteSpellChecker();
}

LV_TEST_MAIN(TestFrdoDialog)
#include "tst_frdodialog.moc"
