#pragma once

#include <QString>
#include <QTimer>

class QLabel;
class QMovie;

// One banner of the strip: read from the banner list, then downloaded and
// shown. The strip owns it; the item owns its label and animation.
struct BannerItem
{
    enum State : qint8 {
        Failed = -1,
        Loading = 0,
        Ready = 1,
    };

    BannerItem() = default;
    BannerItem(const BannerItem &) = delete;
    BannerItem &operator=(const BannerItem &) = delete;
    ~BannerItem();

    QString linkUrl;
    QString imgUrl;
    QString localFile;
    QLabel *label = nullptr;
    QMovie *movie = nullptr;
    qint16 showTime = 10;
    quint16 displayWidth = 0;
    qint8 state = Loading;
    QTimer timer;
};
