// The template chooser against a real database file: the list, the button
// states, the choices it sends out and the deletion of a template.

#include "databasefixture.h"
#include "modalanswerer.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include "database.h"
#include "producttypeinfo.h"
#include "selecttemplatedialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using lvtest::countOf;
using lvtest::insertRow;

namespace {

// A template with one row in each dependent table.
int insertTemplate(const QVariant &name)
{
    // The new id ties the three dependent rows to the template, which makes four rows in total for
    // rowsOfRecord() to count.
    const int id = insertRow("ZelDocuments", { { "isTemplate", 1 }, { "fio1", name } });
    insertRow("ZelDetails", { { "zelId", id }, { "name", "Алгебра" }, { "rate", "5" } });
    insertRow("ZelCertificates", { { "zelId", id }, { "name", "Химия" }, { "yearRate", "4" } });
    insertRow("ZelFrdo", { { "zelId", id }, { "birthPlace", "г. Энск" } });
    return id;
}

// Gives 4 for a complete template and 0 for one that is gone; a number between them means that a
// delete stopped halfway. The table list must match the tables that insertTemplate() fills. Table
// names are put into the text because SQL cannot bind them as values.
int rowsOfRecord(int id)
{
    int n = 0;
    for (const char *table : { "ZelDocuments", "ZelDetails", "ZelCertificates", "ZelFrdo" })
        n += countOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE zelId=%2").arg(table).arg(id));
    return n;
}

// Finds the list by its object name in the form. The callers use the pointer without a test, so
// the names given here and to button() have to follow the form.
QListWidget *list(QWidget *d)
{
    return d->findChild<QListWidget *>(QStringLiteral("listWidget"));
}

QPushButton *button(QWidget *d, const char *name)
{
    return d->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Keeps the order shown, so comparing with a list checks order and number along with the texts.
QStringList texts(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Each item carries its template's id under Qt::UserRole; an item without one would read as 0.
QList<int> ids(QListWidget *l)
{
    QList<int> out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->data(Qt::UserRole).toInt();
    return out;
}

// Which of edit, delete and the bottom button can be used.
QList<bool> templateButtons(QWidget *d)
{
    return { button(d, "pushButtonEditTempl")->isEnabled(),
        button(d, "pushButtonDeleteTempl")->isEnabled(),
        button(d, "pushButtonCreateWithTemplate")->isEnabled() };
}

// Compared whole with templateButtons(): the three buttons are expected to go on and off together.
const QList<bool> allOn { true, true, true };
const QList<bool> allOff { false, false, false };

// The rows are drawn on the viewport, which also receives the mouse, and visualItemRect() gives
// its coordinates. A real click is used because making a row current in code is not the same as
// choosing it here.
void clickRow(QListWidget *l, int row)
{
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

} // namespace

// QtTest calls init() and cleanup() around each test and each data row, so a test may delete or
// rename templates freely. The ids in m_templates are in list order: index 0 is "Шаблон 9А", 1 the
// template without a name, 2 "Шаблон 11Б". The data rows use these numbers both for the list row
// to click and for the id to expect.
class TestTemplateChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTemplatesOnly();
    void emptyDatabase();
    void focusChoosesNothing();
    void choices_data();
    void choices();
    void doubleClickChoosesOnce();
    void enterInTheList_data();
    void enterInTheList();
    void deleteTemplate_data();
    void deleteTemplate();
    void failedDeleteKeepsEverything();

private:
    // The caller does not own the dialog: it deletes itself on closing, or cleanup() deletes it.
    SelectTemplateDialog *open(bool fillMode = false);

    std::unique_ptr<ModalAnswerer> m_answerer;
    QList<int> m_templates;
};

// Runs once, before the first init() asks for a database.
void TestTemplateChooser::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
}

void TestTemplateChooser::init()
{
    // If this fails, QtTest does not run the test function.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    // Records (one with no flag at all) mixed in between the templates.
    insertRow("ZelDocuments", { { "isTemplate", 0 }, { "fio1", "Иванов" } });
    m_templates = { insertTemplate("Шаблон 9А") };
    insertRow("ZelDocuments", { { "fio1", "Без флага" } });
    // A null string variant leaves the name NULL in the database; the list shows it as an empty
    // text.
    m_templates << insertTemplate(QVariant(QVariant::String)) << insertTemplate("Шаблон 11Б");
    insertRow("ZelDocuments", { { "isTemplate", 0 }, { "fio1", "Петров" } });
    // A new one each time, so no expectation or seen box carries over from the test before.
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestTemplateChooser::cleanup()
{
    // Collected first and deleted afterwards. Should deleting one dialog take another with it, its
    // QPointer turns null and the delete does nothing.
    QList<QPointer<QWidget>> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<SelectTemplateDialog *>(w))
            dialogs << w;
    for (const QPointer<QWidget> &w : dialogs)
        delete w.data();
    // Objects given to deleteLater() normally wait for the event loop; this destroys them now,
    // before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Goes last, so the answerer outlives the dialogs it watches.
    m_answerer.reset();
}

// Shows the chooser and returns with it still open. It is modal, so the answerer has to expect it;
// the empty callback just lets it be seen. show() does not block, hence the wait until that has
// happened.
SelectTemplateDialog *TestTemplateChooser::open(bool fillMode)
{
    auto *dialog = new SelectTemplateDialog(nullptr);
    if (fillMode)
        dialog->setUpdateFromTemplateMode();
    m_answerer->expectDialog([](QWidget *) {}, "SelectTemplateDialog");
    dialog->show();
    // Only a warning: QVERIFY expands to a bare return, which a function returning a pointer
    // cannot contain.
    if (!m_answerer->waitUntilAnswered())
        qWarning("the chooser was not seen");
    return dialog;
}

void TestTemplateChooser::listsTemplatesOnly()
{
    SelectTemplateDialog *d = open();
    QCOMPARE(d->windowTitle(), QStringLiteral("Создать документ"));
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    // The tests that look for a null QPointer after a choice rest on this flag.
    QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
    // Three of the six rows in ZelDocuments: the two with the flag 0 and the one without a flag
    // stay out.
    QCOMPARE(texts(list(d)), QStringList({ "Шаблон 9А", "", "Шаблон 11Б" }));
    QCOMPARE(ids(list(d)), m_templates);
    QCOMPARE(templateButtons(d), allOff);
    QCOMPARE(button(d, "pushButtonCreateWithTemplate")->text(),
        QStringLiteral("Создать документ по шаблону"));
    // isHidden() tells whether the group itself was hidden, whatever the state of its parents.
    QVERIFY(!d->findChild<QWidget *>(QStringLiteral("widgetGroup1"))->isHidden());

    // The template without a name can be chosen like any other.
    clickRow(list(d), 1);
    QCOMPARE(templateButtons(d), allOn);

    // A template saved meanwhile shows up on a reload; nothing is chosen then.
    insertTemplate("Шаблон 5");
    d->fillListWidget();
    QCOMPARE(texts(list(d)).last(), QStringLiteral("Шаблон 5"));
    QCOMPARE(templateButtons(d), allOff);

    // The mode can also be switched while the dialog is open.
    d->setUpdateFromTemplateMode();
    QVERIFY(d->findChild<QWidget *>(QStringLiteral("widgetGroup1"))->isHidden());
    QCOMPARE(button(d, "pushButtonCreateWithTemplate")->text(),
        QStringLiteral("Заполнить документы по шаблону"));
}

void TestTemplateChooser::emptyDatabase()
{
    // Given a text, the QSqlQuery constructor runs it at once. The three ordinary records remain,
    // so the empty list also shows that they are not taken for templates.
    QSqlQuery(QStringLiteral("DELETE FROM ZelDocuments WHERE isTemplate=1"));
    SelectTemplateDialog *d = open();
    QCOMPARE(list(d)->count(), 0);
    QCOMPARE(templateButtons(d), allOff);
    // These two need no template and must stay usable.
    QVERIFY(button(d, "pushButtonCreateEmpty")->isEnabled());
    QVERIFY(button(d, "pushButtonNewTempl")->isEnabled());
}

void TestTemplateChooser::focusChoosesNothing()
{
    // In fill mode the list takes the focus first, and focus makes its first
    // row current: that is no choice of the user's.
    SelectTemplateDialog *d = open(true);
    QSignalSpy fill(d, &SelectTemplateDialog::templateForFillSelected);
    d->activateWindow();
    // Focus is given only inside the active window, so the window has to be active before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(d));
    list(d)->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(list(d)->currentRow(), 0);
    QCOMPARE(templateButtons(d), allOff);
    // Calls the slots by name, since click() on a disabled button does nothing. Each slot must
    // refuse by itself; a delete question opened here would count as unexpected and fail the last
    // check.
    QMetaObject::invokeMethod(d, "on_pushButtonCreateWithTemplate_clicked");
    QMetaObject::invokeMethod(d, "on_pushButtonEditTempl_clicked");
    QMetaObject::invokeMethod(d, "on_pushButtonDeleteTempl_clicked");
    QCOMPARE(fill.count(), 0);

    clickRow(list(d), 2);
    QCOMPARE(templateButtons(d), allOn);
    button(d, "pushButtonCreateWithTemplate")->click();
    QCOMPARE(fill.count(), 1);
    QCOMPARE(fill.first().first().toInt(), m_templates.at(2));
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
}

void TestTemplateChooser::choices_data()
{
    QTest::addColumn<bool>("fillMode");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("row"); // -1: none chosen
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("value"); // an index into the templates, or -1 for 0
    QTest::addColumn<bool>("closes");

    QTest::newRow("empty record") << false << "pushButtonCreateEmpty" << -1 << "zelIdSelected" << -1
                                  << true;
    QTest::newRow("record from a template")
        << false << "pushButtonCreateWithTemplate" << 2 << "zelIdSelected" << 2 << true;
    QTest::newRow("fill from a template")
        << true << "pushButtonCreateWithTemplate" << 0 << "templateForFillSelected" << 0 << true;
    // The -2 says that no argument is checked for newTemplate, while -1 in the first row expects
    // the id 0.
    QTest::newRow("new template") << false << "pushButtonNewTempl" << -1 << "newTemplate" << -2
                                  << false;
    QTest::newRow("edit a template")
        << false << "pushButtonEditTempl" << 1 << "editTemplate" << 1 << false;
    QTest::newRow("edit in fill mode")
        << true << "pushButtonEditTempl" << 2 << "editTemplate" << 2 << false;
}

void TestTemplateChooser::choices()
{
    QFETCH(bool, fillMode);
    QFETCH(QString, buttonName);
    QFETCH(int, row);
    QFETCH(QString, signal);
    QFETCH(int, value);
    QFETCH(bool, closes);

    // A QPointer turns null when the dialog is destroyed, which is how closing is recognised
    // below.
    QPointer<SelectTemplateDialog> d = open(fillMode);
    QSignalSpy selected(d, &SelectTemplateDialog::zelIdSelected);
    QSignalSpy edit(d, &SelectTemplateDialog::editTemplate);
    QSignalSpy created(d, &SelectTemplateDialog::newTemplate);
    QSignalSpy fill(d, &SelectTemplateDialog::templateForFillSelected);
    // Lets a data row name its signal as a string, and lets the loop below check that the other
    // three stayed silent.
    const QMap<QString, QSignalSpy *> spies { { "zelIdSelected", &selected },
        { "editTemplate", &edit }, { "newTemplate", &created },
        { "templateForFillSelected", &fill } };
    if (row >= 0)
        clickRow(list(d), row);
    button(d, qPrintable(buttonName))->click();

    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->count(), it.key() == signal ? 1 : 0);
    // For example, "record from a template" has the value 2 and expects the id at index 2, the
    // empty record expects 0, and -2 skips the comparison.
    if (value >= -1)
        QCOMPARE(
            spies.value(signal)->first().first().toInt(), value < 0 ? 0 : m_templates.at(value));
    // Closing merely schedules the deletion; without this the pointer would still be set. For the
    // edit and new rows the dialog must survive it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(d.isNull(), closes);
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
}

