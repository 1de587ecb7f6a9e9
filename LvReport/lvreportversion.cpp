/*
 * Turns the build's two version macros into text: 1 and 12 give "1.12", and 0 and 3 still count as
 * a version, "0.3".
 */
#include "lvreportversion.h"

QString lvReportLibVersion()
{
    const int major = LVREPORT_VERSION_MAJOR;
    const int minor = LVREPORT_VERSION_MINOR;
    if (major == 0 && minor == 0)
        return QStringLiteral("?");
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}
