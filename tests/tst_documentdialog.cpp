// The record dialog against a real database file: new records, edits,
// records from a template, template mode, the blank-number check, the name
// split, blank dates, failed saves and the print hand-over.

#include "databasefixture.h"
#include "datefield.h"
#include "dialogsupport.h"
#include "modalanswerer.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "additionaleditdialog.h"
#include "certificateeditdialog.h"
#include "database.h"
#include "documenteditdialog.h"
#include "frdodialog.h"
#include "printdialog.h"
#include "producttypeinfo.h"
#include "reportlist.h"
#include "spellchecker.h"
#include "transaction.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using dialogtest::child;
using dialogtest::expectKindChosen;
using lvtest::countOf;
using lvtest::insertRow;
using lvtest::rowsOf;

namespace {

// Reads a whole row as a map from column name to value. An unknown id or a failed query gives an
// empty map, whose lookups are null variants. Since SELECT * takes the names from the result
// itself, comparing two of these maps from before and after an action checks the full row,
// whatever columns the table has.
QVariantMap rowOf(int zelId)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=:id"));
    q.bindValue(QStringLiteral(":id"), zelId);
    QVariantMap row;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), q.value(i));
    return row;
}

// Counts templates as well as records, as the query has no isTemplate filter. The tests therefore
// compare differences, such as before + 1, and not absolute numbers.
int recordCount()
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments"));
}

// Leaves detId and zelId out of the selected columns, so that the subjects of a template and those
// of a record made from it can be compared as equal lists. Sorting by detId makes their order part
// of that comparison.
QString subjectsSql(int id)
{
    return QStringLiteral("SELECT name, rate FROM ZelDetails WHERE zelId=%1 ORDER BY detId")
        .arg(id);
}

// Works as subjectsSql() does, for the study-certificate rows: no ids among the columns, rows in
// the order of certId, so that an original and its copy compare equal.
QString certificatesSql(int id)
{
    return QStringLiteral("SELECT name, yearRate, finalRate, gosRate FROM ZelCertificates "
                          "WHERE zelId=%1 ORDER BY certId")
        .arg(id);
}

// Two records and two templates; the first template has subjects, a
// study-certificate row, an FRDO row and additional information.
struct Fixture
{
    // The ids stay 0 until insertFixture() fills them in. They belong to the database made for the
    // current test and mean nothing in the next one.
    int record1 = 0;
    int record2 = 0;
    int template1 = 0;
    int template2 = 0;
};

// Fills the fresh database. Each template goes in before its detail rows, because those carry its
// new id as zelId. Several tests rely on exact values here, so a changed number, date, mark or row
// count must be followed through to them.
Fixture insertFixture()
{
    Fixture f;
    // This record is the one whose number collides in the blank-number tests. Being class 9
    // without honours it also fits the basic certificate in printAfterBlankCheck(), and its issue
    // date of 2025 is what finishYearFromIssueDate() expects not to be turned into a year in view
    // mode.
    f.record1 = insertRow("ZelDocuments",
        { { "isTemplate", 0 }, { "fio1", "Иванов" }, { "fio2", "Иван" }, { "fio3", "Иванович" },
            { "birthDate", "2009-03-01" }, { "classNumber", "9" }, { "classLetter", "А" },
            { "issueDate", "2025-06-20" }, { "zelNumber", "11111111111111" },
            { "finishYear", "2025" }, { "protocolNumber", "17" }, { "protocolDate", "2025-06-18" },
            { "isDuplicate", 0 }, { "isExcellent", 0 }, { "regNumber", "R-1" },
            { "customComment", "заметка" }, { "comment", "" },
            { "editDate", "2025-06-20 10:00:00" } });
    // No dates are given here, which is what the calendar test and the blank cases of typedDates()
    // start from. The empty zelNumber gives blankNumberCheck() another record with an empty
    // number.
    f.record2 = insertRow("ZelDocuments",
        { { "isTemplate", 0 }, { "fio1", "Петров" }, { "fio2", "Пётр" }, { "classNumber", "11" },
            { "isExcellent", 1 }, { "isDuplicate", 1 }, { "zelNumber", "" } });
    // The template has a number of its own, so that the check can be shown to look at templates
    // too, and an addInfo text that has to reach the records made from it.
    f.template1 = insertRow("ZelDocuments",
        { { "isTemplate", 1 }, { "fio1", "Шаблон 9А" }, { "classNumber", "9" },
            { "classLetter", "А" }, { "issueDate", "2025-06-25" }, { "protocolNumber", "5-п" },
            { "protocolDate", "2025-06-15" }, { "finishYear", "2025" },
            { "zelNumber", "33333333333333" }, { "isExcellent", 0 },
            { "customComment", "из шаблона" }, { "addInfo", "сведения шаблона" } });
    // Three subjects: recordFromTemplate() expects 3 rows in the copy, and
    // failedTemplateCopyLeavesNothing() expects the table to grow by exactly 3.
    const char *const subjects[][2]
        = { { "Русский язык", "5" }, { "Алгебра", "4" }, { "Физкультура", "зачтено" } };
    for (const auto &s : subjects)
        insertRow("ZelDetails", { { "zelId", f.template1 }, { "name", s[0] }, { "rate", s[1] } });
    insertRow("ZelCertificates",
        { { "zelId", f.template1 }, { "name", "Химия" }, { "yearRate", "4" }, { "finalRate", "4" },
            { "gosRate", "3" } });
    insertRow("ZelFrdo",
        { { "zelId", f.template1 }, { "birthPlace", "г. Энск" }, { "snils", "123-456-789 00" },
            { "sexIsMale", 1 } });
    // The letter Б occurs in the fixture only here, so finding it in the class-letter list shows
    // that the letters of templates are offered too. The single subject below makes four in the
    // table, which lets a list limited to the first template be told from an unfiltered one.
    f.template2 = insertRow("ZelDocuments",
        { { "isTemplate", 1 }, { "fio1", "Шаблон 11Б" }, { "classNumber", "11" },
            { "classLetter", "Б" } });
    insertRow(
        "ZelDetails", { { "zelId", f.template2 }, { "name", "Литература" }, { "rate", "5" } });
    return f;
}

// Takes any widget and not just the record dialog, because openersBindTheRecord() also looks up a
// field in a dialog opened from it.
QLineEdit *edit(QWidget *d, const char *name)
{
    return child<QLineEdit>(d, name);
}

QPushButton *button(QWidget *d, const char *name)
{
    return child<QPushButton>(d, name);
}

using dialogtest::retype;
using dialogtest::tick;
using dialogtest::typeText;

} // namespace

// Qt Test calls the private slots in the order declared, with init() and cleanup() around each
// data row; a slot ending in _data supplies the rows of the slot it is named after. The dialog
// tests share one pattern: open() shows a prepared dialog, the answers to coming windows are
// registered, the widgets are driven as a user would, and the result is read back with separate
// queries. No test depends on rows left by another.
class TestDocumentDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void newRecordWritesEveryColumn();
    void storedRecordShownAndKept();
    void blankNumberCheck_data();
    void blankNumberCheck();
    void blankNumberStoredWithBlanks_data();
    void blankNumberStoredWithBlanks();
    void duplicateLeavesItsOriginalSavable();
    void invisibleCharactersMakeNoNewNumber_data();
    void invisibleCharactersMakeNoNewNumber();
    void enterSavesAndNeverCloses();
    void recordFromTemplate();
    void missingTemplateGivesEmptyRecord();
    void templateMode_data();
    void templateMode();
    void pasteSplitsName_data();
    void pasteSplitsName();
    void pastedLoneSurrogateIsStoredAsReplacement();
    void finishYearFromIssueDate();
    void blankDateCalendarOpensOnToday();
    void typedDates_data();
    void typedDates();
    void failedSaveKeepsInput_data();
    void failedSaveKeepsInput();
    void failedTemplateCopyLeavesNothing();
    void openersBindTheRecord_data();
    void openersBindTheRecord();
    void formListsOfferTheirColumn_data();
    void formListsOfferTheirColumn();
    void printAfterBlankCheck_data();
    void printAfterBlankCheck();
    void spellCheckingAttached();
    void transactionGuard();

private:
    // Shows a new dialog after setup; the answerer takes the application-
    // modal dialog as the first window it sees.
    DocumentEditDialog *open(const std::function<void(DocumentEditDialog *)> &setup);
    // Clicks the button in code, so neither focus nor an active window is needed. A test that
    // expects a message box has to register its answer before calling this.
    void save(DocumentEditDialog *dialog) { button(dialog, "pushButtonSave")->click(); }

    // Filled anew by each init(), together with the database the ids refer to.
    Fixture m_f;
    // Replaced for each test, so expectations and the list of windows seen do not carry over.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

// Runs once, before the first init(). What it sets holds for the whole process: no test sets the
// locale, the product type or the reports again.
void TestDocumentDialog::initTestCase()
{
    // As the program runs.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
}

// Runs before each test and each data row, so rows of the same test do not see each other's
// records either. If a check fails here, Qt Test does not run the test itself.
void TestDocumentDialog::init()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    m_f = insertFixture();
    QVERIFY(m_f.template2 > 0);
    m_answerer = std::make_unique<ModalAnswerer>();
}

