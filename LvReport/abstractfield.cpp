/*
 * Holds what printable fields have in common: choosing the font, text flags and scale, skipping
 * what lies off a printed page, and saving to a binary stream or JSON. Font decisions run through
 * usesDefaultFont, which both getFont and writeJson consult. Both readers pass lengths and fonts
 * through the jsonread helpers before the field keeps them. The binary form has no keys, so its
 * writer and reader must keep the same order and integer widths; zOnEmpty travels in the JSON
 * only.
 */
#include "abstractfield.h"

#include "jsonread.h"
#include "reportpage.h"

#include <QDataStream>
#include <QFontInfo>
#include <QJsonObject>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>

namespace {
const char kDefaultFontMarker[] = "MS Shell Dlg 2,8.25,-1,5,50,0,0,0,0,0";
}

AbstractField::AbstractField() = default;

AbstractField::~AbstractField() = default;

const char *AbstractField::defaultFontMarker()
{
    return kDefaultFontMarker;
}

bool AbstractField::usesDefaultFont() const
{
    return font == QFont() || font.toString() == QLatin1String(kDefaultFontMarker);
}

QFont AbstractField::getFont() const
{
    if (page && usesDefaultFont())
        return page->defaultFont;
    return font;
}

int AbstractField::flags(quint16 f) const
{
    // The wrap bit in f or alignFlags never decides: it is set or cleared from wordWrap alone.
    int result = f ? f : alignFlags;
    if (wordWrap)
        result |= Qt::TextWordWrap;
    else
        result &= ~int(Qt::TextWordWrap);
    return result;
}

bool AbstractField::painterIsPrinter(QPainter &painter) const
{
    // The device behind a print preview is a QPrinter too.
    QPaintDevice *device = painter.device();
    if (!device)
        return false;
    return device->devType() == QInternal::Printer;
}

bool AbstractField::outsidePrintedPage(QPainter &painter, const QRectF &rect) const
{
    if (!painterIsPrinter(painter))
        return false;
    // A pixel of slack on both edges for a pen on the boundary.
    const QRectF placed = painter.worldTransform().mapRect(rect);
    const QRect page = painter.window();
    // QRect::bottom() is top + height - 1: for a window starting at 0 and 1000 high it is 999, so
    // a field starting at 1000 still counts as on the page and one at 1000.5 does not.
    return placed.bottom() < page.top() - 1.0 || placed.top() > page.bottom() + 1.0;
}

int AbstractField::pixelSizeFor(const QFont &f, double scale)
{
    double points = f.pointSizeF();
    // A font sized in pixels reports -1 points; QFontInfo then supplies the size of the font
    // really used.
    if (points <= 0)
        points = QFontInfo(f).pointSizeF();
    // At 96 dpi the scale is 96 / 25.399931, so 12 points give 16 pixels; the tiny addend keeps a
    // product of 15.999999999 from being truncated to 15.
    const double pixels = points * scale * 25.399931 / 72.0 + 1e-6;
    // Clamped before the cast, since converting a double beyond the range of int is undefined.
    return int(std::max(0.0, std::min(pixels, double(jsonread::maxFontPixels))));
}

double AbstractField::effectiveScale(double scale, bool orBelowEpsilon) const
{
    // With orBelowEpsilon a scale of 0 also means the page's; without it 0 is returned as it is.
    const bool usePage = orBelowEpsilon ? scale < 0.000001 : scale < 0;
    if (!usePage)
        return scale;
    if (page)
        return page->scaleFromMM();
    return 96.0 / 25.399931;
}

void AbstractField::writeDataToStream(QDataStream &stream) const
{
    stream << x << y << width << height << qint32(wrap) << wordWrap << font << quint16(alignFlags);
}

void AbstractField::readDataFromStream(QDataStream &stream)
{
    qint32 w = 0;
    quint16 align = 0;
    stream >> x >> y >> width >> height >> w >> wordWrap >> font >> align;
    x = jsonread::boundedLength(x);
    y = jsonread::boundedLength(y);
    width = jsonread::boundedLength(width);
    height = jsonread::boundedLength(height);
    font = jsonread::boundedFont(font);
    wrap = w;
    alignFlags = align;
}

void AbstractField::readJson(const QJsonObject &json)
{
    x = jsonread::toLength(json.value(QLatin1String("x")));
    y = jsonread::toLength(json.value(QLatin1String("y")));
    width = jsonread::toLength(json.value(QLatin1String("width")));
    height = jsonread::toLength(json.value(QLatin1String("height")));
    wrap = jsonread::toInt(json.value(QLatin1String("wrap")));
    wordWrap = jsonread::toBool(json.value(QLatin1String("wordWrap")));
    alignFlags = jsonread::toUnsigned<quint16>(json.value(QLatin1String("alignFlags")));
    const QString fontText = jsonread::toString(json.value(QLatin1String("font")));
    if (fontText.isEmpty() || fontText == QLatin1String(kDefaultFontMarker)) {
        font = QFont();
    } else {
        QFont f;
        if (f.fromString(fontText))
            font = jsonread::boundedFont(f);
        else
            font = QFont();
    }
    // writeJson leaves the key out when false; an absent key keeps the value the field already
    // has.
    if (json.contains(QLatin1String("zOnEmpty")))
        zOnEmpty = jsonread::toBool(json.value(QLatin1String("zOnEmpty")));
}

void AbstractField::writeJson(QJsonObject &json) const
{
    json.insert(QLatin1String("x"), x);
    json.insert(QLatin1String("y"), y);
    json.insert(QLatin1String("width"), width);
    json.insert(QLatin1String("height"), height);
    json.insert(QLatin1String("wrap"), wrap);
    json.insert(QLatin1String("wordWrap"), wordWrap);
    json.insert(QLatin1String("alignFlags"), int(alignFlags));
    if (!usesDefaultFont())
        json.insert(QLatin1String("font"), font.toString());
    if (zOnEmpty)
        json.insert(QLatin1String("zOnEmpty"), true);
}
