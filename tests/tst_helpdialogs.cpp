// The tips of the day and the about box: how the hint resource is split and
// paged, the dialogs' forms, the start-up switch, the heading and the
// history.
#include "aboutdialog.h"
#include "database.h"
#include "databasefixture.h"
#include "modalanswerer.h"
#include "producttypeinfo.h"
#include "testenvironment.h"
#include "tipsdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

namespace {

// Both the object name and the type have to match a descendant of w, otherwise the result is null.
// The tests dereference it at once, so the object names quoted here have to stay the same as the
// ones the dialogs give their widgets.
template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// The file is opened without the text flag, so carriage returns and a byte-order mark come through
// and the tests can check them. A resource that can't be opened gives an empty array, on which
// checks such as contains() then fail.
QByteArray resourceBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from the function
// of the same name ending in _data. There is no init() here, so the settings carry over from one
// test to the next: tipsDialog, which expects the switch to be on, has to run before
// tipsSwitchWrittenOnDestruction, which leaves it stored as off.
class TestHelpDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void splitTips_data();
    void splitTips();
    void nextTipCycles_data();
    void nextTipCycles();
    void tipsResource();
    void tipsDialog();
    void tipsSwitchWrittenOnDestruction();

    void aboutHeading();
    void aboutDialog();
};

void TestHelpDialogs::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

void TestHelpDialogs::splitTips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tips");

    // The line feed before the separator belongs to the tip in front and stays; the one after it
    // is dropped. So "first\n**\nsecond\n" gives "first\n" and "second\n".
    QTest::newRow("two") << "first\n**\nsecond\n" << QStringList({ "first\n", "second\n" });
    QTest::newRow("one") << "only one\n" << QStringList({ "only one\n" });
    // Only the line feed after the separator goes.
    QTest::newRow("blank lines kept") << "a\n**\n\n\nb" << QStringList({ "a\n", "\n\nb" });
    QTest::newRow("ends in a separator") << "a\n**\n" << QStringList({ "a\n", "" });
    // Once the first "**" and its line feed are gone, the next separator follows at once, so the
    // tip between the two is an empty string and is kept as an entry of its own.
    QTest::newRow("two separators") << "a\n**\n**\nb" << QStringList({ "a\n", "", "b" });
    QTest::newRow("markup") << "<a href=\"https://x.example/\">x</a>\n**\ny"
                            << QStringList({ "<a href=\"https://x.example/\">x</a>\n", "y" });
}

void TestHelpDialogs::splitTips()
{
    QFETCH(QString, text);
    // The leading colons are needed: the test slot has the same name as the function it tests and
    // would hide it.
    QTEST(::splitTips(text), "tips");
}

void TestHelpDialogs::nextTipCycles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");

    QTest::newRow("one tip") << 1 << 0;
    QTest::newRow("five from 0") << 5 << 0;
    // Index 4 is the last of 0 to 4, so a plain increment would leave the range at the very first
    // step.
    QTest::newRow("five from the last") << 5 << 4;
    // The largest start rand() can give, taken modulo the count first.
    QTest::newRow("start from RAND_MAX") << 7 << int(RAND_MAX % 7);
}

void TestHelpDialogs::nextTipCycles()
{
    QFETCH(int, count);
    QFETCH(int, start);

    int index = start;
    // A repeated index would leave the set smaller than count. Together with the range check in
    // the loop, a set of exactly count entries proves that no index was skipped.
    QSet<int> visited;
    for (int i = 0; i < count; ++i) {
        index = nextTipIndex(index, count);
        QVERIFY(index >= 0 && index < count);
        visited << index;
    }
    // As many steps as tips: every tip once, and back where it started.
    QCOMPARE(index, start);
    QCOMPARE(visited.size(), count);
    // With no tips there is no valid index, and the answer is -1 instead of a remainder of a
    // division by zero.
    QCOMPARE(nextTipIndex(0, 0), -1);
}