// Runs after a failed check as well, since a failing QVERIFY or QCOMPARE merely returns from the
// test function. It therefore has to deal with dialogs left open and with a database left
// read-only.
void TestDocumentDialog::cleanup()
{
    // A dialog takes its popups and child dialogs with it.
    QList<QPointer<QWidget>> dialogs;
    // The dialogs are gathered first and deleted in a second loop. Deleting one may take others
    // with it; the QPointer of such a dialog turns null, and deleting null does nothing.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<DocumentEditDialog *>(w))
            dialogs << w;
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
    // Objects given to deleteLater() normally wait for an event loop. Sending the DeferredDelete
    // events by hand destroys them now, before the answerer goes and before the next test replaces
    // the database.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_answerer.reset();
    // failedSaveKeepsInput() makes the connection read-only. If one of its checks fails before it
    // has switched that off again, this line does so.
    QSqlQuery(QStringLiteral("PRAGMA query_only = 0"));
}

// Runs setup before the dialog is shown, so the tests see a dialog whose record or template was
// already chosen when it appeared. As setup is finished when this returns, a caller's lambda may
// capture local variables by reference. The dialog has no parent: the test deletes it, or
// cleanup() does.
DocumentEditDialog *TestDocumentDialog::open(const std::function<void(DocumentEditDialog *)> &setup)
{
    auto *dialog = new DocumentEditDialog(nullptr);
    setup(dialog);
    // The empty handler leaves the dialog open for the test to work with. It has to be registered
    // before show().
    m_answerer->expectDialog([](QWidget *) {}, "DocumentEditDialog");
    dialog->show();
    if (!m_answerer->waitUntilAnswered())
        qWarning("the record dialog was not seen");
    return dialog;
}

// Looks at the dialog as its constructor leaves it: the empty setup calls neither setDocument()
// nor createFromTemplate().
void TestDocumentDialog::construction()
{
    DocumentEditDialog *d = open([](DocumentEditDialog *) {});
    QCOMPARE(d->windowTitle(), QStringLiteral("Выдача документа"));
    // With this attribute closing the dialog also destroys it, so a pointer to it must not be used
    // after a close. enterSavesAndNeverCloses() depends on the same attribute.
    QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QVERIFY(d->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    // View mode with nothing loaded: only the FRDO and print buttons work.
    QVERIFY(!button(d, "pushButtonEdit")->isHidden());
    QVERIFY(button(d, "pushButtonSave")->isHidden());
    QVERIFY(!button(d, "pushButtonAdditonal")->isEnabled());
    QVERIFY(!button(d, "pushButtonCertificate")->isEnabled());
    QVERIFY(button(d, "pushButtonFrdo")->isEnabled());
    QVERIFY(button(d, "pushButtonPrint")->isEnabled());
    QVERIFY(!child<QGroupBox>(d, "groupBoxFio1")->isEnabled());

    auto *classes = child<QComboBox>(d, "comboBoxClass");
    QStringList items;
    for (int i = 0; i < classes->count(); ++i)
        items << classes->itemText(i);
    // The order counts as well as the content: 9 comes first and is the class selected at the
    // start. These are 8 items, from which storedRecordShownAndKept() derives its 9.
    QCOMPARE(items, QStringList({ "9", "11", "12", "5", "6", "7", "8", "10" }));
    QCOMPARE(classes->currentText(), QStringLiteral("9"));
    // As nothing can be typed here, a stored class outside the list can be shown only through an
    // item added for it; storedRecordShownAndKept() checks that.
    QVERIFY(!classes->isEditable());
    // The class letters stored so far are offered, the text left empty.
    auto *letters = child<QComboBox>(d, "comboBoxClassLetter");
    QVERIFY(letters->findText(QStringLiteral("А")) >= 0);
    QVERIFY(letters->findText(QStringLiteral("Б")) >= 0);
    QCOMPARE(letters->currentText(), QString());
    QVERIFY(child<QComboBox>(d, "comboBoxFinishYear")->lineEdit());
    // This field shows the time of the last save, which the dialog sets itself;
    // newRecordWritesEveryColumn() compares it with the stored editDate.
    QVERIFY(edit(d, "lineEditDate")->isReadOnly());
    // A QDialog clicks its default button when Enter is pressed in a line edit. The tests that
    // save with the Return key depend on this.
    QVERIFY(child<QPushButton>(d, "pushButtonSave")->isDefault());
    QCOMPARE(button(d, "pushButtonAdditonal")->text(),
        QStringLiteral("Приложение к \nаттестату/свидетельству"));
}

// Fills in a new record through the widgets, leaves the issue and protocol dates alone, and
// compares the stored row column by column.
void TestDocumentDialog::newRecordWritesEveryColumn()
{
    // Template id 0 means no template: the dialog starts an empty new record, already in edit
    // mode.
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->createFromTemplate(0); });
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    QVERIFY(!button(d, "pushButtonSave")->isHidden());
    QVERIFY(!button(d, "pushButtonPrint")->isEnabled());
    QVERIFY(!button(d, "pushButtonFrdo")->isEnabled());
    // Untouched dates show blank.
    for (const char *name : { "dateEditBirth", "dateEditIssue", "dateEditProtocol" })
        QCOMPARE(child<DateField>(d, name)->text(), QString());

    typeText(edit(d, "lineEditFio_1"), QStringLiteral("Сидоров"));
    typeText(edit(d, "lineEditFio_2"), QStringLiteral("Сидор"));
    typeText(edit(d, "lineEditFio_3"), QStringLiteral("Сидорович"));
    auto *birth = child<DateField>(d, "dateEditBirth");
    // The click near the left edge gives the field the focus before the keys arrive, as it would
    // for a user.
    QTest::mouseClick(birth, Qt::LeftButton, {}, QPoint(8, birth->height() / 2));
    QTest::keyClicks(birth, QStringLiteral("31.12.2008"));
    auto *classes = child<QComboBox>(d, "comboBoxClass");
    dialogtest::chooseItem(classes, classes->findText(QStringLiteral("11")));
    typeText(child<QComboBox>(d, "comboBoxClassLetter")->lineEdit(), QStringLiteral("В"));
    // The leading zero is deliberate: the column has to keep 0123456789 as text, and a number
    // would lose the zero.
    QTest::keyClicks(edit(d, "lineEditZelNumber"), QStringLiteral("0123456789"));
    typeText(child<QComboBox>(d, "comboBoxFinishYear")->lineEdit(), QStringLiteral("2026"));
    typeText(edit(d, "lineEditProtocolNumber"), QStringLiteral("42-у"));
    tick(child<QCheckBox>(d, "checkBoxDuplicate"));
    tick(child<QCheckBox>(d, "checkBoxisExcellent"));
    typeText(edit(d, "lineEditRegNumber"), QStringLiteral("Р-7"));
    typeText(edit(d, "lineEditComment"), QStringLiteral("выдан лично"));

    const int before = recordCount();
    // The save is enclosed between two readings of the clock. The stored editDate must lie between
    // them, ends included, because all three are cut to whole seconds and may be equal. Comparing
    // them as strings works since year, month, day and time stand in falling order with fixed
    // widths.
    const QString from
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    save(d);
    const QString to = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(recordCount(), before + 1);
    const int id = d->documentId();
    QVERIFY(id > 0);

    const QVariantMap row = rowOf(id);
    // The two dates left alone and the unused comment are expected as empty strings. The ticked
    // boxes are expected as 1.
    const QVariantMap expected { { "fio1", "Сидоров" }, { "fio2", "Сидор" },
        { "fio3", "Сидорович" }, { "birthDate", "2008-12-31" }, { "classNumber", "11" },
        { "classLetter", "В" }, { "issueDate", "" }, { "protocolDate", "" },
        { "zelNumber", "0123456789" }, { "finishYear", "2026" }, { "protocolNumber", "42-у" },
        { "isDuplicate", "1" }, { "isExcellent", "1" }, { "isTemplate", "0" },
        { "regNumber", "Р-7" }, { "customComment", "выдан лично" }, { "comment", "" } };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // A NULL column also converts to an empty string, so the comparison below could not tell
        // it from the empty text expected for issueDate. This check has to come first.
        QVERIFY2(!row.value(it.key()).isNull(), qPrintable(it.key()));
        QCOMPARE(row.value(it.key()).toString(), it.value().toString());
    }
    const QString editDate = row.value("editDate").toString();
    QVERIFY2(editDate >= from && editDate <= to, qPrintable(editDate));
    // Columns the dialog does not own stay untouched.
    QVERIFY(row.value("addInfo").isNull());
    QVERIFY(row.value("fio1_").isNull());

    // Back in view mode, showing what was stored.
    QVERIFY(button(d, "pushButtonSave")->isHidden());
    QVERIFY(!button(d, "pushButtonEdit")->isHidden());
    QVERIFY(button(d, "pushButtonAdditonal")->isEnabled());
    QVERIFY(button(d, "pushButtonCertificate")->isEnabled());
    QVERIFY(button(d, "pushButtonPrint")->isEnabled());
    // The dialog shows the same edit time as the row just read, so it displays what was stored and
    // not merely what was typed.
    QCOMPARE(edit(d, "lineEditDate")->text(), editDate);
    QCOMPARE(child<DateField>(d, "dateEditIssue")->text(), QString());
}

