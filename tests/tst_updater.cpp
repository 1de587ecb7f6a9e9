// The update check against a real HTTP server on loopback: what each answer
// of the server ends in, and where the installation file sends the check.
#include "database.h"
#include "databasefixture.h"
#include "httpfixture.h"
#include "installationfile.h"
#include "installsettings.h"
#include "producttypeinfo.h"
#include "testenvironment.h"
#include "updater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QtTest>

namespace {

QByteArray versionFile(const QString &version, const QString &link = "https://lv.example/setup.exe")
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<lv-versions>\n"
                          "  <LvOther><lastVersion>9.9.9</lastVersion></LvOther>\n"
                          "  <LvZel><lastVersion>%1</lastVersion><downloadLink>%2</downloadLink>"
                          "</LvZel>\n</lv-versions>\n")
        .arg(version, link)
        .toUtf8();
}

struct Outcome
{
    QStringList ready;
    QStringList errors;
    bool finished = false;
};

Outcome runCheck(int timeoutMs = 10000, int deadlineMs = exchangeDeadlineMs)
{
    auto *updater = new Updater(nullptr, deadlineMs);
    QPointer<Updater> guard(updater);
    Outcome outcome;
    QObject::connect(updater, &Updater::updateIsReady,
        [&outcome](const QString &link) { outcome.ready << link; });
    QObject::connect(updater, &Updater::updatingError,
        [&outcome](const QString &text) { outcome.errors << text; });
    outcome.finished = QTest::qWaitFor([&] { return guard.isNull(); }, timeoutMs);
    return outcome;
}

const QString cannotConnect = QStringLiteral("Не удалось подключиться к серверу обновлений");

// A version file padded with blanks inside the root to exactly size bytes.
QByteArray versionFileOfSize(int size)
{
    QByteArray body = versionFile("0.6.0");
    const int close = body.lastIndexOf("</lv-versions>");
    body.insert(close, QByteArray(size - body.size(), ' '));
    return body;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void answers_data();
    void answers();
    void serverGone();
    void silentServerEndsInTimeout();
    void answerSizeIsBounded_data();
    void answerSizeIsBounded();
    void drippingServerEndsAtDeadline();
    void installationAddresses_data();
    void installationAddresses();

private:
    std::unique_ptr<HttpFixture> m_http;
};

void TestUpdater::initTestCase()
{
    ProductTypeInfo::setProductType(ProductTypeInfo::ZelProduct);
    lvtest::DatabaseFixture::reset();
}

void TestUpdater::init()
{
    m_http = std::make_unique<HttpFixture>();
    lvtest::pointServersAt(m_http->baseUrl());
}

void TestUpdater::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("error");

    const QString link = "https://lv.example/setup.exe";
    const QString latest = "Установлена последняя версия программы.";
    QTest::newRow("same version") << 200 << versionFile("0.5.7") << QString() << latest;
    QTest::newRow("next patch") << 200 << versionFile("0.5.8") << link << QString();
    QTest::newRow("next minor") << 200 << versionFile("0.6.0") << link << QString();
    QTest::newRow("next major") << 200 << versionFile("1.0.0") << link << QString();
    QTest::newRow("older") << 200 << versionFile("0.4.99") << QString() << latest;
    QTest::newRow("leading zero") << 200 << versionFile("0.5.07") << QString() << latest;
    // Each part keeps its low 8 bits: 263 reads as 7.
    QTest::newRow("263 is 7") << 200 << versionFile("0.5.263") << QString() << latest;
    QTest::newRow("264 is 8") << 200 << versionFile("0.5.264") << link << QString();
    QTest::newRow("not numbers") << 200 << versionFile("a.b.c") << QString() << latest;
    QTest::newRow("two parts") << 200 << versionFile("0.5") << QString() << "Что-то пошло не так..";
    QTest::newRow("four parts") << 200 << versionFile("0.5.7.1") << QString()
                                << "Что-то пошло не так..";
    QTest::newRow("other product only")
        << 200
        << QByteArray("<lv-versions><LvOther><lastVersion>1.0.0</lastVersion></LvOther>"
                      "</lv-versions>")
        << QString() << "Что-то пошло не так..";
    QTest::newRow("no link") << 200
                             << QByteArray("<lv-versions><LvZel><lastVersion>0.6.0</lastVersion>"
                                           "</LvZel></lv-versions>")
                             << QString("") << QString();
    QTest::newRow("last entry wins")
        << 200
        << QByteArray("<lv-versions><LvZel><lastVersion>0.9.0</lastVersion></LvZel>"
                      "<LvZel><lastVersion>0.5.7</lastVersion></LvZel></lv-versions>")
        << QString() << latest;
    QTest::newRow("not XML") << 200 << QByteArray("<html><body>Moved") << QString()
                             << "Что-то пошло не так.";
    QTest::newRow("other root") << 200 << QByteArray("<versions><LvZel/></versions>") << QString()
                                << "Что-то пошло не так...";
    QTest::newRow("not found") << 404 << versionFile("0.5.8") << QString() << cannotConnect;
    QTest::newRow("server error") << 503 << versionFile("0.5.8") << QString() << cannotConnect;
}

void TestUpdater::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, ready);
    QFETCH(QString, error);

    m_http->serve("/po/last_version.xml", body, status);
    const Outcome outcome = runCheck();
    QVERIFY(outcome.finished);
    // Exactly one signal, once.
    QCOMPARE(outcome.ready, ready.isNull() ? QStringList() : QStringList { ready });
    QCOMPARE(outcome.errors, error.isNull() ? QStringList() : QStringList { error });
    QCOMPARE(m_http->requests(), QStringList { "GET /po/last_version.xml" });
    // The answer as it is on the wire, so that its limit counts real bytes.
    QCOMPARE(m_http->headerValues("accept-encoding"), QList<QByteArray> { "identity" });
}

