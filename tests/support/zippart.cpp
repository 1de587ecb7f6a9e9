/*
 * Copies one part of a zip archive into memory, 64 KiB at a time.
 */
#include "zippart.h"

#include <QFile>

#include <unzip.h>

namespace lvtest {

QByteArray zipPart(const QString &zipPath, const char *partName)
{
    unzFile zip = unzOpen64(QFile::encodeName(zipPath).constData());
    if (!zip)
        return QByteArray();
    QByteArray bytes;
    // The 1 makes the name match case-sensitive.
    if (unzLocateFile(zip, partName, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        // Closing also checks the CRC once the part is read to its end, so damaged data comes back
        // empty.
        if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0)
            bytes.clear();
    }
    unzClose(zip);
    return bytes;
}

} // namespace lvtest