// Saves a record holding values that the form would not let a user enter. Changing one unrelated
// field must leave them as they were.
void TestDocumentDialog::storedRecordShownAndKept()
{
    // A class the list does not offer and a blank number with letters, as an
    // import may leave them.
    const int odd = insertRow("ZelDocuments",
        { { "isTemplate", 0 }, { "fio1", "Необычный" }, { "classNumber", "4" },
            { "zelNumber", "AB-1" }, { "issueDate", "2024-05-30" }, { "isExcellent", "1" } });
    DocumentEditDialog *d = open([odd](DocumentEditDialog *d) { d->setDocument(odd); });
    QCOMPARE(child<QComboBox>(d, "comboBoxClass")->currentText(), QStringLiteral("4"));
    // Letters cannot be typed into this field: blankNumberCheck() types 12ab345 and gets 12345. A
    // loaded value has to appear in full all the same, or the next save would shorten it.
    QCOMPARE(edit(d, "lineEditZelNumber")->text(), QStringLiteral("AB-1"));
    QVERIFY(child<QCheckBox>(d, "checkBoxisExcellent")->isChecked());
    QCOMPARE(child<DateField>(d, "dateEditIssue")->date(), QDate(2024, 5, 30));
    // View mode: inputs disabled; the record's own dialogs may be opened.
    QVERIFY(!child<QGroupBox>(d, "groupBoxFio2_9")->isEnabled());
    QVERIFY(!child<QCheckBox>(d, "checkBoxDuplicate")->isEnabled());
    QVERIFY(button(d, "pushButtonAdditonal")->isEnabled());

    button(d, "pushButtonEdit")->click();
    QVERIFY(child<QGroupBox>(d, "groupBoxFio2_9")->isEnabled());
    QVERIFY(!button(d, "pushButtonPrint")->isEnabled());
    // The comment is the one field changed, so the class, number and date compared below have to
    // come through the save on their own.
    retype(edit(d, "lineEditComment"), QStringLiteral("только примечание"));
    save(d);
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
    const QVariantMap row = rowOf(odd);
    QCOMPARE(row.value("classNumber").toString(), QStringLiteral("4"));
    QCOMPARE(row.value("zelNumber").toString(), QStringLiteral("AB-1"));
    QCOMPARE(row.value("issueDate").toString(), QStringLiteral("2024-05-30"));
    QCOMPARE(row.value("customComment").toString(), QStringLiteral("только примечание"));
    // The extra item is offered once, also after the reload.
    QCOMPARE(child<QComboBox>(d, "comboBoxClass")->findText(QStringLiteral("4")),
        child<QComboBox>(d, "comboBoxClass")->count() - 1);
    // The 8 classes of the form and the added 4 make 9. The dialog has loaded the record twice by
    // now, before the edit and after the save, and adding the item each time would give 10.
    QCOMPARE(child<QComboBox>(d, "comboBoxClass")->count(), 9);

    // Every save rewrites the edit time, even with nothing changed.
    QSqlQuery(QStringLiteral("UPDATE ZelDocuments SET editDate='2000-01-01 00:00:00'"));
    button(d, "pushButtonEdit")->click();
    save(d);
    // The backdated text starts with 2000 and so sorts before 2001, while a time written by this
    // save sorts after it. No exact clock time is needed.
    QVERIFY(rowOf(odd).value("editDate").toString() > QStringLiteral("2001"));
}

// Each row says what is typed and whether the save is refused. For refused rows the stored column
// is not looked at and stays empty.
void TestDocumentDialog::blankNumberCheck_data()
{
    QTest::addColumn<bool>("existing"); // re-save record1 instead of a new record
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("refused");

    QTest::newRow("another record's") << false << "11111111111111" << false << "" << true;
    // The number belongs to the fixture's first template, so a template's number counts as taken
    // for a record too.
    QTest::newRow("a template's") << false << "33333333333333" << false << "" << true;
    // With the duplicate box ticked the same number is accepted, since a duplicate repeats the
    // number of its original.
    QTest::newRow("another's, as a duplicate")
        << false << "11111111111111" << true << "11111111111111" << false;
    // Nothing is typed, so record1 keeps its loaded number. The check has to leave out the row
    // being saved, or no record could be saved a second time.
    QTest::newRow("its own, saved again") << true << "" << false << "11111111111111" << false;
    // record2 already has an empty number. Empty numbers must not collide, or only one record
    // could be without a number.
    QTest::newRow("empty, as another record has") << false << "" << false << "" << false;
    QTest::newRow("letters are not taken") << false << "12ab345" << false << "12345" << false;
    // Sixteen digits are typed and the field takes the first 14; the final 5 and 6 are dropped.
    QTest::newRow("at most 14 digits")
        << false << "1234567890123456" << false << "12345678901234" << false;
}

// Runs through both outcomes of a save. A refusal must leave the database, the typed number and
// edit mode as they were; an accepted save emits the signal once and stores the expected number.
void TestDocumentDialog::blankNumberCheck()
{
    QFETCH(bool, existing);
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);
    QFETCH(QString, stored);
    QFETCH(bool, refused);

    const int id = m_f.record1;
    DocumentEditDialog *d = open([existing, id](DocumentEditDialog *d) {
        if (existing)
            d->setDocument(id);
        else
            d->setDocument(-1);
    });
    if (existing)
        button(d, "pushButtonEdit")->click();
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Номеров"));
    QTest::keyClicks(edit(d, "lineEditZelNumber"), typed);
    auto *duplicateBox = child<QCheckBox>(d, "checkBoxDuplicate");
    // tick() changes the box from its present state, so it is called only when that state differs
    // from the wanted one.
    if (duplicateBox->isChecked() != duplicate)
        tick(duplicateBox);
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    const int before = recordCount();

    // The answer is registered before the save, because the message box comes up in the course of
    // it. Accepted rows register none.
    if (refused)
        m_answerer->expectMessageBox(QMessageBox::Ok);
    save(d);
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    if (refused) {
        const auto &box = m_answerer->seen().last();
        QCOMPARE(box.title, QStringLiteral("Внимание!"));
        QCOMPARE(box.text,
            QStringLiteral("Невозможно сохранить документ:\nНомер бланка диплома не уникален!\n"));
        QCOMPARE(updated.count(), 0);
        QCOMPARE(recordCount(), before);
        QVERIFY(!button(d, "pushButtonSave")->isHidden());
        QCOMPARE(edit(d, "lineEditZelNumber")->text(), typed);
        return;
    }
    QCOMPARE(updated.count(), 1);
    // Saving record1 again updates its row, so the count stays the same; a new record adds one.
    QCOMPARE(recordCount(), existing ? before : before + 1);
    QCOMPARE(rowOf(d->documentId()).value("zelNumber").toString(), stored);
}

void TestDocumentDialog::blankNumberStoredWithBlanks_data()
{
    // How another record stores a number: blanks and tabs around the stored
    // text do not make it another number; a blank inside, or another digit,
    // does.
    QTest::addColumn<QString>("stored"); // an SQL literal
    QTest::addColumn<bool>("refused");

    // The first column is put into the UPDATE as it stands, which is why the text rows carry their
    // own SQL quotes and why NULL, a blob or an expression can be given too. Each row is checked
    // against the typed number 4242.
    QTest::newRow("blanks before") << "'   4242'" << true;
    QTest::newRow("blanks after") << "'4242  '" << true;
    QTest::newRow("blanks around") << "' 4242 '" << true;
    // SQLite does not treat a blob as equal to a text, even when the bytes are the same. A plain
    // comparison of column and number would miss this row, so the check has to compare the text.
    QTest::newRow("stored as bytes") << "X'34323432'" << true;
    QTest::newRow("a longer number") << "'42420'" << false;
    // Without its leading blank this is 42420, which merely begins with 4242. A search by prefix
    // would refuse it wrongly.
    QTest::newRow("a longer number after blanks") << "' 42420'" << false;
    // Four characters long like the typed number, but just 424 once the blank is gone, so equal
    // length alone must not count as a match.
    QTest::newRow("a shorter number with a blank") << "'424 '" << false;
    // An ordinary blank between digits keeps two numbers apart. The no-break spaces in
    // invisibleCharactersMakeNoNewNumber_data() are treated differently: they are ignored.
    QTest::newRow("a blank inside") << "'42 42'" << false;
    // An SQL expression that appends a tab. SQLite's trim() with one argument removes spaces
    // alone, so tabs have to be named to it or handled in another way.
    QTest::newRow("a tab after") << "'4242' || char(9)" << true;
    QTest::newRow("no number") << "NULL" << false;
}

// Rewrites the number of record1 directly in the database, past the limits of the form, then tries
// to save a new record with 4242.
void TestDocumentDialog::blankNumberStoredWithBlanks()
{
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    QSqlQuery update;
    QVERIFY(update.exec(QStringLiteral("UPDATE ZelDocuments SET zelNumber = %1 WHERE zelId = %2")
                            .arg(stored)
                            .arg(m_f.record1)));

    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Номеров"));
    QTest::keyClicks(edit(d, "lineEditZelNumber"), QStringLiteral("4242"));
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    if (refused)
        m_answerer->expectMessageBox(QMessageBox::Ok);
    save(d);
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    // The signal goes out once for an accepted save and not at all for a refused one.
    QCOMPARE(updated.count(), refused ? 0 : 1);
    if (refused)
        QCOMPARE(m_answerer->seen().last().text,
            QStringLiteral("Невозможно сохранить документ:\nНомер бланка диплома не уникален!\n"));
}

