/*
 * Checks the scrambling of the stored proxy password, the reading of its key from the installation
 * file, and the application proxy that results from both. The tests write real files below the
 * directories named by the XDG variables, put values into Database::dataSettings(), call the
 * function and look at what it returns, sets or logs. The installation file and the application
 * proxy are shared by the tests, so cleanup() resets both after each test and data row. Stored
 * Proxy values are not reset there; applyProxy() clears that group itself.
 */
#include "database.h"
#include "databasefixture.h"
#include "installsettings.h"
#include "logcollector.h"
#include "proxysettings.h"
#include "testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QTextCodec>
#include <QtTest>

namespace {

// Eleven lower-case letters, the form the installKey rows accept. applyProxy_data() writes the
// same text into its installation file, so a password encoded with this key decodes there.
const QString kKey = QStringLiteral("abcdefghijk");

QString systemInstallFile()
{
    // The variable is used whole as one directory, so the test environment has to set it to a
    // single path and not to a colon-separated list.
    return qEnvironmentVariable("XDG_CONFIG_DIRS")
        + QStringLiteral("/LvSoftware/LvZel-install.ini");
}

// Writes the installation file as an administrator would; an empty content
// removes it.
void writeInstallFile(const QString &path, const QByteArray &content)
{
    QFile::remove(path);
    if (content.isEmpty())
        return;
    // QFile::open() does not create missing directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Inside a helper QVERIFY returns from the helper only: the calling test is marked as failed
    // but runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it goes out of scope, so the caller can have it read as
    // soon as this function returns.
    file.write(content);
}

} // namespace

class TestProxySettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void scrambleVectors_data();
    void scrambleVectors();
    void everyCp1251CharacterRoundTrips();
    void decodeSkipsNonHexAndStopsAtZero();
    void storablePasswords_data();
    void storablePasswords();

    void installKey_data();
    void installKey();
    void installFileIsReadAfresh();
    void userScopeFileNeverOverridesInstallation();

    void applyProxy_data();
    void applyProxy();
    void applyWithoutUsableKeyNeverLogsThePassword();
};

void TestProxySettings::initTestCase()
{
    QVERIFY(lvtest::DatabaseFixture::freshDatabase());
}

// Qt Test calls this after each test function and each data row, also after a failed one, so a key
// file or proxy left by one row cannot decide the result of the next.
void TestProxySettings::cleanup()
{
    writeInstallFile(systemInstallFile(), QByteArray());
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

// Fixed pairs pin the stored format itself. Round trips alone would still pass if both directions
// changed together, while passwords already stored would no longer decode. The text has two hex
// digits per character, one CP1251 byte each: the six letters of "secret" give twelve digits.
void TestProxySettings::scrambleVectors_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one letter") << "a"
                                << "01";
    QTest::newRow("latin") << "secret"
                           << "131209ff19ff";
    QTest::newRow("cyrillic") << "пароль"
                              << "8f979a639777";
    QTest::newRow("blank and signs") << "P@ss w0rd"
                                     << "303719fe5cfc5ecbfc";
}

void TestProxySettings::scrambleVectors()
{
    QFETCH(QString, password);
    QFETCH(QString, stored);
    QCOMPARE(encodeProxyPassword(password, kKey), stored);
    QCOMPARE(decodeProxyPassword(stored, kKey), password);
    // Encoding writes lower-case hex, but decoding has to accept either case.
    QCOMPARE(decodeProxyPassword(stored.toUpper(), kKey), password);
}

void TestProxySettings::everyCp1251CharacterRoundTrips()
{
    QTextCodec *codec = QTextCodec::codecForName("CP1251");
    QVERIFY(codec);
    QString all;
    // Starts at 1 because a zero byte ends the decoded text, as decodeSkipsNonHexAndStopsAtZero()
    // shows, and so cannot round-trip.
    for (int b = 1; b < 256; ++b) {
        const QString c = codec->toUnicode(QByteArray(1, char(b)));
        if (c == QString(QChar::ReplacementCharacter))
            continue; // the one byte CP1251 leaves undefined
        all += c;
        // Each character alone, at position 0, and after others, where the
        // running value takes part.
        for (const QString &password : { c, QStringLiteral("xyz") + c }) {
            const QString stored = encodeProxyPassword(password, kKey);
            QCOMPARE(stored.size(), 2 * password.size());
            QCOMPARE(decodeProxyPassword(stored, kKey), password);
        }
    }
    // 255 bytes are tried and one is undefined, which leaves 254. The check keeps the loop from
    // passing with most characters skipped.
    QVERIFY(all.size() >= 254);
    // The joined text is far longer than the 11-character key, so this also covers the positions
    // past the key's end.
    const QString stored = encodeProxyPassword(all, kKey);
    QCOMPARE(stored.size(), 2 * all.size());
    QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]*\\z")).match(stored).hasMatch());
    QCOMPARE(decodeProxyPassword(stored, kKey), all);
    // Another key gives another text.
    QVERIFY(decodeProxyPassword(stored, QStringLiteral("zyxwvutsr00")) != all);
}