void TestHelpDialogs::tipsResource()
{
    const QByteArray raw = resourceBytes(":/common_tips.txt");
    QVERIFY(!raw.startsWith("\xef\xbb\xbf"));
    QVERIFY(raw.contains("\r\n**\r\n"));
    // A blank line with CR LF ends reads "\r\n\r\n" and has no two adjacent line feeds, so this
    // rules out bare line feeds in a row and not blank lines as such.
    QVERIFY(!raw.contains("\n\n"));
    // The line ends are converted before the split because splitTips takes a line feed off after
    // the separator; with CR LF the character behind "**" would be a carriage return.
    const QStringList tips = ::splitTips(QString::fromUtf8(raw).replace("\r\n", "\n"));
    QVERIFY(tips.size() >= 10);
    for (const QString &tip : tips)
        QVERIFY2(!tip.trimmed().isEmpty() && !tip.startsWith('\n'), qPrintable(tip));

    // The tip on nudging a field names the designer's move keys, under both
    // layouts, and not the arrows (they scroll the canvas).
    const QStringList nudge = tips.filter(QStringLiteral("перемещают выбранное поле на 1 мм"));
    // This has to come before the checks below: a failed comparison leaves the test, so nudge[0]
    // is not reached on an empty list.
    QCOMPARE(nudge.size(), 1);
    QVERIFY2(!nudge[0].contains(QStringLiteral("стрелки")), qPrintable(nudge[0]));
    QVERIFY2(
        nudge[0].contains(QStringLiteral("клавиши W, A, S и D (в русской раскладке Ц, Ф, Ы и В)")),
        qPrintable(nudge[0]));
}

