/*
 * Drives the supplement and study certificate dialogs with mouse, keys and clipboard, and compares
 * what the widgets show with what the database holds. init() starts from a fresh database with two
 * records, then makes a parent window and an answerer for message boxes; the open helpers bind a
 * record, show the dialog and can switch it to edit mode; cleanup() ends the dialog. An answer has
 * to be queued with expectBox() before the click that brings up the box. Results are mostly read
 * back by SQL, so a change that reached only the screen is noticed. Both dialogs share object
 * names and keep the subject's name in column 2 and a mark in column 3, which lets one helper
 * serve both.
 */
#include "additionaleditdialog.h"
#include "certificateeditdialog.h"
#include "comboboxrateitemdelegate.h"
#include "database.h"
#include "databasefixture.h"
#include "dialogsupport.h"
#include "producttypeinfo.h"
#include "samplerecords.h"
#include "testenvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlTableModel>
#include <QTableView>
#include <QWheelEvent>
#include <QtTest>

using namespace dialogtest;

namespace {

// Pastes text over the field's text (Ctrl+A, Ctrl+V): for what no key
// types, a tab or a lone surrogate.
void pasteOver(QLineEdit *field, const QString &text)
{
    // The clipboard is filled before the paste key reads it, and selecting everything first makes
    // the paste replace the old text instead of joining it at the cursor. The text stays on the
    // clipboard afterwards.
    QApplication::clipboard()->setText(text);
    QTest::keySequence(field, QKeySequence::SelectAll);
    QTest::keySequence(field, QKeySequence::Paste);
}

// Callers use the result without a check, so the name has to be the button's object name in that
// dialog.
QPushButton *button(QWidget *dialog, const char *name)
{
    return child<QPushButton>(dialog, name);
}

// Both dialogs call their table "tableView", so the helpers built on this one take either.
QTableView *tableOf(QWidget *dialog)
{
    return child<QTableView>(dialog, "tableView");
}

// Null when the cell has no widget or one that is no drop-down, which is how the tests tell a mark
// shown as text from one that can be edited. The tests ask again after a move or an add instead of
// keeping the pointer.
QComboBox *editorAt(QWidget *dialog, int row, int column)
{
    QTableView *view = tableOf(dialog);
    return qobject_cast<QComboBox *>(view->indexWidget(view->model()->index(row, column)));
}

// Presses a row of the table as the user does (the dialogs listen to it).
void pressRow(QWidget *dialog, int row)
{
    QTableView *view = tableOf(dialog);
    // Column 2 holds the name; columns 0 and 1 are hidden, and in edit mode column 3 is covered by
    // a drop-down that would take the click itself. visualRect() is in viewport coordinates, so
    // the click goes to the viewport, and the row has to be scrolled into view.
    const QRect rect = view->visualRect(view->model()->index(row, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Whether the delete, up and down buttons are enabled, read together after one action.
struct ButtonStates
{
    // buttonStates() fills these by position. All three are bool, so a changed order would still
    // compile and mix up the checks.
    bool remove, up, down;
};

ButtonStates buttonStates(QWidget *dialog)
{
    return { button(dialog, "pushButtonDelete")->isEnabled(),
        button(dialog, "pushButtonUp")->isEnabled(),
        button(dialog, "pushButtonDown")->isEnabled() };
}

// A macro and not a function, because a failing QCOMPARE returns from the function it stands in:
// here that is the test itself, and the caller's line is reported. The arguments are delete, up
// and down, so a selected first row of several gives true, false, true. The do-while makes it one
// statement.
#define COMPARE_BUTTONS(dialog, r, u, d)                                                           \
    do {                                                                                           \
        const ButtonStates s = buttonStates(dialog);                                               \
        QCOMPARE(s.remove, r);                                                                     \
        QCOMPARE(s.up, u);                                                                         \
        QCOMPARE(s.down, d);                                                                       \
    } while (false)

// Writes a record straight to the database and returns what insertRow() gives, which init()
// expects to be a key above zero. Columns that are not named are left out of the insert, so a test
// can find null in them.
int addDocument(const QString &fio1, const QString &fio2, const QString &fio3,
    const QVariantMap &more = QVariantMap())
{
    QVariantMap fields { { QStringLiteral("isTemplate"), 0 }, { QStringLiteral("fio1"), fio1 },
        { QStringLiteral("fio2"), fio2 }, { QStringLiteral("fio3"), fio3 } };
    // insert() replaces an existing value, so the extra fields can override isTemplate or a name
    // as well as add columns.
    for (auto it = more.constBegin(); it != more.constEnd(); ++it)
        fields.insert(it.key(), it.value());
    return lvtest::insertRow(QStringLiteral("ZelDocuments"), fields);
}

// Goes round the dialog, so the mark is stored just as given. That is how texts such as " 5",
// which the drop-down does not offer, get into the table.
int addDetail(int zelId, const QString &name, const QString &rate)
{
    return lvtest::insertRow(QStringLiteral("ZelDetails"),
        { { QStringLiteral("zelId"), zelId }, { QStringLiteral("name"), name },
            { QStringLiteral("rate"), rate } });
}

// yearRate and finalRate are the marks edited in columns 3 and 4. gosRate is free text, such as
// "72 балла".
int addCertificateRow(int zelId, const QString &name, const QString &yearRate,
    const QString &finalRate, const QString &gosRate)
{
    return lvtest::insertRow(QStringLiteral("ZelCertificates"),
        { { QStringLiteral("zelId"), zelId }, { QStringLiteral("name"), name },
            { QStringLiteral("yearRate"), yearRate }, { QStringLiteral("finalRate"), finalRate },
            { QStringLiteral("gosRate"), gosRate } });
}

// The record's subject rows in key order: key, name, rate.
QList<QStringList> details(int zelId)
{
    // Ordering by key fixes the positions: at(0) is the record's lowest key, whatever contents
    // have been moved into it.
    return rows(QStringLiteral("SELECT detId, name, rate FROM ZelDetails WHERE zelId=:z "
                               "ORDER BY detId"),
        { { QStringLiteral(":z"), zelId } });
}

// The key comes first in a row, so callers that compare only contents drop it with mid(1) or
// removeFirst().
QList<QStringList> certificates(int zelId)
{
    return rows(QStringLiteral("SELECT certId, name, yearRate, finalRate, gosRate "
                               "FROM ZelCertificates WHERE zelId=:z ORDER BY certId"),
        { { QStringLiteral(":z"), zelId } });
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its data, so
// one row does not see another's database writes. The members carry the record keys and the open
// dialog from init() and the open helpers to the tests and to cleanup().
class TestSubjectDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rateEditor_data();
    void rateEditor();
    void wheelOverAMarkScrollsTheTable_data();
    void wheelOverAMarkScrollsTheTable();
    void wheelOverTheAddFormChangesNothing_data();
    void wheelOverTheAddFormChangesNothing();
    void subjectsTypedOneAfterAnother_data();
    void subjectsTypedOneAfterAnother();
    void knownNamesFollowTheClerksWrites_data();
    void knownNamesFollowTheClerksWrites();

    void opensInViewModeWithTheRecordsRows();
    void noRowsBeforeARecordIsBound();
    void unknownRecordShowsNothing_data();
    void unknownRecordShowsNothing();
    void addCollapsesBlanksAndSelectsTheNewRow();
    void duplicateQuestion_data();
    void duplicateQuestion();
    void movesExchangeContentsAndKeepKeys();
    void moveButtonsWithOneRow();
    void failedMoveChangesNothing();
    void deleteOneAndAll();
    void additionalInformationSavedOrDropped();
    void failedAddWarnsAndKeepsTheInputs();
    void failedWritesWarnAndStayInEditMode();

    void spellChecking_data();
    void spellChecking();

    void certificateShowsTheNamesAsTyped();
    void certificateDativeNamesSavedOrDropped();
    void certificateAddsAsTypedWithoutQuestion();
    void certificateMoveSwapsAllValueColumns();
    void certificateTemplateMode();
    void certificateUnknownRecord();
    void loneSurrogatesBecomeReplacements();

private:
    AdditionalEditDialog *openSupplement(int zelId, bool edit);
    CertificateEditDialog *openCertificate(int zelId, bool edit);

    // Parent of the dialogs that the tests open. init() makes it and cleanup() hands it to
    // finishDialogTest().
    std::unique_ptr<QWidget> m_parent;
    // Answers the message boxes, with the replies queued through expectBox().
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Becomes null by itself when the dialog is destroyed. Tests use that to prove that cancelling
    // deleted the dialog, and cleanup() then gets null instead of a dangling pointer.
    QPointer<QDialog> m_dialog;
    int m_a = 0; // Иванов, three subjects
    int m_b = 0; // Петров, two subjects
    // Keys of m_a's subjects in the order they were added, for showing that a move exchanges
    // contents and leaves the keys in place.
    QList<int> m_aKeys;
};

void TestSubjectDialogs::initTestCase()
{
    // A static setting, made once before the first init() and so in force before any dialog is
    // built.
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
}

void TestSubjectDialogs::init()
{
    // A failure in init() also keeps the test function from running, so no test starts without its
    // database.
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
    m_a = addDocument(QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"),
        { { QStringLiteral("fio1_"), QStringLiteral("Иванову") },
            { QStringLiteral("addInfo"), QStringLiteral("старые сведения") } });
    // Gets neither fio1_ nor addInfo. A later test reads addInfo here and expects null, to show
    // that saving m_a left this record alone.
    m_b = addDocument(QStringLiteral("Петров"), QStringLiteral("Пётр"), QStringLiteral("Петрович"));
    QVERIFY(m_a > 0 && m_b > 0);
    // A braced list is evaluated from left to right, so the keys stand in the order of the calls:
    // Математика, Русский язык, Физика.
    m_aKeys = { addDetail(m_a, QStringLiteral("Математика"), QStringLiteral("5")),
        addDetail(m_a, QStringLiteral("Русский язык"), QStringLiteral("4")),
        addDetail(m_a, QStringLiteral("Физика"), QStringLiteral("3")) };
    // Математика is now in both records and Химия in this one only. The tests of offered names and
    // of the duplicate question depend on that.
    addDetail(m_b, QStringLiteral("Математика"), QStringLiteral("4"));
    addDetail(m_b, QStringLiteral("Химия"), QStringLiteral("5"));
    startDialogTest(m_parent, m_answerer);
}

void TestSubjectDialogs::cleanup()
{
    // The pointer is null here when the test has already closed its dialog.
    finishDialogTest(m_dialog.data(), m_parent, m_answerer);
}

// The dialog is noted in m_dialog at once, so cleanup() gets it even if showing fails, and the
// record is bound before the dialog appears. Null means it could not be shown, so callers check
// the result before using it. With edit set, the edit button is clicked; for a record that does
// not exist that button is disabled and the click does nothing.
AdditionalEditDialog *TestSubjectDialogs::openSupplement(int zelId, bool edit)
{
    auto *dialog = new AdditionalEditDialog(m_parent.get());
    m_dialog = dialog;
    dialog->setDocument(zelId);
    if (!showDialog(dialog, *m_answerer))
        return nullptr;
    if (edit)
        button(dialog, "pushButtonEditForm")->click();
    return dialog;
}

// The same steps as openSupplement(). It returns its own dialog type because setTemplateMode() is
// called through the result.
CertificateEditDialog *TestSubjectDialogs::openCertificate(int zelId, bool edit)
{
    auto *dialog = new CertificateEditDialog(m_parent.get());
    m_dialog = dialog;
    dialog->setDocument(zelId);
    if (!showDialog(dialog, *m_answerer))
        return nullptr;
    if (edit)
        button(dialog, "pushButtonEditForm")->click();
    return dialog;
}

// ---------------------------------------------------------------------------
// The drop-down mark editor

void TestSubjectDialogs::rateEditor_data()
{
    // stored is put into the database before the dialog opens, shown is what the drop-down
    // displays for it, action is a word that rateEditor() branches on, and expected is the stored
    // text afterwards. Where stored and shown differ, the text is none of the items and comes up
    // as the empty one.
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");

    const QString passed = QStringLiteral("зачтено");
    // A plain focus in and out writes nothing, whatever the editor shows.
    QTest::newRow("5 shown, focus") << false << "5"
                                    << "5"
                                    << "focus"
                                    << "5";
    // Unlike the certificate, the supplement offers this mark, so here it is shown as it is
    // stored.
    QTest::newRow("pass mark in the supplement") << false << passed << passed << "focus" << passed;
    QTest::newRow("empty") << false << ""
                           << ""
                           << "focus"
                           << "";
    // Items are matched exactly. " 5" is not taken for "5", and merely visiting the cell must not
    // tidy it up or blank it.
    QTest::newRow("' 5' survives focus") << false << " 5"
                                         << ""
                                         << "focus"
                                         << " 5";
    QTest::newRow("'5 ' survives focus") << false << "5 "
                                         << ""
                                         << "focus"
                                         << "5 ";
    QTest::newRow("import text survives focus") << false << "отлично"
                                                << ""
                                                << "focus"
                                                << "отлично";
    // The certificate's list ends at "2", so the text that the supplement knows is an unknown one
    // here.
    QTest::newRow("pass mark in the certificate") << true << passed << ""
                                                  << "focus" << passed;
    // A choice writes the item's text, the empty item too.
    QTest::newRow("choose 3") << false << " 5"
                              << ""
                              << "choose 3"
                              << "3";
    QTest::newRow("choose empty over 5") << false << "5"
                                         << "5"
                                         << "choose empty"
                                         << "";
    // The empty item is already the current one, so choosing it changes no index. The write has to
    // follow from the choice itself; a handler that waited for the index to change would leave "
    // 5" in place.
    QTest::newRow("choose empty over unknown") << false << " 5"
                                               << ""
                                               << "choose empty"
                                               << "";
    // Choosing the empty item must clear the certificate's mark too, where the column is yearRate.
    QTest::newRow("certificate choose empty") << true << "4"
                                              << "4"
                                              << "choose empty"
                                              << "";
    // The unknown text travels with a move and survives closing.
    QTest::newRow("unknown moved") << false << " 5"
                                   << ""
                                   << "move"
                                   << " 5";
    QTest::newRow("certificate unknown moved") << true << passed << ""
                                               << "move" << passed;
    QTest::newRow("unknown on close") << false << " 5"
                                      << ""
                                      << "close"
                                      << " 5";
    // The cell changing under the editor to an unknown text: shown as the
    // empty item, and the earlier choice is not written again.
    QTest::newRow("changed under the editor") << false << "отлично"
                                              << ""
                                              << "choose then change"
                                              << "отлично";
}

void TestSubjectDialogs::rateEditor()
{
    QFETCH(bool, certificate);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    // A record of its own with two subjects: the first carries the mark under test, the second a
    // plain 4 for the move to exchange it with.
    const int record = addDocument(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QString());
    int key = 0;
    int otherKey = 0;
    QDialog *dialog = nullptr;
    const QString table
        = certificate ? QStringLiteral("ZelCertificates") : QStringLiteral("ZelDetails");
    // One test body serves both dialogs, so the table, the mark column and the key column are
    // chosen here and used in the query below.
    const QString column = certificate ? QStringLiteral("yearRate") : QStringLiteral("rate");
    const QString keyColumn = certificate ? QStringLiteral("certId") : QStringLiteral("detId");
    if (certificate) {
        key = addCertificateRow(
            record, QStringLiteral("Физика"), stored, QStringLiteral("5"), QString());
        otherKey = addCertificateRow(
            record, QStringLiteral("Химия"), QStringLiteral("4"), QStringLiteral("4"), QString());
        dialog = openCertificate(record, true);
    } else {
        key = addDetail(record, QStringLiteral("Физика"), stored);
        otherKey = addDetail(record, QStringLiteral("Химия"), QStringLiteral("4"));
        dialog = openSupplement(record, true);
    }
    QVERIFY(dialog);
    // Table and column names cannot be bound as parameters, so they are put into the query text,
    // while the key is bound. The value comes from the database and not from the model, which
    // might hold a change that was not written.
    auto storedAt = [&](int k) {
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3=:k").arg(column, table, keyColumn),
            { { QStringLiteral(":k"), k } });
    };

    QComboBox *editor = editorAt(dialog, 0, 3);
    QVERIFY(editor);
    // The order matters, as the tests choose by index: 0 is the empty item, 1 is "5", 2 is "4" and
    // 3 is "3".
    const QStringList items = certificate
        ? QStringList { "", "5", "4", "3", "2" }
        : QStringList { "", "5", "4", "3", "2", QStringLiteral("зачтено") };
    QStringList shownItems;
    for (int i = 0; i < editor->count(); ++i)
        shownItems << editor->itemText(i);
    QCOMPARE(shownItems, items);
    QVERIFY(!editor->isEditable());
    QCOMPARE(editor->currentText(), shown);

    // Another box of the same dialog, used to take the focus away from the editor.
    QWidget *elsewhere = child<QComboBox>(dialog, "comboBoxDiscipline");
    // Waits until the focus has really arrived before sending it on, because leaving a box that
    // was never entered would prove nothing. Leaving is the moment when an editor could write what
    // it shows over what is stored.
    auto focusInAndOut = [&](QWidget *w) {
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
        elsewhere->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != w);
    };

    if (action == QLatin1String("focus")) {
        focusInAndOut(editor);
        QCOMPARE(storedAt(key), expected);
        QCOMPARE(editor->currentText(), shown);
    } else if (action == QLatin1String("choose 3")) {
        // Index 3 is the mark "3". The visit afterwards checks that leaving the box does not bring
        // back the earlier text.
        chooseItem(editor, 3);
        QCOMPARE(storedAt(key), expected);
        focusInAndOut(editor);
        QCOMPARE(storedAt(key), expected);
    } else if (action == QLatin1String("choose empty")) {
        chooseItem(editor, 0);
        QCOMPARE(storedAt(key), expected);
    } else if (action == QLatin1String("move")) {
        // The editor has the focus when the row is pressed, so it is left just before the move. If
        // it wrote the empty item that it shows, the unknown text would be lost before it could
        // travel.
        editor->setFocus();
        pressRow(dialog, 0);
        button(dialog, "pushButtonDown")->click();
        // The contents change places and the keys stay: the first key now has the neighbour's 4
        // and the second has the text under test.
        QCOMPARE(storedAt(key), QStringLiteral("4"));
        QCOMPARE(storedAt(otherKey), expected);
        // Fetched anew from row 1, since the pointer taken at the start belonged to row 0.
        QComboBox *moved = editorAt(dialog, 1, 3);
        QVERIFY(moved);
        QCOMPARE(moved->currentText(), shown);
        QCOMPARE(editorAt(dialog, 0, 3)->currentText(), QStringLiteral("4"));
        focusInAndOut(moved);
        QCOMPARE(storedAt(otherKey), expected);
    } else if (action == QLatin1String("close")) {
        editor->setFocus();
        // The dialog has to close while the editor still has the focus, so that ending the editor
        // is part of what is tested.
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        button(dialog, "pushButtonCancel")->click();
        // Carries out the pending deletion now. Without it the dialog could still exist at the
        // next check.
        deleteLaterNow();
        QVERIFY(!m_dialog);
        QCOMPARE(storedAt(key), expected);
    } else if (action == QLatin1String("choose then change")) {
        chooseItem(editor, 3);
        QCOMPARE(storedAt(key), QStringLiteral("3"));
        QAbstractItemModel *model = tableOf(dialog)->model();
        // Set through the model and not by SQL, so that the open editor is told of the change.
        QVERIFY(model->setData(model->index(0, 3), stored));
        QCOMPARE(editor->currentText(), QString());
        focusInAndOut(editor);
        QCOMPARE(storedAt(key), expected);
    } else {
        // Without this a mistyped action in the data would pass with nothing checked.
        QFAIL("unknown action");
    }
}

void TestSubjectDialogs::wheelOverAMarkScrollsTheTable_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("throughWindow"); // else sent to the drop-down alone
    QTest::newRow("supplement") << false << false << false;
    // A drop-down that has the focus is the likelier one to take the wheel for itself, so this
    // case has its own row.
    QTest::newRow("supplement, the drop-down focused") << false << true << false;
    QTest::newRow("study certificate") << true << false << false;
    QTest::newRow("supplement, through the window") << false << false << true;
    QTest::newRow("study certificate, through the window") << true << false << true;
}

void TestSubjectDialogs::wheelOverAMarkScrollsTheTable()
{
    QFETCH(bool, certificate);
    QFETCH(bool, focused);
    QFETCH(bool, throughWindow);

    // Enough subjects for the table to scroll.
    const int record = addDocument(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QString());
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("Предмет %1").arg(i + 1);
        if (certificate)
            addCertificateRow(record, name, QStringLiteral("5"), QStringLiteral("4"), QString());
        else
            addDetail(record, name, QStringLiteral("5"));
    }
    // The two branches have different pointer types. Casting one to the common base lets the other
    // convert by itself.
    QDialog *dialog = certificate ? static_cast<QDialog *>(openCertificate(record, true))
                                  : openSupplement(record, true);
    QVERIFY(dialog);
    const QString marks = certificate
        ? QStringLiteral("SELECT yearRate, finalRate FROM ZelCertificates WHERE zelId=:z")
        : QStringLiteral("SELECT rate FROM ZelDetails WHERE zelId=:z");
    // The marks as stored before the wheel is turned, compared once more at the end.
    const QList<QStringList> before = rows(marks, { { QStringLiteral(":z"), record } });
    QTableView *view = tableOf(dialog);
    QScrollBar *scroll = view->verticalScrollBar();
    // With nothing to scroll the value would stay at 0, and the later check could not tell a
    // passed-on wheel from a swallowed one.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), 0);

