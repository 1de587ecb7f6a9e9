// The banner strip against a real HTTP server on loopback: the list and the
// pictures it names, their places in the strip, the copy kept for the next
// start, the built-in banner, hostile lists and the rotation.
#include "banner.h"
#include "database.h"
#include "databasefixture.h"
#include "diskfile.h"
#include "downloadlist.h"
#include "httpfixture.h"
#include "installationfile.h"
#include "installsettings.h"
#include "testenvironment.h"
#include "urlcatcher.h"
#include "weburl.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QTextDocument>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Paints a picture of one colour and encodes it in memory, so a test can serve a decodable file of
// known pixel size without keeping one on disk.
QByteArray imageBytes(int width, int height, const char *format, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC-32 that PNG puts after each chunk, worked out bit by bit with the reflected polynomial:
// start from all ones, fold each byte in at the low end, invert at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        // The cast matters where char is signed: 0x89 would otherwise widen to 0xffffff89 and
        // spoil the upper 24 bits.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is applied or left out without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays a chunk out as PNG wants it: big-endian length of the data alone, type, data, then the CRC
// over type and data. Empty data, as for IEND, gives 12 bytes: 4 + 4 + 0 + 4.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), reinterpret_cast<uchar *>(chunk.data()));
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(type + data), reinterpret_cast<uchar *>(crc.data()));
    return chunk + crc;
}

// A well-formed PNG start announcing width x height, followed by a few
// bytes of picture data only.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // Width sits at offset 0 and height at 4; the last three bytes (compression, filter,
    // interlace) stay zero.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, reinterpret_cast<uchar *>(ihdr.data()));
    qToBigEndian<quint32>(height, reinterpret_cast<uchar *>(ihdr.data() + 4));
    // Eight bits a sample and colour type 2 (RGB) make three bytes a pixel, so 20000 x 20000
    // announces 1.2 GB of pixels.
    ihdr[8] = 8;
    ihdr[9] = 2;
    // qCompress puts four length bytes before the zlib stream, which PNG does not have, so mid(4)
    // cuts them off. The 1024 bytes inside are far too few for a large picture: one row of 20000
    // pixels alone takes 60001.
    const QByteArray data = qCompress(QByteArray(1024, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", data)
        + pngChunk("IEND", {});
}

// One banner of a served list. A null string leaves its element out, while an empty one writes an
// empty element. All three are text, so that a test can also give values the strip must refuse,
// such as a show time of "soon".
struct ListEntry
{
    QString img;
    QString link;
    QString showTime;
};

// Writes the banners in the order given. extra goes in as raw markup ahead of them and carries the
// settings, such as maxHeight; picture and link are escaped, so markup inside a link reaches the
// strip as text.
QByteArray bannerList(const QList<ListEntry> &entries, const QString &extra = QString())
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<banners>\n" + extra;
    for (const ListEntry &e : entries) {
        xml += "  <banner>";
        if (!e.img.isNull())
            xml += "<imgUrl>" + e.img.toHtmlEscaped() + "</imgUrl>";
        if (!e.link.isNull())
            xml += "<linkUrl>" + e.link.toHtmlEscaped() + "</linkUrl>";
        if (!e.showTime.isNull())
            xml += "<showTime>" + e.showTime + "</showTime>";
        xml += "</banner>\n";
    }
    xml += "</banners>\n";
    return xml.toUtf8();
}

