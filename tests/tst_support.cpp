/*
 * Tries out the helpers for tests by driving each one with real message boxes, a log line and a
 * print job. A modal box keeps its caller waiting, so a box that should be answered is announced
 * to the ModalAnswerer before it opens, and what it showed is read back after the call has
 * returned. Functions ending in _data supply the rows for the test of the same name. The print
 * test notes the last job number first, prints, and then reads the words back from the new job;
 * without a queue it is skipped.
 */
#include "lvlog.h"
#include "messagebox.h"
#include "modalanswerer.h"
#include "printqueue.h"
#include "testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QtTest>

// The test support itself: isolation, the modal answerer and the print queue
// helpers are what every other test relies on.
class TestSupport : public QObject
{
    Q_OBJECT
private slots:
    void environmentIsIsolated();
    void answererAnswersAndReportsUnexpected();
    void answererRecordsWhatTheBoxShowed_data();
    void answererRecordsWhatTheBoxShowed();
    void answererFindsSeenBoxes();
    void printQueueKeepsTheJob();
    void logLineFormat();
    void dontAskAgainCountsOnceTicked_data();
    void dontAskAgainCountsOnceTicked();
};

// clicks lists the states given to the check box in turn. The third row goes true, then false, and
// still expects true: one tick is enough and unticking does not take it back.
void TestSupport::dontAskAgainCountsOnceTicked_data()
{
    QTest::addColumn<QList<bool>>("clicks");
    QTest::addColumn<bool>("expected");
    QTest::newRow("left alone") << QList<bool>() << false;
    QTest::newRow("ticked") << QList<bool>{true} << true;
    QTest::newRow("ticked, then unticked") << QList<bool>{true, false} << true;
}

void TestSupport::dontAskAgainCountsOnceTicked()
{
    QFETCH(QList<bool>, clicks);
    ModalAnswerer answerer;
    // Runs while withDontAskAgain() is still waiting in its box. A failing QVERIFY in here leaves
    // just the lambda, not the test function.
    answerer.expectDialog([clicks](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box && box->checkBox());
        QCOMPARE(box->checkBox()->text(), QStringLiteral("Больше не предупреждать"));
        // An empty list touches nothing. On an unticked box {true, false} gives two toggled()
        // signals, since setChecked() emits one for each real change.
        for (bool on : clicks)
            box->checkBox()->setChecked(on);
        box->button(QMessageBox::Ok)->click();
    }, "QMessageBox");
    // Starts as false, so a true below can only have been written through the pointer.
    bool dontAsk = false;
    const auto result = MessageBox::withDontAskAgain(nullptr, QMessageBox::Information,
                                                     QStringLiteral("Информация"),
                                                     QStringLiteral("<b>текст</b>"),
                                                     QMessageBox::Ok, QMessageBox::Ok, &dontAsk);
    QCOMPARE(result, QMessageBox::Ok);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    // QTEST compares with the "expected" column of the current row, which is why that column is
    // not fetched above.
    QTEST(dontAsk, "expected");
}

namespace {
// A message handler is a plain function that gets no pointer to a receiver, so collect() needs a
// list outside the test.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}
} // namespace

void TestSupport::logLineFormat()
{
    // The file name, ":", the line, a tab, then the values: strings quoted,
    // one blank between items and none after the tab.
    g_messages.clear();
    const auto previous = qInstallMessageHandler(collect);
    // LV_LOG must stay on the line directly after this one, or the expected text carries the wrong
    // number.
    const int line = __LINE__ + 1;
    LV_LOG << "cannot open" << QStringLiteral("Иванов.db") << 42;
    // Put back before the checks: a failing QCOMPARE returns at once and would leave collect()
    // installed for the tests that follow.
    qInstallMessageHandler(previous);
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages.first(),
        QStringLiteral("tst_support:%1\tcannot open \"Иванов.db\" 42").arg(line));
}

void TestSupport::environmentIsIsolated()
{
    const QString root = lvtest::isolatedRoot();
    // Must come first: every string starts with an empty one, so an empty root would let the four
    // startsWith() checks below pass without proving anything.
    QVERIFY(!root.isEmpty());
    QVERIFY(QDir::homePath().startsWith(root));
    QVERIFY(QDir::tempPath().startsWith(root));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(root));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(root));
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
}

void TestSupport::answererAnswersAndReportsUnexpected()
{
    ModalAnswerer answerer;
    // The text is matched as a part: the box below asks the same with a question mark added.
    answerer.expectMessageBox(QMessageBox::No, QStringLiteral("Продолжить"));
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Продолжить?"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Nobody expects this one: it is closed at once and reported.
    QMessageBox stray(QMessageBox::Warning, QStringLiteral("Ошибка"), QStringLiteral("stray"),
                      QMessageBox::Ok);
    // That exec() returns at all shows the box was closed. One stray box is enough to turn
    // allAnswered() false, although the expected one was answered.
    stray.exec();
    QCOMPARE(answerer.unexpected().size(), 1);
    QVERIFY(!answerer.allAnswered());
}