void TestProxySettings::decodeSkipsNonHexAndStopsAtZero()
{
    // Without the blanks, colon and hyphen the digits are 131209ff19ff, the vector for "secret"
    // above.
    QCOMPARE(
        decodeProxyPassword(QStringLiteral("13 12:09-FF 19 ff"), kKey), QStringLiteral("secret"));
    // The scramble is an exclusive-or with a mask per position: a known
    // password gives the masks, and with them the stored form of "a\0c".
    const QByteArray probe
        = QByteArray::fromHex(encodeProxyPassword(QStringLiteral("xxx"), kKey).toLatin1());
    // The length is given because a constructor that looks for the terminator would stop at the
    // zero in the middle.
    const QByteArray plain("a\0c", 3);
    QByteArray stored(3, '\0');
    // Exclusive-or of the probe byte with 'x' leaves the mask, and exclusive-or with the plain
    // byte then gives the stored byte. At position 0 'a' is 0x61 and is stored as 01, so the mask
    // there is 0x60. At position 1 the plain byte is zero, so the mask itself is stored and
    // decoding has to end there, dropping the "c".
    for (int i = 0; i < 3; ++i)
        stored[i] = char(quint8(probe[i]) ^ quint8('x') ^ quint8(plain[i]));
    QCOMPARE(decodeProxyPassword(QString::fromLatin1(stored.toHex()), kKey), QStringLiteral("a"));
}

// A password is storable only if each character exists both in CP1251, which the scramble works
// on, and in Latin-1, which Qt sends to a SOCKS5 proxy. The euro sign is in CP1251 only and the e
// acute in Latin-1 only, so both are refused.
void TestProxySettings::storablePasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("storable");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("ascii") << "P@ss w0rd!~" << true;
    QTest::newRow("in both (section sign)") << QStringLiteral("a§b") << true;
    QTest::newRow("cyrillic: not Latin-1") << "пароль" << false;
    QTest::newRow("e acute: not CP1251") << QStringLiteral("café") << false;
    QTest::newRow("euro: not Latin-1") << QStringLiteral("a€") << false;
    QTest::newRow("beyond 8 bits") << QStringLiteral("a\u4e2d") << false;
    // Decoding stops at a zero, so such a password would come back cut short.
    QTest::newRow("zero character") << QString(QChar(0)) << false;
}

void TestProxySettings::storablePasswords()
{
    QFETCH(QString, password);
    QTEST(isStorableProxyPassword(password), "storable");
}

// An empty "logged" column means that nothing at all may be logged; otherwise it is a part of the
// expected message.
void TestProxySettings::installKey_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("logged");
    QTest::newRow("valid") << QByteArray("[Proxy]\npasswordKey=k3y0f11char\n") << "k3y0f11char"
                           << "";
    // Empty content makes writeInstallFile() leave no file behind.
    QTest::newRow("no file") << QByteArray() << ""
                             << "missing";
    QTest::newRow("no key") << QByteArray("[Proxy]\nother=1\n") << ""
                            << "missing";
    QTest::newRow("too short") << QByteArray("[Proxy]\npasswordKey=abcdefghij\n") << ""
                               << "not 11 characters";
    QTest::newRow("too long") << QByteArray("[Proxy]\npasswordKey=abcdefghijkl\n") << ""
                              << "not 11 characters";
    // This key and the next one do have eleven characters. The same message also stands for
    // characters outside lower-case letters and digits.
    QTest::newRow("upper case") << QByteArray("[Proxy]\npasswordKey=ABCDEFGHIJK\n") << ""
                                << "not 11 characters";
    QTest::newRow("sign") << QByteArray("[Proxy]\npasswordKey=abcde-ghijk\n") << ""
                          << "not 11 characters";
    QTest::newRow("outside the group") << QByteArray("passwordKey=abcdefghijk\n") << ""
                                       << "missing";
}

