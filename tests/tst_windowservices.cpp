// The main window's online services and help commands: the update check at
// start and from the menu (against a loopback server, also through a SOCKS5
// proxy), the banner strip and its switch, the tips of the day at start and
// from the menu, and the about box.
#include "aboutdialog.h"
#include "banner.h"
#include "database.h"
#include "httpfixture.h"
#include "installationfile.h"
#include "installsettings.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "producttypeinfo.h"
#include "proxysettings.h"
#include "reportlist.h"
#include "socksfixture.h"
#include "testenvironment.h"
#include "timerwait.h"
#include "tipsdialog.h"
#include "urlcatcher.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Builds the body the test server sends as its version file. Both placeholders are filled by a
// single arg() call, so a "%1" inside a link would not be taken for a placeholder. The link is
// escaped because it becomes XML text: a bare "&" in a query string would make the file
// unparsable. An empty link leaves an empty downloadLink element, which the "no link" row relies
// on.
QByteArray versionFile(const QString &version, const QString &link)
{
    return QStringLiteral("<lv-versions><LvZel><lastVersion>%1</lastVersion>"
                          "<downloadLink>%2</downloadLink></LvZel></lv-versions>")
        .arg(version, link.toHtmlEscaped())
        .toUtf8();
}

// Used both to serve the file and to count requests, so it has to match the path the window asks
// for; otherwise the counts stay at zero and the waits time out.
const QString kVersionPath = QStringLiteral("/po/last_version.xml");
const QString kTitle = QStringLiteral("Проверка обновлений");

// A value as the file on disk holds it, read through a copy (settings
// objects of one process share what they hold of a file).
QVariant diskValue(const QString &path, const QString &key)
{
    // The counter gives each call a file name of its own, so QSettings cannot answer from what it
    // still holds of an earlier copy.
    static int n = 0;
    const QString copy = QDir::temp().filePath(QStringLiteral("disk-%1.ini").arg(++n));
    // QFile::copy() refuses to overwrite, so a leftover of the same name from an earlier run has
    // to go first.
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return QVariant();
    // An ini file holds text, so a stored false comes back as the string "false" and callers
    // compare with that. A missing file gave an invalid value above, which matches neither.
    return QSettings(copy, QSettings::IniFormat).value(key);
}

} // namespace

// Drives a real MainWindow through its start and its menu actions. init() lays down empty
// settings, a database and a local HTTP server before each test or data row; the test then stores
// or serves what the start should meet, and only after that calls openWindow(). Dialogs are modal,
// so their answers are registered before the step that raises them.
class TestWindowServices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void updateCheck_data();
    void updateCheck();
    void silentCheckGoesThroughTheProxy();
    void bannerAboveTheRegister();
    void bannerSwitchSaved();
    void tipsAtStartAndFromMenu();
    void aboutFromMenu();

private:
    // Whatever the start should see (settings, served files, expected dialogs) must be in place
    // before this call, because the start-up work runs inside it. A timeout is reported through
    // qFail(), which marks the test failed but does not leave the function; QVERIFY cannot stand
    // here, since its plain return does not fit a function that returns a value.
    std::unique_ptr<MainWindow> openWindow()
    {
        auto w = std::make_unique<MainWindow>();
        // The settings are applied half a second after construction, and
        // the deferred start (the silent update check) is set off sooner.
        if (!lvtest::waitForEarlierTimers(500, 30000))
            QTest::qFail("the window's settings were never applied", __FILE__, __LINE__);
        return w;
    }
    // Finds an action by its object name below the current window. It needs an open window, and an
    // unknown name gives null, which the callers dereference without a check.
    QAction *action(const char *name)
    {
        return m_window->findChild<QAction *>(QString::fromLatin1(name));
    }

    // Declared before the window, so on destruction the window goes first and its server outlives
    // it.
    std::unique_ptr<HttpFixture> m_http;
    std::unique_ptr<MainWindow> m_window;
};

