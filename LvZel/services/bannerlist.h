#pragma once

#include <QSize>
#include <QString>

class QDomElement;
struct BannerItem;

// The parts of the banner strip that need no widget: reading the banner
// list's elements, checking a downloaded picture and sizing it.

// Fills item from a "banner" element. False when the banner is to be
// dropped: a "showTime" that is no number, or a picture or link that is not
// a web address (http or https with a host).
bool parseBanner(const QDomElement &element, BannerItem *item);

// "maxHeight": the new height when the text is a number of 1 or more (its
// low 16 bits), else current.
quint16 readMaxHeight(const QString &text, quint16 current);
// "visibleBannersCount": the number's low 8 bits; a text that is no number
// gives 0.
quint8 readVisibleBannersCount(const QString &text);

// Whether a downloaded picture may be decoded at all: a gif, png or jpeg
// whose header gives no more than 4096 x 4096 pixels.
bool isAcceptablePicture(const QString &path);

// The size a picture is shown at: scaled down to maxHeight when it is
// higher (the width rounded down), else as it is. A picture that cannot be
// decoded (invalid size) is shown 0 x 0.
QSize bannerDisplaySize(const QSize &picture, int maxHeight);
