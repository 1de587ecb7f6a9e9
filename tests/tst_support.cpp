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
    void printQueueKeepsTheJob();
    void logLineFormat();
    void dontAskAgainCountsOnceTicked_data();
    void dontAskAgainCountsOnceTicked();
};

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
    answerer.expectDialog([clicks](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box && box->checkBox());
        QCOMPARE(box->checkBox()->text(), QStringLiteral("Больше не предупреждать"));
        for (bool on : clicks)
            box->checkBox()->setChecked(on);
        box->button(QMessageBox::Ok)->click();
    }, "QMessageBox");
    bool dontAsk = false;
    const auto result = MessageBox::withDontAskAgain(nullptr, QMessageBox::Information,
                                                     QStringLiteral("Информация"),
                                                     QStringLiteral("<b>текст</b>"),
                                                     QMessageBox::Ok, QMessageBox::Ok, &dontAsk);
    QCOMPARE(result, QMessageBox::Ok);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    QTEST(dontAsk, "expected");
}

namespace {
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
    const int line = __LINE__ + 1;
    LV_LOG << "cannot open" << QStringLiteral("Иванов.db") << 42;
    qInstallMessageHandler(previous);
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages.first(),
        QStringLiteral("tst_support:%1\tcannot open \"Иванов.db\" 42").arg(line));
}

void TestSupport::environmentIsIsolated()
{
    const QString root = lvtest::isolatedRoot();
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
    answerer.expectMessageBox(QMessageBox::No, QStringLiteral("Продолжить"));
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Продолжить?"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // Nobody expects this one: it is closed at once and reported.
    QMessageBox stray(QMessageBox::Warning, QStringLiteral("Ошибка"), QStringLiteral("stray"),
                      QMessageBox::Ok);
    stray.exec();
    QCOMPARE(answerer.unexpected().size(), 1);
    QVERIFY(!answerer.allAnswered());
}

void TestSupport::printQueueKeepsTheJob()
{
    QString why;
    if (!PrintQueue::available(&why))
        QSKIP(qPrintable(why));
    QCOMPARE(QPrinterInfo::defaultPrinterName(), PrintQueue::queueName());
    const int before = PrintQueue::lastJobId();
    QPrinter printer(QPrinter::HighResolution);
    QCOMPARE(printer.printerName(), PrintQueue::queueName());
    printer.setFullPage(true);
    QPainter painter;
    QVERIFY(painter.begin(&printer));
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
    painter.drawText(QPointF(printer.resolution(), printer.resolution()), QStringLiteral("Проверка"));
    QVERIFY(painter.end());
    const QList<int> jobs = PrintQueue::waitForJobs(before, 1);
    QCOMPARE(jobs.size(), 1);
    const QList<PdfWord> words = PdfTools::words(PrintQueue::jobFile(jobs.first()));
    const PdfWord *w = PdfTools::find(words, QStringLiteral("Проверка"));
    QVERIFY(w);
    QVERIFY(qAbs(w->xMinMm() - 25.4) < 3.0);
}

LV_TEST_MAIN(TestSupport)
#include "tst_support.moc"
