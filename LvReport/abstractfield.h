#pragma once

#include "lvreport_global.h"

#include <QFont>
#include <QObject>

class QDataStream;
class QJsonObject;
class QPainter;
class QRectF;
class ReportPage;

// A printable element of a report template: a rectangle in millimetres on
// the stacked pages of its template, with a font, alignment and wrapping.
// The page owns its fields; fields are created without QObject parent.
class LVREPORT_EXPORT AbstractField : public QObject
{
    Q_OBJECT
public:
    AbstractField();
    ~AbstractField() override;

    // 1 text, 2 table, 3 QR code.
    virtual int type() const = 0;
    // Prepares the layout before printing; sets geometryCalculated.
    virtual void calculateGeometry() = 0;
    // Draws the field. scale: device pixels per millimetre (a negative value
    // takes the page's scale); yOffset: the page offset in device pixels.
    virtual void paint(QPainter &painter, double scale, double yOffset) = 0;
    virtual void writeDataToStream(QDataStream &stream) const;
    virtual void readDataFromStream(QDataStream &stream);
    virtual void readJson(const QJsonObject &json);
    virtual void writeJson(QJsonObject &json) const;

    bool geometryIsCalculated() const { return geometryCalculated; }
    // The field's font, or the page's default font while the field uses the
    // default font.
    QFont getFont() const;
    // Whether the field uses the default font: its font equals QFont(), or it
    // is the application font the templates were written with.
    bool usesDefaultFont() const;
    // Text flags for QPainter::drawText: flags (alignFlags when 0) with
    // Qt::TextWordWrap set exactly when wordWrap is set.
    int flags(quint16 flags) const;
    // Whether the painter paints on a printer (also the one behind a preview).
    bool painterIsPrinter(QPainter &painter) const;

    // Pixel size of font for a device of `scale` pixels per millimetre: the
    // requested point size converted and truncated.
    static int pixelSizeFor(const QFont &font, double scale);
    // The text form of the application font the templates were written with;
    // a field with this font uses the page's default font.
    static const char *defaultFontMarker();

    double x = 0.0;      // mm from the paper's left edge
    double y = 0.0;      // mm from the top of the first page (pages are stacked)
    double width = 20.0; // mm
    double height = 6.0; // mm
    int wrap = 0;        // kept for the file only
    QFont font;
    quint16 alignFlags = 0;
    ReportPage *page = nullptr; // not owned
    bool wordWrap = false;
    bool zOnEmpty = false;
    bool geometryCalculated = false;

signals:
    void fieldChanged();

protected:
    // Whether rect (device pixels, pen included) lies wholly above or below
    // the page the painter prints: a print job shows only its own page, and
    // whatever is drawn beyond it still costs layout and lands, invisible,
    // in the job's file with its glyphs. Never true on a screen, where the
    // stacked pages are shown together.
    bool outsidePrintedPage(QPainter &painter, const QRectF &rect) const;
    // The page's scale when scale is negative (or below a tiny epsilon when
    // orBelowEpsilon), else scale.
    double effectiveScale(double scale, bool orBelowEpsilon = false) const;
};
