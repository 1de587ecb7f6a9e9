/*
 * Decides whether addresses and file names that come from outside may be used, and how large a
 * download may be. The text overload of isWebUrl() parses and hands over to the QUrl one, on which
 * isServerAddress() also builds.
 */
#include "weburl.h"

#include <QRegularExpression>
#include <QUrl>

bool isWebUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isWebUrl(const QString &text)
{
    return isWebUrl(QUrl(text, QUrl::TolerantMode));
}

bool isAllowedDownloadName(const QString &name, DownloadKind kind)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    if (!allowed.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
        return false;
    // Compared in lower case, because "Settings.INI" is the same file as "settings.ini" where the
    // file system ignores case.
    const QString lower = name.toLower();
    for (const char *own : { "settings.ini", "debug.txt", "dict" })
        if (lower == QLatin1String(own))
            return false;

    if (kind == DownloadKind::BannerList)
        return name == QLatin1String("banner.xml");

    if (lower == QLatin1String("banner.xml"))
        return false;
    for (const char *extension : { ".gif", ".png", ".jpg", ".jpeg" })
        if (lower.endsWith(QLatin1String(extension)) && lower.size() > int(qstrlen(extension)))
            return true;
    return false;
}

qint64 downloadSizeLimit(DownloadKind kind)
{
    return kind == DownloadKind::BannerList ? 256 * 1024 : 4 * 1024 * 1024;
}

bool isServerAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return isWebUrl(url) && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment()
        && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}