// A duplicate carries its original's number; the original, and any record
// that is no duplicate, is checked against the records that are no
// duplicates only.
void TestDocumentDialog::duplicateLeavesItsOriginalSavable()
{
    const QString number = QStringLiteral("11111111111111");
    // The original's number with blanks around it is the same number.
    QVERIFY(
        QSqlQuery().exec(QStringLiteral("UPDATE ZelDocuments SET zelNumber=' %1 ' WHERE zelId=%2")
                             .arg(number)
                             .arg(m_f.record1)));

    // The duplicate, typed as the clerk does and saved with Enter.
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Иванов"));
    tick(child<QCheckBox>(d, "checkBoxDuplicate"));
    QTest::keyClicks(edit(d, "lineEditZelNumber"), number);
    QTest::keyClick(edit(d, "lineEditZelNumber"), Qt::Key_Return);
    // A positive id shows that the record was stored, and the loop further down opens the
    // duplicate again by it.
    const int duplicate = d->documentId();
    QVERIFY(duplicate > 0);
    QCOMPARE(rowOf(duplicate).value("zelNumber").toString(), number);
    QCOMPARE(rowOf(duplicate).value("isDuplicate").toInt(), 1);
    delete d;

    // The original is saved again and again.
    for (const QString &name : { QStringLiteral("Иванова"), QStringLiteral("Иванов") }) {
        const int id = m_f.record1;
        d = open([id](DocumentEditDialog *d) { d->setDocument(id); });
        button(d, "pushButtonEdit")->click();
        retype(edit(d, "lineEditFio_1"), name);
        // Taken after open(), so the dialog itself is already counted. An unchanged size after the
        // Return key shows that the save brought up no window.
        const int boxes = m_answerer->seen().size();
        QTest::keyClick(edit(d, "lineEditFio_1"), Qt::Key_Return);
        QVERIFY2(m_answerer->allAnswered() && m_answerer->seen().size() == boxes,
            qPrintable(m_answerer->report()));
        QCOMPARE(rowOf(m_f.record1).value("fio1").toString(), name);
        delete d;
    }

    // Neither a new record nor the duplicate turned back into a record of
    // its own takes the original's number.
    const int before = recordCount();
    // The id -1 stands for a new record that types the number; the other pass opens the stored
    // duplicate, which already has the number and merely loses its tick.
    for (int id : { -1, duplicate }) {
        d = open([id](DocumentEditDialog *d) { d->setDocument(id); });
        if (id > 0) {
            button(d, "pushButtonEdit")->click();
            // The stored duplicate opens with the box ticked, so this clears it. The check after
            // the branches confirms that both passes go on with the box empty.
            tick(child<QCheckBox>(d, "checkBoxDuplicate"));
        } else {
            retype(edit(d, "lineEditFio_1"), QStringLiteral("Сидоров"));
            QTest::keyClicks(edit(d, "lineEditZelNumber"), number);
        }
        QVERIFY(!child<QCheckBox>(d, "checkBoxDuplicate")->isChecked());
        m_answerer->expectMessageBox(QMessageBox::Ok);
        QTest::keyClick(edit(d, "lineEditFio_1"), Qt::Key_Return);
        QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
            qPrintable(m_answerer->report()));
        QCOMPARE(m_answerer->seen().last().text,
            QStringLiteral("Невозможно сохранить документ:\nНомер бланка диплома не уникален!\n"));
        delete d;
    }
    QCOMPARE(recordCount(), before);
    // The refused save has changed nothing: the row is still marked as a duplicate, although the
    // box was cleared in the dialog.
    QCOMPARE(rowOf(duplicate).value("isDuplicate").toInt(), 1);
}

// A stored number that carries characters nobody sees, or full-width
// digits, is the number a clerk types in plain digits: the new record is
// refused. A number that differs in a digit stays free.
void TestDocumentDialog::invisibleCharactersMakeNoNewNumber_data()
{
    QTest::addColumn<QString>("stored"); // record1's number
    QTest::addColumn<bool>("refused");

    // The test types 05224000301. Most stored forms here are the same eleven digits with something
    // added or written differently, so a comparison of the raw text would take them for other
    // numbers.
    QTest::newRow("zero-width space") << QStringLiteral("05224\u200B000301") << true;
    QTest::newRow("no-break spaces grouping digits")
        << QStringLiteral("05\u00A0224\u00A0000\u00A0301") << true;
    QTest::newRow("soft hyphen") << QStringLiteral("0522400\u00AD0301") << true;
    // These are separate Unicode characters, not a matter of font. Dropping invisible characters
    // would not be enough here: each digit has to be mapped to its plain form before the
    // comparison.
    QTest::newRow("full-width digits")
        << QStringLiteral("\uFF10\uFF15\uFF12\uFF12\uFF14\uFF10\uFF10\uFF10\uFF13\uFF10\uFF11")
        << true;
    // Without the zero-width space this is 05224000302, which differs from the typed number in the
    // last digit. It shows that the check ignores the mark and does not refuse a number merely for
    // having one.
    QTest::newRow("another number, invisibly marked")
        << QStringLiteral("05224\u200B000302") << false;
}

// Writes the odd number straight into record1, then types the plain digits into a new record and
// saves with Return from the number field.
void TestDocumentDialog::invisibleCharactersMakeNoNewNumber()
{
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    QSqlQuery update;
    update.prepare(QStringLiteral("UPDATE ZelDocuments SET zelNumber=:number WHERE zelId=:id"));
    update.bindValue(QStringLiteral(":number"), stored);
    update.bindValue(QStringLiteral(":id"), m_f.record1);
    QVERIFY(update.exec());

    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Номеров"));
    QTest::keyClicks(edit(d, "lineEditZelNumber"), QStringLiteral("05224000301"));
    const int before = recordCount();
    if (refused)
        m_answerer->expectMessageBox(QMessageBox::Ok);
    QTest::keyClick(edit(d, "lineEditZelNumber"), Qt::Key_Return);
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    if (refused) {
        QCOMPARE(m_answerer->seen().last().text,
            QStringLiteral("Невозможно сохранить документ:\nНомер бланка диплома не уникален!\n"));
        QCOMPARE(recordCount(), before);
        return;
    }
    QCOMPARE(recordCount(), before + 1);
    // Stored just as typed: the accepted number goes into the column in plain digits.
    QCOMPARE(rowOf(d->documentId()).value("zelNumber").toString(), QStringLiteral("05224000301"));
    // The stored number is left as it was written.
    QCOMPARE(rowOf(m_f.record1).value("zelNumber").toString(), stored);
}

void TestDocumentDialog::enterSavesAndNeverCloses()
{
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    // The dialog destroys itself when closed, so d could dangle after a close. The QPointer
    // becomes null in that case and can be tested without touching the object.
    QPointer<DocumentEditDialog> guard(d);
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    QLineEdit *name = edit(d, "lineEditFio_1");
    typeText(name, QStringLiteral("Энтеров"));
    QTest::keyClick(name, Qt::Key_Return);
    // A close would only schedule the deletion. Carrying out the pending deletions here lets the
    // guard notice it at once; the visibility check below covers a dialog that was merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard);
    QVERIFY(d->isVisible());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(rowOf(d->documentId()).value("fio1").toString(), QStringLiteral("Энтеров"));
}

// Follows a template into a new record: what is prefilled, what the first save copies from the
// other tables, and that a later save does not copy again.
void TestDocumentDialog::recordFromTemplate()
{
    // Kept to compare with the row after the save, which shows that no column of the template was
    // changed.
    const QVariantMap templateBefore = rowOf(m_f.template1);
    DocumentEditDialog *d
        = open([this](DocumentEditDialog *d) { d->createFromTemplate(m_f.template1); });
    // The template's values prefill the new record; its name does not.
    QCOMPARE(edit(d, "lineEditFio_1")->text(), QString());
    QCOMPARE(edit(d, "lineEditProtocolNumber")->text(), QStringLiteral("5-п"));
    QCOMPARE(child<QComboBox>(d, "comboBoxClassLetter")->currentText(), QStringLiteral("А"));
    // The record has no row in the database yet, so there is nothing the supplement could be
    // attached to until the first save.
    QVERIFY(!button(d, "pushButtonAdditonal")->isEnabled());

    typeText(edit(d, "lineEditFio_1"), QStringLiteral("Новиков"));
    // The template's own blank number would be refused: records get their own.
    edit(d, "lineEditZelNumber")->clear();
    QTest::keyClicks(edit(d, "lineEditZelNumber"), QStringLiteral("44444444444444"));
    save(d);
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
    const int id = d->documentId();
    QVERIFY(id > 0 && id != m_f.template1);

    const QVariantMap row = rowOf(id);
    QCOMPARE(row.value("isTemplate").toInt(), 0);
    QCOMPARE(row.value("fio1").toString(), QStringLiteral("Новиков"));
    QCOMPARE(row.value("protocolDate").toString(), QStringLiteral("2025-06-15"));
    QCOMPARE(row.value("issueDate").toString(), QStringLiteral("2025-06-25"));
    QCOMPARE(row.value("customComment").toString(), QStringLiteral("из шаблона"));
    // A new record without a template leaves this column NULL, as newRecordWritesEveryColumn()
    // shows. The text here can only have come from the template.
    QCOMPARE(row.value("addInfo").toString(), QStringLiteral("сведения шаблона"));
    QCOMPARE(rowsOf(subjectsSql(id)), rowsOf(subjectsSql(m_f.template1)));
    // Two empty lists would also be equal, so the line above needs this size to show that subjects
    // were copied at all.
    QCOMPARE(rowsOf(subjectsSql(id)).size(), 3);
    QCOMPARE(rowsOf(certificatesSql(id)), rowsOf(certificatesSql(m_f.template1)));
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelFrdo WHERE zelId=%1 AND "
                                    "birthPlace='г. Энск'")
                         .arg(id)),
        1);
    // The template is left as it was.
    QCOMPARE(rowOf(m_f.template1), templateBefore);
    // The subjects are copied and not moved: the template still has its own three.
    QCOMPARE(rowsOf(subjectsSql(m_f.template1)).size(), 3);

    // A second save updates the record and copies nothing more.
    const int records = recordCount();
    // If the dialog still remembered the template after the first save, this second one would
    // bring the subjects to 6 and the study-certificate rows to 2.
    button(d, "pushButtonEdit")->click();
    retype(edit(d, "lineEditFio_2"), QStringLiteral("Никита"));
    save(d);
    QCOMPARE(d->documentId(), id);
    QCOMPARE(recordCount(), records);
    QCOMPARE(rowsOf(subjectsSql(id)).size(), 3);
    QCOMPARE(rowsOf(certificatesSql(id)).size(), 1);
    QCOMPARE(rowOf(id).value("fio2").toString(), QStringLiteral("Никита"));
}

