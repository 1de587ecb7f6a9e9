/*
 * Reads the configured server addresses and browser links through InstallSettings::value(), trims
 * and checks each, and replaces a missing or rejected one with the caller's fallback. Nothing is
 * cached, so each call sees the current setting.
 */
#include "installsettings.h"

#include "lvlog.h"
#include "weburl.h"

#include <QUrl>

namespace {

QString serverAddress(const QString &key, const QString &fallback)
{
    const QVariant stored = InstallSettings::value(key);
    // No default was passed, so an invalid variant means a missing setting, which falls back
    // without a log line.
    if (!stored.isValid())
        return fallback;
    QString address = stored.toString().trimmed();
    if (!isServerAddress(address)) {
        LV_LOG << "installation error:" << key << "is not an http or https server address";
        return fallback;
    }
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString webLink(const QString &key, const QString &fallback)
{
    const QVariant stored = InstallSettings::value(key);
    if (!stored.isValid())
        return fallback;
    const QString link = stored.toString().trimmed();
    // Strict parsing makes a malformed link invalid, where Qt's default mode would try to repair
    // it.
    if (!isWebUrl(QUrl(link, QUrl::StrictMode))) {
        LV_LOG << "installation error:" << key << "is not a web address";
        return fallback;
    }
    return link;
}

} // namespace

QString InstallSettings::updateServer()
{
    return serverAddress(QStringLiteral("Network/updateServer"),
        QStringLiteral("http://updates.lvsoftware.invalid"));
}

QString InstallSettings::bannerServer()
{
    return serverAddress(QStringLiteral("Network/bannerServer"),
        QStringLiteral("https://banners.lvsoftware.invalid"));
}

QString InstallSettings::publisherSite()
{
    return webLink(
        QStringLiteral("Links/publisherSite"), QStringLiteral("https://www.lvsoftware.invalid/"));
}

QString InstallSettings::forumUrl()
{
    return webLink(
        QStringLiteral("Links/forumUrl"), QStringLiteral("https://forum.lvsoftware.invalid/"));
}
