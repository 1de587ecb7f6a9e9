#pragma once

#include "lvreport_global.h"

#include <QBrush>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
namespace qrcodegen {
class QrCode;
}

// Paints a qrcodegen symbol with its quiet zone as filled rectangles.
class LVREPORT_EXPORT QtQrCodePainter
{
public:
    QtQrCodePainter(int border, const QBrush &background, const QBrush &foreground);
    ~QtQrCodePainter();

    // The symbol as a square of side `size` at `origin`.
    void paint(const qrcodegen::QrCode &qr, QPainter &painter, int size);
    // The symbol as a square in the top-left corner of rect, as large as the
    // rectangle's smaller side.
    void paint(const qrcodegen::QrCode &qr, QPainter &painter, const QRectF &rect);
    QImage toImage(const qrcodegen::QrCode &qr, int size);
    bool saveSvg(const qrcodegen::QrCode &qr, const QString &fileName, int size);

    int border;
    float originX = 0.0f;
    float originY = 0.0f;
    QBrush background;
    QBrush foreground;
};
