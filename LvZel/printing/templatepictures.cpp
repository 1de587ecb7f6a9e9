#include "templatepictures.h"

#include "lvlog.h"
#include "reportpage.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>

namespace {

// What tells one state of a file from another without reading it.
struct Stamp
{
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;

    bool operator==(const Stamp &o) const
    {
        return size == o.size && modified == o.modified && changed == o.changed;
    }
};

Stamp stampOf(const QFileInfo &info)
{
    if (!info.exists())
        return Stamp();
    return Stamp { info.size(), info.lastModified(), info.metadataChangeTime() };
}

struct Pictures
{
    Stamp stamp;
    QPixmap first;
    QPixmap second;
};

int costKiB(const QPixmap &p)
{
    return int(qint64(p.width()) * p.height() * p.depth() / 8 / 1024);
}

// By the file's absolute path. Pages, the print dialog and the engine live
// on the GUI thread: no lock.
QCache<QString, Pictures> &kept()
{
    static QCache<QString, Pictures> cache(TemplatePictures::maxKiB);
    return cache;
}

const Pictures *keptFor(const QString &key, const Stamp &stamp)
{
    const Pictures *p = kept().object(key);
    return p && p->stamp == stamp ? p : nullptr;
}

} // namespace

bool TemplatePictures::load(ReportPage &page, const QString &path, bool withPictures)
{
    if (!withPictures)
        return page.loadFromFile(path, false);
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    const Stamp before = stampOf(info);
    if (const Pictures *p = keptFor(key, before)) {
        if (!page.loadFromFile(path, false))
            return false;
        // Fields and pictures must come from one state of the file.
        if (stampOf(QFileInfo(path)) == before) {
            page.backgroundImage = p->first;
            page.backgroundImage2 = p->second;
            return true;
        }
    }
    kept().remove(key);
    if (!page.loadFromFile(path, true))
        return false;
    LV_LOG << "template pictures decoded" << path;
    // A file written while it was read is not kept under either stamp.
    const Stamp after = stampOf(QFileInfo(path));
    if (after == before && after.size >= 0) {
        auto *p = new Pictures { after, page.backgroundImage, page.backgroundImage2 };
        // One larger than the bound is not kept (QCache drops it).
        kept().insert(key, p, qMax(1, costKiB(p->first) + costKiB(p->second)));
    }
    return true;
}

QPixmap TemplatePictures::first(const QString &path)
{
    const QFileInfo info(path);
    if (const Pictures *p = keptFor(info.absoluteFilePath(), stampOf(info)))
        return p->first;
    ReportPage page(nullptr);
    if (!load(page, path))
        return QPixmap();
    return page.pixmap();
}
