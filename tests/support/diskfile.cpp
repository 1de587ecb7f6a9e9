/*
 * Reads a file's content and permission bits afresh from disk on each call.
 */
#include "diskfile.h"

#include <QFile>

#include <sys/stat.h>

namespace lvtest {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int fileMode(const QString &path)
{
    struct stat st
    {
    };
    // stat follows symbolic links; the mask drops the file type, so 0100600 gives 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace lvtest
