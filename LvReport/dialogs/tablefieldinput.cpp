/*
 * Turns cell text into bounded numbers, with a fallback where none can be read, and break
 * positions into text.
 */
#include "tablefieldinput.h"

#include "jsonread.h"
#include "typednumber.h"

namespace tablefieldinput {

namespace {
constexpr double kMinColumnWidth = 2.0;
}

double readNumber(const QString &text)
{
    double v = 0.0;
    return typednumber::read(text, -jsonread::maxLength, jsonread::maxLength, &v) ? v : 0.0;
}

double readColumnWidth(const QString &text, double previous)
{
    double w = 0.0;
    if (typednumber::read(text, kMinColumnWidth, jsonread::maxLength, &w))
        return w;
    // With unusable text a previous width of 35 is kept, while 1.5 gives 10.
    return previous >= kMinColumnWidth ? previous : 10.0;
}

QString breakPositionText(double x, double y, double value)
{
    if (x < kBreakEpsilon && y < kBreakEpsilon)
        return QStringLiteral("Без переноса");
    return typednumber::show(value, 'f', 2);
}

} // namespace tablefieldinput