    // Row 1 shows "5", which has an item on either side, the empty one above and "4" below, so a
    // step taken by the drop-down would be visible in both directions.
    QComboBox *editor = editorAt(dialog, 1, 3);
    QVERIFY(editor);
    QCOMPARE(editor->currentText(), QStringLiteral("5"));
    // The spy catches a choice even if the text were to end up the same. activated has overloads,
    // so the int one is picked by name.
    QSignalSpy activated(editor, QOverload<int>::of(&QComboBox::activated));
    if (focused) {
        editor->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
    }
    // One notch down over the drop-down, as a mouse wheel sends it.
    QWidget *focusBefore = QApplication::focusWidget();
    if (throughWindow) {
        turnWheel(editor, -1);
    } else {
        const QPointF at = QRectF(editor->rect()).center();
        // One notch is 120 units of angle delta, and a negative value turns the wheel down. The
        // event carries the position both within the editor and on the screen, and no pixel delta.
        QWheelEvent wheel(at, QPointF(editor->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor, &wheel);
    }

    // Passing the wheel over the box must not take the focus from where the clerk is working.
    QCOMPARE(QApplication::focusWidget(), focusBefore);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(editor->currentText(), QStringLiteral("5"));
    QVERIFY(scroll->value() > 0);
    // Out of the editor, too: nothing written.
    child<QComboBox>(dialog, "comboBoxDiscipline")->setFocus();
    QCOMPARE(rows(marks, { { QStringLiteral(":z"), record } }), before);
}

void TestSubjectDialogs::wheelOverTheAddFormChangesNothing_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<QString>("box"); // the box under the wheel