void TestUpdater::serverGone()
{
    m_http->stop();
    const Outcome outcome = runCheck();
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.ready, QStringList());
    QCOMPARE(outcome.errors, QStringList { "Не удалось подключиться к серверу обновлений" });
}

void TestUpdater::silentServerEndsInTimeout()
{
    HttpFixture::Route hang;
    hang.hang = true;
    m_http->setRoute("/po/last_version.xml", hang);

    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = runCheck(Updater::transferTimeoutMs + 10000);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errors, QStringList { "Не удалось подключиться к серверу обновлений" });
    // The reply's timeout is a coarse timer, which may fire up to 5% early;
    // what matters is that the timeout ended the check, not a quick failure.
    QVERIFY2(clock.elapsed() >= Updater::transferTimeoutMs * 9 / 10,
        qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_http->requestCount("/po/last_version.xml"), 1);
}

void TestUpdater::answerSizeIsBounded_data()
{
    QTest::addColumn<HttpFixture::Route>("route");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("error");

    const QString link = "https://lv.example/setup.exe";
    HttpFixture::Route atLimit;
    atLimit.body = versionFileOfSize(64 * 1024);
    QTest::newRow("64 KiB") << atLimit << link << QString();
    HttpFixture::Route chunkedAtLimit = atLimit;
    chunkedAtLimit.chunked = true;
    QTest::newRow("64 KiB, chunked") << chunkedAtLimit << link << QString();
    HttpFixture::Route overLimit;
    overLimit.body = versionFileOfSize(64 * 1024 + 1);
    QTest::newRow("a byte more") << overLimit << QString() << cannotConnect;
    HttpFixture::Route chunkedOver = overLimit;
    chunkedOver.chunked = true;
    QTest::newRow("a byte more, chunked") << chunkedOver << QString() << cannotConnect;

    HttpFixture::Route endless;
    endless.body = QByteArray(16 * 1024, ' ');
    endless.repeat = -1;
    QTest::newRow("endless chunked body") << endless << QString() << cannotConnect;
    // 2 MiB on the wire: cut off at the limit, never inflated.
    QTest::newRow("gzip bomb of 2 GiB")
        << HttpFixture::gzipBomb(2048) << QString() << cannotConnect;
    // 60 KiB on the wire, 60 MiB inflated: read as the gzip it is, which
    // is no XML. Inflated, it would have been cut off.
    QTest::newRow("gzip bomb under the limit")
        << HttpFixture::gzipBomb(60) << QString() << "Что-то пошло не так.";
}

void TestUpdater::answerSizeIsBounded()
{
    QFETCH(HttpFixture::Route, route);
    QFETCH(QString, ready);
    QFETCH(QString, error);

    m_http->setRoute("/po/last_version.xml", route);
    const double peakBefore = lvtest::peakRssMiB();
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = runCheck();
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.ready, ready.isNull() ? QStringList() : QStringList { ready });
    QCOMPARE(outcome.errors, error.isNull() ? QStringList() : QStringList { error });
    QCOMPARE(m_http->headerValues("Accept-Encoding"), QList<QByteArray> { "identity" });

    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Cut off long before the end of what the server had to send.
    QVERIFY2(m_http->bytesSent("/po/last_version.xml") < 16 * 1024 * 1024,
        qPrintable(QString::number(m_http->bytesSent("/po/last_version.xml"))));
    const double grown = lvtest::peakRssMiB() - peakBefore;
    QVERIFY2(grown < 40, qPrintable(QString::number(grown)));
}

void TestUpdater::drippingServerEndsAtDeadline()
{
    // A byte every 200 ms keeps the transfer timeout from ever running out;
    // the deadline counts from the request.
    HttpFixture::Route drip;
    drip.body = versionFile("0.6.0");
    drip.dripMs = 200;
    m_http->setRoute("/po/last_version.xml", drip);

    const int deadlineMs = 2000;
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = runCheck(deadlineMs + 10000, deadlineMs);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.ready, QStringList());
    QCOMPARE(outcome.errors, QStringList { cannotConnect });
    QVERIFY2(clock.elapsed() >= deadlineMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < deadlineMs + 5000, qPrintable(QString::number(clock.elapsed())));
    // Bytes were flowing when the deadline came, and the body was far from
    // complete.
    const qint64 sent = m_http->bytesSent("/po/last_version.xml");
    QVERIFY2(sent >= 3 && sent < drip.body.size() / 4, qPrintable(QString::number(sent)));
}

void TestUpdater::installationAddresses_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("server");

    const QString fallback = "http://updates.lvsoftware.invalid";
    QTest::newRow("missing") << QVariant() << fallback;
    QTest::newRow("host and port") << QVariant("http://127.0.0.1:8081") << "http://127.0.0.1:8081";
    QTest::newRow("https, trailing slash")
        << QVariant("https://updates.example/") << "https://updates.example";
    QTest::newRow("file") << QVariant("file:///etc") << fallback;
    QTest::newRow("ftp") << QVariant("ftp://updates.example") << fallback;
    QTest::newRow("a path") << QVariant("http://updates.example/po") << fallback;
    QTest::newRow("credentials") << QVariant("http://me:secret@updates.example") << fallback;
    QTest::newRow("no scheme") << QVariant("updates.example") << fallback;
}

void TestUpdater::installationAddresses()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, server);

    QFile::remove(InstallSettings::fileName());
    if (stored.isValid())
        lvtest::setInstallationValue("Network/updateServer", stored);
    QCOMPARE(InstallSettings::updateServer(), server);
}

LV_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
