#include "tablefieldinput.h"

#include <cmath>

namespace tablefieldinput {

double readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // "inf" and "nan" read as numbers, but a template stores them as null.
    if (!ok || !std::isfinite(v))
        return 0.0;
    return v;
}

double readColumnWidth(const QString &text)
{
    const double w = readNumber(text);
    return w < 2.0 ? 10.0 : w;
}

QString breakPositionText(double x, double y, double value)
{
    if (x < kBreakEpsilon && y < kBreakEpsilon)
        return QStringLiteral("Без переноса");
    return QString::number(value, 'f', 2);
}

} // namespace tablefieldinput