// The id 987654 belongs to no fixture row. The dialog has to behave as for an empty new record:
// the save succeeds, adds no subjects and leaves addInfo NULL.
void TestDocumentDialog::missingTemplateGivesEmptyRecord()
{
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->createFromTemplate(987654); });
    QCOMPARE(edit(d, "lineEditProtocolNumber")->text(), QString());
    typeText(edit(d, "lineEditFio_1"), QStringLiteral("Сиротин"));
    const int details = countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails"));
    save(d);
    QVERIFY(d->documentId() > 0);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails")), details);
    QVERIFY(rowOf(d->documentId()).value("addInfo").isNull());
}

void TestDocumentDialog::templateMode_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new template") << false;
    QTest::newRow("stored template") << true;
}

// Takes a new and a stored template through editing and saving, and repeats the same look check
// after each change of mode.
void TestDocumentDialog::templateMode()
{
    QFETCH(bool, existing);
    const int templ = m_f.template2;
    DocumentEditDialog *d = open([existing, templ](DocumentEditDialog *d) {
        // The record is chosen first and template mode switched on afterwards, for a new and for a
        // stored template alike.
        d->setDocument(existing ? templ : -1);
        d->setTemplateMode(true);
    });
    // Called again after each switch between view and edit mode, because a switch enables and
    // disables inputs and must not bring back those a template does not have. A check that fails
    // in here returns from the lambda only; the test is still marked as failed.
    auto checkTemplateLook = [d] {
        QCOMPARE(d->windowTitle(), QStringLiteral("Реактирование шаблона"));
        QCOMPARE(child<QGroupBox>(d, "groupBoxFio1")->title(), QStringLiteral("Название шаблона"));
        QVERIFY(child<QGroupBox>(d, "groupBoxFio2")->isHidden());
        QVERIFY(child<QGroupBox>(d, "groupBoxFio3")->isHidden());
        QVERIFY(button(d, "pushButtonPrint")->isHidden());
        QVERIFY(!edit(d, "lineEditZelNumber")->isEnabled());
        QVERIFY(!child<QGroupBox>(d, "groupBoxRegNumber")->isEnabled());
        QVERIFY(!child<DateField>(d, "dateEditBirth")->isEnabled());
    };
    checkTemplateLook();
    // A stored template opens in view mode and needs the Edit button; a new one can be typed into
    // at once.
    if (existing) {
        QCOMPARE(edit(d, "lineEditFio_1")->text(), QStringLiteral("Шаблон 11Б"));
        button(d, "pushButtonEdit")->click();
        checkTemplateLook();
        QVERIFY(child<QGroupBox>(d, "groupBoxFio1")->isEnabled());
    }
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Шаблон 10В"));
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    save(d);
    QCOMPARE(updated.count(), 1);
    const int id = d->documentId();
    QVERIFY(existing ? id == templ : id > 0);
    QCOMPARE(rowOf(id).value("isTemplate").toInt(), 1);
    QCOMPARE(rowOf(id).value("fio1").toString(), QStringLiteral("Шаблон 10В"));
    // The view must leave templates out, so that the saved row is found in the table but not
    // through ViewZelDocuments.
    QCOMPARE(
        countOf(QStringLiteral("SELECT COUNT(*) FROM ViewZelDocuments WHERE zelId=%1").arg(id)), 0);
    // Saved and in view mode, still a template; editing again keeps it so.
    checkTemplateLook();
    button(d, "pushButtonEdit")->click();
    checkTemplateLook();
    // A template's subjects go with it: the study-certificate and supplement
    // buttons work in view mode only.
    QVERIFY(!button(d, "pushButtonCertificate")->isEnabled());
}

void TestDocumentDialog::pasteSplitsName_data()
{
    QTest::addColumn<QString>("how"); // paste, type, template, load
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    // Surplus blanks before, between and after the words are dropped, so none of the three fields
    // gets an empty or padded name.
    QTest::newRow("three words") << "paste"
                                 << "  Иванов   Иван Иванович "
                                 << QStringList { "Иванов", "Иван", "Иванович" };
    // The words are counted from the end: the last is the patronymic, the one before it the first
    // name, and whatever precedes them stays together as the surname.
    QTest::newRow("four words") << "paste"
                                << "Салтыков Щедрин Михаил Евграфович"
                                << QStringList { "Салтыков Щедрин", "Михаил", "Евграфович" };
    // With two words the second one is the first name and the patronymic stays empty.
    QTest::newRow("two words") << "paste"
                               << "Иванов Иван" << QStringList { "Иванов", "Иван", "" };
    // There is nothing to split, but the blanks around the word are removed all the same.
    QTest::newRow("one word") << "paste"
                              << " Иванов  " << QStringList { "Иванов", "", "" };
    // Typed letter by letter, even with the same name on the clipboard.
    QTest::newRow("typing") << "type"
                            << "Иванов Иван Иванович"
                            << QStringList { "Иванов Иван Иванович", "", "" };
    QTest::newRow("template name")
        << "template"
        << "Шаблон для девятых классов" << QStringList { "Шаблон для девятых классов", "", "" };
    QTest::newRow("stored record")
        << "load"
        << "Иванов Иван Иванович" << QStringList { "Иванов Иван Иванович", "", "" };
}

// Splitting belongs to pasting into a record. Typing, loading a stored name and pasting a
// template's title must leave the whole text in the first field.
void TestDocumentDialog::pasteSplitsName()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QStringList, names);

    // The clipboard is filled in all cases, so a dialog that went by the clipboard's content
    // instead of the act of pasting would fail the typing and loading rows.
    QApplication::clipboard()->setText(text);
    const int stored = insertRow("ZelDocuments", { { "isTemplate", 0 }, { "fio1", text } });
    DocumentEditDialog *d = open([&](DocumentEditDialog *d) {
        if (how == QLatin1String("load")) {
            d->setDocument(stored);
            return;
        }
        d->setDocument(-1);
        d->setTemplateMode(how == QLatin1String("template"));
    });
    QLineEdit *surname = edit(d, "lineEditFio_1");
    if (how == QLatin1String("type"))
        typeText(surname, text);
    else if (how != QLatin1String("load"))
        surname->paste();
    // A loaded record is switched to edit mode before the check, so going into editing is shown
    // not to split the name either.
    if (how == QLatin1String("load"))
        button(d, "pushButtonEdit")->click();
    QCOMPARE(QStringList({ surname->text(), edit(d, "lineEditFio_2")->text(),
                 edit(d, "lineEditFio_3")->text() }),
        names);
}

// A lone surrogate on the clipboard would swallow the next letter in the
// register (SQLite pairs it with it): U+FFFD takes its place.
void TestDocumentDialog::pastedLoneSurrogateIsStoredAsReplacement()
{
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->createFromTemplate(0); });
    QLineEdit *surname = edit(d, "lineEditFio_1");
    // A high surrogate directly before a letter, with no low one to follow it. The comment below
    // gets the other case, a low surrogate at the end of the text.
    QApplication::clipboard()->setText(
        QStringLiteral("Петров ") + QChar(0xD800) + QStringLiteral("Ivan Петрович"));
    surname->setFocus();
    // Pasted with the keyboard shortcut, whereas pasteSplitsName() calls paste() directly.
    QTest::keyClick(surname, Qt::Key_V, Qt::ControlModifier);
    QLineEdit *comment = edit(d, "lineEditComment");
    QApplication::clipboard()->setText(QStringLiteral("копия") + QChar(0xDC00));
    comment->setFocus();
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(edit(d, "lineEditZelNumber"), QStringLiteral("777"));
    save(d);
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
    const int id = d->documentId();
    QVERIFY(id > 0);

    QSqlQuery q;
    // The casts to BLOB return the bytes as stored. Read as text they would first be converted to
    // a QString, which could hide a malformed sequence.
    q.prepare(QStringLiteral("SELECT CAST(fio1 AS BLOB), CAST(fio2 AS BLOB), "
                             "CAST(fio3 AS BLOB), CAST(customComment AS BLOB) "
                             "FROM ZelDocuments WHERE zelId=:id"));
    q.bindValue(QStringLiteral(":id"), id);
    QVERIFY(q.exec() && q.next());
    const QString r = QString(QChar(QChar::ReplacementCharacter));
    // The pasted name is split here too: the replacement character stays at the front of the first
    // name and the letters after it are all kept.
    const QStringList expected { QStringLiteral("Петров"), r + QStringLiteral("Ivan"),
        QStringLiteral("Петрович"), QStringLiteral("копия") + r };
    for (int i = 0; i < expected.size(); ++i) {
        const QByteArray bytes = q.value(i).toByteArray();
        QCOMPARE(bytes, expected.at(i).toUtf8());
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes); // well-formed UTF-8
    }
}