// Runs before each test and before each row of updateCheck(), so request counts and stored
// settings start afresh.
void TestWindowServices::init()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    ReportList::init();
    // The database has to be closed before the directories below are deleted, and createInstance()
    // further down then starts on empty ones.
    if (Database::hasInstance())
        Database::destroyInstance();
    Database::forgetPaths();
    const QString root = lvtest::isolatedRoot();
    // Emptying these keeps settings stored by one test, such as the hidden banner, from reaching
    // the next.
    for (const char *sub : { "config", "data", "etc-xdg" }) {
        QDir(root + '/' + sub).removeRecursively();
        QDir().mkpath(root + '/' + sub);
    }
    QVERIFY(Database::createInstance(true));
    // Without this the tips dialog would open at the start of each test's window.
    // tipsAtStartAndFromMenu() removes the key again to get the default.
    Database::settings()->setValue("LvZel/showTipsOnStartup", false);

    m_http = std::make_unique<HttpFixture>();
    // The banner strip reaches nothing; the update check the test's server.
    lvtest::pointServersNowhere();
    // Comes after pointServersNowhere() so that the test server's address is the one that stands.
    lvtest::setInstallationValue("Network/updateServer", m_http->baseUrl());
}

// The window goes before the database it works on. The application proxy is state of the whole
// process, so it is put back to none, or the proxy test could redirect the requests of later
// tests.
void TestWindowServices::cleanup()
{
    m_window.reset();
    if (Database::hasInstance())
        Database::destroyInstance();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// An empty boxText means that no message box may appear; the answer is then 0 and is not used. An
// empty opened means that no link may be opened.
void TestWindowServices::updateCheck_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("opened");

    const QString link = "https://downloads.example/LvZel-0.5.8.exe";
    const QString fileLink = "file:///etc/passwd";
    const QString loudNew
        = "Доступна новая версия. \nСсылка для скачивания будет открыта в вашем браузере.";
    const QString silentNew = "Доступна новая версия. Загрузить?";
    const QString noLink
        = "Доступна новая версия, но ссылка для скачивания отсутствует или неверна.";
    // Held as int to fit the column type; updateCheck() casts them back to StandardButton.
    const int ok = QMessageBox::Ok;
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;

    QTest::newRow("loud, newer") << false << 200 << versionFile("0.5.8", link) << loudNew << ok
                                 << link;
    // Together with the row above this fixes the program's own version: 0.5.7 must count as
    // current and 0.5.8 as newer. A version raised to 0.5.8 or beyond calls for new numbers in
    // these rows.
    QTest::newRow("loud, same") << false << 200 << versionFile("0.5.7", link)
                                << "Установлена последняя версия программы." << ok << QString();
    QTest::newRow("loud, server error")
        << false << 500 << QByteArray() << "Не удалось подключиться к серверу обновлений" << ok
        << QString();
    // The root element is never closed, so the download succeeds and the parsing fails, which has
    // a message different from that of a server error.
    QTest::newRow("loud, broken file")
        << false << 200 << QByteArray("<lv-versions>") << "Что-то пошло не так." << ok << QString();
    // The version is newer but the link points to a local file: it is treated like a missing link,
    // and nothing is opened.
    QTest::newRow("loud, file link")
        << false << 200 << versionFile("0.5.8", fileLink) << noLink << ok << QString();
    QTest::newRow("loud, no link")
        << false << 200 << versionFile("0.5.8", "") << noLink << ok << QString();
    QTest::newRow("silent, same") << true << 200 << versionFile("0.5.7", link) << QString() << 0
                                  << QString();
    // The check at start keeps failures to itself, while the same answer brings up a box when the
    // user asked.
    QTest::newRow("silent, server error")
        << true << 500 << QByteArray() << QString() << 0 << QString();
    QTest::newRow("silent, newer, yes")
        << true << 200 << versionFile("0.5.8", link) << silentNew << yes << link;
    QTest::newRow("silent, newer, no")
        << true << 200 << versionFile("0.5.8", link) << silentNew << no << QString();
    // Unlike the loud check, the silent one does not even mention a newer version whose link is
    // unusable.
    QTest::newRow("silent, file link")
        << true << 200 << versionFile("0.5.8", fileLink) << QString() << 0 << QString();
}

