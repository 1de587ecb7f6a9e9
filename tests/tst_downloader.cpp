// The file downloader against a real HTTP server on loopback: the copy it
// keeps in the settings directory, what it refuses to fetch or write, and
// what happens to that copy when a later download fails.
#include "database.h"
#include "databasefixture.h"
#include "diskfile.h"
#include "filedownloader.h"
#include "filesizelimit.h"
#include "httpfixture.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// What one run of the downloader signalled. done keeps each reported path in order, so comparing
// it with a one-element list also catches a signal sent twice. finished stays false when the wait
// ran out, and the other two fields then tell only part of the story.
struct Outcome
{
    QStringList done;
    int errors = 0;
    bool finished = false;
};

// Runs one download to its end (the downloader deletes itself).
Outcome download(const QString &url, DownloadKind kind, int deadlineMs = exchangeDeadlineMs)
{
    // It has no parent and is not deleted here: the downloader goes by itself at its end, and the
    // QPointer below turning null is the one sign of that end.
    auto *downloader = new FileDownloader;
    downloader->setKind(kind);
    downloader->setUrl(url);
    downloader->setDeadline(deadlineMs);
    QPointer<FileDownloader> guard(downloader);
    Outcome outcome;
    // As the banner strip does: start first, connect afterwards.
    downloader->download();
    // No event loop runs between download() and these connections, so signals sent later from the
    // loop are caught, while one sent inside download() itself would be lost. The refusal tests
    // count exactly one error, so they also hold the downloader to reporting a bad URL after
    // download() has returned.
    QObject::connect(downloader, &FileDownloader::done,
        [&outcome](const QString &path) { outcome.done << path; });
    QObject::connect(downloader, &FileDownloader::error, [&outcome] { ++outcome.errors; });
    // The wait runs the event loop, which the network exchange and the deferred deletion both
    // need. outcome is filled by reference from the lambdas, so it is complete only once the
    // downloader is gone.
    outcome.finished = QTest::qWaitFor([&] { return guard.isNull(); }, 20000);
    return outcome;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, and init() runs before
// each row. Every row therefore starts with an empty settings directory and a server that has no
// routes or recorded requests from earlier rows.
class TestDownloader : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void secondDownloadRewrites();
    void failureAfterSuccessServesOldCopy_data();
    void failureAfterSuccessServesOldCopy();
    void hostileNamesAndSchemesAreRefused_data();
    void hostileNamesAndSchemesAreRefused();
    void oversizedBodyIsAbortedEarly_data();
    void oversizedBodyIsAbortedEarly();
    void directoryIsNoCopy();
    void cutOffExchangeKeepsOldCopy_data();
    void cutOffExchangeKeepsOldCopy();
    void gzipAnswerIsStoredAsSent();
    void fullDiskKeepsOldCopy_data();
    void fullDiskKeepsOldCopy();

private:
    // The settings file lies in the directory that downloads are written to, which is why a
    // download must not be able to take its name.
    QString settingsFile() const { return Database::settingsPath() + "/settings.ini"; }
    std::unique_ptr<HttpFixture> m_http;
};

void TestDownloader::init()
{
    lvtest::DatabaseFixture::reset();
    // A copy left by an earlier row would turn an expected error() into a done() with the old
    // path, so the directory is emptied and made anew.
    QDir(Database::settingsPath()).removeRecursively();
    QDir().mkpath(Database::settingsPath());
    // The new server is constructed before the assignment destroys the old one, so for a moment
    // both exist.
    m_http = std::make_unique<HttpFixture>();
    // A failed check in init() keeps the test function from running, so no test starts without a
    // listening server.
    QVERIFY(m_http->port() != 0);
}

