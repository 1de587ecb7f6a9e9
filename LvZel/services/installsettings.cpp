/*
 * Reads installation-wide settings from a system-scope INI file and checks the proxy password key
 * found there. Both readers build QSettings from the same organization and application names, so
 * fileName() names the file that value() reads.
 */
#include "installsettings.h"

#include "lvlog.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

QString organization()
{
    return QStringLiteral("LvSoftware");
}

QString application()
{
    return QStringLiteral("LvZel-install");
}

} // namespace

QString InstallSettings::fileName()
{
    const QSettings file(
        QSettings::IniFormat, QSettings::SystemScope, organization(), application());
    return file.fileName();
}

QVariant InstallSettings::value(const QString &key, const QVariant &defaultValue)
{
    // A fresh object each time: QSettings caches per object, and the
    // administrator may change the file while the program runs.
    const QSettings file(
        QSettings::IniFormat, QSettings::SystemScope, organization(), application());
    return file.value(key, defaultValue);
}

bool InstallSettings::isValidProxyPasswordKey(const QString &key)
{
    // \A and \z tie the match to the whole text; with "$" a trailing line break would still pass.
    // "abcdefghijk" fits, "Abcdefghijk" does not.
    static const QRegularExpression form(QStringLiteral("\\A[a-z0-9]{11}\\z"));
    return form.match(key).hasMatch();
}

QString InstallSettings::proxyPasswordKey()
{
    const QVariant stored = value(QStringLiteral("Proxy/passwordKey"));
    const QString key = stored.toString();
    // An absent key and an empty one are treated alike. The log names the file but not the value,
    // which keeps the key out of it.
    if (!stored.isValid() || key.isEmpty()) {
        LV_LOG << "installation error: [Proxy] passwordKey is missing in" << fileName();
        return QString();
    }
    if (!isValidProxyPasswordKey(key)) {
        LV_LOG << "installation error: [Proxy] passwordKey in" << fileName()
               << "is not 11 characters a-z, 0-9";
        return QString();
    }
    return key;
}