// A silent row makes one request, from the start-up check; a loud row makes two, the second from
// the menu. Boxes, their titles and the opened links are compared once things have settled.
void TestWindowServices::updateCheck()
{
    QFETCH(bool, silent);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, boxText);
    QFETCH(int, answer);
    QFETCH(QString, opened);

    // "file" is caught as well, so a local link that was opened by mistake would be recorded and
    // fail the comparison at the end.
    UrlCatcher urls({ "file", "http", "https" });
    ModalAnswerer answerer;
    if (!boxText.isEmpty())
        answerer.expectMessageBox(QMessageBox::StandardButton(answer), boxText);

    if (silent) {
        // The check 100 ms after the window is up.
        m_http->serve(kVersionPath, body, status);
        m_window = openWindow();
    } else {
        // The start-up check finds nothing; then the user asks.
        m_window = openWindow();
        // The start-up request must be over before the row's body is served. Otherwise the silent
        // check could fetch the newer version and put up a box the row does not expect.
        QTRY_COMPARE_WITH_TIMEOUT(m_http->requestCount(kVersionPath), 1, 10000);
        m_http->serve(kVersionPath, body, status);
        action("actionCheckUpdates")->trigger();
    }
    if (!boxText.isEmpty())
        QVERIFY2(answerer.waitUntilAnswered(10000), qPrintable(answerer.report()));
    // The count is exact: a repeated request would fail as surely as a missing one.
    QTRY_COMPARE_WITH_TIMEOUT(m_http->requestCount(kVersionPath), silent ? 1 : 2, 10000);
    // Whatever else would come, comes now.
    QTest::qWait(300);
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));
    for (const ModalAnswerer::Seen &seen : answerer.seen())
        QCOMPARE(seen.title, kTitle);
    // The whole list is compared, so a link opened twice fails too.
    QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl> { QUrl(opened) });
}

// Checks that the stored proxy settings, with the password decoded, take effect before the
// start-up check sends its request.
void TestWindowServices::silentCheckGoesThroughTheProxy()
{
    // Qt never proxies loopback: the update server gets a made-up name that
    // only the proxy knows how to reach.
    SocksFixture proxy(m_http->port());
    // Must be the same key as the one given to encodeProxyPassword() below, or the proxy would be
    // sent a different password.
    lvtest::setInstallationValue("Proxy/passwordKey", "abcdefghijk");
    lvtest::setInstallationValue(
        "Network/updateServer", QStringLiteral("http://updates.test:%1").arg(m_http->port()));
    QSettings *data = Database::dataSettings();
    data->setValue("Proxy/enabled", true);
    data->setValue("Proxy/hostName", "127.0.0.1");
    data->setValue("Proxy/port", proxy.port());
    data->setValue("Proxy/user", "registrar");
    data->setValue("Proxy/password", encodeProxyPassword("s3cret!", "abcdefghijk"));
    // Written out before the window is built, so the start finds the proxy settings in the file as
    // well.
    data->sync();

    const QString link = "https://downloads.example/LvZel-0.6.0.exe";
    m_http->serve(kVersionPath, versionFile("0.6.0", link));
    UrlCatcher urls({ "https" });
    ModalAnswerer answerer;
    answerer.expectMessageBox(QMessageBox::Yes, "Доступна новая версия. Загрузить?");
    m_window = openWindow();
    QVERIFY2(answerer.waitUntilAnswered(10000), qPrintable(answerer.report()));

    QCOMPARE(proxy.user(), QStringLiteral("registrar"));
    QCOMPARE(proxy.password(), QStringLiteral("s3cret!"));
    // The proxy is handed the name itself, not an address resolved beforehand, and exactly one
    // connection is made. The Host header checked next shows the name also reached the web server
    // unchanged.
    QCOMPARE(
        proxy.connects(), QStringList { QStringLiteral("updates.test:%1").arg(m_http->port()) });
    QCOMPARE(m_http->lastHost(), QStringLiteral("updates.test:%1").arg(m_http->port()).toLatin1());
    QCOMPARE(urls.urls, QList<QUrl> { QUrl(link) });
}

void TestWindowServices::bannerAboveTheRegister()
{
    m_window = openWindow();
    auto *banner = m_window->findChild<Banner *>();
    QVERIFY(banner);
    QCOMPARE(banner->parentWidget(), m_window->centralWidget());
    auto *layout = qobject_cast<QVBoxLayout *>(m_window->centralWidget()->layout());
    QVERIFY(layout);
    // Item 0 of the vertical layout is the topmost one. The cast gives both sides the same pointer
    // type, which QCOMPARE requires.
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget *>(banner));
    // No server: the built-in banner, in a strip of the default height.
    QTRY_COMPARE_WITH_TIMEOUT(banner->height(), 100, 10000);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->listUrl(), InstallSettings::bannerServer() + "/docs/banners/banner.xml");
}