void TestDownloader::secondDownloadRewrites()
{
    // The local name is the last segment of the URL path alone: /pics/first.png is stored as
    // first.png, without a pics folder.
    const QString target = Database::settingsPath() + "/first.png";
    m_http->serve("/pics/first.png", "one");
    Outcome first = download(m_http->url("/pics/first.png"), DownloadKind::Picture);
    QVERIFY(first.finished);
    QCOMPARE(first.done, QStringList { target });
    QCOMPARE(first.errors, 0);
    QCOMPARE(lvtest::fileBytes(target), QByteArray("one"));

    // The second body differs in length as well as in content, so a copy left in place or only
    // partly rewritten would show.
    m_http->serve("/pics/first.png", "two, longer");
    Outcome second = download(m_http->url("/pics/first.png"), DownloadKind::Picture);
    QCOMPARE(second.done, QStringList { target });
    QCOMPARE(lvtest::fileBytes(target), QByteArray("two, longer"));
    // Two requests for two downloads: an existing copy is a fallback, not a cache that saves the
    // request.
    QCOMPARE(m_http->requestCount("/pics/first.png"), 2);
}

void TestDownloader::failureAfterSuccessServesOldCopy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("serverGone");
    // How many times the 64 KiB body is sent: 0 gives an empty answer, 5 * 16 = 80 pieces give 5
    // MiB.
    QTest::addColumn<qint64>("repeat");

    QTest::newRow("server error") << 500 << QByteArray() << false << qint64(1);
    QTest::newRow("not found") << 404 << QByteArray() << false << qint64(1);
    // A redirect carries no error in Qt; its body must not replace the copy.
    QTest::newRow("redirect") << 302 << QByteArray("Location: http://127.0.0.1:1/x.png\r\n")
                              << false << qint64(1);
    QTest::newRow("not modified") << 304 << QByteArray() << false << qint64(0);
    // The status does not matter in this row, because the server is stopped before the failing
    // request is made.
    QTest::newRow("server stopped") << 200 << QByteArray() << true << qint64(1);
    // 5 MiB, above the picture limit.
    QTest::newRow("too large") << 200 << QByteArray() << false << qint64(5 * 16);
}

void TestDownloader::failureAfterSuccessServesOldCopy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, headers);
    QFETCH(bool, serverGone);
    QFETCH(qint64, repeat);

    const QString target = Database::settingsPath() + "/kept.gif";
    const QString url = m_http->url("/kept.gif");

    HttpFixture::Route failing;
    failing.status = status;
    failing.body = QByteArray(64 * 1024, 'x');
    failing.repeat = repeat;
    failing.extraHeaders = headers;

    // Without an earlier copy the failure is error() alone, and nothing is
    // written.
    m_http->setRoute("/kept.gif", failing);
    // The row with the stopped server skips this part, since the same server must still deliver
    // the good copy below.
    if (!serverGone) {
        Outcome none = download(url, DownloadKind::Picture);
        QVERIFY(none.finished);
        QCOMPARE(none.done, QStringList());
        QCOMPARE(none.errors, 1);
        QVERIFY(!QFile::exists(target));
    }

    m_http->serve("/kept.gif", "GIF89a good copy");
    QCOMPARE(download(url, DownloadKind::Picture).done, QStringList { target });

    m_http->setRoute("/kept.gif", failing);
    if (serverGone)
        m_http->stop();
    Outcome failed = download(url, DownloadKind::Picture);
    QVERIFY(failed.finished);
    // With an earlier copy a failed fetch looks like a success to the listener: done() with the
    // old path and no error(). Only the bytes checked below tell that the file is the old one.
    QCOMPARE(failed.done, QStringList { target });
    QCOMPARE(failed.errors, 0);
    QCOMPARE(lvtest::fileBytes(target), QByteArray("GIF89a good copy"));
}

