/*
 * Moves banners through three lists: loadingBanners until the picture is ready, then
 * visibleBanners for good when showTime is 0 or less, or waitingBanners and visibleBanners in turn
 * when it is timed. The downloaded list also sets maxHeight and visibleBannersCount, so it is read
 * before the strip is sized and any picture fetched. Each picture's result sets the item's state
 * and calls rotateBanners(), which moves or deletes items and lays out the labels. An item is in
 * one list at a time, so the destructor deletes it once.
 */
#include "banner.h"

#include "banneritem.h"
#include "bannerlist.h"
#include "bannerpicture.h"
#include "database.h"
#include "filedownloader.h"
#include "installsettings.h"
#include "lvlog.h"
#include "weburl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDomDocument>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

Banner::Banner(QWidget *parent)
    : QWidget(parent)
    , bannerListUrl(InstallSettings::bannerServer() + QStringLiteral("/docs/banners/banner.xml"))
{
    // The one seed of the process-wide generator: the rotation and the first
    // tip of the day draw from it.
    std::srand(unsigned(QTime::currentTime().msecsSinceStartOfDay() / 1000));

    // No height until the list is read or has failed, so the empty strip takes no room in the
    // window.
    setFixedHeight(0);

    auto *downloader = new FileDownloader(this);
    downloader->setKind(DownloadKind::BannerList);
    downloader->setUrl(bannerListUrl);
    connect(downloader, &FileDownloader::error, this, &Banner::onListError, Qt::DirectConnection);
    connect(downloader, &FileDownloader::done, this, &Banner::onListDone, Qt::DirectConnection);
    // From the event loop: the strip is empty until the list has come, and
    // the network's first use is no part of the window's first paint.
    QTimer::singleShot(0, downloader, [downloader] { downloader->download(); });
}

Banner::~Banner()
{
    // The items own their labels; delete them while the strip still exists.
    qDeleteAll(loadingBanners);
    qDeleteAll(waitingBanners);
    qDeleteAll(visibleBanners);
}

void Banner::fixStripHeight()
{
    // A count of 0 from the list closes the strip. When no list was read, the initial values 2 and
    // 100 make it 100 pixels high.
    setFixedHeight(visibleBannersCount != 0 ? maxHeight : 0);
}

void Banner::onListError()
{
    fixStripHeight();
    showBuiltinBanner();
}

void Banner::onListDone(const QString &path)
{
    if (loadBannerList(path)) {
        // The kept pictures follow the list: a picture it no longer names
        // would otherwise stay in the settings folder for good.
        QSet<QString> named;
        // Collected before dropBannersNeverShown() runs, so a dropped banner's picture still
        // counts as named. The name is decoded: "a%20b.gif" becomes "a b.gif".
        for (const BannerItem *item : qAsConst(loadingBanners))
            named.insert(QUrl(item->imgUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded));
        removeUnnamedPictures(Database::settingsPath(), named);
    }
    dropBannersNeverShown();
    fixStripHeight();
    if (loadingBanners.isEmpty())
        showBuiltinBanner();

    // processEvents() can run anything, even the deletion of this strip, hence the guard. The loop
    // walks a copy because showing or failing an item takes it out of loadingBanners. An item not
    // yet reached has not failed, so rotateBanners() has not deleted it.
    QPointer<Banner> self(this);
    const QVector<BannerItem *> items = loadingBanners;
    for (BannerItem *item : items) {
        QCoreApplication::processEvents();
        if (!self)
            return;
        downloadBannerImage(item);
    }
}

void Banner::dropBannersNeverShown()
{
    // Counted once over the full list, so deletions in the loop do not change the figure each item
    // is judged by.
    const int permanent = int(std::count_if(loadingBanners.cbegin(), loadingBanners.cend(),
        [](const BannerItem *item) { return item->showTime <= 0; }));
    const QVector<BannerItem *> items = loadingBanners;
    for (BannerItem *item : items) {
        if (!bannerWillBeShown(item->showTime, permanent, visibleBannersCount)) {
            loadingBanners.removeOne(item);
            delete item;
        }
    }
}

// Each false return comes before the first item is added, so a failed read leaves loadingBanners
// and both settings as they were. True means only that the root element is right; the list may
// still hold no banner.
bool Banner::loadBannerList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LV_LOG << "cant open file" << path;
        return false;
    }
    QDomDocument document;
    QString message;
    if (!document.setContent(&file, true, &message)) {
        LV_LOG << "cant set content:" << message;
        file.close();
        return false;
    }
    file.close();

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("banners")) {
        LV_LOG << "The file is not a correct file";
        return false;
    }

    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == QLatin1String("banner")) {
            // Skips instead of leaving the loop, so that settings standing after the surplus
            // banners are still read. Elements that parseBanner() turns down use up no place.
            if (loadingBanners.size() >= maxBannersPerList)
                continue;
            auto *item = new BannerItem;
            if (parseBanner(child, item))
                loadingBanners.append(item);
            else
                delete item;
        } else if (name == QLatin1String("maxHeight")) {
            maxHeight = readMaxHeight(child.text(), maxHeight);
        } else if (name == QLatin1String("visibleBannersCount")) {
            visibleBannersCount = readVisibleBannersCount(child.text());
        }
    }
    return true;
}

void Banner::downloadBannerImage(BannerItem *item)
{
    if (!item->localFile.isEmpty()) {
        showBannerImage(item);
        return;
    }

    auto *downloader = new FileDownloader(this);
    downloader->setKind(DownloadKind::Picture);
    downloader->setUrl(item->imgUrl);
    downloader->download();
    QPointer<Banner> self(this);
    connect(downloader, &FileDownloader::done, this, [this, self, item](const QString &path) {
        // Events handled here can delete the strip, and with it the items, so self is tested
        // before this or item is touched.
        QCoreApplication::processEvents();
        if (!self)
            return;
        item->localFile = path;
        showBannerImage(item);
    });
    connect(downloader, &FileDownloader::error, this, [this, item] {
        item->state = BannerItem::Failed;
        rotateBanners();
    });
}