// The switch is stored in two files, the user's and the data directory's. The second half makes
// them disagree to see which one the next start follows.
void TestWindowServices::bannerSwitchSaved()
{
    m_window = openWindow();
    auto *banner = m_window->findChild<Banner *>();
    QAction *showBanner = action("actionShowBanner");
    QVERIFY(showBanner->isEnabled());
    QVERIFY(showBanner->isChecked());

    showBanner->trigger();
    QVERIFY(!banner->isVisible());
    QVERIFY(!m_window->isBannerVisible());
    // The window is destroyed before the files are read, so whatever it writes on its way out is
    // in them.
    m_window.reset();
    const QString user = Database::settingsPath() + "/settings.ini";
    const QString data = Database::dataPath() + "/settings.ini";
    QCOMPARE(diskValue(user, "LvZel/showBanner"), QVariant("false"));
    QCOMPARE(diskValue(data, "LvZel/showBanner"), QVariant("false"));

    // The data directory's value wins over the user's.
    {
        // The block ends this object's life before the next window opens, and its destructor
        // writes the change to disk. The user's file still says false at that point.
        QSettings shared(data, QSettings::IniFormat);
        shared.setValue("LvZel/showBanner", true);
    }
    m_window = openWindow();
    QVERIFY(m_window->findChild<Banner *>()->isVisible());
    QVERIFY(action("actionShowBanner")->isChecked());
}

void TestWindowServices::tipsAtStartAndFromMenu()
{
    // Nothing stored: the tips open shortly after start. The user clears the
    // box and closes them.
    Database::settings()->remove("LvZel/showTipsOnStartup");
    ModalAnswerer answerer;
    answerer.expectDialog(
        [](QWidget *w) {
            auto *box = w->findChild<QCheckBox *>("checkBox");
            QVERIFY(box->isChecked());
            // The space key toggles the focused box from checked to unchecked, as a user would do
            // it.
            QTest::keyClick(box, Qt::Key_Space);
            QTest::mouseClick(w->findChild<QPushButton *>("pushButtonClose"), Qt::LeftButton);
        },
        "TipsDialog");
    m_window = openWindow();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    // An object given to deleteLater() goes only when its DeferredDelete event is delivered.
    // Forcing that here lets the next line tell a freed dialog from one that stays with the
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChildren<TipsDialog *>().isEmpty());
    QCOMPARE(Database::settings()->value("LvZel/showTipsOnStartup"), QVariant(false));

    // The next start opens none (an unexpected dialog would be recorded).
    m_window.reset();
    // Forgets the dialog already answered, so that the check below concerns the second start
    // alone.
    answerer.clear();
    m_window = openWindow();
    QTest::qWait(200);
    QVERIFY(m_window->findChildren<TipsDialog *>().isEmpty());
    QVERIFY2(answerer.allAnswered(), qPrintable(answerer.report()));

    // From the menu, with the box as stored.
    bool checked = true;
    // The variable starts as true, so the test fails both when the box is still checked and when
    // the handler never ran.
    answerer.expectDialog(
        [&checked](QWidget *w) {
            checked = w->findChild<QCheckBox *>("checkBox")->isChecked();
            w->close();
        },
        "TipsDialog");
    action("actionTips")->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QVERIFY(!checked);
}

void TestWindowServices::aboutFromMenu()
{
    m_window = openWindow();
    QAction *about = action("actionAbout");
    QCOMPARE(about->shortcut(), QKeySequence("F1"));
    ModalAnswerer answerer;
    QString heading;
    answerer.expectDialog(
        [&heading](QWidget *w) {
            // Line breaks and repeated spaces in the label are layout only; both sides are
            // simplified before they are compared.
            heading = w->findChild<QLabel *>("progNameLabel")->text().simplified();
            w->close();
        },
        "AboutDialog");
    about->trigger();
    QVERIFY2(answerer.waitUntilAnswered(), qPrintable(answerer.report()));
    QCOMPARE(heading, aboutHeading().simplified());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChildren<AboutDialog *>().isEmpty());
}

// The Q_OBJECT class is defined in this .cpp, so the .moc include after this line has to stay: it
// supplies the meta-object through which Qt Test finds the slots.
LV_TEST_MAIN(TestWindowServices)
#include "tst_windowservices.moc"
