#pragma once

#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QMovie;

// One banner of the strip: read from the banner list, then downloaded and
// shown. The strip owns it; the item owns its label and animation. They are
// only named here, so an item is made and deleted only where their widget
// headers are seen (the strip); the list reader just fills its texts.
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
    ~BannerItem() = default;

    QString linkUrl;
    QString imgUrl;
    QString localFile;
    // Declared after the animation it shows, so that it is deleted first.
    std::unique_ptr<QMovie> movie;
    std::unique_ptr<QLabel> label;
    qint16 showTime = 10;
    quint16 displayWidth = 0;
    qint8 state = Loading;
    QTimer timer;
};