// The labels of the strip that are on show, from the left.
QList<QLabel *> shownLabels(Banner *banner)
{
    QList<QLabel *> shown;
    for (QLabel *label : banner->findChildren<QLabel *>())
        if (label->isVisible())
            shown << label;
    // findChildren follows the object tree, not the places on screen. Sorting by x makes index 0
    // the leftmost label, which the geometry checks rely on.
    std::sort(shown.begin(), shown.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    return shown;
}

// The text a tool tip shows: Qt takes a text that looks like markup for
// rich text.
QString shownText(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    // Reading the laid out document back as plain text turns an escaped &lt; into <, while tags
    // that were not escaped vanish and make a comparison with the link fail.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QStringList toolTips(const QList<QLabel *> &labels)
{
    QStringList tips;
    for (QLabel *label : labels)
        tips << shownText(label->toolTip());
    return tips;
}

// The picture paths the server was asked for, in order.
QStringList pictureRequests(const HttpFixture &http)
{
    QStringList pictures;
    // A request is held as method, blank and path, so mid(4) drops "GET " and leaves a path like
    // /pics/0.png. Repeats are kept, so a picture fetched twice shows up in the comparison.
    for (const QString &request : http.requests())
        if (request.startsWith("GET /pics/"))
            pictures << request.mid(4);
    return pictures;
}

// Hidden files and links are included, and the names sorted, so that two snapshots of a folder can
// be compared as a whole.
QStringList folderEntries(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

// init() gives each test an empty settings folder, a server and a window of its own. A test then
// sets its routes, builds a strip with makeBanner(), and waits for labels to appear before it
// checks places, requests and files. The strip is held in a local pointer and so is gone before
// cleanup() deletes the window.
class TestBanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void picturesSideBySideAndClick();
    void storedCopiesServeWhenServerIsGone();
    void stripHeightFromList_data();
    void stripHeightFromList();
    void builtInBanner_data();
    void builtInBanner();
    void hostileListLeavesGoodPictures();
    void rotationShowsOneOfTwo();
    void toolTipShowsLinkAsText_data();
    void toolTipShowsLinkAsText();
    void picturesOnlyForBannersShown_data();
    void picturesOnlyForBannersShown();
    void listNamingManyPictures();
    void picturesNoLongerNamedRemoved_data();
    void picturesNoLongerNamedRemoved();
    void gzipListIsNotInflated_data();
    void gzipListIsNotInflated();

private:
    std::unique_ptr<Banner> makeBanner();
    QString listPath() const { return "/docs/banners/banner.xml"; }
    QString settingsFile() const { return Database::settingsPath() + "/settings.ini"; }

    std::unique_ptr<HttpFixture> m_http;
    std::unique_ptr<QWidget> m_window;
};

void TestBanner::initTestCase()
{
    lvtest::DatabaseFixture::reset();
}

// Starting from an empty folder keeps a list or picture stored by the test before from standing in
// for the server's.
void TestBanner::init()
{
    QDir(Database::settingsPath()).removeRecursively();
    QDir().mkpath(Database::settingsPath());
    QFile settings(settingsFile());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // hostileListLeavesGoodPictures compares the file with exactly these bytes, so the two must
    // change together.
    settings.write("[LvZel]\nshowBanner=true\n");
    settings.close();

    m_http = std::make_unique<HttpFixture>();
    // The address comes from the fixture just made, so this has to follow its creation and come
    // before a strip is built.
    lvtest::pointServersAt(m_http->baseUrl());
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 300);
    // A child counts as visible only while its window is shown, and shownLabels() depends on that.
    m_window->show();
}

// Qt Test runs this after a failed test too. The window goes first, while the server is still
// there.
void TestBanner::cleanup()
{
    m_window.reset();
    m_http.reset();
}

// The caller owns the strip although it is given m_window, so it must be destroyed before the
// window is. Only the width is set here; the height is left to the strip, since tests check it.
std::unique_ptr<Banner> TestBanner::makeBanner()
{
    auto banner = std::make_unique<Banner>(m_window.get());
    banner->resize(1000, banner->height());
    banner->show();
    return banner;
}

// Serves three banners, the middle one without a link, and checks that the other two stand side by
// side, scaled where needed, and react to the mouse.
void TestBanner::picturesSideBySideAndClick()
{
    const QString a = m_http->url("/pics/wide.png");
    const QString b = m_http->url("/pics/small.jpg");
    const QString noLink = m_http->url("/pics/nolink.png");
    m_http->serve(listPath(),
        bannerList({ { a, "https://wide.example/", "0" }, { noLink, QString(), "0" },
                       { b, "https://small.example/offer", "0" } },
            "<maxHeight>100</maxHeight>"));
    m_http->serve("/pics/wide.png", imageBytes(400, 200, "PNG"));
    // The second picture arrives later, so the order on show is known.
    HttpFixture::Route late;
    late.body = imageBytes(60, 60, "JPEG");
    late.delayMs = 300;
    m_http->setRoute("/pics/small.jpg", late);
    m_http->serve("/pics/nolink.png", imageBytes(10, 10, "PNG"));

    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 2; }, 10000));
    QCOMPARE(banner->height(), 100);

    const QList<QLabel *> shown = shownLabels(banner.get());
    QCOMPARE(
        toolTips(shown), QStringList({ "https://wide.example/", "https://small.example/offer" }));
    // The 400 x 200 picture is halved to fit the height of 100. The 60 x 60 one fits already and
    // keeps its size, starting at 200 + 5 = 205.
    QCOMPARE(shown[0]->geometry(), QRect(0, 0, 200, 100));
    QCOMPARE(shown[1]->geometry(), QRect(205, 0, 60, 60));
    // The wide picture plays scaled to the strip's height.
    QCOMPARE(shown[0]->movie()->scaledSize(), QSize(200, 100));
    // A banner without a link is dropped before its picture is asked for.
    QCOMPARE(m_http->requestCount("/pics/nolink.png"), 0);
    QCOMPARE(m_http->requestCount(listPath()), 1);

    // Hovering shows the pointing hand; releasing a button opens the link.
    UrlCatcher opened({ "http", "https", "file" });
    // Sent straight to the label, the event does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QVERIFY(QApplication::sendEvent(shown[1], &enter));
    QCOMPARE(banner->cursor().shape(), Qt::PointingHandCursor);
    // The right button is used here and the left one in toolTipShowsLinkAsText, so both are
    // covered.
    QTest::mouseClick(shown[1], Qt::RightButton);
    QCOMPARE(opened.urls, QList<QUrl> { QUrl("https://small.example/offer") });
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shown[1], &leave);
    QCOMPARE(banner->cursor().shape(), Qt::ArrowCursor);
}

