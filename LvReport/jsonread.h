#pragma once

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

// Reading template values: a value of another JSON type than expected reads
// as false, 0 or empty; an integer key reads as 0 unless its number is whole.
namespace jsonread {

inline double toDouble(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : 0.0;
}

// Lengths in millimetres. The pages of a template are stacked, so positions
// reach a few metres at most; anything beyond 100 m is no blank's value and is
// clamped, so that every later conversion to device pixels stays in range.
constexpr double maxLength = 100000.0;

inline double boundedLength(double mm)
{
    if (std::isnan(mm))
        return 0.0;
    return std::max(-maxLength, std::min(mm, maxLength));
}

inline double toLength(const QJsonValue &v)
{
    return boundedLength(toDouble(v));
}

// Font sizes: a letter of a metre is larger than any paper.
constexpr double maxFontPoints = 2000.0;
constexpr int maxFontPixels = 8000;

inline QFont boundedFont(QFont font)
{
    if (font.pointSizeF() > maxFontPoints)
        font.setPointSizeF(maxFontPoints);
    if (font.pixelSize() > maxFontPixels)
        font.setPixelSize(maxFontPixels);
    return font;
}

inline bool isWhole(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

inline int toInt(const QJsonValue &v)
{
    if (!isWhole(v))
        return 0;
    const double d = v.toDouble();
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

// The low bits of a whole number, as an unsigned integer of N bits keeps it.
template <typename T> inline T toUnsigned(const QJsonValue &v)
{
    if (!isWhole(v))
        return 0;
    const double d = v.toDouble();
    if (std::fabs(d) >= 9007199254740992.0) // beyond exact doubles
        return 0;
    return T(static_cast<long long>(d));
}

inline bool toBool(const QJsonValue &v)
{
    return v.isBool() ? v.toBool() : false;
}

inline QString toString(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString();
}

inline QVector<double> toDoubleList(const QJsonValue &v)
{
    QVector<double> out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const QJsonValue &e : a)
        out << toDouble(e);
    return out;
}

inline QVector<double> toLengthList(const QJsonValue &v)
{
    QVector<double> out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const QJsonValue &e : a)
        out << toLength(e);
    return out;
}

inline QVector<QString> toStringList(const QJsonValue &v)
{
    QVector<QString> out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const QJsonValue &e : a)
        out << toString(e);
    return out;
}

template <typename T> inline QJsonArray toArray(const QVector<T> &list)
{
    QJsonArray a;
    for (const T &e : list)
        a.append(e);
    return a;
}

} // namespace jsonread
