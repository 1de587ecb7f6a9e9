// The network services against a server that sends an endless answer at
// full speed while the GUI thread is busy, as it is at start-up: what Qt
// buffers meanwhile must stay bounded, and ending the exchange must never
// make the window wait. An executable of its own: the peak it watches is the
// whole process's.
#include "databasefixture.h"
#include "filedownloader.h"
#include "httpfixture.h"
#include "installationfile.h"
#include "producttypeinfo.h"
#include "testenvironment.h"
#include "updater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

enum class Download { Update, BannerList, Picture };

// A "kB" figure of /proc/self/status, e.g. VmHWM (the peak resident size).
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// How long the calling thread has stood ready to run without a processor,
// in milliseconds, as the kernel counts it; 0 where it does not say. On a
// loaded machine that time is the other processes', not the program's.
qint64 runQueueWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 ns = stat.readAll().simplified().split(' ').value(1).toLongLong(&ok);
    return ok ? ns / 1000000 : 0;
}

// Starts the peak afresh at the present size, so that each row is measured
// on its own.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Stands for the GUI thread losing the processor right after get() has
// handed the request to Qt's network thread, as it does on a loaded
// machine: a reply's first child (a timer Qt adds once the request is on
// its way) comes while get() still runs, and the thread stops there once.
class DelayAfterGet : public QObject
{
public:
    DelayAfterGet() { QCoreApplication::instance()->installEventFilter(this); }
    ~DelayAfterGet() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && !m_delayed
            && qobject_cast<QNetworkReply *>(watched)) {
            m_delayed = true;
            QThread::msleep(50);
        }
        return false;
    }

private:
    bool m_delayed = false;
};

} // namespace

Q_DECLARE_METATYPE(Download)

class TestNetworkLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void endlessAnswerWhileBusy_data();
    void endlessAnswerWhileBusy();
};

void TestNetworkLoad::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    lvtest::DatabaseFixture::reset();
}

void TestNetworkLoad::endlessAnswerWhileBusy_data()
{
    QTest::addColumn<Download>("download");
    QTest::addColumn<QString>("path");

    QTest::newRow("update check") << Download::Update << "/po/last_version.xml";
    QTest::newRow("banner list") << Download::BannerList << "/docs/banners/banner.xml";
    QTest::newRow("picture") << Download::Picture << "/pics/endless.png";
}

void TestNetworkLoad::endlessAnswerWhileBusy()
{
    QFETCH(Download, download);
    QFETCH(QString, path);

    // Before the server, which sets it from its thread.
    std::atomic<bool> asked { false };
    HttpFixture http;
    lvtest::pointServersAt(http.baseUrl());
    HttpFixture::Route endless;
    endless.body = QByteArray(1 << 20, 'x');
    endless.repeat = -1;
    http.setRoute(path, endless);
    connect(
        &http, &HttpFixture::requested, &http, [&asked] { asked = true; }, Qt::DirectConnection);
    http.serveFromThread();

    QVERIFY(resetPeak());
    const qint64 peakBefore = statusKiB("VmHWM");
    QVERIFY(peakBefore > 0);

    int failures = 0;
    QPointer<QObject> check;
    const DelayAfterGet delay;
    // A check a failed step leaves running must not report to this frame.
    const auto dropCheck = qScopeGuard([&check] { delete check.data(); });
    if (download == Download::Update) {
        auto *updater = new Updater;
        connect(updater, &Updater::updatingError, this, [&failures] { ++failures; });
        check = updater;
    } else {
        auto *downloader = new FileDownloader;
        downloader->setKind(
            download == Download::Picture ? DownloadKind::Picture : DownloadKind::BannerList);
        downloader->setUrl(http.url(path));
        downloader->download();
        connect(downloader, &FileDownloader::error, this, [&failures] { ++failures; });
        check = downloader;
    }

    // The request goes out once the event loop runs; then start-up holds the
    // GUI thread for a second while the server keeps sending.
    QVERIFY(QTest::qWaitFor([&asked] { return asked.load(); }, 10000));
    QThread::msleep(1000);

    // From here on, how late a timer of 20 ms comes is how long the GUI
    // thread was kept from its events: less the time it stood ready while
    // other processes had the processors.
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    const qint64 runQueueBefore = runQueueWaitMs();
    qint64 runQueueAtTick = runQueueBefore;
    const auto gapSinceTick = [&sinceTick, &runQueueAtTick] {
        const qint64 runQueue = runQueueWaitMs();
        const qint64 gap = sinceTick.restart() - (runQueue - runQueueAtTick);
        runQueueAtTick = runQueue;
        return gap;
    };
    QTimer tick;
    tick.setInterval(20);
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, [&] { worstGap = qMax(worstGap, gapSinceTick()); });
    sinceTick.start();
    tick.start();
    QVERIFY(QTest::qWaitFor([&check] { return check.isNull(); }, 40000));
    // What follows the end of the check (deferred deletions) counts too.
    QTest::qWait(300);
    tick.stop();
    worstGap = qMax(worstGap, gapSinceTick());
    const qint64 runQueueWaited = runQueueWaitMs() - runQueueBefore;

    const qint64 grownKiB = statusKiB("VmHWM") - peakBefore;
    http.stop();
    const qint64 sent = http.bytesSent(path);
    qInfo("peak before %lld KiB, grown %lld KiB; GUI thread held up to %lld ms (besides %lld ms "
          "waiting for a processor); %lld bytes sent",
        peakBefore, grownKiB, worstGap, runQueueWaited, sent);

    QCOMPARE(failures, 1);
    QVERIFY2(grownKiB < 100 * 1024, qPrintable(QString::number(grownKiB)));
    QVERIFY2(worstGap <= 500, qPrintable(QString::number(worstGap)));
    // Qt stopped reading once its buffer was full: what the server got out
    // is about what the socket buffers hold, not a second's worth.
    QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
}

LV_TEST_MAIN(TestNetworkLoad)
#include "tst_networkload.moc"