void TestBanner::storedCopiesServeWhenServerIsGone()
{
    m_http->serve(listPath(),
        bannerList({ { m_http->url("/pics/kept.png"), "https://kept.example/", "0" } },
            "<maxHeight>80</maxHeight>"));
    m_http->serve("/pics/kept.png", imageBytes(120, 40, "PNG"));
    {
        // The inner scope destroys the first strip before the server stops, as the end of a
        // program run would.
        auto banner = makeBanner();
        QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));
    }
    // Checked here so that a copy that was not stored fails at once, not as a timeout further
    // down. The picture is kept under the last part of its URL's path.
    QVERIFY(QFileInfo(Database::settingsPath() + "/banner.xml").isFile());
    QVERIFY(QFileInfo(Database::settingsPath() + "/kept.png").isFile());

    // The next start finds no server: the list and the picture come from
    // the copies of the last run.
    m_http->stop();
    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));
    const QList<QLabel *> shown = shownLabels(banner.get());
    QCOMPARE(toolTips(shown), QStringList { "https://kept.example/" });
    QCOMPARE(shown[0]->geometry(), QRect(0, 0, 120, 40));
    // A list without maxHeight gives 100, so 80 shows that the stored list was read and not just
    // the picture.
    QCOMPARE(banner->height(), 80);
}

void TestBanner::stripHeightFromList_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("height");

    QTest::newRow("default") << QString() << 100;
    QTest::newRow("70") << "<maxHeight>70</maxHeight>" << 70;
    // 65606 is 65536 + 70, so 70 is what its low 16 bits hold.
    QTest::newRow("low 16 bits") << "<maxHeight>65606</maxHeight>" << 70;
    QTest::newRow("zero keeps") << "<maxHeight>0</maxHeight>" << 100;
    QTest::newRow("negative keeps") << "<maxHeight>-5</maxHeight>" << 100;
    QTest::newRow("text keeps") << "<maxHeight>tall</maxHeight>" << 100;
    QTest::newRow("the last one counts")
        << "<maxHeight>60</maxHeight><maxHeight>80</maxHeight>" << 80;
    // A count that is not a number leaves no places, and the strip then has no height, even though
    // the default of 100 would otherwise apply.
    QTest::newRow("no places") << "<visibleBannersCount>none</visibleBannersCount>" << 0;
}

