/*
 * Decodes pictures behind checks that go from cheap to costly: the byte count, the format name,
 * the size the header declares, and only then the pixels. fromData() and fromFile() wrap their
 * source in an open device and end in read(), where a refusal is logged and gives a null image.
 */
#include "picturecheck.h"

#include "lvlog.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace picturecheck {

bool allowedFormat(const QByteArray &format)
{
    // Vector and container formats are left out: their cost is not known
    // from a header.
    static const QByteArray formats[]
        = { "png", "jpeg", "jpg", "bmp", "gif", "tif", "tiff", "webp" };
    const QByteArray f = format.toLower();
    for (const QByteArray &known : formats) {
        if (f == known)
            return true;
    }
    return false;
}

QImage read(QIODevice *device, const QByteArray &format, const QString &what)
{
    if (!device || !device->isOpen()) {
        LV_LOG << "picture not read:" << what;
        return QImage();
    }
    if (device->size() > maxBytes) {
        LV_LOG << "picture refused:" << what << "bytes" << device->size();
        return QImage();
    }
    QImageReader reader(device, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    const QByteArray actual = format.isEmpty() ? reader.format() : format;
    if (!allowedFormat(actual)) {
        LV_LOG << "picture refused:" << what << "format" << actual;
        return QImage();
    }
    const QSize size = reader.size();
    // Both bounds are needed: 30000 x 30000 passes the side check but has 900 million pixels and
    // is refused, while 12000 x 10000 just reaches the 120 million allowed. A header that gives no
    // size is refused too, since nothing would bound the decoding.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide
        || qint64(size.width()) * size.height() > maxPixels) {
        LV_LOG << "picture refused:" << what << "size" << size.width() << size.height()
               << reader.errorString();
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        LV_LOG << "picture not read:" << what << reader.errorString();
    // A frame may be larger than the size its header declared.
    if (image.width() > maxSide || image.height() > maxSide) {
        LV_LOG << "picture refused:" << what << "frame" << image.width() << image.height();
        return QImage();
    }
    return image;
}

QImage fromData(const QByteArray &data, const QByteArray &format, const QString &what)
{
    // QBuffer wants a non-const array; this copy shares the caller's bytes and lives until read()
    // is done.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, format, what);
}

QImage fromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LV_LOG << "picture not read:" << fileName << file.errorString();
        return QImage();
    }
    return read(&file, QByteArray(), fileName);
}

} // namespace picturecheck
