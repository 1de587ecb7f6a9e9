/*
 * Records opened URLs of the given schemes while it lives, instead of launching them.
 */
#include "urlcatcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(const QStringList &schemes)
    : m_schemes(schemes)
{
    // Qt looks the slot up by this string, so renaming open compiles but stops delivery.
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl &url)
{
    urls << url;
}
