// Live spell checking of a form: the underlines that line edits and text
// edits show, over a fixture dictionary that knows "мама" and "рама".
// Line-edit underlines are looked at in the rendered widget (the red wave),
// text-edit underlines in its extra selections.
#include "dialogsupport.h"
#include "testenvironment.h"

#include "database.h"
#include "spellchecker.h"
#include "spellchecking.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSpinBox>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool makeChecker()
{
    const QString dict = Database::dataPath() + QStringLiteral("/dict");
    return writeBytes(dict + "/ru_RU.aff", "SET KOI8-R\n")
        && writeBytes(dict + "/ru_RU.dic",
            QTextCodec::codecForName("KOI8-R")->fromUnicode(QStringLiteral("2\nмама\nрама\n")))
        && initSpellChecker();
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

// Red pixels of the rendered line edit whose x lies in [from, to).
int redPixels(QLineEdit *lineEdit, int from = 0, int to = INT_MAX)
{
    const QImage image = lineEdit->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = qMax(0, from); x < qMin(to, image.width()); ++x)
            count += isRed(image.pixel(x, y)) ? 1 : 0;
    }
    return count;
}

// The form of a record dialog in small: every kind of field the attachment
// looks for, and one line edit the caller leaves out.
struct Form
{
    Form()
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(lineEdit = new QLineEdit);
        layout->addWidget(combo = new QComboBox);
        combo->setEditable(true);
        layout->addWidget(spin = new QSpinBox);
        layout->addWidget(date = new QDateEdit);
        layout->addWidget(excluded = new QLineEdit);
        auto *group = new QWidget;
        auto *inner = new QVBoxLayout(group);
        inner->addWidget(disabled = new QLineEdit);
        inner->addWidget(textEdit = new QTextEdit);
        layout->addWidget(group);
        group->setEnabled(false); // a record shown in view mode
        textEdit->setParent(&dialog);
        layout->addWidget(textEdit);
        dialog.resize(400, 400);
    }

    // Puts words at the start of a field's text the way its owner would.
    void setWords(const QString &name, const QString &words)
    {
        if (name == "combo box")
            combo->setEditText(words);
        else if (name == "date edit") {
            // The box sets its own text with the signals of its line edit
            // blocked; a text it accepts, set on the line edit, stays.
            date->setDisplayFormat("'" + words + "' yyyy");
            date->setDate(QDate(2000, 1, 1));
            field(name)->setText(words + " 2001");
        } else
            field(name)->setText(words);
    }

    QLineEdit *field(const QString &name) const
    {
        if (name == "line edit")
            return lineEdit;
        if (name == "combo box")
            return combo->lineEdit();
        if (name == "spin box")
            return spin->findChild<QLineEdit *>();
        if (name == "date edit")
            return date->findChild<QLineEdit *>();
        if (name == "disabled line edit")
            return disabled;
        return excluded;
    }

    QDialog dialog;
    QLineEdit *lineEdit;
    QComboBox *combo;
    QSpinBox *spin;
    QDateEdit *date;
    QLineEdit *excluded;
    QLineEdit *disabled;
    QTextEdit *textEdit;
};

// Runs the text-edit checks that changes have asked for: they run from the
// event loop, each to its end within this one pass.
void runChecks()
{
    QCoreApplication::processEvents();
}

// Runs action at the ticks-th pass of the event loop from now, counting the
// passes that a text-edit check makes between words (a change started
// right after this call is checked from the first or second pass on). A timer, not a posted
// event: the check itself runs from a posted event, and the GLib event loop
// does not deliver posted events inside one.
void atTick(int ticks, std::function<void()> action)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    auto count = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, count, ticks, action] {
        if (++*count < ticks)
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

struct Span
{
    int start;
    QString text;
};

QList<Span> underlined(QTextEdit *textEdit)
{
    QList<Span> spans;
    for (const QTextEdit::ExtraSelection &s : textEdit->extraSelections()) {
        spans.append({ s.cursor.selectionStart(), s.cursor.selectedText() });
        // Each is the red spell-check wave.
        if (s.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline
            || s.format.underlineColor() != QColor(Qt::red))
            spans.append({ -1, QStringLiteral("wrong format") });
    }
    return spans;
}

// Where each occurrence of a word starts in text.
QList<Span> occurrences(const QString &text, const QStringList &words)
{
    QList<Span> spans;
    int from = 0;
    for (const QString &word : words) {
        const int at = text.indexOf(word, from);
        spans.append({ at, word });
        from = at + word.size();
    }
    return spans;
}

bool operator==(const Span &a, const Span &b)
{
    return a.start == b.start && a.text == b.text;
}

} // namespace

