#pragma once

#include "lvreport_global.h"

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointF>
#include <QRectF>

class AbstractField;

// The canvas item of one template field: draws the field as it prints,
// tinted while selected, and lets the user move it, resize text and QR
// fields at their edges and table columns at their borders, and edit a
// table with a double click. The item's position is always (0, 0), so its
// rectangle is in scene units: the field's millimetres times the scale.
class LVREPORT_EXPORT FieldGraphicsItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    explicit FieldGraphicsItem(AbstractField &field, QGraphicsItem *parent = nullptr);
    ~FieldGraphicsItem() override;

    AbstractField *field() const { return m_field; }
    // The field's type (1 text, 2 table, 3 QR code), 0 without a field.
    int fieldType() const;
    double scale() const { return m_scale; }
    // Keeps rect inside the scene with its top-left at to.
    void moveRectTo(QRectF &rect, QPointF to);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Takes the rectangle from the field's geometry.
    void onFieldUpdated();
    // After the table editor changed the table: refresh and mark the
    // template edited.
    void onTableFieldModified();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void announce();
    void markEdited();

    AbstractField *m_field = nullptr; // owned by its page
    int m_resizeEdge = 0;
    QRectF m_startRect;
    QPointF m_startPos;
    bool m_moved = false;
    int m_column = -1;
    double m_startColumnWidth = 0.0;
    double m_scale = 1.0;
};