void TestDownloader::hostileNamesAndSchemesAreRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");

    // The kind travels through the table as an int, which needs no metatype declaration, and is
    // cast back in the test.
    const int picture = int(DownloadKind::Picture);
    const int list = int(DownloadKind::BannerList);
    // The rows are built before init() runs: %1 stands for the server.
    QTest::newRow("encoded ../settings.ini") << "%1/pics/..%2Fsettings.ini" << picture;
    QTest::newRow("encoded dot dot") << "%1/pics/%2E%2E" << picture;
    QTest::newRow("dot dot") << "%1/pics/.." << picture;
    QTest::newRow("empty name") << "%1/pics/" << picture;
    QTest::newRow("settings.ini") << "%1/settings.ini" << picture;
    QTest::newRow("settings.ini as list") << "%1/settings.ini" << list;
    QTest::newRow("debug.txt") << "%1/debug.txt" << picture;
    QTest::newRow("dict") << "%1/dict" << picture;
    QTest::newRow("hidden") << "%1/.hidden.png" << picture;
    QTest::newRow("list name for a picture") << "%1/banner.xml" << picture;
    QTest::newRow("other list name") << "%1/other.xml" << list;
    QTest::newRow("not a picture") << "%1/tool.exe" << picture;
    QTest::newRow("blank in name") << "%1/my%20pic.png" << picture;
    // 97 letters and the four characters of ".png" make a name of 101 characters.
    QTest::newRow("name of 101") << "%1/" + QString(97, 'a') + ".png" << picture;
    // This row and the ftp and qrc rows end in an ordinary picture name, so the scheme is what is
    // left to refuse them for.
    QTest::newRow("file") << "file:///etc/hostname.png" << picture;
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << picture;
    QTest::newRow("javascript") << "javascript:alert(1)//x.png" << picture;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x.png" << picture;
    QTest::newRow("qrc") << "qrc:/icons/banner3.png" << picture;
    QTest::newRow("no host") << "http:///x.png" << picture;
}

void TestDownloader::hostileNamesAndSchemesAreRefused()
{
    QFETCH(QString, url);
    QFETCH(int, kind);
    // arg() replaces the lowest numbered marker only. In "%1/pics/..%2Fsettings.ini" that is %1,
    // so the percent-encoded %2F reaches the downloader untouched. Rows without %1 are complete
    // URLs and are left alone.
    if (url.contains("%1"))
        url = url.arg(m_http->baseUrl());

    {
        // The inner block closes the file, so its content is on disk before the download starts
        // and the comparison at the end reads all of it.
        QFile settings(settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[LvZel]\nshowBanner=true\n");
    }
    // Anything that would be fetched is there to be fetched.
    for (const char *path : { "/pics/../settings.ini", "/settings.ini", "/debug.txt", "/dict",
             "/.hidden.png", "/banner.xml", "/other.xml", "/tool.exe", "/pics/" })
        m_http->serve(QString::fromLatin1(path), "overwritten");

    // Hidden entries are listed too, so that a temporary or dot file left behind by a refused
    // download would change the list.
    const QStringList before
        = QDir(Database::settingsPath())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Outcome outcome = download(url, DownloadKind(kind));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errors, 1);
    QCOMPARE(outcome.done, QStringList());
    // The refusal has to come before any network traffic: not even a request for an
    // innocent-looking path may have reached the server.
    QCOMPARE(m_http->requests(), QStringList());
    QCOMPARE(lvtest::fileBytes(settingsFile()), QByteArray("[LvZel]\nshowBanner=true\n"));
    QCOMPARE(QDir(Database::settingsPath())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        before);
}

void TestDownloader::oversizedBodyIsAbortedEarly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("chunks");
    QTest::addColumn<bool>("accepted");

    // Chunks of 64 KiB.
    const int picture = int(DownloadKind::Picture);
    const int list = int(DownloadKind::BannerList);
    // 1600 pieces of 64 KiB are 100 MiB. The rows with 64 pieces (4 MiB) and 4 pieces (256 KiB)
    // are accepted, which pins those sizes as still allowed for a picture and a list, while a list
    // of 5 pieces (320 KiB) is not.
    QTest::newRow("picture of 100 MiB") << picture << "/huge.png" << qint64(1600) << false;
    QTest::newRow("picture of 4 MiB") << picture << "/big.png" << qint64(64) << true;
    QTest::newRow("list of 320 KiB") << list << "/banner.xml" << qint64(5) << false;
    QTest::newRow("list of 256 KiB") << list << "/banner.xml" << qint64(4) << true;
}