void TestTemplateChooser::doubleClickChoosesOnce()
{
    QPointer<SelectTemplateDialog> d = open();
    QSignalSpy selected(d, &SelectTemplateDialog::zelIdSelected);
    QListWidget *l = list(d);
    const QPoint at = l->visualItemRect(l->item(2)).center();
    // A double click is a click and then the double click.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    // The chooser is disabled with the first choice and stays so until it is deleted, which blocks
    // further input.
    QVERIFY(!d->isEnabled());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    // A direct call gets past the disabled widget, so the slot has to turn it down as well. The
    // dialog still exists here because its deletion waits for the call below.
    QMetaObject::invokeMethod(
        d, "on_listWidget_doubleClicked", Q_ARG(QModelIndex, l->model()->index(2, 0)));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toInt(), m_templates.at(2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(d.isNull());
}

void TestTemplateChooser::enterInTheList_data()
{
    QTest::addColumn<bool>("fillMode");
    QTest::addColumn<int>("row"); // -1: the list has the focus, nothing chosen
    QTest::addColumn<int>("key");

    // Return and the keypad's Enter are different key codes, and both have to work.
    QTest::newRow("create, Return") << false << 2 << int(Qt::Key_Return);
    QTest::newRow("create, keypad Enter") << false << 0 << int(Qt::Key_Enter);
    QTest::newRow("fill, Return") << true << 1 << int(Qt::Key_Return);
    QTest::newRow("create, nothing chosen") << false << -1 << int(Qt::Key_Return);
    QTest::newRow("fill, nothing chosen") << true << -1 << int(Qt::Key_Enter);
}

void TestTemplateChooser::enterInTheList()
{
    QFETCH(bool, fillMode);
    QFETCH(int, row);
    QFETCH(int, key);

    QPointer<SelectTemplateDialog> d = open(fillMode);
    QSignalSpy selected(d, &SelectTemplateDialog::zelIdSelected);
    QSignalSpy fill(d, &SelectTemplateDialog::templateForFillSelected);
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QListWidget *l = list(d);
    l->setFocus();
    if (row >= 0)
        clickRow(l, row);
    // Makes sure the keys below really reach the list, also in the rows where nothing is clicked.
    QCOMPARE(QApplication::focusWidget(), l);

    // Pressed twice: the first press closes the chooser, the second finds it
    // taking no more input.
    QTest::keyClick(l, Qt::Key(key));
    QTest::keyClick(l, Qt::Key(key));
    // The mode decides which signal may come; the other one must stay silent in either mode.
    QSignalSpy &chosen = fillMode ? fill : selected;
    QSignalSpy &other = fillMode ? selected : fill;
    QCOMPARE(other.count(), 0);
    if (row < 0) {
        // No zelIdSelected(0): the empty record stays on its own button.
        QCOMPARE(chosen.count(), 0);
        QVERIFY(d->isEnabled());
    } else {
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), m_templates.at(row));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closed exactly when a row was chosen: with -1 the dialog survives the deferred deletes.
    QCOMPARE(d.isNull(), row >= 0);
    QVERIFY2(m_answerer->allAnswered(), qPrintable(m_answerer->report()));
}

