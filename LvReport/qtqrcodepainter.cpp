/*
 * Draws a QR symbol's dark modules as filled squares over a background square. The overload taking
 * a rectangle stores the top-left corner in originX and originY and hands on the smaller side; the
 * overload taking a size draws at the origin stored last.
 */
#include "qtqrcodepainter.h"

#include <qrcodegen.hpp>

#include <QPainter>
#include <QVector>

QtQrCodePainter::QtQrCodePainter(int border_, const QBrush &background_, const QBrush &foreground_)
    : border(border_)
    , background(background_)
    , foreground(foreground_)
{
}

QtQrCodePainter::~QtQrCodePainter() = default;

void QtQrCodePainter::paint(const qrcodegen::QrCode &qr, QPainter &painter, const QRectF &rect)
{
    originX = float(rect.left());
    originY = float(rect.top());
    const float ratio = float(rect.width()) / float(rect.height());
    const int side = ratio > 1.0f ? int(rect.height()) : int(rect.width());
    paint(qr, painter, side);
}

void QtQrCodePainter::paint(const qrcodegen::QrCode &qr, QPainter &painter, int size)
{
    // The pen, brush and clip set below are the caller's again after restore().
    painter.save();
    const int n = qr.getSize();
    // The quiet zone counts as modules: a 21-module symbol with border 4 at size 290 gets cells of
    // 290 / 29 = 10, and its first module starts 40 from the origin.
    const float cell = float(size) / float(2 * border + n);
    const QRectF square(originX, originY, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    painter.setClipRect(square, Qt::ReplaceClip);
    painter.fillRect(square, background);
    // One rectangle a dark module, handed to the painter in one call.
    QVector<QRectF> modules;
    modules.reserve(n * n / 2);
    // The loops also cross the quiet zone, where getModule() returns false for coordinates outside
    // the symbol, so only the background shows there.
    for (int r = -border; r < n + border; ++r) {
        for (int c = -border; c < n + border; ++c) {
            if (qr.getModule(c, r))
                modules.append(QRectF(originX + cell * (c + border), originY + cell * (r + border),
                                      cell, cell));
        }
    }
    painter.drawRects(modules);
    painter.restore();
}

QImage QtQrCodePainter::toImage(const qrcodegen::QrCode &qr, int size)
{
    if (size < 0)
        return QImage();
    const int side = 2 * border + 100;
    QImage image(side, side, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        paint(qr, painter, size);
    }
    if (size == 0)
        return image;
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool QtQrCodePainter::saveSvg(const qrcodegen::QrCode &, const QString &, int)
{
    return true;
}