void TestBanner::stripHeightFromList()
{
    QFETCH(QString, settings);
    QFETCH(int, height);

    m_http->serve(listPath(),
        bannerList({ { m_http->url("/pics/p.png"), "https://p.example/", "0" } }, settings));
    m_http->serve("/pics/p.png", imageBytes(30, 20, "PNG"));
    auto banner = makeBanner();
    // Counts labels whether visible or not, so the wait also ends in the row where the strip has
    // no height.
    QVERIFY(QTest::qWaitFor([&] { return banner->findChildren<QLabel *>().size() == 1; }, 10000));
    QCOMPARE(banner->height(), height);
}

void TestBanner::builtInBanner_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("serverGone");

    QTest::newRow("no server, fresh folder") << QByteArray() << true;
    QTest::newRow("not XML") << QByteArray("<html>sorry") << false;
    // Well-formed XML, but its root is banner and not banners.
    QTest::newRow("other root") << QByteArray("<banner><banner/></banner>") << false;
    // Each entry has one bad field and two good ones, so each must be dropped for a reason of its
    // own: the picture's scheme, a link to a local file, a show time that is no number.
    QTest::newRow("no usable banner")
        << bannerList({ { "javascript:alert(1)", "https://x.example/", "5" },
               { "https://x.example/a.png", "file:///etc/passwd", "5" },
               { "https://x.example/a.png", "https://x.example/", "soon" } })
        << false;
}

void TestBanner::builtInBanner()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, serverGone);

    // The built-in banner links to this address. It is set before the strip is built, so the tool
    // tip has a known value.
    lvtest::setInstallationValue("Links/publisherSite", "https://publisher.example/");
    if (serverGone)
        m_http->stop();
    else
        m_http->serve(listPath(), list);

    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));
    const QList<QLabel *> shown = shownLabels(banner.get());
    QCOMPARE(toolTips(shown), QStringList { "https://publisher.example/" });
    // The size of the built-in picture. The check after it asks for more than one frame, that is,
    // for an animation.
    QCOMPARE(shown[0]->geometry(), QRect(0, 0, 290, 49));
    QVERIFY(shown[0]->movie()->frameCount() > 1);
    QCOMPARE(banner->height(), 100);
    // Only the list was asked for.
    QCOMPARE(m_http->requests(), serverGone ? QStringList() : QStringList { "GET " + listPath() });
}