// Turns the item's file into a hidden label, then lets rotateBanners() place it. A refused item is
// deleted inside that call, so callers must not use item afterwards.
void Banner::showBannerImage(BannerItem *item)
{
    // Decode only what is a picture of a sane size: a few bytes of header
    // can otherwise ask for gigabytes.
    if (!isAcceptablePicture(item->localFile)) {
        LV_LOG << "banner picture refused" << item->localFile;
        item->state = BannerItem::Failed;
        rotateBanners();
        return;
    }

    item->movie.reset(new QMovie(item->localFile));
    // QImage decodes the file just for its size and gives 0 x 0 when it cannot. The check below
    // only logs; the item still becomes Ready.
    const QSize picture = QImage(item->localFile).size();
    if (!item->movie->isValid() || picture.height() < 10)
        LV_LOG << "GIF is not valid!";

    // A picture that cannot be decoded is shown empty, 0 wide, so that the
    // pictures after it keep their places.
    const QSize shown = bannerDisplaySize(picture, maxHeight);
    item->displayWidth = quint16(shown.width());
    item->movie->setScaledSize(shown);

    item->label.reset(new QLabel(this));
    // Shown as the text it is: the list must not put markup or a local
    // picture into the tool tip. The click takes the link from the item.
    if (!item->linkUrl.isEmpty())
        item->label->setToolTip(Qt::convertFromPlainText(item->linkUrl));
    item->label->resize(shown);
    item->label->setMovie(item->movie.get());
    item->movie->start();
    item->label->hide();
    item->label->installEventFilter(this);

    // A permanent banner needs no connection, as rotateBanners() starts timers only for waiting
    // items, which are all timed.
    if (item->showTime > 0)
        connect(&item->timer, &QTimer::timeout, this, [this, item] { onShowTimeExpired(item); });

    // Set before the call, because rotateBanners() takes out of loadingBanners only items marked
    // Ready or Failed.
    item->state = BannerItem::Ready;
    rotateBanners();
}

// Gives up the banner's place and puts it back among the waiting ones, where the draw may pick it
// again at once. If no other banner waits and a place is free, it simply starts another turn.
void Banner::onShowTimeExpired(BannerItem *item)
{
    item->timer.stop();
    if (item->label)
        item->label->hide();
    const int index = visibleBanners.indexOf(item);
    if (index >= 0)
        visibleBanners.remove(index);
    waitingBanners.append(item);
    rotateBanners();
}

void Banner::showBuiltinBanner()
{
    auto *item = new BannerItem;
    item->localFile = QStringLiteral(":/icons/animated_banner.gif");
    item->linkUrl = InstallSettings::publisherSite();
    item->showTime = 0;
    loadingBanners.append(item);
    showBannerImage(item);
}

// Permanent banners go on show whatever visibleBannersCount says; only timed ones are held to it.
// With a count of 2 and two permanent banners on show, no timed one is drawn.
void Banner::rotateBanners()
{
    const QVector<BannerItem *> loading = loadingBanners;
    for (BannerItem *item : loading) {
        if (item->state == BannerItem::Ready) {
            loadingBanners.removeOne(item);
            if (item->showTime > 0)
                waitingBanners.append(item);
            else
                visibleBanners.append(item);
        } else if (item->state == BannerItem::Failed) {
            loadingBanners.removeOne(item);
            delete item;
        }
    }

    while (visibleBanners.size() < int(visibleBannersCount) && !waitingBanners.isEmpty()) {
        // The loop condition keeps the size above 0, so the remainder is defined; three waiting
        // banners give index 0, 1 or 2.
        const int index = std::rand() % waitingBanners.size();
        BannerItem *item = waitingBanners.takeAt(index);
        // showTime is in seconds and the timer takes milliseconds: 30 becomes 30000.
        item->timer.start(int(item->showTime) * 1000);
        visibleBanners.append(item);
    }

    // Positions are worked out afresh on each call, which closes the gap a departed banner left.
    // Widths of 200 and 150 put three labels at 0, 205 and 360.
    int x = 0;
    for (BannerItem *item : qAsConst(visibleBanners)) {
        item->label->move(x, 0);
        item->label->show();
        x += item->displayWidth + 5;
    }
}

BannerItem *Banner::itemOfLabel(const QObject *label) const
{
    for (const QVector<BannerItem *> *items : { &visibleBanners, &waitingBanners, &loadingBanners })
        for (BannerItem *item : *items)
            if (item->label.get() == label)
                return item;
    return nullptr;
}

bool Banner::eventFilter(QObject *watched, QEvent *event)
{
    if (qstrcmp(watched->metaObject()->className(), "QLabel") == 0) {
        switch (event->type()) {
        case QEvent::Enter:
            setCursor(Qt::PointingHandCursor);
            return true;
        case QEvent::Leave:
            setCursor(Qt::ArrowCursor);
            break;
        case QEvent::MouseButtonRelease: {
            const BannerItem *item = itemOfLabel(watched);
            // A label that belongs to no item gives an empty link. The address comes from the
            // downloaded list, and openUrl() would start handlers for other schemes too, so
            // isWebUrl() decides first.
            const QUrl link(item ? item->linkUrl : QString(), QUrl::TolerantMode);
            if (isWebUrl(link))
                QDesktopServices::openUrl(link);
            else
                LV_LOG << "banner link refused" << link.toString();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
