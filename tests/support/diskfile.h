#pragma once

#include <QByteArray>
#include <QString>

namespace lvtest {

// The file's bytes as they lie on disk; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// The permission bits of path (as in 0600), or -1 when nothing stands there.
int fileMode(const QString &path);

} // namespace lvtest