// Of nine banners only three may get a label: the broken picture and the two good ones. The
// settings file and the banner with a javascript link must not even be asked for.
void TestBanner::hostileListLeavesGoodPictures()
{
    HttpFixture::Route huge;
    huge.body = QByteArray(64 * 1024, 'p');
    // 64 KiB sent 1600 times makes 100 MiB.
    huge.repeat = 1600;
    m_http->setRoute("/pics/huge.png", huge);
    m_http->serve("/pics/junk.png", QByteArray("this is not a picture at all"));
    // A tiny file that announces 400 million pixels.
    m_http->serve("/pics/giant.png", pngHeaderOnly(20000, 20000));
    // Stored under its own name, this would replace the program's settings and turn the banner
    // off; the settings file is compared at the end.
    m_http->serve("/settings.ini", "[LvZel]\nshowBanner=false\n");
    // Valid header, broken data: decoded to nothing.
    QByteArray broken = imageBytes(50, 50, "PNG");
    // Signature and IHDR take the first 33 bytes, so 60 keep the picture's size readable and cut
    // off the rest.
    broken.truncate(60);
    m_http->serve("/pics/broken.png", broken);
    // The good pictures come after it, in a known order.
    HttpFixture::Route first;
    first.body = imageBytes(60, 60, "PNG", Qt::red);
    first.delayMs = 400;
    m_http->setRoute("/pics/good1.png", first);
    HttpFixture::Route second;
    second.body = imageBytes(30, 30, "JPEG", Qt::blue);
    second.delayMs = 800;
    m_http->setRoute("/pics/good2.jpg", second);

    // Nine places for nine banners, all with show time 0 and so permanent: one that is missing was
    // refused for what it is, not for want of room.
    m_http->serve(listPath(),
        bannerList({ { m_http->url("/pics/broken.png"), "https://broken.example/", "0" },
                       { m_http->url("/pics/good1.png"), "https://good1.example/", "0" },
                       { m_http->url("/pics/huge.png"), "https://huge.example/", "0" },
                       { m_http->url("/pics/junk.png"), "https://junk.example/", "0" },
                       { m_http->url("/pics/giant.png"), "https://giant.example/", "0" },
                       { m_http->url("/settings.ini"), "https://settings.example/", "0" },
                       { "file://" + settingsFile(), "https://file.example/", "0" },
                       { m_http->url("/pics/x.png"), "javascript:alert(1)", "0" },
                       { m_http->url("/pics/good2.jpg"), "https://good2.example/", "0" } },
            "<visibleBannersCount>9</visibleBannersCount>"));

    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 3; }, 15000));
    // Let the slow and refused ones settle.
    QTest::qWait(500);

    QList<QLabel *> all = banner->findChildren<QLabel *>();
    QCOMPARE(all.size(), 3);
    const QList<QLabel *> shown = shownLabels(banner.get());
    QCOMPARE(toolTips(shown),
        QStringList(
            { "https://broken.example/", "https://good1.example/", "https://good2.example/" }));
    // The undecodable picture takes no width: the next one starts 5 pixels on.
    QCOMPARE(shown[0]->geometry(), QRect(0, 0, 0, 0));
    // Each picture starts where its left neighbour ends plus 5: 0 + 0 + 5 = 5, then 5 + 60 + 5 =
    // 70.
    QCOMPARE(shown[1]->geometry(), QRect(5, 0, 60, 60));
    QCOMPARE(shown[2]->geometry(), QRect(70, 0, 30, 30));

    QCOMPARE(lvtest::fileBytes(settingsFile()), QByteArray("[LvZel]\nshowBanner=true\n"));
    QCOMPARE(m_http->requestCount("/settings.ini"), 0);
    QCOMPARE(m_http->requestCount("/pics/x.png"), 0);
    // The transfer has to be broken off early. 16 MiB leaves room for what is already in socket
    // buffers, yet is far below the 100 MiB on offer.
    QVERIFY(m_http->bytesSent("/pics/huge.png") < 16 * 1024 * 1024);
    QVERIFY(!QFile::exists(Database::settingsPath() + "/huge.png"));
}

void TestBanner::rotationShowsOneOfTwo()
{
    m_http->serve(listPath(),
        bannerList({ { m_http->url("/pics/one.png"), "https://one.example/", "1" },
                       { m_http->url("/pics/two.png"), "https://two.example/", "1" } },
            "<visibleBannersCount>1</visibleBannersCount><maxHeight>50</maxHeight>"));
    m_http->serve("/pics/one.png", imageBytes(40, 40, "PNG", Qt::red));
    m_http->serve("/pics/two.png", imageBytes(40, 40, "PNG", Qt::green));

    auto banner = makeBanner();
    // Both labels exist from here on, but one of them is hidden, so the children are counted and
    // not the visible labels.
    QVERIFY(QTest::qWaitFor([&] { return banner->findChildren<QLabel *>().size() == 2; }, 10000));
    // Across several turns of one second, always exactly one of the two is
    // on show, at the left edge.
    for (int sample = 0; sample < 16; ++sample) {
        // Sixteen samples 250 ms apart cover about four seconds. A sample that finds none or both
        // on show fails.
        const QList<QLabel *> shown = shownLabels(banner.get());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0]->pos(), QPoint(0, 0));
        QTest::qWait(250);
    }
}