    for (const bool certificate : { false, true }) {
        const char *dialog = certificate ? "certificate" : "supplement";
        // Two dialogs with two boxes each give four rows, named like "supplement, comboBoxRate".
        // The certificate's second mark box is added below, as the supplement does not have it.
        for (const char *box : { "comboBoxDiscipline", "comboBoxRate" })
            QTest::addRow("%s, %s", dialog, box) << certificate << QString::fromLatin1(box);
    }
    QTest::newRow("certificate, comboBoxRate2") << true << "comboBoxRate2";
}

// The clerk's hand passes the wheel over a box of the add form that is not
// the one being typed in: that box keeps its value, and the subject added
// next is the one typed.
void TestSubjectDialogs::wheelOverTheAddFormChangesNothing()
{
    QFETCH(bool, certificate);
    QFETCH(QString, box);

    const int record = addDocument(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QString());
    QDialog *dialog = certificate ? static_cast<QDialog *>(openCertificate(record, true))
                                  : openSupplement(record, true);
    QVERIFY(dialog);
    auto *name = child<QComboBox>(dialog, "comboBoxDiscipline");
    auto *wheeled = child<QComboBox>(dialog, box.toLatin1().constData());
    QVERIFY(name && wheeled);
    QTest::mouseClick(name->lineEdit(), Qt::LeftButton);
    // The line edit was clicked, but the focus is reported for the drop-down, because an editable
    // QComboBox is the focus proxy of its line edit.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    typeText(name, QStringLiteral("Астрономия"));
    // The name box is wheeled over while the mark is being chosen.
    const bool markTyped = wheeled == name;
    // If the name box is the one to be wheeled over, the focus has to leave it first: Tab goes to
    // the mark and 4 is typed there. In the other rows the focus stays in the name box and the
    // mark stays empty.
    if (markTyped) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), QStringLiteral("4"));
    }
    QWidget *focused = QApplication::focusWidget();
    const QString shown = wheeled->currentText();

    // Tries both directions, and the steps do not cancel out: two down, one up and two down make
    // three down.
    for (const int notches : { -1, -1, 1, -2 })
        turnWheel(wheeled, notches);
    QCOMPARE(wheeled->currentText(), shown);
    QCOMPARE(QApplication::focusWidget(), focused);

    // Enter goes to whichever box has the focus, the name or the mark, and has to add the subject
    // from either.
    QTest::keyClick(focused, Qt::Key_Return);
    const QString mark = markTyped ? QStringLiteral("4") : QString();
    // value(0) gives an empty list when no row was added, so the comparison fails cleanly instead
    // of reading past the end. mid(1) drops the key.
    if (certificate)
        QCOMPARE(certificates(record).value(0).mid(1),
            QStringList({ QStringLiteral("Астрономия"), mark, QString(), QString() }));
    else
        QCOMPARE(
            details(record).value(0).mid(1), QStringList({ QStringLiteral("Астрономия"), mark }));
}

