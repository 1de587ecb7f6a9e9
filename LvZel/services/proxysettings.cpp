#include "proxysettings.h"

#include "database.h"
#include "installsettings.h"
#include "lvlog.h"

#include <QNetworkProxy>
#include <QSettings>
#include <QTextCodec>

namespace {

QTextCodec *cp1251()
{
    // Explicitly CP1251: the process-wide locale codec also decides how file
    // names become bytes, so it stays UTF-8 (see the start-up).
    return QTextCodec::codecForName("CP1251");
}

// Both directions: every step is an exclusive-or with a value that depends
// only on the position and the key. Key byte j meets password byte i as
// key[j] + j * i (mod 256).
QByteArray scramble(QByteArray bytes, const QByteArray &key)
{
    for (int i = 0; i < bytes.size(); ++i) {
        quint8 running = 0;
        quint8 b = quint8(bytes[i]);
        for (const char k : key) {
            b ^= quint8(running + quint8(k));
            running = quint8(running + i);
        }
        bytes[i] = char(b);
    }
    return bytes;
}

// Whether a stored form unscrambles under key to a password the program
// could have stored, and back to the same form. One stored under another key
// (the administrator replaced it) unscrambles to other bytes, which seldom
// make such a password; sent, they would only fail the proxy's check.
bool decodesUnderKey(const QString &stored, const QString &key)
{
    const QString password = decodeProxyPassword(stored, key);
    return isStorableProxyPassword(password)
        && encodeProxyPassword(password, key) == stored.toLower();
}

} // namespace

QString encodeProxyPassword(const QString &password, const QString &key)
{
    const QByteArray bytes = scramble(cp1251()->fromUnicode(password), cp1251()->fromUnicode(key));
    return QString::fromLatin1(bytes.toHex());
}

QString decodeProxyPassword(const QString &stored, const QString &key)
{
    QByteArray bytes
        = scramble(QByteArray::fromHex(cp1251()->fromUnicode(stored)), cp1251()->fromUnicode(key));
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return cp1251()->toUnicode(bytes);
}

bool isStorableProxyPassword(const QString &password)
{
    QTextCodec *codec = cp1251();
    for (const QChar c : password) {
        if (c.unicode() > 0xff || c.unicode() == 0 || !codec->canEncode(c))
            return false;
    }
    return true;
}

void applyProxySettings()
{
    QSettings *store = Database::dataSettings();
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (store && store->value(QStringLiteral("Proxy/enabled"), false).toBool()) {
        proxy.setType(QNetworkProxy::Socks5Proxy);
        proxy.setHostName(store->value(QStringLiteral("Proxy/hostName")).toString());
        proxy.setPort(quint16(store->value(QStringLiteral("Proxy/port"), 0).toInt()));
        proxy.setUser(store->value(QStringLiteral("Proxy/user")).toString());
        const QString stored = store->value(QStringLiteral("Proxy/password")).toString();
        if (!stored.isEmpty()) {
            const QString key = InstallSettings::proxyPasswordKey();
            if (key.isEmpty())
                LV_LOG << "the proxy password is not used: no installation key";
            else if (!decodesUnderKey(stored, key))
                LV_LOG << "the proxy password is not used: it was not stored under the "
                          "installation key";
            else
                proxy.setPassword(decodeProxyPassword(stored, key));
        }
    }
    QNetworkProxy::setApplicationProxy(proxy);
}