void TestTemplateChooser::deleteTemplate_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Шаблон 9А";
    QTest::newRow("OK") << int(QMessageBox::Ok) << "Шаблон 9А";
    QTest::newRow("OK, a name with markup") << int(QMessageBox::Ok) << "<b>Жирный</b> шаблон";
}

void TestTemplateChooser::deleteTemplate()
{
    QFETCH(int, answer);
    QFETCH(QString, name);
    // Renamed before open(), because the list reads the names when it is filled. Binding keeps the
    // markup as plain data.
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE ZelDocuments SET fio1=:name WHERE zelId=:id"));
    q.bindValue(QStringLiteral(":name"), name);
    q.bindValue(QStringLiteral(":id"), m_templates.first());
    QVERIFY(q.exec());

    SelectTemplateDialog *d = open();
    clickRow(list(d), 0);
    // Queued before the click, which brings up the question. No text is given here; the wording is
    // checked afterwards.
    m_answerer->expectMessageBox(QMessageBox::StandardButton(answer));
    button(d, "pushButtonDeleteTempl")->click();
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));

    // The question names the template as it is written, markup included.
    const auto box = m_answerer->seen().last();
    QCOMPARE(box.title, QStringLiteral("Внимание!"));
    // Cancel as the default means that a hasty Enter deletes nothing.
    QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    QCOMPARE(box.text, QStringLiteral("Вы уверены, что хотите удалить шаблон \"%1\"?").arg(name));

    // With OK the template goes from 4 rows to 0 and the list from 3 entries to 2, with nothing
    // chosen. With Cancel the rows and the choice stay. The last template keeps its 4 rows either
    // way, so the delete must be limited to one id.
    const bool deleted = answer == QMessageBox::Ok;
    QCOMPARE(rowsOfRecord(m_templates.first()), deleted ? 0 : 4);
    QCOMPARE(rowsOfRecord(m_templates.last()), 4);
    QCOMPARE(list(d)->count(), deleted ? 2 : 3);
    QCOMPARE(ids(list(d)).contains(m_templates.first()), !deleted);
    QCOMPARE(templateButtons(d), deleted ? allOff : allOn);
    QVERIFY(d->isVisible());
}