namespace QTest {
template <> char *toString(const Span &span)
{
    return qstrdup((QString::number(span.start) + ":" + span.text).toUtf8().constData());
}
} // namespace QTest

class TestSpellChecking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void misspelledRanges_data();
    void misspelledRanges();

    void formFields_data();
    void formFields();
    void typedTextIsUnderlinedAndCorrected();
    void bareLineEditAsRoot();
    void switchedOffAtInstall();
    void noChecker();
    void formOpenedWhileTheCheckerLoads();

    void textEditUnderlines_data();
    void textEditUnderlines();
    void textEditKeepsTheCursor();
    void textEditChangedDuringCheck();
    void textEditDeletedDuringCheck_data();
    void textEditDeletedDuringCheck();
    void checkerEndsDuringCheck();
};

void TestSpellChecking::initTestCase()
{
    QVERIFY(makeChecker());
}

void TestSpellChecking::cleanup()
{
    Database::settings()->remove(QStringLiteral("SpellChecker/enabled"));
    QVERIFY(initSpellChecker());
}

void TestSpellChecking::misspelledRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("spans"); // start, length, start, length...

    QTest::newRow("empty") << QString() << QList<int>();
    QTest::newRow("all correct") << "Мама, рама!" << QList<int>();
    QTest::newRow("one wrong") << "мама мамма" << QList<int> { 5, 5 };
    QTest::newRow("punctuation") << "(мамма) «рамма»." << QList<int> { 1, 5, 9, 5 };
    // Digits and letters together are one word, a hyphen splits two.
    QTest::newRow("class label") << "11А" << QList<int> { 0, 3 };
    QTest::newRow("double surname") << "мама-мамма" << QList<int> { 5, 5 };
    QTest::newRow("digits alone") << "2023 12.05" << QList<int>();
}

void TestSpellChecking::misspelledRanges()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, spans);
    QList<int> found;
    for (const QTextLayout::FormatRange &r : ::misspelledRanges(*spellChecker(), text)) {
        found << r.start << r.length;
        QCOMPARE(r.format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
        QCOMPARE(r.format.underlineColor(), QColor(Qt::red));
    }
    QCOMPARE(found, spans);
}

void TestSpellChecking::formFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("checked");
    QTest::newRow("line edit") << "line edit" << true;
    QTest::newRow("combo box") << "combo box" << true;
    QTest::newRow("spin box") << "spin box" << true;
    QTest::newRow("date edit") << "date edit" << true;
    QTest::newRow("disabled line edit") << "disabled line edit" << true;
    QTest::newRow("left out") << "left out" << false;
}

void TestSpellChecking::formFields()
{
    QFETCH(QString, field);
    QFETCH(bool, checked);
    Form form;
    installSpellChecking(&form.dialog, { form.excluded });
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));

    QLineEdit *lineEdit = form.field(field);
    QVERIFY(lineEdit);
    const int firstWord = lineEdit->fontMetrics().horizontalAdvance(QStringLiteral("мама "));
    form.setWords(field, QStringLiteral("мама мамма"));
    QVERIFY2(
        lineEdit->text().startsWith(QStringLiteral("мама мамма")), qPrintable(lineEdit->text()));
    QCOMPARE(redPixels(lineEdit, 0, firstWord), 0);
    if (checked)
        QVERIFY(redPixels(lineEdit, firstWord) > 10);
    else
        QCOMPARE(redPixels(lineEdit), 0);

    form.setWords(field, QStringLiteral("мама рама"));
    QCOMPARE(redPixels(lineEdit), 0);
}

