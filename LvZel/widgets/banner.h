#pragma once

#include <QVector>
#include <QWidget>

struct BannerItem;

// The strip of banner pictures above the register. At start it downloads
// the banner list from the banner server, then the pictures of the first
// banners it names that will ever be on show (pictures kept from earlier
// lists that it no longer names are removed), and shows a few of them side
// by side; pictures with a show time are exchanged at random when their
// time runs out, the others stay. A click on a picture opens its link in
// the browser. Without a usable list the strip shows the built-in banner.
class Banner : public QWidget
{
    Q_OBJECT
public:
    explicit Banner(QWidget *parent = nullptr);
    ~Banner() override;

    // The address the list is downloaded from.
    QString listUrl() const { return bannerListUrl; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onListError();
    void onListDone(const QString &path);
    bool loadBannerList(const QString &path);
    // Deletes the loaded banners that will never be on show, before their
    // pictures are asked for.
    void dropBannersNeverShown();
    BannerItem *itemOfLabel(const QObject *label) const;
    void downloadBannerImage(BannerItem *item);
    void showBannerImage(BannerItem *item);
    void showBuiltinBanner();
    void rotateBanners();
    void onShowTimeExpired(BannerItem *item);
    void fixStripHeight();

    QVector<BannerItem *> loadingBanners;
    QVector<BannerItem *> waitingBanners;
    QVector<BannerItem *> visibleBanners;
    quint16 maxHeight = 100;
    quint8 visibleBannersCount = 2;
    QString bannerListUrl;
};