void TestSubjectDialogs::subjectsTypedOneAfterAnother_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::newRow("supplement") << false;
    QTest::newRow("study certificate") << true;
}

// Name, Tab, mark, Enter, twenty times, and nothing else: each Enter adds
// the subject (never the dialog's Save) and puts the clerk back into the
// name box.
void TestSubjectDialogs::subjectsTypedOneAfterAnother()
{
    QFETCH(bool, certificate);

    const int record = addDocument(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QString());
    QDialog *dialog = certificate ? static_cast<QDialog *>(openCertificate(record, true))
                                  : openSupplement(record, true);
    QVERIFY(dialog);
    auto *name = child<QComboBox>(dialog, "comboBoxDiscipline");
    // The only use of the mouse. From here on the focus moves by keys alone.
    QTest::mouseClick(name->lineEdit(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), name);

    const QStringList names { "Алгебра", "Геометрия", "Информатика", "История", "Обществознание",
        "География", "Биология", "Литература", "Английский язык", "Астрономия", "Технология",
        "Музыка", "Изобразительное искусство", "ОБЖ", "Физическая культура", "Родной язык",
        "Родная литература", "Черчение", "Экономика", "Право" };
    // A mark is chosen by its first character, as a drop-down takes keys.
    const QStringList keys
        = certificate ? QStringList { "5", "4", "3", "2" } : QStringList { "5", "4", "3", "з" };
    // The texts that the keys should bring up: з finds зачтено and a digit finds itself. Both
    // lists have four entries and are indexed by i modulo their length, so they stay in step; i =
    // 7 takes entry 3 of each.
    const QStringList marks = certificate ? keys : QStringList { "5", "4", "3", "зачтено" };
    QList<QStringList> expected;
    for (int i = 0; i < names.size(); ++i) {
        // Types into whatever has the focus instead of naming the box. If an Enter left the focus
        // elsewhere, the next name would go astray and the test would fail.
        typeText(QApplication::focusWidget(), names.at(i));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), keys.at(i % keys.size()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // After an Enter the clerk is back in an emptied name box, ready for the next subject.
        QCOMPARE(QApplication::focusWidget(), name);
        QCOMPARE(name->currentText(), QString());
        expected << (certificate
                ? QStringList { names.at(i), marks.at(i % marks.size()), QString(), QString() }
                : QStringList { names.at(i), marks.at(i % marks.size()) });
        // A clerk's next mark comes later than a drop-down's typed search
        // lasts.
        QTest::qWait(QApplication::keyboardInputInterval() + 20);
    }

    // The keys are dropped before comparing, leaving names and marks in the order in which they
    // were typed.
    QList<QStringList> stored = certificate ? certificates(record) : details(record);
    for (QStringList &row : stored)
        row.removeFirst();
    QCOMPARE(stored, expected);
    // Still in edit mode: no Enter reached "Сохранить".
    QVERIFY(button(dialog, "pushButtonSave")->isVisible());
    // The table on the screen has to hold the same twenty rows as the database.
    QCOMPARE(tableOf(dialog)->model()->rowCount(), names.size());
}

void TestSubjectDialogs::knownNamesFollowTheClerksWrites_data()
{
    // The same two rows, one for each dialog, serve this test.
    subjectsTypedOneAfterAnother_data();
}

// The names offered are counted once and then kept: a subject one record's
// dialog adds is offered in the next dialog.
void TestSubjectDialogs::knownNamesFollowTheClerksWrites()
{
    QFETCH(bool, certificate);
    const auto open = [this, certificate](int record) {
        return certificate ? static_cast<QDialog *>(openCertificate(record, true))
                           : openSupplement(record, true);
    };
    // Keeps the order of the list, because the last check looks at which name comes first.
    const auto offered = [](QDialog *dialog) {
        QStringList names;
        auto *box = child<QComboBox>(dialog, "comboBoxDiscipline");
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    };

    // The first dialog belongs to the other record. The check that the name is not offered yet
    // makes its later appearance meaningful.
    QDialog *dialog = open(m_b);
    QVERIFY(dialog);
    QVERIFY(!offered(dialog).contains(QStringLiteral("Астрономия")));
    auto *name = child<QComboBox>(dialog, "comboBoxDiscipline");
    QTest::mouseClick(name->lineEdit(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), name);
    typeText(QApplication::focusWidget(), QStringLiteral("Астрономия"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Saving returns the dialog to view mode and leaves it open; the cancel button then closes it.
    // The deletion is carried out before the second dialog is opened.
    button(dialog, "pushButtonSave")->click();
    button(dialog, "pushButtonCancel")->click();
    deleteLaterNow();
    QVERIFY(!m_dialog);

    // The supplement's table held Математика twice and three others once.
    dialog = open(m_a);
    QVERIFY(dialog);
    const QStringList names = offered(dialog);
    QVERIFY2(names.contains(QStringLiteral("Астрономия")), qPrintable(names.join(", ")));
    // init() stores no certificate rows, so the name just added is the only one that the
    // certificate can offer.
    if (certificate)
        QCOMPARE(names, QStringList { QStringLiteral("Астрономия") });
    else
        QCOMPARE(names.value(0), QStringLiteral("Математика"));
}

// ---------------------------------------------------------------------------
// Supplement

void TestSubjectDialogs::opensInViewModeWithTheRecordsRows()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, false);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Приложение к аттестату"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // The other tests depend on this attribute: after a cancel they expect the dialog to be gone
    // and m_dialog to be null.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->parentWidget(), m_parent.get());

    QTableView *view = tableOf(dialog);
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("Математика"));
    QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Оценка"));
    // Hidden columns still count, which is why the name is column 2 and the mark column 3
    // throughout these tests.
    QVERIFY(view->isColumnHidden(0) && view->isColumnHidden(1));
    QVERIFY(!child<QWidget>(dialog, "widgetView")->isEnabled());
    QVERIFY(!child<QWidget>(dialog, "groupBoxNewDiscp")->isEnabled());
    QVERIFY(!child<QPlainTextEdit>(dialog, "plainTextEdit")->isEnabled());
    QCOMPARE(child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText(),
        QStringLiteral("старые сведения"));
    // The edit and save buttons take turns: one is visible in view mode, the other in edit mode.
    // Other tests read the mode from that.
    QVERIFY(button(dialog, "pushButtonEditForm")->isVisible());
    QVERIFY(button(dialog, "pushButtonEditForm")->isEnabled());
    QVERIFY(!button(dialog, "pushButtonSave")->isVisible());
    // View mode shows the marks as text.
    QVERIFY(!editorAt(dialog, 0, 3));
    // The known names of every record are offered.
    QComboBox *names = child<QComboBox>(dialog, "comboBoxDiscipline");
    // Химия is stored for m_b only, so finding it here shows that the list is not limited to the
    // open record.
    QCOMPARE(names->findText(QStringLiteral("Химия")) >= 0, true);
    QCOMPARE(names->currentText(), QString());

    button(dialog, "pushButtonEditForm")->click();
    QVERIFY(child<QWidget>(dialog, "widgetView")->isEnabled());
    QVERIFY(button(dialog, "pushButtonSave")->isVisible());
    QVERIFY(!button(dialog, "pushButtonEditForm")->isVisible());
    // Switching to edit mode has to give all three rows their drop-down, not just the current one.
    for (int row = 0; row < 3; ++row)
        QVERIFY(editorAt(dialog, row, 3));
    QCOMPARE(editorAt(dialog, 1, 3)->currentText(), QStringLiteral("4"));
}

void TestSubjectDialogs::noRowsBeforeARecordIsBound()
{
    // The shared model is filtered before it is read the first time, so a
    // new dialog never holds the whole table.
    auto *dialog = new AdditionalEditDialog(m_parent.get());
    // Built by hand, since openSupplement() would bind a record. Noting it in m_dialog still hands
    // it to cleanup().
    m_dialog = dialog;
    auto *model = qobject_cast<QSqlTableModel *>(tableOf(dialog)->model());
    QVERIFY(model);
    QCOMPARE(model->filter(), QStringLiteral("zelId = -1"));
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!button(dialog, "pushButtonEditForm")->isEnabled());
}

