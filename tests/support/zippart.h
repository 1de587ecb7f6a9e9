#pragma once

#include <QByteArray>
#include <QString>

namespace lvtest {

// The bytes of one part of a zip file (such as "xl/worksheets/sheet1.xml"
// of a workbook), read with minizip itself; empty when the file or the part
// cannot be read.
QByteArray zipPart(const QString &zipPath, const char *partName);

} // namespace lvtest
