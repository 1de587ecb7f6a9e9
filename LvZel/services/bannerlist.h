#pragma once

#include <QSet>
#include <QSize>
#include <QString>

class QDomElement;
struct BannerItem;

// The parts of the banner strip that need neither a widget nor a picture
// decoder: reading the banner list's elements, keeping its downloaded
// pictures and sizing them.

// Fills item from a "banner" element. False when the banner is to be
// dropped: a "showTime" that is no number, or a picture or link that is not
// a web address (http or https with a host).
bool parseBanner(const QDomElement &element, BannerItem *item);

// The most banners taken from one list; the rest are ignored, so a list
// cannot make the strip fetch and keep hundreds of pictures.
constexpr int maxBannersPerList = 20;

// Whether a banner taken from the list will ever be on show, hence whether
// its picture is worth fetching: banners without a show time (0 or less)
// stay on show whatever the number of places; the others are drawn only for
// the places those leave free. With no places the strip is 0 high and shows
// nothing.
bool bannerWillBeShown(qint16 showTime, int permanentBanners, int places);

// Removes the pictures kept in folder from earlier downloads whose names
// are not in named: only those on the downloader's list (downloadlist.h),
// and of them only regular files with a name a picture download may take,
// so the program's other files and those of other programs stay. The list
// then names what is left.
void removeUnnamedPictures(const QString &folder, const QSet<QString> &named);

// "maxHeight": the new height when the text is a number of 1 or more (its
// low 16 bits), else current.
quint16 readMaxHeight(const QString &text, quint16 current);
// "visibleBannersCount": the number's low 8 bits; a text that is no number
// gives 0.
quint8 readVisibleBannersCount(const QString &text);

// The size a picture is shown at: scaled down to maxHeight when it is
// higher (the width rounded down), else as it is. A picture that cannot be
// decoded (invalid size) is shown 0 x 0.
QSize bannerDisplaySize(const QSize &picture, int maxHeight);
