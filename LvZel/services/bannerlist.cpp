/*
 * Turns the banner list's XML and texts into checked values, decides which banners deserve a
 * download, and prunes pictures that are no longer named. The functions keep no state of their
 * own; what lasts between runs is the download list in the folder, which removeUnnamedPictures()
 * reads and brings up to date.
 */
#include "bannerlist.h"

#include "banneritem.h"
#include "downloadlist.h"
#include "lvlog.h"
#include "weburl.h"

#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

// Unknown tags are skipped, and of a repeated tag the last one counts. Without "showTime" the item
// keeps its default of 10. The addresses are tested after the loop, so the order of the tags does
// not matter. On false the item may be partly filled and should be dropped.
bool parseBanner(const QDomElement &element, BannerItem *item)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("imgUrl")) {
            item->imgUrl = child.text();
        } else if (name == QLatin1String("linkUrl")) {
            item->linkUrl = child.text();
        } else if (name == QLatin1String("showTime")) {
            bool ok = false;
            const qlonglong seconds = child.text().toLongLong(&ok, 10);
            if (!ok)
                return false;
            item->showTime = qint16(seconds);
        }
    }
    // The picture is downloaded and the link opened in the browser: both
    // must be web addresses, never a local file or a script.
    return isWebUrl(item->imgUrl) && isWebUrl(item->linkUrl);
}

bool bannerWillBeShown(qint16 showTime, int permanentBanners, int places)
{
    // Tested first, because a banner without a show time would otherwise pass even with no places.
    // With 3 places, a timed banner is shown beside 2 permanent ones but not beside 3.
    if (places <= 0)
        return false;
    return showTime <= 0 || permanentBanners < places;
}

void removeUnnamedPictures(const QString &folder, const QSet<QString> &named)
{
    const QStringList downloaded = readDownloadList(folder);
    QStringList kept;
    for (const QString &name : downloaded) {
        // What is gone, or no longer the regular file written, is not the
        // downloader's any more.
        const QFileInfo entry(QDir(folder).filePath(name));
        // The link test is needed as well, since isFile() follows links and would accept one that
        // points to a regular file.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (named.contains(name)) {
            kept << name;
            continue;
        }
        if (!QFile::remove(entry.filePath())) {
            LV_LOG << "cannot remove old banner picture" << entry.filePath();
            // A picture that could not be removed stays listed, so the next call tries again.
            kept << name;
        }
    }
    if (kept != downloaded)
        writeDownloadList(folder, kept);
}

quint16 readMaxHeight(const QString &text, quint16 current)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // "300" gives 300, while "0", "-5" and "abc" leave current in force.
    return ok && value >= 1 ? quint16(value) : current;
}

quint8 readVisibleBannersCount(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? quint8(value) : 0;
}

QSize bannerDisplaySize(const QSize &picture, int maxHeight)
{
    // This also keeps a zero height out of the division below.
    if (!picture.isValid() || picture.isEmpty())
        return QSize(0, 0);
    if (picture.height() <= maxHeight)
        return picture;
    // The product is taken in 64 bits so that a large picture cannot overflow int. A 1000 x 300
    // picture with maxHeight 100 becomes 333 x 100.
    const qint64 width = qint64(picture.width()) * maxHeight / picture.height();
    return QSize(int(width), maxHeight);
}