void TestProxySettings::installKey()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);
    writeInstallFile(systemInstallFile(), content);
    // Makes sure that the file just written is the one the settings read, or the rows without a
    // key would pass for the wrong reason.
    QCOMPARE(InstallSettings::fileName(), systemInstallFile());
    LogCollector log;
    QTEST(InstallSettings::proxyPasswordKey(), "key");
    if (logged.isEmpty()) {
        QVERIFY2(log.text().isEmpty(), qPrintable(log.text()));
    } else {
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QVERIFY(log.text().contains(QStringLiteral("installation error")));
        QVERIFY(log.text().contains(systemInstallFile()));
        // A malformed key is a secret too: never logged.
        QVERIFY(!log.text().contains(QStringLiteral("abcde")));
        // Each malformed key in the rows starts with these five letters in one case or the other,
        // so the two checks cover them all.
        QVERIFY(!log.text().contains(QStringLiteral("ABCDE")));
    }
}

// Both keys have eleven characters, so only the added comment line makes the second file differ in
// size. Without it, two writes within one tick of the file time could look unchanged to QSettings.
void TestProxySettings::installFileIsReadAfresh()
{
    writeInstallFile(systemInstallFile(), "[Proxy]\npasswordKey=aaaaaaaaaaa\n");
    QCOMPARE(InstallSettings::proxyPasswordKey(), QStringLiteral("aaaaaaaaaaa"));
    // QSettings shares parsed files between objects and re-reads one when its
    // size or time changed; an administrator's edit changes at least one.
    writeInstallFile(systemInstallFile(), "; edited\n[Proxy]\npasswordKey=bbbbbbbbbbb\n");
    QCOMPARE(InstallSettings::proxyPasswordKey(), QStringLiteral("bbbbbbbbbbb"));
    QFile::remove(systemInstallFile());
    QCOMPARE(InstallSettings::proxyPasswordKey(), QString());
    // Asking for the key of a missing file must not create that file.
    QVERIFY(!QFileInfo::exists(systemInstallFile()));
}

void TestProxySettings::userScopeFileNeverOverridesInstallation()
{
    const QString userFile
        = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/LvSoftware/LvZel-install.ini");
    writeInstallFile(userFile, "[Proxy]\npasswordKey=u5erk3yuser\n");
    // Not with the installation file present, and not in its place.
    writeInstallFile(systemInstallFile(), "[Proxy]\npasswordKey=sy5temk3y00\n");
    QCOMPARE(InstallSettings::proxyPasswordKey(), QStringLiteral("sy5temk3y00"));
    QFile::remove(systemInstallFile());
    QCOMPARE(InstallSettings::proxyPasswordKey(), QString());
    // cleanup() removes only the system file, so the user's file has to go here.
    QFile::remove(userFile);
}