void TestDownloader::oversizedBodyIsAbortedEarly()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(qint64, chunks);
    QFETCH(bool, accepted);

    HttpFixture::Route route;
    route.body = QByteArray(64 * 1024, 'z');
    route.repeat = chunks;
    m_http->setRoute(path, route);

    // path begins with a slash and has a single segment, so it serves both as the route and as the
    // end of the local file name.
    const QString target = Database::settingsPath() + path;
    Outcome outcome = download(m_http->url(path), DownloadKind(kind));
    QVERIFY(outcome.finished);
    if (accepted) {
        QCOMPARE(outcome.done, QStringList { target });
        QCOMPARE(QFileInfo(target).size(), chunks * 64 * 1024);
        return;
    }
    QCOMPARE(outcome.errors, 1);
    QVERIFY(!QFile::exists(target));
    // Stopped long before the end: the announced length alone decides.
    QVERIFY2(m_http->bytesSent(path) < 16 * 1024 * 1024,
        qPrintable(QString::number(m_http->bytesSent(path))));
}

void TestDownloader::directoryIsNoCopy()
{
    // A folder where the file would go is neither written over nor taken
    // for an earlier copy.
    const QString target = Database::settingsPath() + "/folder.png";
    // The inner folder makes the target a directory that is not empty, which a plain remove or a
    // rename over it cannot replace.
    QVERIFY(QDir().mkpath(target + "/inside"));

    m_http->serve("/folder.png", "picture");
    Outcome written = download(m_http->url("/folder.png"), DownloadKind::Picture);
    QCOMPARE(written.done, QStringList());
    QCOMPARE(written.errors, 1);

    // The first download failed at writing; this one fails at fetching, where the fallback looks
    // for an earlier copy and must not accept a directory that merely exists.
    m_http->serve("/folder.png", "gone", 500);
    Outcome failed = download(m_http->url("/folder.png"), DownloadKind::Picture);
    QCOMPARE(failed.done, QStringList());
    QCOMPARE(failed.errors, 1);
    QVERIFY(QFileInfo(target + "/inside").isDir());
}

void TestDownloader::cutOffExchangeKeepsOldCopy_data()
{
    QTest::addColumn<HttpFixture::Route>("route");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");

    const int picture = int(DownloadKind::Picture);
    const int list = int(DownloadKind::BannerList);
    HttpFixture::Route endless;
    endless.body = QByteArray(64 * 1024, 'x');
    // A repeat of -1 sends the body without end, so the download has to be cut off from the
    // client's side.
    endless.repeat = -1;
    QTest::newRow("endless picture") << endless << picture << "/endless.png";
    QTest::newRow("endless list") << endless << list << "/banner.xml";
    // A byte every 100 ms: the exchange never falls silent.
    HttpFixture::Route drip;
    drip.body = QByteArray(10 * 1024, 'x');
    // 10 KiB at one byte per 100 ms would take about 1000 seconds. The size is far below the
    // picture limit, so only the deadline on the whole exchange can end it.
    drip.dripMs = 100;
    QTest::newRow("drip") << drip << picture << "/drip.gif";
    // 2 MiB on the wire, 2 GiB inflated.
    QTest::newRow("gzip bomb list") << HttpFixture::gzipBomb(2048) << list << "/banner.xml";
    // By the same ratio this is about 8 MiB on the wire, above what a picture may have even before
    // anything is inflated.
    QTest::newRow("gzip bomb picture") << HttpFixture::gzipBomb(8192) << picture << "/bomb.png";
}