void TestHelpDialogs::tipsDialog()
{
    // The dialog is made with new because it deletes itself on closing; an object on the stack
    // would be destroyed twice. The guarded pointer becomes null when that has happened.
    auto *dialog = new TipsDialog;
    QPointer<TipsDialog> guard(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Совет дня"));
    QCOMPARE(dialog->size(), QSize(678, 444));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(
        child<QLabel>(dialog, "progNameLabel_2")->text(), QStringLiteral("Знаете ли вы, что:"));
    QCOMPARE(child<QLabel>(dialog, "progNameLabel_2")->font().pointSize(), 14);
    QVERIFY(!child<QLabel>(dialog, "imgLabel")->pixmap(Qt::ReturnByValue).isNull());
    auto *text = child<QTextEdit>(dialog, "textEdit");
    QVERIFY(text->isReadOnly());
    QVERIFY(text->tabChangesFocus());
    QVERIFY(!text->isUndoRedoEnabled());
    QCOMPARE(child<QCheckBox>(dialog, "checkBox")->text(),
        QStringLiteral("Показывать советы при запуске програмы"));
    QVERIFY(child<QCheckBox>(dialog, "checkBox")->isChecked());
    QCOMPARE(
        child<QPushButton>(dialog, "pushButtonNext")->text(), QStringLiteral("Следующий совет"));
    QCOMPARE(child<QPushButton>(dialog, "pushButtonClose")->text(), QStringLiteral("Закрыть"));

    // The tips are those of the resource; Next runs through all of them and
    // comes back to the first one shown.
    const QStringList tips
        = ::splitTips(QString::fromUtf8(resourceBytes(":/common_tips.txt")).replace("\r\n", "\n"));
    QCOMPARE(dialog->tipCount(), tips.size());
    // The first tip shown may be any of them, so the test remembers its index and text and
    // compares with those after the full round.
    const int first = dialog->currentIndex();
    QVERIFY(first >= 0 && first < tips.size());
    const QString firstText = text->toPlainText();
    // A second text edit takes the same tip through setText(), so markup is turned into plain text
    // in the same way on both sides of the comparison.
    QTextEdit expected;
    expected.setText(tips.at(first));
    QCOMPARE(firstText, expected.toPlainText());
    QSet<int> seen;
    for (int i = 0; i < tips.size(); ++i) {
        QTest::mouseClick(child<QPushButton>(dialog, "pushButtonNext"), Qt::LeftButton);
        seen << dialog->currentIndex();
    }
    QCOMPARE(seen.size(), tips.size());
    QCOMPARE(dialog->currentIndex(), first);
    QCOMPARE(text->toPlainText(), firstText);

    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonClose"), Qt::LeftButton);
    // Closing only posts the deletion. No event loop is running here to carry it out, so the
    // posted event is delivered by hand before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void TestHelpDialogs::tipsSwitchWrittenOnDestruction()
{
    const QString key = QStringLiteral("LvZel/showTipsOnStartup");
    // Without a stored value the dialog has to fall back on its default, which the check below
    // expects to be on.
    Database::settings()->remove(key);

    // Closing with the window's button writes the switch as well.
    auto *dialog = new TipsDialog;
    dialog->show();
    QVERIFY(child<QCheckBox>(dialog, "checkBox")->isChecked());
    child<QCheckBox>(dialog, "checkBox")->setChecked(false);
    // Clearing the box alone writes nothing; the value appears once the dialog is destroyed.
    QVERIFY(!Database::settings()->contains(key));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Database::settings()->value(key), QVariant(false));

    // The next dialog shows the switch as stored.
    auto *again = new TipsDialog;
    QVERIFY(!child<QCheckBox>(again, "checkBox")->isChecked());
    // Deleted directly, without close(): the destructor has to store the switch on this path too,
    // and the value stays false.
    delete again;
    QCOMPARE(Database::settings()->value(key), QVariant(false));
}

void TestHelpDialogs::aboutHeading()
{
    QCOMPARE(::aboutHeading(),
        ProductTypeInfo::titleVersion() + " build 1271\n\nLvReportLib v" LV_REPORTLIB_MAJOR_MINOR);
    // The expected heading above is built from the macro, so it can't show that the macro holds
    // more than 0.0; this line checks that separately.
    QVERIFY(QStringLiteral(LV_REPORTLIB_MAJOR_MINOR) != QStringLiteral("0.0"));
}

void TestHelpDialogs::aboutDialog()
{
    auto *dialog = new AboutDialog;
    QPointer<AboutDialog> guard(dialog);
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(dialog->size(), QSize(1085, 589));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);

    // The heading and the description, wrapped to their labels.
    auto *heading = child<QLabel>(dialog, "progNameLabel");
    QCOMPARE(heading->font().pointSize(), 10);
    QVERIFY(heading->font().bold());
    // Wrapping puts line feeds where blanks were. simplified() turns each run of white space into
    // one blank, so "a\nb" and "a b" compare equal and the place of the breaks does not matter.
    QCOMPARE(heading->text().simplified(), ::aboutHeading().simplified());
    QVERIFY(heading->text().endsWith("LvReportLib v" LV_REPORTLIB_MAJOR_MINOR));
    auto *description = child<QLabel>(dialog, "progNameLabel_4");
    QCOMPARE(description->text().simplified(), ProductTypeInfo::description().simplified());
    // The lines are measured with the label's own font, since the wrapping is right only if each
    // line fits the label's width in that font.
    const QFontMetrics metrics(description->font());
    for (const QString &line : description->text().split('\n'))
        QVERIFY2(metrics.horizontalAdvance(line) <= description->width(), qPrintable(line));

    auto *picture = child<QLabel>(dialog, "imgLabel");
    QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(picture->styleSheet(), QStringLiteral("background : grey;\n"));
    QCOMPARE(child<QLabel>(dialog, "progNameLabel_2")->text(), QStringLiteral("Что нового:"));

    // The history as the resource holds it, without its byte-order mark,
    // shown from its first line: the current version.
    auto *history = child<QPlainTextEdit>(dialog, "plainTextEdit");
    QVERIFY(history->isReadOnly());
    const QString text = history->toPlainText();
    QVERIFY(!text.startsWith(QChar(0xfeff)));
    QVERIFY(text.startsWith(ProductTypeInfo::version() + "\n"));
    const QByteArray raw = resourceBytes(":/whatsnew.txt");
    QVERIFY(raw.startsWith("\xef\xbb\xbf"));
    QVERIFY(raw.contains("\r\n"));
    // The three bytes cut off are the byte-order mark EF BB BF checked above.
    QCOMPARE(text, QString::fromUtf8(raw.mid(3)).replace("\r\n", "\n"));
    QCOMPARE(history->textCursor().position(), 0);
    QCOMPARE(history->verticalScrollBar()->value(), 0);
    // A scroll bar with nothing to scroll stands at 0 as well, so the check on its value means
    // something only when the maximum is above 0.
    QVERIFY(history->verticalScrollBar()->maximum() > 0);
    // Every change line: eight blanks, "-" and a sentence.
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(
            QRegularExpression("^(\\d+\\.\\d+\\.\\d+|        - \\S.*)$").match(line).hasMatch(),
            qPrintable(line));

    // "Про Qt" opens Qt's own box.
    ModalAnswerer answerer;
    // The answer is prepared before the click, so that it is already waiting if the box runs an
    // event loop of its own and the click does not return until the box is closed.
    answerer.expectMessageBox(QMessageBox::Ok, "Qt");
    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonAboutQt"), Qt::LeftButton);
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

LV_TEST_MAIN(TestHelpDialogs)
#include "tst_helpdialogs.moc"
