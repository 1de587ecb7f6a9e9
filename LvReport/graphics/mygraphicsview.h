#pragma once

#include "lvreport_global.h"

#include <QGraphicsView>
#include <QPointF>
#include <QString>

class FieldGraphicsItem;

// Shows the canvas: zooms in fixed steps within limits, pans while the right
// button is held, shows over the selected field what a press would do, and
// takes expressions dragged from the data list ("$V{...}" onto a text field,
// "$D{...}" onto a table column).
class LVREPORT_EXPORT MyGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MyGraphicsView(QWidget *parent = nullptr);

    // Zooms by factor in both directions when the limits allow it.
    void myScale(double factor);
    // The centre of the visible part of the scene, in scene units.
    QPointF getVisibleCenter();
    QString draggedText() const { return m_draggedText; }

    static const char *const kDragMimeType;

protected slots:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    FieldGraphicsItem *fieldItemAt(const QPoint &pos) const;
    void updateHoverCursor(FieldGraphicsItem *item, const QPoint &pos);

    bool m_panning = false;
    QPointF m_pressPos;
    QString m_draggedText;
};