// The year is filled from the issue date only while it is empty, and only while a record is being
// edited, not when one is merely shown.
void TestDocumentDialog::finishYearFromIssueDate()
{
    // Both rows hold 2025 in the fixture. Without clearing them it could not be told whether a
    // year was loaded or derived.
    QSqlQuery(QStringLiteral("UPDATE ZelDocuments SET finishYear='' WHERE zelId IN (%1, %2)")
                  .arg(m_f.template1)
                  .arg(m_f.record1));
    // A new record: the cleared issue date fills nothing.
    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    QLineEdit *year = child<QComboBox>(d, "comboBoxFinishYear")->lineEdit();
    auto *issue = child<DateField>(d, "dateEditIssue");
    QCOMPARE(year->text(), QString());
    retype(issue, QStringLiteral("30.06.2024"));
    QCOMPARE(year->text(), QStringLiteral("2024"));
    // The year already holds 2024, so a second issue date does not replace it. A year typed by the
    // user is kept for the same reason.
    retype(issue, QStringLiteral("30.06.2023"));
    QCOMPARE(year->text(), QStringLiteral("2024"));
    // Back to blank: the year stays, and a blank date gives none.
    QTest::keySequence(year, QKeySequence::SelectAll);
    QTest::keyClick(year, Qt::Key_Delete);
    QTest::keySequence(issue, QKeySequence::SelectAll);
    QTest::keyClick(issue, Qt::Key_Delete);
    QCOMPARE(year->text(), QString());
    delete d;

    // Loading a template fills the year from its issue date.
    d = open([this](DocumentEditDialog *d) { d->createFromTemplate(m_f.template1); });
    // The template's issue date is 2025-06-25 and its year was cleared above, so 2025 can only
    // come from the date.
    QCOMPARE(child<QComboBox>(d, "comboBoxFinishYear")->currentText(), QStringLiteral("2025"));
    delete d;

    // A record shown in view mode is only shown.
    d = open([this](DocumentEditDialog *d) { d->setDocument(m_f.record1); });
    // record1 has an issue date in 2025 as well, yet its empty year has to stay empty on screen,
    // since showing a record must not alter it.
    QCOMPARE(child<QComboBox>(d, "comboBoxFinishYear")->currentText(), QString());
}

void TestDocumentDialog::blankDateCalendarOpensOnToday()
{
    DocumentEditDialog *d = open([this](DocumentEditDialog *d) { d->setDocument(m_f.record2); });
    button(d, "pushButtonEdit")->click();
    // record2 has no dates: all blank. Its birth date's calendar opens on
    // today; a stored date opens on that date.
    auto openCalendar = [](DateField *e) {
        QToolButton *arrow = e->findChild<QToolButton *>();
        // The pair -1, -1 stands for a missing or hidden arrow, and 0, 0 further down for a
        // calendar that did not appear. Neither can equal a real year and month, so the comparison
        // fails and its output tells which case it was.
        if (!arrow || !arrow->isVisible())
            return QPair<int, int>(-1, -1);
        QTest::mouseClick(arrow, Qt::LeftButton);
        QCalendarWidget *calendar = e->calendarWidget();
        const QPair<int, int> page(calendar->yearShown(), calendar->monthShown());
        const bool shown = calendar->isVisible();
        // Hides the window that holds the calendar, so the next opening starts from a closed one.
        // The page and the visibility were read before this.
        calendar->window()->hide();
        return shown ? page : QPair<int, int>(0, 0);
    };
    auto *birth = child<DateField>(d, "dateEditBirth");
    QCOMPARE(birth->text(), QString());
    const QDate today = QDate::currentDate();
    QCOMPARE(openCalendar(birth), qMakePair(today.year(), today.month()));
    // F4 opens it from the keyboard; Return takes the day shown.
    birth->setFocus();
    QTest::keyClick(birth, Qt::Key_F4);
    QCalendarWidget *calendar = birth->calendarWidget();
    QVERIFY(calendar->isVisible());
    // The key goes to the table view inside the calendar, as this is the widget that handles the
    // keyboard in a QCalendarWidget.
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(birth->date(), today);
    QCOMPARE(birth->text(), today.toString(QStringLiteral("dd.MM.yyyy")));
    retype(birth, QStringLiteral("14.02.2007"));
    QCOMPARE(openCalendar(birth), qMakePair(2007, 2));
    save(d);
    QCOMPARE(rowOf(m_f.record2).value("birthDate").toString(), QStringLiteral("2007-02-14"));
    // The calendar and the typing concerned the birth date alone, so the issue date still has to
    // read as blank after the save.
    QCOMPARE(rowOf(m_f.record2).value("issueDate").toString(), QString());
}

// Crosses three ways of reaching a field with blank and filled fields and with valid and invalid
// input. The shown column is the text left in the field, which need not have the form that is
// stored.
void TestDocumentDialog::typedDates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("holdsDate"); // 15.03.2010, else blank
    QTest::addColumn<QString>("reach"); // "tab", "click" or "ctrl+a"
    QTest::addColumn<QString>("keys"); // "" deletes the whole text
    QTest::addColumn<QString>("shown"); // the field's text once typed
    QTest::addColumn<QString>("stored"); // the column, or "refused"

    const QString birth = QStringLiteral("dateEditBirth");
    const QString issue = QStringLiteral("dateEditIssue");
    const QString order = QStringLiteral("dateEditProtocol");
    const QString no = QStringLiteral("refused");
    QTest::newRow("blank, tab, dotted") << birth << false << "tab"
                                        << "05.06.2026"
                                        << "05.06.2026"
                                        << "2026-06-05";
    // The dots are put in while typing: 05062026 turns into 05.06.2026.
    QTest::newRow("blank, tab, digits only") << issue << false << "tab"
                                             << "05062026"
                                             << "05.06.2026"
                                             << "2026-06-05";
    // The short form stays on screen as typed and gets its zeros only in the database, as
    // 2026-06-05.
    QTest::newRow("blank, click, short") << order << false << "click"
                                         << "5.6.2026"
                                         << "5.6.2026"
                                         << "2026-06-05";
    QTest::newRow("date, tab, dotted") << birth << true << "tab"
                                       << "05.06.2026"
                                       << "05.06.2026"
                                       << "2026-06-05";
    // Typing after a click replaces the date in the field instead of being inserted into it.
    QTest::newRow("date, click, dotted") << issue << true << "click"
                                         << "05.05.2009"
                                         << "05.05.2009"
                                         << "2009-05-05";
    QTest::newRow("date, ctrl+a, digits only") << order << true << "ctrl+a"
                                               << "05062026"
                                               << "05.06.2026"
                                               << "2026-06-05";
    QTest::newRow("date, ctrl+a, short") << birth << true << "ctrl+a"
                                         << "5.6.2026"
                                         << "5.6.2026"
                                         << "2026-06-05";
    // Blank is a valid value and not a refusal: the column expected here is an empty string.
    QTest::newRow("blank, tab, nothing typed")
        << birth << false << "tab" << QString() << QString() << QString();
    QTest::newRow("date, ctrl+a, deleted")
        << issue << true << "ctrl+a" << QString() << QString() << QString();
    // Each part is in range by itself, but the day does not exist. The text is neither corrected
    // nor cleared, so the user can see and mend it.
    QTest::newRow("no 31 February") << birth << false << "tab"
                                    << "31.02.2007"
                                    << "31.02.2007" << no;
    QTest::newRow("no month 13") << issue << true << "click"
                                 << "05.13.2007"
                                 << "05.13.2007" << no;
    QTest::newRow("incomplete") << order << false << "tab"
                                << "5.6"
                                << "5.6" << no;
    // The letters are dropped and the digits 1213 remain, shown as 12.13. Without a year this is
    // incomplete, so the save is refused.
    QTest::newRow("letters not taken")
        << birth << false << "tab" << QStringLiteral("Ж12Ж13") << "12.13" << no;
    // Just outside the lower end of the accepted years; the next row does the same for the upper
    // end with 2101.
    QTest::newRow("before 1900") << birth << true << "click"
                                 << "01.01.1899"
                                 << "01.01.1899" << no;
    QTest::newRow("after 2100") << order << true << "ctrl+a"
                                << "01.01.2101"
                                << "01.01.2101" << no;
    // The second dot adds nothing, so the month is not skipped and the result is 05.06.2026.
    QTest::newRow("separator never skips") << issue << true << "click"
                                           << "05..06.2026"
                                           << "05.06.2026"
                                           << "2026-06-05";
}