void TestBanner::toolTipShowsLinkAsText_data()
{
    QTest::addColumn<QString>("link");

    QTest::newRow("markup") << "https://x.example/<b>bold</b><a href=\"https://y.example/\">y</a>";
    // Were the markup acted on, the tool tip would load a file from this machine.
    QTest::newRow("local picture")
        << "https://x.example/<img src=\"file:///usr/share/pixmaps/debian-logo.png\">";
    // Shows whether an entity is undone once too often: the text would then read &lt; or even < in
    // place of &amp;lt;.
    QTest::newRow("entity") << "https://x.example/?q=&amp;lt;";
    QTest::newRow("ampersand") << "https://x.example/?a=1&b=2";
}

void TestBanner::toolTipShowsLinkAsText()
{
    QFETCH(QString, link);

    // bannerList() escapes the link for XML and the parser undoes just that, so the strip holds
    // the link exactly as given.
    m_http->serve(listPath(), bannerList({ { m_http->url("/pics/p.png"), link, "0" } }));
    m_http->serve("/pics/p.png", imageBytes(30, 20, "PNG"));
    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));
    QLabel *label = shownLabels(banner.get()).value(0);
    // Shown character for character, no markup acted on.
    QCOMPARE(shownText(label->toolTip()), link);

    UrlCatcher opened({ "http", "https", "file" });
    QTest::mouseClick(label, Qt::LeftButton);
    // Characters like < are not valid in a URL, so the expected one is parsed in tolerant mode.
    QCOMPARE(opened.urls, QList<QUrl> { QUrl(link, QUrl::TolerantMode) });
}

// A show time of 0 or less makes a banner permanent, a positive one lets it take turns. fetched
// names pictures by their index in showTimes.
void TestBanner::picturesOnlyForBannersShown_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<QStringList>("showTimes");
    QTest::addColumn<QStringList>("fetched");

    QTest::newRow("no places") << 0 << QStringList { "0", "5" } << QStringList();
    // The permanent banner holds the only place, so the two timed ones would never be seen and are
    // not fetched.
    QTest::newRow("places taken by permanent ones")
        << 1 << QStringList { "5", "0", "5" } << QStringList { "/pics/1.png" };
    // -1 counts as permanent like 0. Both such banners are fetched although there is one place;
    // the timed one is not.
    QTest::newRow("more permanent ones than places")
        << 1 << QStringList { "0", "5", "-1" } << QStringList { "/pics/0.png", "/pics/2.png" };
    // One of two places is left, and the two timed banners share it by turns, so all three
    // pictures are needed.
    QTest::newRow("a place left to rotate")
        << 2 << QStringList { "5", "0", "5" }
        << QStringList { "/pics/0.png", "/pics/1.png", "/pics/2.png" };
}

void TestBanner::picturesOnlyForBannersShown()
{
    QFETCH(int, places);
    QFETCH(QStringList, showTimes);
    QFETCH(QStringList, fetched);

    QList<ListEntry> entries;
    for (int i = 0; i < showTimes.size(); ++i) {
        const QString path = QString("/pics/%1.png").arg(i);
        // Every picture is served, also those that should not be asked for, so a needless request
        // succeeds and is seen as an extra label.
        m_http->serve(path, imageBytes(30, 20, "PNG"));
        entries << ListEntry { m_http->url(path), "https://p.example/", showTimes[i] };
    }
    m_http->serve(listPath(),
        bannerList(entries, QString("<visibleBannersCount>%1</visibleBannersCount>").arg(places)));

    auto banner = makeBanner();
    // The pictures asked for are shown; without any, the built-in banner.
    const int labels = qMax(1, int(fetched.size()));
    QVERIFY(
        QTest::qWaitFor([&] { return banner->findChildren<QLabel *>().size() == labels; }, 10000));
    // Time for a late request to arrive before the requests are counted.
    QTest::qWait(300);
    QStringList requested = pictureRequests(*m_http);
    // Downloads may overlap, so their order is not fixed; fetched is written in sorted order.
    requested.sort();
    QCOMPARE(requested, fetched);
}

