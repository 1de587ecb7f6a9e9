/*
 * Judges a picture by its format and header size without decoding it; one whose header states no
 * size passes.
 */
#include "bannerpicture.h"

#include <QImageReader>

bool isAcceptablePicture(const QString &path)
{
    QImageReader reader(path);
    const QByteArray format = reader.format().toLower();
    if (format != "gif" && format != "png" && format != "jpeg" && format != "jpg")
        return false;
    const QSize size = reader.size();
    return !size.isValid() || (size.width() <= 4096 && size.height() <= 4096);
}