void TestSubjectDialogs::unknownRecordShowsNothing_data()
{
    // Keys of three kinds that match no record: zero, a negative one, and a plausible one far
    // above those of a fresh database.
    QTest::addColumn<int>("id");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -3;
    QTest::newRow("no such record") << 9999;
}

void TestSubjectDialogs::unknownRecordShowsNothing()
{
    QFETCH(int, id);
    // The shared model shows another record's rows until it is bound again.
    AdditionalEditDialog *first = openSupplement(m_a, false);
    QVERIFY(first);
    QCOMPARE(tableOf(first)->model()->rowCount(), 3);
    // Deleted directly instead of being closed through its buttons, and before the next dialog is
    // built, so the second one meets the shared model as the first left it.
    delete first;

    AdditionalEditDialog *dialog = openSupplement(id, false);
    QVERIFY(dialog);
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 0);
    // Edit mode must stay out of reach, as there is no record to add a subject to.
    QVERIFY(!button(dialog, "pushButtonEditForm")->isEnabled());
    QCOMPARE(child<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText(), QString());
}

// Follows one subject from the paste into the table, then changes its mark and its place straight
// away, to show that the new row needs no reopening of the dialog.
void TestSubjectDialogs::addCollapsesBlanksAndSelectsTheNewRow()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    auto *names = child<QComboBox>(dialog, "comboBoxDiscipline");
    auto *rate = child<QComboBox>(dialog, "comboBoxRate");
    // The blanks at both ends go, and the inner run of blanks and a tab shrinks to one space,
    // which leaves "Иностранный язык".
    pasteOver(names->lineEdit(), QStringLiteral("  Иностранный \t  язык  "));
    chooseItem(rate, rate->findText(QStringLiteral("зачтено")));
    button(dialog, "pushButtonAddDisp")->click();

    const QList<QStringList> stored = details(m_a);
    QCOMPARE(stored.size(), 4);
    QCOMPARE(stored.last().mid(1),
        (QStringList { QStringLiteral("Иностранный язык"), QStringLiteral("зачтено") }));
    // The new subject has the highest key in the table, so it stands last in its record.
    QCOMPARE(stored.last().first(), value(QStringLiteral("SELECT MAX(detId) FROM ZelDetails")));
    QCOMPARE(details(m_b).size(), 2);

    QTableView *view = tableOf(dialog);
    QCOMPARE(view->model()->rowCount(), 4);
    // Four rows now, so the new one is row 3, both current and selected.
    QCOMPARE(view->currentIndex().row(), 3);
    QVERIFY(view->selectionModel()->isRowSelected(3, QModelIndex()));
    QVERIFY(editorAt(dialog, 3, 3));
    QCOMPARE(editorAt(dialog, 3, 3)->currentText(), QStringLiteral("зачтено"));
    // The other rows keep their editors too.
    QCOMPARE(editorAt(dialog, 0, 3)->currentText(), QStringLiteral("5"));
    // The inputs are ready for the next subject.
    QCOMPARE(names->currentText(), QString());
    QCOMPARE(rate->currentIndex(), 0);
    // The new row is a stored row like the others: its mark and its place
    // can be changed at once.
    chooseItem(editorAt(dialog, 3, 3), 1);
    // Index 1 of the drop-down is "5". The choice has to reach the database without pressing
    // "Сохранить".
    QCOMPARE(details(m_a).last().at(2), QStringLiteral("5"));
    // No row is pressed first, because the add left the new one selected. It changes places with
    // Физика: position 2 now has the new subject with 5, and position 3 has Физика with 3.
    button(dialog, "pushButtonUp")->click();
    QCOMPARE(details(m_a).at(2).mid(1), (QStringList { QStringLiteral("Иностранный язык"), "5" }));
    QCOMPARE(details(m_a).at(3).mid(1), (QStringList { QStringLiteral("Физика"), "3" }));

    // An empty mark is stored as an empty text.
    retype(names->lineEdit(), QStringLiteral("Музыка"));
    button(dialog, "pushButtonAddDisp")->click();
    QCOMPARE(details(m_a).last().mid(1), (QStringList { QStringLiteral("Музыка"), QString() }));
}

void TestSubjectDialogs::duplicateQuestion_data()
{
    // answer is read only where asked is true, so the other rows carry 0. added is the name
    // expected in a new row, or empty if nothing may be added.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("added");

    QTest::newRow("same name, No") << "Математика" << true << int(QMessageBox::No) << QString();
    QTest::newRow("same name, Yes")
        << "Математика" << true << int(QMessageBox::Yes) << "Математика";
    // Blanks are collapsed before the comparison, so this turns into "Русский язык", which m_a
    // already has.
    QTest::newRow("same after collapsing, No")
        << " Русский   язык " << true << int(QMessageBox::No) << QString();
    // The comparison heeds letter case, so this counts as another subject and is added without a
    // question.
    QTest::newRow("other letter case") << "математика" << false << 0 << "математика";
    // Only the open record's own subjects count as duplicates; m_b has this one, m_a does not.
    QTest::newRow("only in another record") << "Химия" << false << 0 << "Химия";
    // Nothing is left after collapsing, so there is neither a question nor a new row.
    QTest::newRow("blanks only") << "   \t " << false << 0 << QString();
}

void TestSubjectDialogs::duplicateQuestion()
{
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(QString, added);

    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    auto *names = child<QComboBox>(dialog, "comboBoxDiscipline");
    auto *rate = child<QComboBox>(dialog, "comboBoxRate");
    pasteOver(names->lineEdit(), typed);
    // Index 1 is the mark "5", which has to turn up in the added row.
    chooseItem(rate, 1);
    std::shared_ptr<SeenBox> box;
    if (asked)
        box = expectBox(*m_answerer, QMessageBox::StandardButton(answer));
    // Taken before the click. A refusal must leave the list exactly like this, and an add must
    // make it one longer.
    const QList<QStringList> before = details(m_a);
    button(dialog, "pushButtonAddDisp")->click();

    if (asked) {
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Внимание!"));
        QCOMPARE(box->text,
            QStringLiteral("Данный учебный предмет уже есть в списке предметов.\nПродолжить?"));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QCOMPARE(box->buttons, QMessageBox::Yes | QMessageBox::No);
    }
    const QList<QStringList> after = details(m_a);
    if (added.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(after.last().at(1), added);
        QCOMPARE(after.last().at(2), QStringLiteral("5"));
    }
    QCOMPARE(details(m_b).size(), 2);
    // Leaves out the blanks-only row, where nothing was asked and nothing was added.
    if (asked || !added.isEmpty()) {
        // Added, or refused: both inputs start over.
        QCOMPARE(names->currentText(), QString());
        QCOMPARE(rate->currentIndex(), 0);
    }
}

void TestSubjectDialogs::movesExchangeContentsAndKeepKeys()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    // Reads the view, which adds the mark's wording, such as "4 (хорошо)". The query gives no
    // order of its own, so the order in which the view returns the subjects is checked as well.
    auto order = [this] {
        QStringList names;
        for (const QStringList &row : rows(QStringLiteral("SELECT name, rate FROM ViewZelDetails "
                                                          "WHERE zelId=:z"),
                 { { QStringLiteral(":z"), m_a } }))
            names << row.join(QLatin1Char('/'));
        return names;
    };

    pressRow(dialog, 0);
    // On the first of three rows only the way up is closed.
    COMPARE_BUTTONS(dialog, true, false, true);
    button(dialog, "pushButtonDown")->click();
    // Keys 0 and 1 stay where they were and exchange name and mark together, while the third row
    // is as before.
    QCOMPARE(details(m_a),
        (QList<QStringList> { { QString::number(m_aKeys[0]), QStringLiteral("Русский язык"), "4" },
            { QString::number(m_aKeys[1]), QStringLiteral("Математика"), "5" },
            { QString::number(m_aKeys[2]), QStringLiteral("Физика"), "3" } }));
    QCOMPARE(order(),
        (QStringList { QStringLiteral("Русский язык/4 (хорошо)"),
            QStringLiteral("Математика/5 (отлично)"), QStringLiteral("Физика/3 (удовл.)") }));
    // The selection follows the moved subject. The next click on the same button therefore takes
    // Математика one row further without the row being pressed again.
    QCOMPARE(tableOf(dialog)->currentIndex().row(), 1);
    COMPARE_BUTTONS(dialog, true, true, true);

    button(dialog, "pushButtonDown")->click();
    QCOMPARE(tableOf(dialog)->currentIndex().row(), 2);
    // The subject has reached the last row, so the way down closes.
    COMPARE_BUTTONS(dialog, true, true, false);
    QCOMPARE(order().last(), QStringLiteral("Математика/5 (отлично)"));
    // The editors show the moved marks.
    QCOMPARE(editorAt(dialog, 2, 3)->currentText(), QStringLiteral("5"));
    QCOMPARE(editorAt(dialog, 1, 3)->currentText(), QStringLiteral("3"));

    button(dialog, "pushButtonUp")->click();
    QCOMPARE(tableOf(dialog)->currentIndex().row(), 1);
    COMPARE_BUTTONS(dialog, true, true, true);
    button(dialog, "pushButtonUp")->click();
    QCOMPARE(tableOf(dialog)->currentIndex().row(), 0);
    COMPARE_BUTTONS(dialog, true, false, true);
    QCOMPARE(order().first(), QStringLiteral("Математика/5 (отлично)"));

    pressRow(dialog, 2);
    COMPARE_BUTTONS(dialog, true, true, false);
    // Keys never move; the other record is untouched.
    QCOMPARE(rows(QStringLiteral("SELECT detId FROM ZelDetails WHERE zelId=:z ORDER BY detId"),
                 { { QStringLiteral(":z"), m_a } })
                 .size(),
        3);
    // Математика is in both records. A move that went by name and not by key would show up here.
    QCOMPARE(details(m_b).at(0).at(1), QStringLiteral("Математика"));
}