void TestDownloader::cutOffExchangeKeepsOldCopy()
{
    QFETCH(HttpFixture::Route, route);
    QFETCH(int, kind);
    QFETCH(QString, path);

    const int deadlineMs = 1500;
    const QString target = Database::settingsPath() + path;
    const QString url = m_http->url(path);
    const bool dripping = route.dripMs > 0;
    const double peakBefore = lvtest::peakRssMiB();

    m_http->setRoute(path, route);
    QElapsedTimer clock;
    clock.start();
    Outcome none = download(url, DownloadKind(kind), deadlineMs);
    QVERIFY(none.finished);
    QCOMPARE(none.done, QStringList());
    QCOMPARE(none.errors, 1);
    QVERIFY(!QFile::exists(target));
    // Only the dripping answer has to last until the deadline: at least 1350 of the 1500 ms. The
    // other rows may be stopped sooner by their size.
    if (dripping)
        QVERIFY2(
            clock.elapsed() >= deadlineMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < deadlineMs + 5000, qPrintable(QString::number(clock.elapsed())));
    const qint64 sent = m_http->bytesSent(path);
    QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QString::number(sent)));
    // A peak can only rise, so the difference is what this download added beyond the highest use
    // so far. Holding an inflated body of 2 GiB in memory would go far past 40 MiB.
    const double grown = lvtest::peakRssMiB() - peakBefore;
    QVERIFY2(grown < 40, qPrintable(QString::number(grown)));

    const QByteArray good = kind == int(DownloadKind::BannerList) ? "<banners/>" : "GIF89a good";
    m_http->serve(path, good);
    // This download takes the default deadline; it only has to put a good copy in place for the
    // second failing exchange.
    QCOMPARE(download(url, DownloadKind(kind)).done, QStringList { target });
    m_http->setRoute(path, route);
    Outcome failed = download(url, DownloadKind(kind), deadlineMs);
    QVERIFY(failed.finished);
    QCOMPARE(failed.done, QStringList { target });
    QCOMPARE(failed.errors, 0);
    QCOMPARE(lvtest::fileBytes(target), good);
    // One value for each of the three downloads. Asking for "identity" sets the header by hand,
    // which also keeps Qt from inflating a compressed answer on its own.
    QCOMPARE(m_http->headerValues("Accept-Encoding"),
        QList<QByteArray>({ "identity", "identity", "identity" }));
}

void TestDownloader::gzipAnswerIsStoredAsSent()
{
    // About 200 KiB on the wire, under the list's limit; 200 MiB inflated,
    // far above it. The copy holds what was sent, not what it inflates to.
    const HttpFixture::Route bomb = HttpFixture::gzipBomb(200);
    // The test says something only while the compressed body is within the list's limit, so this
    // is checked before the download.
    QVERIFY(bomb.body.size() < downloadSizeLimit(DownloadKind::BannerList));
    m_http->setRoute("/banner.xml", bomb);

    const QString target = Database::settingsPath() + "/banner.xml";
    Outcome outcome = download(m_http->url("/banner.xml"), DownloadKind::BannerList);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.done, QStringList { target });
    QCOMPARE(lvtest::fileBytes(target), bomb.body);
    QCOMPARE(m_http->headerValues("Accept-Encoding"), QList<QByteArray> { "identity" });
}

void TestDownloader::fullDiskKeepsOldCopy_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("good");

    QTest::newRow("banner list") << int(DownloadKind::BannerList) << "/banner.xml"
                                 << QByteArray("<banners/>");
    QTest::newRow("picture") << int(DownloadKind::Picture) << "/kept.png"
                             << QByteArray("GIF89a good copy");
}

void TestDownloader::fullDiskKeepsOldCopy()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QByteArray, good);

    const QString folder = Database::settingsPath();
    const QString target = folder + path;
    const QString url = m_http->url(path);
    m_http->serve(path, good);
    QCOMPARE(download(url, DownloadKind(kind)).done, QStringList { target });
    // Taken after the good copy is in place, so the later comparison expects that file and no
    // leftover beside it.
    const QStringList before
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Less than the file's write buffer, more than the disk has room for:
    // the bytes reach the disk only at the last flush.
    m_http->serve(path, QByteArray(10 * 1024, 'n'));
    Outcome full;
    {
        // The limit is confined to this block and to the one download in it: 4096 bytes against a
        // body of 10240. The good copies are much shorter than that.
        const lvtest::FileSizeLimit limit(4096);
        QVERIFY(limit.isSet());
        full = download(url, DownloadKind(kind));
    }
    QVERIFY(full.finished);
    // A failure to write is reported as error() even though an earlier copy exists, unlike a
    // failure to fetch, which falls back to that copy with done().
    QCOMPARE(full.errors, 1);
    QCOMPARE(full.done, QStringList());
    QCOMPARE(lvtest::fileBytes(target), good);
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

LV_TEST_MAIN(TestDownloader)
#include "tst_downloader.moc"