void TestSpellChecking::typedTextIsUnderlinedAndCorrected()
{
    Form form;
    installSpellChecking(&form.dialog);
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));
    QLineEdit *lineEdit = form.lineEdit;
    lineEdit->setFocus();

    // The underlines never disturb typing: every key lands where it should.
    dialogtest::typeText(lineEdit, QStringLiteral("мама мамма"));
    QCOMPARE(lineEdit->text(), QStringLiteral("мама мамма"));
    QCOMPARE(lineEdit->cursorPosition(), 10);
    const int firstWord = lineEdit->fontMetrics().horizontalAdvance(QStringLiteral("мама "));
    QCOMPARE(redPixels(lineEdit, 0, firstWord), 0);
    QVERIFY(redPixels(lineEdit, firstWord) > 10);

    QTest::keyClick(lineEdit, Qt::Key_Backspace);
    QTest::keyClick(lineEdit, Qt::Key_Backspace);
    dialogtest::typeText(lineEdit, QStringLiteral("а"));
    QCOMPARE(lineEdit->text(), QStringLiteral("мама мама"));
    QCOMPARE(redPixels(lineEdit), 0);

    // Typing in the middle keeps the cursor there.
    lineEdit->setCursorPosition(2);
    dialogtest::typeText(lineEdit, QStringLiteral("м"));
    QCOMPARE(lineEdit->text(), QStringLiteral("мамма мама"));
    QCOMPARE(lineEdit->cursorPosition(), 3);
    const int wrongWord = lineEdit->fontMetrics().horizontalAdvance(QStringLiteral("мамма"));
    QVERIFY(redPixels(lineEdit, 0, wrongWord) > 10);
}

void TestSpellChecking::bareLineEditAsRoot()
{
    // A table-cell editor: the line edit itself is handed over.
    QLineEdit editor;
    installSpellChecking(&editor);
    editor.resize(200, 30);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setText(QStringLiteral("мамма"));
    QVERIFY(redPixels(&editor) > 10);
    editor.setText(QStringLiteral("мама"));
    QCOMPARE(redPixels(&editor), 0);
}

void TestSpellChecking::switchedOffAtInstall()
{
    Database::settings()->setValue(QStringLiteral("SpellChecker/enabled"), false);
    Form form;
    installSpellChecking(&form.dialog);
    // Switching it on later does not reach a form already built.
    Database::settings()->setValue(QStringLiteral("SpellChecker/enabled"), true);
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));

    form.lineEdit->setText(QStringLiteral("мамма"));
    QCOMPARE(redPixels(form.lineEdit), 0);
    form.textEdit->setPlainText(QStringLiteral("мамма"));
    runChecks();
    QVERIFY(form.textEdit->extraSelections().isEmpty());
}

void TestSpellChecking::noChecker()
{
    deleteSpellChecker();
    Form form;
    installSpellChecking(&form.dialog);
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));

    form.lineEdit->setText(QStringLiteral("мамма"));
    QCOMPARE(redPixels(form.lineEdit), 0);
    form.textEdit->setPlainText(QStringLiteral("мамма"));
    runChecks();
    QVERIFY(form.textEdit->extraSelections().isEmpty());
    spellCheckLineEdit(nullptr);
    spellCheckTextEdit(nullptr);
    setLineEditFormats(nullptr, {});
}

void TestSpellChecking::formOpenedWhileTheCheckerLoads()
{
    deleteSpellChecker();
    QVERIFY(startSpellCheckerLoad());
    Form form;
    installSpellChecking(&form.dialog, { form.excluded });
    // Filled before the event loop has run: the checker cannot have arrived.
    form.lineEdit->setText(QStringLiteral("мамма рама"));
    form.combo->setEditText(QStringLiteral("рамма"));
    form.excluded->setText(QStringLiteral("мамма"));
    form.textEdit->setPlainText(QStringLiteral("рама мамма"));
    QVERIFY(!loadedSpellChecker());
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));

    // Checked once it is there, without a change of the text.
    QTRY_VERIFY(loadedSpellChecker());
    QTRY_COMPARE(underlined(form.textEdit), occurrences("рама мамма", { "мамма" }));
    QVERIFY(redPixels(form.lineEdit) > 0);
    QVERIFY(redPixels(form.combo->lineEdit()) > 0);
    QCOMPARE(redPixels(form.excluded), 0);
    // And live from then on.
    form.lineEdit->setText(QStringLiteral("мама рама"));
    QCOMPARE(redPixels(form.lineEdit), 0);
}

void TestSpellChecking::textEditUnderlines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("wrong"); // in text order

    QTest::newRow("correct") << "Мама, рама." << QStringList();
    QTest::newRow("brackets and quotes")
        << "(мамма) «рамма» \"мамма\" 'рама'" << QStringList { "мамма", "рамма", "мамма" };
    QTest::newRow("digits") << "2023 12.05.2023 мама 11мамма" << QStringList { "мамма" };
    QTest::newRow("hyphen and lines")
        << "мама-мамма,\nрамма\n\n  мама" << QStringList { "мамма", "рамма" };
}