void TestSubjectDialogs::moveButtonsWithOneRow()
{
    const int record = addDocument(QStringLiteral("Орлов"), QStringLiteral("Олег"), QString());
    addDetail(record, QStringLiteral("Физика"), QStringLiteral("5"));
    AdditionalEditDialog *dialog = openSupplement(record, true);
    QVERIFY(dialog);
    // With no row pressed there is nothing to act on, so all three buttons are off.
    COMPARE_BUTTONS(dialog, false, false, false);
    pressRow(dialog, 0);
    // A single row can be deleted but has no neighbour to change places with.
    COMPARE_BUTTONS(dialog, true, false, false);
}

// The trigger fires for an update that sets rate. In SQLite, RAISE(ABORT) undoes the failing
// statement alone and keeps earlier ones of the same transaction, so names already exchanged would
// remain unless the whole move is taken back.
void TestSubjectDialogs::failedMoveChangesNothing()
{
    // The marks cannot be written: names and marks move together or not at all.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER failRate BEFORE UPDATE OF rate ON ZelDetails "
                                "BEGIN SELECT RAISE(ABORT, 'no'); END")));
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    const QList<QStringList> before = details(m_a);
    pressRow(dialog, 0);
    button(dialog, "pushButtonDown")->click();
    QCOMPARE(details(m_a), before);
    QTableView *view = tableOf(dialog);
    // The table has to agree with the database after the failure, so the names on the screen must
    // be in their old places and the drop-downs still there.
    QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("Математика"));
    QCOMPARE(view->model()->index(1, 2).data().toString(), QStringLiteral("Русский язык"));
    QVERIFY(editorAt(dialog, 0, 3));
    QCOMPARE(editorAt(dialog, 0, 3)->currentText(), QStringLiteral("5"));
}

void TestSubjectDialogs::deleteOneAndAll()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    const QList<QStringList> before = details(m_a);

    pressRow(dialog, 1);
    // Cancel comes first, to show that the question alone deletes nothing. The box's texts and
    // buttons are checked on this pass, and the second pass just answers Ok.
    auto box = expectBox(*m_answerer, QMessageBox::Cancel);
    button(dialog, "pushButtonDelete")->click();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Внимание!"));
    QCOMPARE(
        box->text, QStringLiteral("Вы уверены, что хотите удалить выделенный учебный предмет?"));
    QCOMPARE(box->icon, QMessageBox::NoIcon);
    QCOMPARE(box->buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // With Cancel as the default, a stray Enter deletes nothing.
    QCOMPARE(box->defaultButton, QMessageBox::Cancel);
    QCOMPARE(details(m_a), before);

    pressRow(dialog, 1);
    expectBox(*m_answerer, QMessageBox::Ok);
    button(dialog, "pushButtonDelete")->click();
    // Row 1 is gone, and the rows that were 0 and 2 keep their keys and contents.
    QCOMPARE(details(m_a), (QList<QStringList> { before.at(0), before.at(2) }));
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 2);
    // After the deletion no row is taken as chosen, so the buttons wait for the next press.
    COMPARE_BUTTONS(dialog, false, false, false);
    // Row 1 is now the former row 2, and it must have a drop-down in its new place.
    QVERIFY(editorAt(dialog, 1, 3));

    box = expectBox(*m_answerer, QMessageBox::Cancel);
    button(dialog, "pushButtonDeleteAll")->click();
    QCOMPARE(
        box->text, QStringLiteral("Вы уверены, что точно хотите удалить ВСЕ учебные предметы?"));
    QCOMPARE(box->icon, QMessageBox::NoIcon);
    QCOMPARE(box->buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box->defaultButton, QMessageBox::Cancel);
    QCOMPARE(details(m_a).size(), 2);

    expectBox(*m_answerer, QMessageBox::Ok);
    button(dialog, "pushButtonDeleteAll")->click();
    QCOMPARE(details(m_a).size(), 0);
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 0);
    // Deleting all means all of the open record; the other record keeps its two subjects.
    QCOMPARE(details(m_b).size(), 2);

    // Asked also with nothing left.
    box = expectBox(*m_answerer, QMessageBox::Ok);
    button(dialog, "pushButtonDeleteAll")->click();
    QVERIFY(box->shown);
    QCOMPARE(details(m_b).size(), 2);
}

void TestSubjectDialogs::additionalInformationSavedOrDropped()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    auto *text = child<QPlainTextEdit>(dialog, "plainTextEdit");
    // Blanks at both ends, a line break, markup, both kinds of quotes, a semicolon and the SQL
    // wildcards: text that would come back changed if it were trimmed, read as HTML or pasted into
    // a query.
    const QString typed = QStringLiteral("  Окончил курсы\n«<b>ИЗО</b>»; 'да' %_  ");
    // Typed in two parts with a Return between them. section(0, 0) is the text before the line
    // break, and section(1) is everything after it.
    retype(text, typed.section(QLatin1Char('\n'), 0, 0));
    QTest::keyClick(text, Qt::Key_Return);
    typeText(text, typed.section(QLatin1Char('\n'), 1));
    button(dialog, "pushButtonSave")->click();
    const auto stored = [this] {
        return value(QStringLiteral("SELECT addInfo FROM ZelDocuments WHERE zelId=:z"),
            { { QStringLiteral(":z"), m_a } });
    };
    QCOMPARE(stored(), typed);
    QVERIFY(button(dialog, "pushButtonEditForm")->isVisible());
    QVERIFY(!button(dialog, "pushButtonSave")->isVisible());
    QVERIFY(!text->isEnabled());

    button(dialog, "pushButtonEditForm")->click();
    retype(text, QStringLiteral("не сохранять"));
    // Cancelled in the middle of an edit: the dialog closes and the text saved earlier has to
    // stay.
    button(dialog, "pushButtonCancel")->click();
    deleteLaterNow();
    QVERIFY(!m_dialog);
    QCOMPARE(stored(), typed);
    // value() gives "<null>" for a database null, so this differs from an empty text that was
    // written by mistake.
    QCOMPARE(value(QStringLiteral("SELECT addInfo FROM ZelDocuments WHERE zelId=:z"),
                 { { QStringLiteral(":z"), m_b } }),
        QStringLiteral("<null>"));
}

void TestSubjectDialogs::failedAddWarnsAndKeepsTheInputs()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    auto *names = child<QComboBox>(dialog, "comboBoxDiscipline");
    auto *rate = child<QComboBox>(dialog, "comboBoxRate");
    retype(names->lineEdit(), QStringLiteral("Биология"));
    chooseItem(rate, 2);
    {
        // Writes fail while this object lives. It has its own block, so the add repeated further
        // down meets a database that takes writes again.
        ReadOnlyDatabase readOnly;
        auto box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonAddDisp")->click();
        QVERIFY(box->shown);
        QCOMPARE(box->title, QStringLiteral("Ошибка"));
        QCOMPARE(box->text, QStringLiteral("Не удалось добавить учебный предмет."));
    }
    QCOMPARE(details(m_a).size(), 3);
    // The row that could not be stored must not linger in the table on the screen either.
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 3);
    // The clerk can try again without retyping: the name and the mark at index 2, which is "4",
    // are still there.
    QCOMPARE(names->currentText(), QStringLiteral("Биология"));
    QCOMPARE(rate->currentText(), QStringLiteral("4"));

    // Nothing is left pending: the next add works and adds one row.
    button(dialog, "pushButtonAddDisp")->click();
    const QList<QStringList> after = details(m_a);
    QCOMPARE(after.size(), 4);
    // Exactly one row is added. A leftover from the failed attempt would have made it two.
    QCOMPARE(after.last().mid(1), (QStringList { QStringLiteral("Биология"), "4" }));
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 4);
}

