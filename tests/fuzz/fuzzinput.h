// What every fuzz target does around its one input: quiet Qt's debug output
// (it would drown libFuzzer's) and put the bytes into a file, since the
// program only ever reads its formats from files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace lvfuzz {

inline void quietQtLogging()
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
}

// Writes the input to path; a file that cannot be written ends the run, as
// every later input would silently test nothing.
inline void writeInput(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        abort();
}

} // namespace lvfuzz