// Reaches one date field, types into it, leaves it with Tab and saves. Both outcomes are checked
// along with the other two dates, which must not change.
void TestDocumentDialog::typedDates()
{
    QFETCH(QString, field);
    QFETCH(bool, holdsDate);
    QFETCH(QString, reach);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    const QString old = QStringLiteral("2010-03-15");
    // All three columns get the same date, so each of them can serve as the field under test or as
    // one of the others. Blank cases use record2, which has no dates.
    const int id = holdsDate ? insertRow("ZelDocuments",
                       { { "isTemplate", 0 }, { "fio1", "Датов" }, { "birthDate", old },
                           { "issueDate", old }, { "protocolDate", old } })
                             : m_f.record2;
    DocumentEditDialog *d = open([id](DocumentEditDialog *d) { d->setDocument(id); });
    button(d, "pushButtonEdit")->click();
    d->activateWindow();
    // QApplication::focusWidget() is null unless a window of the program is active, so the focus
    // checks below have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(d));

    // Each date between the widgets of the form's focus order.
    const QMap<QString, QPair<const char *, const char *>> around {
        { "dateEditBirth", { "lineEditFio_3", "checkBoxDuplicate" } },
        { "dateEditIssue", { "lineEditRegNumber", "lineEditProtocolNumber" } },
        { "dateEditProtocol", { "lineEditProtocolNumber", "pushButtonSave" } }
    };
    const QString column = QMap<QString, QString> {
        { "dateEditBirth", "birthDate" }, { "dateEditIssue", "issueDate" },
        { "dateEditProtocol", "protocolDate" }
    }.value(field);
    auto *date = child<DateField>(d, qPrintable(field));
    QCOMPARE(date->text(), holdsDate ? QStringLiteral("15.03.2010") : QString());
    const QVariantMap before = rowOf(id);

    if (reach == QLatin1String("tab")) {
        // The focus is put on the widget before the date and moved on by a real Tab, so this also
        // checks the focus order of the form.
        QWidget *previous = child<QWidget>(d, around.value(field).first);
        previous->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(previous, Qt::Key_Tab);
    } else if (reach == QLatin1String("click")) {
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
    } else {
        date->setFocus(Qt::OtherFocusReason);
        QTest::keySequence(date, QKeySequence::SelectAll);
    }
    QCOMPARE(QApplication::focusWidget(), date);
    // Empty keys stand for deleting. Where the field is already blank, Delete has nothing to
    // remove and the field stays blank.
    if (keys.isEmpty())
        QTest::keyClick(date, Qt::Key_Delete);
    else
        typeText(date, keys);
    QCOMPARE(date->text(), shown);
    // Tab leaves the field whatever it holds.
    QTest::keyClick(date, Qt::Key_Tab);
    // Even an invalid date must not hold the focus back; it is judged at the save.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(d, around.value(field).second));
    QCOMPARE(date->text(), shown);

    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    if (stored == QLatin1String("refused")) {
        QVERIFY(!date->isAcceptable());
        // The red text marks the invalid date once the field has been left, before any save is
        // tried.
        QCOMPARE(date->palette().color(QPalette::Text), QColor(Qt::red));
        // The message names the field by the title of its group box. Taking it from the form keeps
        // the test right when that title is reworded.
        const QString label = child<QGroupBox>(d,
            field == QLatin1String("dateEditBirth")       ? "groupBox_15"
                : field == QLatin1String("dateEditIssue") ? "groupBox_14"
                                                          : "groupBox_18")
                                  ->title();
        m_answerer->expectMessageBox(
            QMessageBox::Ok, QStringLiteral("Неверная дата: «%1».").arg(label));
        save(d);
        QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
            qPrintable(m_answerer->report()));
        QCOMPARE(m_answerer->seen().last().title, QStringLiteral("Внимание!"));
        QCOMPARE(m_answerer->seen().last().text, QStringLiteral("Неверная дата: «%1».").arg(label));
        QCOMPARE(updated.count(), 0);
        // The whole row is compared, so a refused date must not let the other columns through
        // either.
        QCOMPARE(rowOf(id), before);
        QVERIFY(!button(d, "pushButtonSave")->isHidden());
        // The focus waits in the field for the dialog to be active again.
        QCOMPARE(d->focusWidget(), date);
        QCOMPARE(date->text(), shown);
    } else {
        save(d);
        QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
        QCOMPARE(updated.count(), 1);
        const QVariantMap row = rowOf(id);
        // A blank date is stored as an empty string. For record2, whose dates were not set before,
        // this shows that the save really wrote the column.
        QVERIFY(!row.value(column).isNull());
        QCOMPARE(row.value(column).toString(), stored);
        // The other dates as they were.
        for (const QString &other : QStringList { "birthDate", "issueDate", "protocolDate" })
            if (other != column)
                QCOMPARE(row.value(other).toString(), holdsDate ? old : QString());
    }
}

void TestDocumentDialog::failedSaveKeepsInput_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new record") << false;
    QTest::newRow("stored record") << true;
}

// Provokes a failure in the database itself instead of in the dialog's checks. The input has to
// survive, so that saving again is enough once the cause is gone.
void TestDocumentDialog::failedSaveKeepsInput()
{
    QFETCH(bool, existing);
    const int id = m_f.record1;
    DocumentEditDialog *d
        = open([existing, id](DocumentEditDialog *d) { d->setDocument(existing ? id : -1); });
    if (existing)
        button(d, "pushButtonEdit")->click();
    retype(edit(d, "lineEditFio_1"), QStringLiteral("Неудачин"));
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    const QVariantMap before = rowOf(id);
    const int records = recordCount();

    // SQLite now refuses writes on this connection but still answers queries, so the dialog goes
    // on working until it tries to store something.
    QSqlQuery(QStringLiteral("PRAGMA query_only = 1"));
    m_answerer->expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось сохранить документ."));
    save(d);
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    QCOMPARE(m_answerer->seen().last().title, QStringLiteral("Ошибка"));
    QCOMPARE(updated.count(), 0);
    QVERIFY(!button(d, "pushButtonSave")->isHidden());
    QCOMPARE(edit(d, "lineEditFio_1")->text(), QStringLiteral("Неудачин"));
    // A new record must keep the id -1 after the failure. With any other id the next save would
    // try to update a row that does not exist.
    QCOMPARE(d->documentId(), existing ? id : -1);

    // Writable again: the same input is saved once, a new record as new.
    QSqlQuery(QStringLiteral("PRAGMA query_only = 0"));
    QCOMPARE(rowOf(id), before);
    save(d);
    QCOMPARE(updated.count(), 1);
    // The failed attempt counts for nothing: the retry adds exactly one row for a new record and
    // none for a stored one.
    QCOMPARE(recordCount(), existing ? records : records + 1);
    QCOMPARE(rowOf(d->documentId()).value("fio1").toString(), QStringLiteral("Неудачин"));
    QVERIFY(button(d, "pushButtonSave")->isHidden());
}

// Saving a record made from a template writes to several tables. A failure halfway through has to
// undo all of them, and the retry must start from the beginning.
void TestDocumentDialog::failedTemplateCopyLeavesNothing()
{
    // The study-certificate copy fails after the subjects were copied.
    QVERIFY(
        QSqlQuery().exec(QStringLiteral("CREATE TRIGGER failCopy BEFORE INSERT ON ZelCertificates "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    DocumentEditDialog *d
        = open([this](DocumentEditDialog *d) { d->createFromTemplate(m_f.template1); });
    typeText(edit(d, "lineEditFio_1"), QStringLiteral("Копиров"));
    // The template's number was prefilled. Left in place, it would be refused as not unique before
    // the copying began, and the trigger would not be reached.
    edit(d, "lineEditZelNumber")->clear();
    QSignalSpy updated(d, &DocumentEditDialog::documentsUpdated);
    const int records = recordCount();
    const int details = countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails"));
    const int frdo = countOf(QStringLiteral("SELECT COUNT(*) FROM ZelFrdo"));

    m_answerer->expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось сохранить документ."));
    save(d);
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    QCOMPARE(updated.count(), 0);
    // The record and its subjects were written before the trigger struck, so unchanged counts show
    // that they were taken back together with the failed step.
    QCOMPARE(recordCount(), records);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails")), details);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelFrdo")), frdo);

    QVERIFY(QSqlQuery().exec(QStringLiteral("DROP TRIGGER failCopy")));
    // The failed save has not made the dialog forget its template: the same click now stores the
    // record with all its copies.
    save(d);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(recordCount(), records + 1);
    const int id = d->documentId();
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDocuments WHERE fio1='Копиров'")), 1);
    QCOMPARE(rowsOf(subjectsSql(id)), rowsOf(subjectsSql(m_f.template1)));
    QCOMPARE(rowsOf(certificatesSql(id)).size(), 1);
    // Exactly three more than before both attempts. Subjects left over from the first one would
    // show up here as six.
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelDetails")), details + 3);
    QCOMPARE(countOf(QStringLiteral("SELECT COUNT(*) FROM ZelFrdo")), frdo + 1);
}

void TestDocumentDialog::openersBindTheRecord_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("templateMode");
    QTest::addColumn<int>("rows"); // rows of its subject table, -1: none
    QTest::addColumn<QString>("title");
    // An empty title means that the title is not checked for this row.
    QTest::newRow("supplement") << "pushButtonAdditonal"
                                << "AdditionalEditDialog" << false << 3 << "";
    QTest::newRow("study certificate")
        << "pushButtonCertificate"
        << "CertificateEditDialog" << false << 1 << "Справка об обучении";
    QTest::newRow("study certificate of a template")
        << "pushButtonCertificate"
        << "CertificateEditDialog" << true << 1 << "Реактирование шаблона cправки об обучении";
    QTest::newRow("FRDO") << "pushButtonFrdo"
                          << "FrdoDialog" << false << -1 << "";
}

// Opens each further dialog from the record dialog and checks that it belongs to that dialog and
// shows the data of its record.
void TestDocumentDialog::openersBindTheRecord()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, className);
    QFETCH(bool, templateMode);
    QFETCH(int, rows);
    QFETCH(QString, title);

    // The first template holds subjects, a study-certificate row and FRDO data.
    const int id = m_f.template1;
    // setDocument() leaves the dialog in view mode, and there the buttons for the record's other
    // dialogs are enabled.
    DocumentEditDialog *d = open([id, templateMode](DocumentEditDialog *d) {
        d->setDocument(id);
        if (templateMode)
            d->setTemplateMode(true);
    });
    QWidget *opened = nullptr;
    m_answerer->expectDialog([&opened](QWidget *w) { opened = w; }, qPrintable(className));
    button(d, qPrintable(buttonName))->click();
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    QVERIFY(opened);
    // As a child of the record dialog the opened one is destroyed along with it, so the test does
    // not delete it.
    QCOMPARE(opened->parentWidget(), d);
    int count = 0;
    // The result of inherits() is added as 0 or 1, which counts the dialogs of this class at any
    // depth below the record dialog. More than one would mean that a click leaves extra instances
    // behind.
    for (QDialog *child : d->findChildren<QDialog *>())
        count += child->inherits(qPrintable(className));
    QCOMPARE(count, 1);
    if (rows >= 0) {
        auto *view = opened->findChild<QTableView *>();
        QVERIFY(view && view->model());
        // The fixture holds four subjects in all, three of them this template's. A supplement not
        // limited to its record would show 4.
        QCOMPARE(view->model()->rowCount(), rows);
    } else {
        QCOMPARE(edit(opened, "lineEditSnils")->text(), QStringLiteral("123-456-789 00"));
    }
    if (!title.isEmpty())
        QCOMPARE(opened->windowTitle(), title);
}