// A list within the size limit can still name far more pictures than the strip should fetch or
// store: 1500 here, of which 20 may be taken.
void TestBanner::listNamingManyPictures()
{
    const int named = 1500;
    const QByteArray picture = imageBytes(8, 8, "PNG");
    QList<ListEntry> entries;
    for (int i = 0; i < named; ++i) {
        const QString path = QString("/pics/p%1.png").arg(i);
        m_http->serve(path, picture);
        entries << ListEntry { m_http->url(path), "https://p.example/", "1" };
    }
    const QByteArray list = bannerList(entries);
    // A longer list would be refused whole, and the test would say nothing about the number of
    // pictures.
    QVERIFY(list.size() < downloadSizeLimit(DownloadKind::BannerList));
    m_http->serve(listPath(), list);

    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return banner->findChildren<QLabel *>().size() == 20; }, 15000));
    // Without visibleBannersCount there are two places, so 2 of the 20 labels are on show at a
    // time.
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 2; }, 10000));
    QTest::qWait(300);

    // The first 20 banners of the list, each picture once.
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QString("/pics/p%1.png").arg(i);
    QStringList requested = pictureRequests(*m_http);
    requested.sort();
    // Both lists are sorted as text, where p10 comes before p2, so the expected one needs sorting
    // too.
    expected.sort();
    QCOMPARE(requested, expected);
    const QStringList kept = folderEntries(Database::settingsPath());
    // The 20 pictures and a few files such as settings.ini and banner.xml fit below 25; more
    // stored pictures would not.
    QVERIFY2(kept.size() < 25, qPrintable(kept.join(' ')));
}

void TestBanner::picturesNoLongerNamedRemoved_data()
{
    // "server" serves the shorter list, "stored" puts it in the folder and stops the server, and
    // any other value serves text that is not XML.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("removed");

    QTest::newRow("fresh list") << "server" << true;
    QTest::newRow("stored list, server gone") << "stored" << true;
    // No list to follow: nothing goes.
    QTest::newRow("not XML") << "junk" << false;
}

// A first start downloads three pictures, then foreign files are added, and a second start follows
// a list naming just one. Comparing the whole folder catches a wrong deletion as well as a picture
// left behind.
void TestBanner::picturesNoLongerNamedRemoved()
{
    QFETCH(QString, source);
    QFETCH(bool, removed);

    const QString folder = Database::settingsPath();
    const QString outside = QDir(folder).absoluteFilePath("../outside.png");
    // QVERIFY returns from the lambda only: a failed write is recorded as a failure, but the test
    // runs on.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };

    // An earlier start downloaded three pictures.
    const QByteArray png = imageBytes(30, 20, "PNG");
    const QStringList downloaded { "named.png", "old.png", "older.JPG" };
    QList<ListEntry> earlier;
    for (const QString &name : downloaded) {
        // older.JPG has its ending in capitals, so removal is also tried on a name that is not all
        // lower case.
        m_http->serve("/pics/" + name, name.endsWith("JPG") ? imageBytes(30, 20, "JPG") : png);
        earlier << ListEntry { m_http->url("/pics/" + name), "https://named.example/", "0" };
    }
    m_http->serve(listPath(), bannerList(earlier));
    {
        auto first = makeBanner();
        QVERIFY(QTest::qWaitFor([&] { return shownLabels(first.get()).size() == 3; }, 10000));
    }
    QStringList listed = readDownloadList(folder);
    listed.sort();
    QCOMPARE(listed, QStringList({ "named.png", "old.png", "older.JPG" }));

    // Files the downloader never wrote: the program's own, and those the
    // organisation's other programs keep in the same folder, some with
    // names a picture download could take.
    write(outside, "not the downloader's");
    // All hold the same bytes as a real download, so their content gives no hint of who wrote
    // them. Named.png differs from a downloaded name in case only.
    for (const char *name :
        { "other.png", "logo.jpg", "Named.png", "debug.txt", "notes.txt", ".hidden.png", "dict" })
        write(folder + "/" + name, png);
    // A folder with a picture's name, which must stay as well.
    QVERIFY(QDir().mkpath(folder + "/folder.jpg"));
    // Following this link would reach a file outside the folder, so the link and its target are
    // both checked later.
    QVERIFY(QFile::link(outside, folder + "/linked.png"));
    // Taken once the foreign files are in place and before the second start, so only what that
    // start changes can differ.
    const QStringList before = folderEntries(folder);

    const QByteArray list
        = bannerList({ { m_http->url("/pics/named.png"), "https://named.example/", "0" } });
    if (source == "server") {
        m_http->serve(listPath(), list);
    } else if (source == "stored") {
        // Replaces the copy the first start left, which names all three pictures.
        write(folder + "/banner.xml", list);
        m_http->stop();
    } else {
        m_http->serve(listPath(), "<html>sorry");
    }

    auto banner = makeBanner();
    // One label in each row: that of named.png, or the built-in banner when the list is not XML.
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));

    QStringList expected = before;
    if (removed) {
        expected.removeOne("old.png");
        expected.removeOne("older.JPG");
    }
    QCOMPARE(folderEntries(folder), expected);
    QCOMPARE(lvtest::fileBytes(outside), QByteArray("not the downloader's"));
    QCOMPARE(lvtest::fileBytes(folder + "/named.png"), png);
    QCOMPARE(lvtest::fileBytes(folder + "/other.png"), png);
    listed = readDownloadList(folder);
    listed.sort();
    // The record must shrink along with the files. downloaded can be compared as it stands because
    // it is already sorted: "old." comes before "olde".
    QCOMPARE(listed, removed ? QStringList { "named.png" } : downloaded);
}