// In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open. Rows
// already deleted from other tables therefore return only through a rollback.
void TestTemplateChooser::failedDeleteKeepsEverything()
{
    // The study-certificate rows cannot be deleted: the other deletes,
    // already run, are taken back.
    QVERIFY(QSqlQuery().exec(
        QStringLiteral("CREATE TRIGGER keepCertificates BEFORE DELETE ON ZelCertificates "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    SelectTemplateDialog *d = open();
    clickRow(list(d), 2);
    // Two boxes in this order: OK to the delete question, then OK to the error message.
    m_answerer->expectMessageBox(QMessageBox::Ok);
    m_answerer->expectMessageBox(QMessageBox::Ok, QStringLiteral("Не удалось удалить шаблон."));
    button(d, "pushButtonDeleteTempl")->click();
    QVERIFY2(m_answerer->waitUntilAnswered() && m_answerer->allAnswered(),
        qPrintable(m_answerer->report()));
    QCOMPARE(m_answerer->seen().last().title, QStringLiteral("Ошибка"));
    for (int id : m_templates)
        QCOMPARE(rowsOfRecord(id), 4);
    QCOMPARE(ids(list(d)), m_templates);
    // The row is still current, so the user can try again without choosing anew.
    QCOMPARE(list(d)->currentRow(), 2);
}

LV_TEST_MAIN(TestTemplateChooser)
#include "tst_templatechooser.moc"