// Rows give the stored Proxy values, the installation file and the proxy expected from them. Where
// the type is NoProxy, applyProxy() compares nothing further, so the other columns are only
// fillers.
void TestProxySettings::applyProxy_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QByteArray>("install");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    const QByteArray install("[Proxy]\npasswordKey=abcdefghijk\n");
    const QVariantMap full = { { "Proxy/enabled", true }, { "Proxy/hostName", "proxy.lan" },
        { "Proxy/port", 1080 }, { "Proxy/user", "clerk" },
        { "Proxy/password", encodeProxyPassword("P@ss w0rd", kKey) } };
    QTest::newRow("nothing stored")
        << QVariantMap() << install << int(QNetworkProxy::NoProxy) << "" << 0 << ""
        << "";
    QTest::newRow("enabled") << full << install << int(QNetworkProxy::Socks5Proxy) << "proxy.lan"
                             << 1080 << "clerk"
                             << "P@ss w0rd";
    // Stored under the key the administrator has replaced since: it
    // unscrambles to other bytes. (The comment makes the file another size,
    // so that it is read afresh.)
    QTest::newRow("stored under another key: no password")
        << full << QByteArray("; replaced\n[Proxy]\npasswordKey=q1w2e3r4t5y\n")
        << int(QNetworkProxy::Socks5Proxy) << "proxy.lan" << 1080 << "clerk"
        << "";
    // What SOCKS5 cannot carry (Qt sends Latin-1) was never a password the
    // program stores.
    QVariantMap cyrillic = full;
    cyrillic["Proxy/password"] = "8f979a639777"; // "пароль"
    QTest::newRow("Cyrillic: no password")
        << cyrillic << install << int(QNetworkProxy::Socks5Proxy) << "proxy.lan" << 1080 << "clerk"
        << "";
    QVariantMap disabled = full;
    // Switching the proxy off leaves the host and password stored, and they must not bring a proxy
    // into force.
    disabled["Proxy/enabled"] = false;
    QTest::newRow("disabled, host kept")
        << disabled << install << int(QNetworkProxy::NoProxy) << "" << 0 << ""
        << "";
    // A missing key costs only the password: the proxy itself is still set with its host, port and
    // user.
    QTest::newRow("no installation key: no password")
        << full << QByteArray() << int(QNetworkProxy::Socks5Proxy) << "proxy.lan" << 1080 << "clerk"
        << "";
    QVariantMap noPassword = full;
    noPassword.remove("Proxy/password");
    noPassword.remove("Proxy/user");
    // The largest value a 16-bit port can hold.
    noPassword["Proxy/port"] = 65535;
    QTest::newRow("no user, highest port")
        << noPassword << install << int(QNetworkProxy::Socks5Proxy) << "proxy.lan" << 65535 << ""
        << "";
}

void TestProxySettings::applyProxy()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QByteArray, install);
    writeInstallFile(systemInstallFile(), install);
    QSettings *store = Database::dataSettings();
    // Clears what the row before stored. Otherwise the row without user and password would still
    // find those of an earlier row.
    store->remove(QStringLiteral("Proxy"));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        store->setValue(it.key(), it.value());
    // Something else was in force before: applying replaces it.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("old.lan"), 3128));

    applyProxySettings();

    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QTEST(int(proxy.type()), "type");
    QFETCH(int, type);
    // With no proxy in force the host, port, user and password have no meaning and are not
    // compared.
    if (type == QNetworkProxy::NoProxy)
        return;
    QTEST(proxy.hostName(), "host");
    QTEST(int(proxy.port()), "port");
    QTEST(proxy.user(), "user");
    QTEST(proxy.password(), "password");
}

// Applies the same stored password three times: with the right key, with no installation file and
// with another key. One collector listens throughout, so the checks at the end cover the messages
// of all three calls.
void TestProxySettings::applyWithoutUsableKeyNeverLogsThePassword()
{
    writeInstallFile(systemInstallFile(), "[Proxy]\npasswordKey=abcdefghijk\n");
    QSettings *store = Database::dataSettings();
    store->setValue(QStringLiteral("Proxy/enabled"), true);
    store->setValue(QStringLiteral("Proxy/password"), encodeProxyPassword("s3cr3t", kKey));
    LogCollector log;
    applyProxySettings();
    // Shows that the password does work with the right key; otherwise the empty passwords expected
    // below would prove nothing.
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("s3cr3t"));
    writeInstallFile(systemInstallFile(), QByteArray());
    applyProxySettings();
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QString());
    QVERIFY(log.text().contains(QStringLiteral("installation error")));

    // A well-formed key, so that the failure comes from decoding and not from the check of the
    // key's form.
    const QString otherKey = QStringLiteral("q1w2e3r4t5y");
    writeInstallFile(
        systemInstallFile(), "; replaced\n[Proxy]\npasswordKey=" + otherKey.toLatin1() + "\n");
    applyProxySettings();
    QCOMPARE(QNetworkProxy::applicationProxy().password(), QString());
    QVERIFY(log.text().contains(QStringLiteral("not stored under the installation key")));

    QVERIFY(!log.text().contains(QStringLiteral("s3cr3t")));
    QVERIFY(!log.text().contains(encodeProxyPassword("s3cr3t", kKey)));
    // The text the wrong key produces must stay out of the log as well. contains() is true for an
    // empty text, so this needs a key under which decoding yields at least one character.
    QVERIFY(
        !log.text().contains(decodeProxyPassword(encodeProxyPassword("s3cr3t", kKey), otherKey)));
}

LV_TEST_MAIN(TestProxySettings)
#include "tst_proxysettings.moc"