// Icons and buttons travel as int and are cast back in the test. In the first row the answer (Yes)
// differs from the default (No), so a record that mixed up the two would fail.
void TestSupport::answererRecordsWhatTheBoxShowed_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("parented");
    QTest::newRow("warning, three buttons, No default, in a window")
        << int(QMessageBox::Warning)
        << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) << int(QMessageBox::No)
        << int(QMessageBox::Yes) << true;
    QTest::newRow("question, no default")
        << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
        << int(QMessageBox::NoButton) << int(QMessageBox::No) << false;
    QTest::newRow("critical, OK only") << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                                       << int(QMessageBox::Ok) << int(QMessageBox::Ok) << false;
}

// Taken when the box is handled: the box itself is gone once answered.
void TestSupport::answererRecordsWhatTheBoxShowed()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    QFETCH(bool, parented);
    // Lives to the end of the test because the recorded parent is compared with its address; rows
    // without a parent expect nullptr.
    QWidget window;
    window.show();
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::StandardButton(answer), QStringLiteral("Удалить"));
    const auto result = MessageBox::show(parented ? &window : nullptr, QMessageBox::Icon(icon),
        QStringLiteral("Внимание!"), QStringLiteral("Удалить запись?"),
        QMessageBox::StandardButtons(buttons), QMessageBox::StandardButton(defaultButton));
    QCOMPARE(int(result), answer);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    const ModalAnswerer::Seen box = answerer.lastSeen();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("Внимание!"));
    QCOMPARE(box.text, QStringLiteral("Удалить запись?"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(int(box.defaultButton), defaultButton);
    QCOMPARE(box.parent, parented ? &window : nullptr);
    QVERIFY(box.checkBoxText.isEmpty());
}

// The lookups find a box by a part of its text, also an unexpected one,
// with its informative text and check box; a miss is an empty record.
void TestSupport::answererFindsSeenBoxes()
{
    ModalAnswerer answerer;
    // An empty className marks a miss; a box that was seen has its class name there.
    QCOMPARE(answerer.lastSeen().className, QString());
    answerer.expectMessageBox(QMessageBox::Save, QStringLiteral("изменен"));
    QMessageBox changed(QMessageBox::Question, QString(), QStringLiteral("Шаблон был изменен."),
        QMessageBox::Save | QMessageBox::Discard);
    changed.setInformativeText(QStringLiteral("Сохранить изменения?"));
    QCOMPARE(changed.exec(), int(QMessageBox::Save));
    // Without a text the expectation takes the box whatever it says.
    answerer.expectMessageBox(QMessageBox::Ok);
    bool dontAsk = false;
    MessageBox::withDontAskAgain(nullptr, QMessageBox::Information, QString(),
        QStringLiteral("Сведения"), QMessageBox::Ok, QMessageBox::Ok, &dontAsk);
    QMessageBox stray(
        QMessageBox::Warning, QString(), QStringLiteral("Лишнее окно"), QMessageBox::Ok);
    stray.exec();
    // Two expected boxes and the stray one: seen() counts both kinds.
    QCOMPARE(answerer.seen().size(), 3);

    // Looks for the oldest of the three, so returning the newest box would not do.
    const ModalAnswerer::Seen first = answerer.seenBox(QStringLiteral("изменен"));
    QCOMPARE(first.text, QStringLiteral("Шаблон был изменен."));
    QCOMPARE(first.informativeText, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(first.buttons, QMessageBox::Save | QMessageBox::Discard);
    QVERIFY(first.expected);
    const ModalAnswerer::Seen notice = answerer.seenBox(QStringLiteral("Сведения"));
    QCOMPARE(notice.checkBoxText, QStringLiteral("Больше не предупреждать"));
    QCOMPARE(notice.icon, QMessageBox::Information);
    QCOMPARE(notice.defaultButton, QMessageBox::Ok);
    const ModalAnswerer::Seen last = answerer.lastSeen();
    QCOMPARE(last.text, QStringLiteral("Лишнее окно"));
    QCOMPARE(last.icon, QMessageBox::Warning);
    QVERIFY(!last.expected);
    QCOMPARE(answerer.seenBox(QStringLiteral("нет такого")).className, QString());
}

void TestSupport::printQueueKeepsTheJob()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), PrintQueue::queueName());
    // Read before painting starts, so that waitForJobs() can tell the new job from those already
    // in the queue.
    const int before = PrintQueue::lastJobId();
    QPrinter printer(QPrinter::HighResolution);
    QCOMPARE(printer.printerName(), PrintQueue::queueName());
    // Puts the origin at the corner of the paper; otherwise the printer's margin would be added to
    // the position checked below.
    printer.setFullPage(true);
    QPainter painter;
    QVERIFY(painter.begin(&printer));
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
    // resolution() is in dots per inch, so this is one inch from the left and from the top at
    // whatever resolution the printer has.
    painter.drawText(QPointF(printer.resolution(), printer.resolution()), QStringLiteral("Проверка"));
    QVERIFY(painter.end());
    const QList<int> jobs = PrintQueue::waitForJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(jobs.first()));
    const PdfWord *w = PdfTools::find(words, QStringLiteral("Проверка"));
    QVERIFY(w);
    // One inch is 25.4 mm; the left edge of the word may lie between 22.4 and 28.4 mm.
    QVERIFY(qAbs(w->xMinMm() - 25.4) < 3.0);
}

LV_TEST_MAIN(TestSupport)
#include "tst_support.moc"