void TestSpellChecking::textEditUnderlines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, wrong);
    Form form;
    installSpellChecking(&form.dialog);
    // Underlines of earlier text go.
    form.textEdit->setPlainText(QStringLiteral("рамма мамма"));
    runChecks();
    QCOMPARE(form.textEdit->extraSelections().size(), 2);

    form.textEdit->setPlainText(text);
    runChecks();
    QCOMPARE(underlined(form.textEdit), occurrences(text, wrong));
}

void TestSpellChecking::textEditKeepsTheCursor()
{
    Form form;
    installSpellChecking(&form.dialog);
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));
    QTextEdit *edit = form.textEdit;
    edit->setPlainText(QStringLiteral("мамма мама рамма мама"));
    runChecks();

    // The user selects the first "мама" and types over it.
    QTextCursor user = edit->textCursor();
    user.setPosition(6);
    user.setPosition(10, QTextCursor::KeepAnchor);
    edit->setTextCursor(user);
    edit->setFocus();
    dialogtest::typeText(edit, QStringLiteral("рамма"));
    runChecks();
    QCOMPARE(edit->toPlainText(), QStringLiteral("мамма рамма рамма мама"));
    QCOMPARE(edit->textCursor().position(), 11);
    QVERIFY(!edit->textCursor().hasSelection());
    QCOMPARE(underlined(edit), occurrences(edit->toPlainText(), { "мамма", "рамма", "рамма" }));
}

void TestSpellChecking::textEditChangedDuringCheck()
{
    Form form;
    installSpellChecking(&form.dialog);
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.dialog));
    QTextEdit *edit = form.textEdit;

    // The first change comes while the long text is checked, the second
    // while the text of the first one is. Only the last text may leave
    // underlines.
    const QString longText = QStringLiteral("мамма рама ").repeated(300);
    const QString middle = QStringLiteral("рамма ").repeated(100);
    const QString last = QStringLiteral("мама (мамма) рама");
    bool changed = false;
    atTick(5, [&] {
        QVERIFY(edit->extraSelections().isEmpty());
        atTick(5, [&] {
            edit->setPlainText(last);
            changed = true;
        });
        edit->setPlainText(middle);
    });
    edit->setPlainText(longText);
    QTRY_VERIFY(changed);
    QTRY_COMPARE(underlined(edit), occurrences(last, { "мамма" }));
    runChecks();
    QCOMPARE(edit->toPlainText(), last);
    QCOMPARE(underlined(edit), occurrences(last, { "мамма" }));

    // Keys typed while a check runs go where the user's cursor is, not to a
    // word the check is looking at.
    edit->setExtraSelections({});
    bool typed = false;
    atTick(50, [&] {
        QVERIFY(edit->extraSelections().isEmpty());
        dialogtest::typeText(edit, QStringLiteral("мама"));
        typed = true;
    });
    edit->setPlainText(longText);
    edit->moveCursor(QTextCursor::End);
    edit->setFocus();
    QTRY_VERIFY(typed);
    QTRY_COMPARE(edit->extraSelections().size(), 300);
    QCOMPARE(edit->toPlainText(), longText + QStringLiteral("мама"));
    QCOMPARE(edit->extraSelections().last().cursor.selectionStart(), longText.lastIndexOf("мамма"));
}

void TestSpellChecking::textEditDeletedDuringCheck_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("deleted") << false;
    QTest::newRow("closed, deleted on close") << true;
}

void TestSpellChecking::textEditDeletedDuringCheck()
{
    QFETCH(bool, closed);
    auto *dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QTextEdit> edit = new QTextEdit(dialog);
    installSpellChecking(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    atTick(5, [dialog, closed] {
        if (closed)
            dialog->close();
        else
            delete dialog;
    });
    edit->setPlainText(QStringLiteral("мамма рама ").repeated(200));
    QTRY_VERIFY(edit.isNull());
}

void TestSpellChecking::checkerEndsDuringCheck()
{
    Form form;
    installSpellChecking(&form.dialog);
    atTick(5, [] { deleteSpellChecker(); });
    form.textEdit->setPlainText(QStringLiteral("мамма рама ").repeated(200));
    QTRY_VERIFY(!spellChecker());
    runChecks();
    QVERIFY(form.textEdit->extraSelections().isEmpty());
}

LV_TEST_MAIN(TestSpellChecking)
#include "tst_spellchecking.moc"