void TestBanner::gzipListIsNotInflated_data()
{
    // The size once unpacked. gzip shrinks uniform data about a thousandfold, hence the small
    // sizes on the wire.
    QTest::addColumn<int>("inflatedMiB");

    // 2 MiB on the wire: above the list's limit, cut off.
    QTest::newRow("2 GiB") << 2048;
    // 200 KiB on the wire: kept as sent, and no XML.
    QTest::newRow("200 MiB") << 200;
}

void TestBanner::gzipListIsNotInflated()
{
    QFETCH(int, inflatedMiB);

    lvtest::setInstallationValue("Links/publisherSite", "https://publisher.example/");
    const HttpFixture::Route bomb = HttpFixture::gzipBomb(inflatedMiB);
    m_http->setRoute(listPath(), bomb);
    // Measured after the reply was built, so the memory that took is not charged to the strip.
    const double peakBefore = lvtest::peakRssMiB();
    QElapsedTimer clock;
    clock.start();

    auto banner = makeBanner();
    QVERIFY(QTest::qWaitFor([&] { return shownLabels(banner.get()).size() == 1; }, 10000));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(toolTips(shownLabels(banner.get())), QStringList { "https://publisher.example/" });
    // Setting this header explicitly also keeps Qt from unpacking the reply by itself, which it
    // does when it chooses the encodings.
    QCOMPARE(m_http->headerValues("Accept-Encoding"), QList<QByteArray> { "identity" });
    const double grown = lvtest::peakRssMiB() - peakBefore;
    // Unpacking even the smaller reply in memory would take 200 MiB, five times this bound.
    QVERIFY2(grown < 40, qPrintable(QString::number(grown)));

    const QString stored = Database::settingsPath() + "/banner.xml";
    // The size on the wire decides: above the limit nothing may be stored, below it the file holds
    // the compressed bytes just as they were sent.
    if (bomb.body.size() > downloadSizeLimit(DownloadKind::BannerList))
        QVERIFY(!QFile::exists(stored));
    else
        QCOMPARE(lvtest::fileBytes(stored), bomb.body);
}

// The class has Q_OBJECT inside a .cpp file, so its moc output is included below, where the class
// is already known.
LV_TEST_MAIN(TestBanner)
#include "tst_banner.moc"
