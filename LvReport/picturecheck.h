#pragma once

#include "lvreport_global.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

// Every picture a template brings along (background files, the pictures
// stored in a template, inline "data:" pictures in a field's text) passes the
// same checks before it is decoded: a known raster format, a bounded number
// of encoded bytes and bounded dimensions. A picture that fails is logged
// and read as a null image.
namespace picturecheck {

// Encoded bytes of one picture.
constexpr qint64 maxBytes = 64LL * 1024 * 1024;
// Decoded size: one side, and all pixels (about 480 MB as 32-bit pixels,
// a full page scanned at 1200 dpi).
constexpr int maxSide = 30000;
constexpr qint64 maxPixels = 120LL * 1000 * 1000;

// Whether a format name (as QImageReader reports it) is one of the raster
// formats templates may carry.
LVREPORT_EXPORT bool allowedFormat(const QByteArray &format);

// Reads the picture from device; format forces one format (else it is taken
// from the content). what names the picture in the log.
LVREPORT_EXPORT QImage read(QIODevice *device, const QByteArray &format, const QString &what);
LVREPORT_EXPORT QImage fromData(
    const QByteArray &data, const QByteArray &format, const QString &what);
LVREPORT_EXPORT QImage fromFile(const QString &fileName);

} // namespace picturecheck