void TestDocumentDialog::formListsOfferTheirColumn_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("comboName");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("class letter") << "record"
                                  << "comboBoxClassLetter"
                                  << "ZelDocuments"
                                  << "classLetter";
    QTest::newRow("supplement subject") << "supplement"
                                        << "comboBoxDiscipline"
                                        << "ZelDetails"
                                        << "name";
    QTest::newRow("certificate subject") << "certificate"
                                         << "comboBoxDiscipline"
                                         << "ZelCertificates"
                                         << "name";
    QTest::newRow("certificate exam mark") << "certificate"
                                           << "comboBoxRate3"
                                           << "ZelCertificates"
                                           << "gosRate";
    QTest::newRow("FRDO citizenship") << "frdo"
                                      << "comboBoxCitizenship"
                                      << "ZelFrdo"
                                      << "citizenship";
    QTest::newRow("FRDO document name") << "frdo"
                                        << "comboBoxDocName"
                                        << "ZelFrdo"
                                        << "docName";
    QTest::newRow("FRDO education level") << "frdo"
                                          << "comboBoxEducationLevel"
                                          << "ZelFrdo"
                                          << "educationLevel";
}

// Each drop-down of the record forms offers what the register holds in its
// own column and nothing of a neighbouring one: every listed column holds a
// value that names it.
void TestDocumentDialog::formListsOfferTheirColumn()
{
    QFETCH(QString, dialog);
    QFETCH(QString, comboName);
    QFETCH(QString, table);
    QFETCH(QString, column);

    const int id = m_f.record1;
    // Builds a value that names its own place, such as ZelDetails.name. A value found in the wrong
    // list then tells at once which column it came from.
    auto mark = [](const QString &table, const QString &column) {
        return table + QLatin1Char('.') + column;
    };
    QVERIFY(insertRow(QStringLiteral("ZelDocuments"),
                { { "fio1", "Метка" }, { "classLetter", mark("ZelDocuments", "classLetter") } })
        > 0);
    QVERIFY(insertRow(QStringLiteral("ZelDetails"),
                { { "zelId", id }, { "name", mark("ZelDetails", "name") } })
        > 0);
    QVERIFY(insertRow(QStringLiteral("ZelCertificates"),
                { { "zelId", id }, { "name", mark("ZelCertificates", "name") },
                    { "gosRate", mark("ZelCertificates", "gosRate") } })
        > 0);
    QSqlQuery frdo;
    frdo.prepare(QStringLiteral("INSERT INTO ZelFrdo (zelId, citizenship, docName, educationLevel) "
                                "VALUES (:id, :c, :d, :e)"));
    // No fixture record has this id. The FRDO lists have to offer the values of the row even so,
    // which they do only if they are read from the table without regard to a record.
    frdo.bindValue(QStringLiteral(":id"), 900000);
    frdo.bindValue(QStringLiteral(":c"), mark("ZelFrdo", "citizenship"));
    frdo.bindValue(QStringLiteral(":d"), mark("ZelFrdo", "docName"));
    frdo.bindValue(QStringLiteral(":e"), mark("ZelFrdo", "educationLevel"));
    QVERIFY2(frdo.exec(), qPrintable(frdo.lastError().text()));

    // The form is built after the inserts and is not shown, so its lists have to be filled from
    // the database during construction. The pointer deletes it at the end of the test.
    std::unique_ptr<QDialog> form;
    if (dialog == QLatin1String("record"))
        form.reset(new DocumentEditDialog(nullptr));
    else if (dialog == QLatin1String("supplement"))
        form.reset(new AdditionalEditDialog(nullptr));
    else if (dialog == QLatin1String("certificate"))
        form.reset(new CertificateEditDialog(nullptr));
    else
        form.reset(new FrdoDialog(nullptr));
    auto *combo = child<QComboBox>(form.get(), qPrintable(comboName));
    QVERIFY(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    const QStringList expected = Database::columnValues(table, column);
    // Makes sure the expected list itself holds the marker; two lists that both lacked it would
    // otherwise agree.
    QVERIFY(expected.contains(mark(table, column)));
    for (const QString &other : { mark("ZelDocuments", "classLetter"), mark("ZelDetails", "name"),
             mark("ZelCertificates", "name"), mark("ZelCertificates", "gosRate"),
             mark("ZelFrdo", "citizenship"), mark("ZelFrdo", "docName"),
             mark("ZelFrdo", "educationLevel") })
        QCOMPARE(items.contains(other), other == mark(table, column));
    // Items the form itself offers come before the register's values.
    QCOMPARE(items.mid(items.size() - expected.size()), expected);
}

void TestDocumentDialog::printAfterBlankCheck_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("emitted");
    QTest::newRow("fitting kind") << int(ReportList::BasicCertificate) << 0 << true;
    // Both honours rows choose a blank that does not fit record1, which has no honours. The
    // question is asked in either case, and the answer decides whether printing goes on.
    QTest::newRow("honours blank, No")
        << int(ReportList::BasicCertificateHonours) << int(QMessageBox::No) << false;
    QTest::newRow("honours blank, Yes")
        << int(ReportList::BasicCertificateHonours) << int(QMessageBox::Yes) << true;
}

// The dialog does not print by itself: it hands the kind, the record and two flags to whoever
// listens to documentPrint, and this test listens with a spy.
void TestDocumentDialog::printAfterBlankCheck()
{
    QFETCH(int, kind);
    QFETCH(int, answer);
    QFETCH(bool, emitted);
    const int id = m_f.record1; // class 9, no honours
    DocumentEditDialog *d = open([id](DocumentEditDialog *d) { d->setDocument(id); });
    QSignalSpy printed(d, &DocumentEditDialog::documentPrint);

    // Registered in the order in which the windows come up: first the choice of the kind, then the
    // question about the blank. The last two arguments return as the two flags of the signal.
    expectKindChosen(*m_answerer, ReportList::ReportType(kind), false, true);
    if (answer)
        m_answerer->expectMessageBox(QMessageBox::StandardButton(answer),
            QStringLiteral("Выбран бланк аттестата с отличием."));
    button(d, "pushButtonPrint")->click();
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    // The signal need not have been sent when the answers are done, so it is awaited for up to 10
    // seconds. Where none may come, a short wait gives a late one the chance to appear.
    if (emitted)
        QTRY_COMPARE_WITH_TIMEOUT(printed.count(), 1, 10000);
    else
        QTest::qWait(30); // nor does one come a little later
    QCOMPARE(printed.count(), emitted ? 1 : 0);
    if (emitted) {
        const QList<QVariant> args = printed.takeFirst();
        QCOMPARE(args.at(0).value<ReportList::ReportType>(), ReportList::ReportType(kind));
        QCOMPARE(args.at(1).toInt(), id);
        // These two flags are the false and true handed to expectKindChosen() above. As they
        // differ, exchanging them on the way would be noticed.
        QCOMPARE(args.at(2).toBool(), false);
        QCOMPARE(args.at(3).toBool(), true);
    }
}

void TestDocumentDialog::spellCheckingAttached()
{
    // The checker is made before the dialog is opened, so that it exists when the fields are set
    // up.
    QVERIFY(dialogtest::makeSpellChecker());

    DocumentEditDialog *d = open([](DocumentEditDialog *d) { d->setDocument(-1); });
    using dialogtest::redPixels;
    for (const char *name : { "lineEditFio_1", "lineEditComment", "lineEditProtocolNumber" }) {
        QLineEdit *e = edit(d, name);
        retype(e, QStringLiteral("мама рама"));
        // The first text must leave no red at all. This is the baseline that makes the red after
        // the second text, which differs in one word, attributable to that word.
        QCOMPARE(redPixels(e), 0);
        retype(e, QStringLiteral("мама мыла"));
        QVERIFY2(redPixels(e) > 0, name);
    }
    deleteSpellChecker();
}

// Tests the guard class by itself, without a dialog: leaving the scope without a commit takes the
// changes back, and a commit makes them stay.
void TestDocumentDialog::transactionGuard()
{
    const int records = recordCount();
    {
        Transaction transaction;
        QVERIFY(transaction.isActive());
        QVERIFY(
            QSqlQuery().exec(QStringLiteral("INSERT INTO ZelDocuments (comment) VALUES ('x')")));
    }
    // The inner scope ended without commit(), so the row x is gone and the count is as it was.
    QCOMPARE(recordCount(), records);
    {
        Transaction transaction;
        QVERIFY(
            QSqlQuery().exec(QStringLiteral("INSERT INTO ZelDocuments (comment) VALUES ('y')")));
        QVERIFY(transaction.commit());
        // The transaction ended with the first commit, so a second one has nothing to do and
        // reports false.
        QVERIFY(!transaction.commit());
    }
    // Of the two inserted rows only y remains. Destroying a guard that was already committed must
    // not undo its work.
    QCOMPARE(recordCount(), records + 1);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the code
// generated by moc has to be included here, after the class. It holds the slot table through which
// Qt Test finds the test functions.
LV_TEST_MAIN(TestDocumentDialog)
#include "tst_documentdialog.moc"