void TestSubjectDialogs::failedWritesWarnAndStayInEditMode()
{
    AdditionalEditDialog *dialog = openSupplement(m_a, true);
    QVERIFY(dialog);
    retype(child<QPlainTextEdit>(dialog, "plainTextEdit"), QStringLiteral("новое"));
    {
        ReadOnlyDatabase readOnly;
        auto box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonSave")->click();
        QCOMPARE(box->title, QStringLiteral("Ошибка"));
        QCOMPARE(box->text, QStringLiteral("Не удалось сохранить изменения."));
        QVERIFY(button(dialog, "pushButtonSave")->isVisible());
        // A failed save must not end edit mode, as the text that was typed exists only in this
        // field.
        QVERIFY(child<QPlainTextEdit>(dialog, "plainTextEdit")->isEnabled());

        // Delete-all fails once and ends.
        expectBox(*m_answerer, QMessageBox::Ok);
        // Two replies are queued, as the boxes come one after the other: the first agrees to the
        // deletion, and the second, kept in box, answers the error that follows.
        box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonDeleteAll")->click();
        QCOMPARE(box->title, QStringLiteral("Ошибка"));
        QCOMPARE(box->text, QStringLiteral("Не удалось удалить учебные предметы."));
    }
    // The failed deletion leaves the rows both in the database and in the table.
    QCOMPARE(details(m_a).size(), 3);
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 3);
    QCOMPARE(value(QStringLiteral("SELECT addInfo FROM ZelDocuments WHERE zelId=:z"),
                 { { QStringLiteral(":z"), m_a } }),
        QStringLiteral("старые сведения"));
    // Once the database takes writes again, the same input saves.
    button(dialog, "pushButtonSave")->click();
    QCOMPARE(value(QStringLiteral("SELECT addInfo FROM ZelDocuments WHERE zelId=:z"),
                 { { QStringLiteral(":z"), m_a } }),
        QStringLiteral("новое"));
}

void TestSubjectDialogs::spellChecking_data()
{
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("supplement") << false << true;
    QTest::newRow("certificate") << true << true;
    // The switch is tried in one dialog only; both dialogs are tried with checking on.
    QTest::newRow("switched off") << false << false;
}

void TestSubjectDialogs::spellChecking()
{
    QFETCH(bool, certificate);
    QFETCH(bool, enabled);
    QVERIFY(makeSpellChecker());
    // The setting is changed before the dialog is opened, so the dialog finds it when it is built.
    if (!enabled)
        Database::settings()->setValue(QStringLiteral("SpellChecker/enabled"), false);
    // Gives the certificate's table a row whose name can be edited. The supplement has its rows
    // from init().
    addCertificateRow(m_a, QStringLiteral("Алгебра"), "5", "5", QString());
    QDialog *dialog = certificate ? static_cast<QDialog *>(openCertificate(m_a, true))
                                  : static_cast<QDialog *>(openSupplement(m_a, true));
    QVERIFY(dialog);

    // The subject being added, and the text cell editor of a row's name.
    QLineEdit *name = child<QComboBox>(dialog, "comboBoxDiscipline")->lineEdit();
    // One misspelt word and one correct one, so there is something to mark.
    typeText(name, QStringLiteral("мамма рама"));
    QTableView *view = tableOf(dialog);
    view->edit(view->model()->index(0, 2));
    // While a cell is being edited, indexWidget() returns its editor, here the line edit for the
    // name.
    auto *cell = qobject_cast<QLineEdit *>(view->indexWidget(view->model()->index(0, 2)));
    QVERIFY(cell);
    retype(cell, QStringLiteral("рамма"));
    if (enabled) {
        // The marking is found by counting red pixels in the drawn field. A threshold of ten
        // leaves a few stray ones out of account.
        QVERIFY(redPixels(name) > 10);
        QVERIFY(redPixels(cell) > 10);
        retype(cell, QStringLiteral("рама"));
        // Correcting the word has to take the marking away again, down to the last red pixel.
        QCOMPARE(redPixels(cell), 0);
    } else {
        QCOMPARE(redPixels(name), 0);
        QCOMPARE(redPixels(cell), 0);
    }
    // Settings are removed by hand here, so that a later test does not start with checking
    // switched off.
    Database::settings()->remove(QStringLiteral("SpellChecker/enabled"));
    deleteSpellChecker();
}

// ---------------------------------------------------------------------------
// Study certificate

void TestSubjectDialogs::certificateShowsTheNamesAsTyped()
{
    // A surname with markup in it, to show whether a widget interprets it or displays it.
    const int record = addDocument(
        QStringLiteral("<b>Сидоров</b>"), QStringLiteral("Олег"), QStringLiteral("Ильич"));
    CertificateEditDialog *dialog = openCertificate(record, true);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Справка об обучении"));
    auto *label = child<QLabel>(dialog, "labelFio");
    QCOMPARE(label->text(), QStringLiteral("ФИО:<b>Сидоров</b> Олег Ильич"));
    // QLabel guesses the format by default and would set the surname in bold without its tags.
    // Plain text prevents that.
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // The button copies the record's names into the three dative fields, as a start for the clerk
    // to correct.
    button(dialog, "pushButtonSetFio")->click();
    QCOMPARE(child<QLineEdit>(dialog, "lineEditFio_1")->text(), QStringLiteral("<b>Сидоров</b>"));
    QCOMPARE(child<QLineEdit>(dialog, "lineEditFio_2")->text(), QStringLiteral("Олег"));
    QCOMPARE(child<QLineEdit>(dialog, "lineEditFio_3")->text(), QStringLiteral("Ильич"));
    // Nothing is stored until "Сохранить".
    QCOMPARE(value(QStringLiteral("SELECT fio1_ FROM ZelDocuments WHERE zelId=:z"),
                 { { QStringLiteral(":z"), record } }),
        QStringLiteral("<null>"));
}

void TestSubjectDialogs::certificateDativeNamesSavedOrDropped()
{
    CertificateEditDialog *dialog = openCertificate(m_a, false);
    QVERIFY(dialog);
    auto *f1 = child<QLineEdit>(dialog, "lineEditFio_1");
    QCOMPARE(f1->text(), QStringLiteral("Иванову"));
    // Opened without edit mode, so the stored names can be read but neither they nor the table can
    // be changed.
    QVERIFY(!child<QGroupBox>(dialog, "groupBoxFio")->isEnabled());
    QVERIFY(!tableOf(dialog)->isEnabled());

    button(dialog, "pushButtonEditForm")->click();
    // Blanks at both ends are kept, unlike those of a subject name added in the supplement.
    retype(f1, QStringLiteral(" Иванову "));
    retype(child<QLineEdit>(dialog, "lineEditFio_2"), QStringLiteral("Ивану"));
    auto *f3 = child<QLineEdit>(dialog, "lineEditFio_3");
    QTest::keySequence(f3, QKeySequence::SelectAll);
    // An emptied field has to be saved as an empty text. The third name had no dative form before.
    QTest::keyClick(f3, Qt::Key_Delete);
    button(dialog, "pushButtonSave")->click();
    const auto stored = [this] {
        return rows(QStringLiteral("SELECT fio1_, fio2_, fio3_ FROM ZelDocuments WHERE zelId=:z"),
            { { QStringLiteral(":z"), m_a } })
            .value(0);
    };
    QCOMPARE(stored(), (QStringList { QStringLiteral(" Иванову "), QStringLiteral("Ивану"), "" }));
    QVERIFY(button(dialog, "pushButtonEditForm")->isVisible());

    // Unsaved names are dropped with the dialog; a failed save keeps edit mode.
    button(dialog, "pushButtonEditForm")->click();
    retype(f1, QStringLiteral("Другому"));
    {
        ReadOnlyDatabase readOnly;
        auto box = expectBox(*m_answerer, QMessageBox::Ok);
        button(dialog, "pushButtonSave")->click();
        QCOMPARE(box->title, QStringLiteral("Ошибка"));
        QCOMPARE(box->text, QStringLiteral("Не удалось сохранить изменения."));
        // The save button is still visible, so the failure left the dialog in edit mode and the
        // cancel below drops the unsaved name.
        QVERIFY(button(dialog, "pushButtonSave")->isVisible());
    }
    button(dialog, "pushButtonCancel")->click();
    deleteLaterNow();
    QVERIFY(!m_dialog);
    // Neither the failed save nor the cancel may touch the name from the successful save.
    QCOMPARE(stored().at(0), QStringLiteral(" Иванову "));
}

