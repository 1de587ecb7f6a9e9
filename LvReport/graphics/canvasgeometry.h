#pragma once

#include "lvreport_global.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

// The decisions behind the designer canvas's mouse gestures, apart from the
// widgets: which edge or column border a point grabs, how a drag changes a
// field's rectangle, whether a zoom step is allowed. All positions are in
// one coordinate system (scene units for the items, view pixels for the
// view); lengths in millimetres are converted with unitsPerMm.
namespace canvas {

// Grabbed edges of a text or QR field.
enum Edge { NoEdge = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 16, BottomEdge = 32 };

// Distance in units within which an edge or a column border is grabbed.
constexpr double kEdgeTolerance = 5.0;
// Smallest side of a resized text or QR field, in scene units.
constexpr double kMinSide = 5.0;
// Narrowest table column a drag leaves, in millimetres.
constexpr double kMinColumnWidthMm = 1.0;

constexpr double kZoomInStep = 1.125;
constexpr double kZoomOutStep = 0.8888888888888888;
constexpr double kZoomMin = 0.7;
constexpr double kZoomMax = 2.5;
constexpr double kPanDivisor = 13.0;

// The edge of bounds a press at p grabs: left and right before top and
// bottom, so a corner grabs the side edge.
LVREPORT_EXPORT int edgeAt(
    const QRectF &bounds, const QPointF &p, double tolerance = kEdgeTolerance);

// The first column whose right border (left + the widths up to it) lies
// within tolerance of x; -1 when none.
LVREPORT_EXPORT int columnBorderAt(const QVector<double> &widthsMm, double left, double unitsPerMm,
    double x, double tolerance = kEdgeTolerance);

// The column strictly inside which x lies; -1 left of the first, on a
// border or right of the last.
LVREPORT_EXPORT int columnAt(
    const QVector<double> &widthsMm, double left, double unitsPerMm, double x);

// rect moved so that its top-left is to, kept inside scene: x between 0 and
// scene.right - 5, y between 0 and scene.bottom - 5.
LVREPORT_EXPORT QRectF movedRect(const QRectF &rect, const QPointF &to, const QRectF &scene);

// The rectangle of a text (type 1) or QR (type 3) field after a drag of
// (dx, dy) from start with edge grabbed; NoEdge moves it. A QR field stays
// square.
LVREPORT_EXPORT QRectF draggedRect(
    int fieldType, int edge, const QRectF &start, double dx, double dy, const QRectF &scene);

// A column's width after its border was dragged by dx units.
LVREPORT_EXPORT double draggedColumnWidth(double startWidthMm, double dx, double unitsPerMm);

// Whether a zoom by factor is applied at the horizontal scale m: inside the
// limits always, beyond a limit only back toward the range.
LVREPORT_EXPORT bool zoomAllowed(double m, double factor);

} // namespace canvas
