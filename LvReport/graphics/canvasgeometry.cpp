/*
 * Pure arithmetic for grabbing, moving, resizing and zooming; nothing is kept between calls. A
 * press is first matched to an edge or a column border. The drag functions then work from the
 * rectangle or width at the start of the gesture plus the total distance, so rounding does not add
 * up from one mouse move to the next.
 */
#include "canvasgeometry.h"

#include <cmath>

namespace canvas {

namespace {
double trunc(double v)
{
    return std::trunc(v);
}
} // namespace

int edgeAt(const QRectF &b, const QPointF &p, double tol)
{
    // There is no outer limit: a point beyond the left side counts as on it. On a field 8 units
    // wide with tolerance 5 the side zones overlap, and x = 4 gives the left edge.
    if (p.x() <= b.left() + tol)
        return LeftEdge;
    if (p.x() >= b.right() - tol)
        return RightEdge;
    if (p.y() <= b.top() + tol)
        return TopEdge;
    if (p.y() >= b.bottom() - tol)
        return BottomEdge;
    return NoEdge;
}

int columnBorderAt(
    const QVector<double> &widthsMm, double left, double unitsPerMm, double x, double tol)
{
    double sum = 0.0;
    for (int i = 0; i < widthsMm.size(); ++i) {
        // With left 10, widths 20 and 30 and 2 units per mm the borders lie at 50 and 110: x = 52
        // gives 0, x = 108 gives 1. The table's own left side is no border here.
        sum += widthsMm.at(i);
        const double border = left + sum * unitsPerMm;
        if (border - tol <= x && x <= border + tol)
            return i;
    }
    return -1;
}

int columnAt(const QVector<double> &widthsMm, double left, double unitsPerMm, double x)
{
    double a = left;
    for (int i = 0; i < widthsMm.size(); ++i) {
        const double c = widthsMm.at(i) * unitsPerMm;
        if (a < x && x < a + c)
            return i;
        a += c;
    }
    return -1;
}

QRectF movedRect(const QRectF &rect, const QPointF &to, const QRectF &scene)
{
    QRectF r = rect;
    double x = to.x();
    double y = to.y();
    // The upper bound first: on a scene narrower than 5 units the corner
    // still ends at 0.
    x = std::max(0.0, std::min(x, scene.right() - kEdgeTolerance));
    y = std::max(0.0, std::min(y, scene.bottom() - kEdgeTolerance));
    // Only the corner is limited, the size stays: on a scene 800 wide it stops at 795 and the rest
    // hangs over.
    r.moveTo(x, y);
    return r;
}

QRectF draggedRect(
    int fieldType, int edge, const QRectF &start, double dx, double dy, const QRectF &scene)
{
    QRectF r = start;
    const bool square = fieldType == 3;
    switch (edge) {
    case RightEdge: {
        // The scene limit comes last and wins over the minimum: x 700, width 50, dx 80.6 on a
        // scene 800 wide gives 130, then 100.
        double w = std::max(kMinSide, trunc(r.width() + dx));
        if (w > scene.width() - r.x())
            w = trunc(scene.width() - r.x());
        r.setWidth(w);
        if (square)
            r.setHeight(w);
        break;
    }
    case BottomEdge: {
        double h = std::max(kMinSide, trunc(r.height() + dy));
        if (h > scene.height() - r.y())
            h = trunc(scene.height() - r.y());
        r.setHeight(h);
        if (square)
            r.setWidth(h);
        break;
    }
    case LeftEdge: {
        // The right side must stay put, so the width takes up what x gives: x 100, width 50, dx
        // -20.5 gives x 79 and width 71, still ending at 150.
        double x = trunc(r.x() + dx);
        if (x > r.x() + r.width() - kMinSide)
            x = trunc(r.x() + r.width() - kMinSide);
        if (x < 0)
            x = 0;
        const double w = r.width() - (x - r.x());
        r = QRectF(x, r.y(), w, square ? w : r.height());
        break;
    }
    case TopEdge: {
        double y = trunc(r.y() + dy);
        if (y > r.y() + r.height() - kMinSide)
            y = trunc(r.y() + r.height() - kMinSide);
        if (y < 0)
            y = 0;
        const double h = r.height() - (y - r.y());
        r = QRectF(r.x(), y, square ? h : r.width(), h);
        break;
    }
    default:
        r = movedRect(r, QPointF(r.x() + dx, r.y() + dy), scene);
        break;
    }
    return r;
}

double draggedColumnWidth(double startWidthMm, double dx, double unitsPerMm)
{
    // Written as a negation so that NaN is turned away along with zero and negative scales.
    if (!(unitsPerMm > 0))
        return startWidthMm;
    return std::max(kMinColumnWidthMm, startWidthMm + dx / unitsPerMm);
}

bool zoomAllowed(double m, double factor)
{
    // The scale is tested before the step, so one step may pass the limit: 2.4 times 1.125 gives
    // 2.7, and from there only factors below 1 apply.
    if (m > kZoomMin && m < kZoomMax)
        return true;
    if (m > kZoomMax && factor < 1.0)
        return true;
    if (m < kZoomMin && factor > 1.0)
        return true;
    return false;
}

} // namespace canvas