void TestSubjectDialogs::certificateAddsAsTypedWithoutQuestion()
{
    // Stored for the other record, so that its "72 балла" can be looked for among the texts
    // offered in this one.
    addCertificateRow(m_b, QStringLiteral("Химия"), "5", "5", QStringLiteral("72 балла"));
    CertificateEditDialog *dialog = openCertificate(m_a, true);
    QVERIFY(dialog);
    QVERIFY(child<QComboBox>(dialog, "comboBoxRate3")->findText(QStringLiteral("72 балла")) >= 0);
    auto *names = child<QComboBox>(dialog, "comboBoxDiscipline");
    // The empty item and the marks 5 to 2; зачтено is not among them.
    QCOMPARE(child<QComboBox>(dialog, "comboBoxRate")->count(), 5);

    // The same subject is added twice, and no reply is queued for the second pass: the certificate
    // is expected to ask nothing about duplicates.
    for (int i = 0; i < 2; ++i) {
        retype(names->lineEdit(), QStringLiteral(" Физика  и  астрономия "));
        // Index 2 is "4" and index 3 in the second box is "3". The different values show that each
        // box reaches its own column.
        chooseItem(child<QComboBox>(dialog, "comboBoxRate"), 2);
        chooseItem(child<QComboBox>(dialog, "comboBoxRate2"), 3);
        retype(child<QComboBox>(dialog, "comboBoxRate3")->lineEdit(), QStringLiteral("зачёт"));
        button(dialog, "pushButtonAddDisp")->click();
    }
    const QList<QStringList> stored = certificates(m_a);
    QCOMPARE(stored.size(), 2);
    // Both rows must hold the name with its blanks at the ends and its double blanks, where the
    // supplement would have collapsed them.
    for (const QStringList &row : stored)
        QCOMPARE(row.mid(1),
            (QStringList {
                QStringLiteral(" Физика  и  астрономия "), "4", "3", QStringLiteral("зачёт") }));
    QCOMPARE(certificates(m_b).size(), 1);

    // Inputs cleared, the new row selected and shown as text until the
    // next edit mode.
    QCOMPARE(names->currentText(), QString());
    QCOMPARE(child<QComboBox>(dialog, "comboBoxRate3")->currentText(), QString());
    QCOMPARE(child<QComboBox>(dialog, "comboBoxRate2")->currentIndex(), 0);
    // The second of the two new rows is the current one.
    QCOMPARE(tableOf(dialog)->currentIndex().row(), 1);
    QVERIFY(!editorAt(dialog, 1, 3));
    QVERIFY(!editorAt(dialog, 1, 4));

    // Blanks only add nothing.
    retype(names->lineEdit(), QStringLiteral("   "));
    button(dialog, "pushButtonAddDisp")->click();
    QCOMPARE(certificates(m_a).size(), 2);
}

void TestSubjectDialogs::certificateMoveSwapsAllValueColumns()
{
    const int k1
        = addCertificateRow(m_a, QStringLiteral("Алгебра"), "5", "4", QStringLiteral("80"));
    // Differs from the first row in all value columns: 5 and 3, 4 and empty, 80 and 3. A column
    // left out of the exchange would show.
    const int k2 = addCertificateRow(m_a, QStringLiteral("История"), "3", "", QStringLiteral("3"));
    CertificateEditDialog *dialog = openCertificate(m_a, true);
    QVERIFY(dialog);
    QVERIFY(editorAt(dialog, 0, 3) && editorAt(dialog, 0, 4));
    pressRow(dialog, 1);
    // The last row was pressed, so only the way down is closed.
    COMPARE_BUTTONS(dialog, true, true, false);
    button(dialog, "pushButtonUp")->click();
    QCOMPARE(certificates(m_a),
        (QList<QStringList> { { QString::number(k1), QStringLiteral("История"), "3", "", "3" },
            { QString::number(k2), QStringLiteral("Алгебра"), "5", "4", "80" } }));
    // rowNumber comes from the view. After the move it has to count История as 1 and Алгебра as 2,
    // in the new order.
    QCOMPARE(rows(QStringLiteral("SELECT name, rowNumber FROM ViewZelCertificates WHERE zelId=:z"),
                 { { QStringLiteral(":z"), m_a } }),
        (QList<QStringList> {
            { QStringLiteral("История"), "1" }, { QStringLiteral("Алгебра"), "2" } }));
    // Column 4 is finalRate. Its drop-down has to follow the move as well as the one in column 3.
    QCOMPARE(editorAt(dialog, 1, 4)->currentText(), QStringLiteral("4"));
    COMPARE_BUTTONS(dialog, true, false, true);
}

void TestSubjectDialogs::certificateTemplateMode()
{
    CertificateEditDialog *dialog = openCertificate(m_a, false);
    QVERIFY(dialog);
    // Switched on while the dialog is already open, so the title and the name group have to change
    // at once.
    dialog->setTemplateMode(true);
    const QString title = dialog->windowTitle();
    QCOMPARE(title, QStringLiteral("Реактирование шаблона cправки об обучении"));
    // The letter before "правки" is a Latin c, which looks just like the Cyrillic one, so it is
    // compared by itself.
    QCOMPARE(title.at(title.indexOf(QStringLiteral("правки")) - 1), QLatin1Char('c'));
    QVERIFY(!child<QGroupBox>(dialog, "groupBoxFio")->isVisible());
    // Switching back has to restore both the title and the group of name fields.
    dialog->setTemplateMode(false);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Справка об обучении"));
    QVERIFY(child<QGroupBox>(dialog, "groupBoxFio")->isVisible());
}

void TestSubjectDialogs::certificateUnknownRecord()
{
    // A row of another record, which would appear in the table if the unknown key did not limit
    // the rows.
    addCertificateRow(m_a, QStringLiteral("Алгебра"), "5", "4", QString());
    CertificateEditDialog *dialog = openCertificate(4242, false);
    QVERIFY(dialog);
    QCOMPARE(tableOf(dialog)->model()->rowCount(), 0);
    QVERIFY(!button(dialog, "pushButtonEditForm")->isEnabled());
    // With no record behind it, the button has no names to copy and must leave the field empty.
    button(dialog, "pushButtonSetFio")->click();
    QCOMPARE(child<QLineEdit>(dialog, "lineEditFio_1")->text(), QString());
}

// A pasted lone surrogate would swallow the next letter in the register:
// the cell editors and the dative names store U+FFFD in its place.
void TestSubjectDialogs::loneSurrogatesBecomeReplacements()
{
    addCertificateRow(m_a, QStringLiteral("Алгебра"), "5", "5", QString());
    CertificateEditDialog *dialog = openCertificate(m_a, true);
    QVERIFY(dialog);
    QTableView *view = tableOf(dialog);
    view->setFocus();
    view->edit(view->model()->index(0, 2));
    auto *cell = qobject_cast<QLineEdit *>(view->indexWidget(view->model()->index(0, 2)));
    QVERIFY(cell);
    // D800 is the first half of a surrogate pair, and the letter after it is not a second half.
    // The name field below gets the other case, a second half at the very end.
    pasteOver(cell, QChar(0xD800) + QStringLiteral("Геометрия"));
    // Return ends the cell editor and stores the name. The dative name is stored by the save
    // button further down.
    QTest::keyClick(cell, Qt::Key_Return);

    pasteOver(child<QLineEdit>(dialog, "lineEditFio_1"), QStringLiteral("Иванову") + QChar(0xDC00));
    button(dialog, "pushButtonSave")->click();

    // The replacement character takes one place for one lone surrogate; in UTF-8 it is EF BF BD.
    const QString r = QString(QChar(QChar::ReplacementCharacter));
    QSqlQuery q;
    // Cast to a blob so that the stored bytes themselves are compared. Read as text, they would be
    // decoded first, and that could hide what is really in the file.
    q.prepare(QStringLiteral("SELECT CAST(name AS BLOB) FROM ZelCertificates WHERE zelId=:z"));
    q.bindValue(QStringLiteral(":z"), m_a);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toByteArray(), (r + QStringLiteral("Геометрия")).toUtf8());
    q.prepare(QStringLiteral("SELECT CAST(fio1_ AS BLOB) FROM ZelDocuments WHERE zelId=:z"));
    q.bindValue(QStringLiteral(":z"), m_a);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toByteArray(), (QStringLiteral("Иванову") + r).toUtf8());
    button(dialog, "pushButtonCancel")->click();
    deleteLaterNow();
}

LV_TEST_MAIN(TestSubjectDialogs)
#include "tst_subjectdialogs.moc"
