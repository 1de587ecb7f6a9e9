#include "modalanswerer.h"
#include "printqueue.h"
#include "testenvironment.h"

#include <QApplication>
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
};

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
