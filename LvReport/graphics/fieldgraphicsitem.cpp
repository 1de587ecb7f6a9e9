/*
 * Draws one template field and turns mouse gestures on it into new field geometry. A press records
 * the start rectangle, the start point and the grabbed edge or column; each move computes from
 * those values, and the release writes a changed rectangle back to the field in millimetres.
 * Column widths differ: they go into the table during the move. In the other direction,
 * onFieldUpdated() rebuilds the rectangle from the field, with m_scale as the factor both ways.
 */
#include "fieldgraphicsitem.h"

#include "abstractfield.h"
#include "canvasgeometry.h"
#include "edittablefielddialog.h"
#include "lvlog.h"
#include "mygraphicsscene.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "tablefield.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

namespace {
const QColor kSelectedTint(255, 0, 0, 10);
}

FieldGraphicsItem::FieldGraphicsItem(AbstractField &field, QGraphicsItem *parent)
    : QObject(nullptr)
    , QGraphicsRectItem(parent)
    , m_field(&field)
{
    setPen(QPen(Qt::black));
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // Qt's own dragging would change the item's position, which has to stay (0, 0) for the
    // rectangle to be in scene units; mouseMoveEvent() changes the rectangle instead.
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
    setZValue(MyGraphicsScene::kFieldZ);
    // Needed before onFieldUpdated() below, which multiplies by it. Without a page the scale is
    // about 3.78 units per mm.
    m_scale = field.page ? field.page->scaleFromMM() : 96.0 / 25.399931;
    connect(&field, &AbstractField::fieldChanged, this, &FieldGraphicsItem::onFieldUpdated);
    onFieldUpdated();
}

FieldGraphicsItem::~FieldGraphicsItem() = default;

int FieldGraphicsItem::fieldType() const
{
    return m_field ? m_field->type() : 0;
}

void FieldGraphicsItem::moveRectTo(QRectF &rect, QPointF to)
{
    // Without a scene the bounds are empty and the corner ends at (0, 0).
    rect = canvas::movedRect(rect, to, scene() ? scene()->sceneRect() : QRectF());
}

void FieldGraphicsItem::onFieldUpdated()
{
    if (!m_field) {
        LV_LOG << "onFieldUpdated: field is NULL";
        return;
    }
    setRect(QRectF(m_field->x * m_scale, m_field->y * m_scale, m_field->width * m_scale,
        m_field->height * m_scale));
    update();
}

void FieldGraphicsItem::onTableFieldModified()
{
    onFieldUpdated();
    update();
    markEdited();
}

void FieldGraphicsItem::markEdited()
{
    if (ReportWindow *window = ReportWindow::instance())
        window->setEdited();
}

void FieldGraphicsItem::announce()
{
    // The signal belongs to the scene, so listeners connect once there and not to every item.
    if (auto *s = qobject_cast<MyGraphicsScene *>(scene()))
        emit s->selectedFieldChanged(m_field);
}

void FieldGraphicsItem::paint(
    QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsRectItem::paint(painter, option, widget);
    if (m_field) {
        // Saved and restored so that pens, fonts or transforms set by the field do not reach later
        // painting.
        painter->save();
        m_field->paint(*painter, m_scale, 0.0);
        painter->restore();
    }
    // The tint follows the selection from the next paint on.
    const QBrush wanted = isSelected() ? QBrush(kSelectedTint) : QBrush(Qt::transparent);
    // The comparison ends the cycle: without it every paint would ask for another one.
    if (brush() != wanted) {
        setBrush(wanted);
        update();
    }
}

void FieldGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Clears what an earlier gesture left, since the release acts on these three values.
    m_moved = false;
    m_resizeEdge = canvas::NoEdge;
    m_column = -1;
    const QPointF p = event->pos();
    const QRectF b = boundingRect();
    switch (fieldType()) {
    case 1:
    case 3:
        m_resizeEdge = canvas::edgeAt(b, p);
        break;
    case 2: {
        auto *table = static_cast<TableField *>(m_field);
        // Borders can be grabbed only when the table does not set its widths itself; mid() leaves
        // out widths stored beyond columnCount.
        if (!table->autoWidth && table->columnCount > 0) {
            const QVector<double> widths = table->columnsWidth.mid(0, table->columnCount);
            m_column = canvas::columnBorderAt(widths, b.left(), m_scale, p.x());
            if (m_column >= 0)
                m_startColumnWidth = table->columnsWidth.at(m_column);
        }
        break;
    }
    default:
        break;
    }
    m_startRect = mapRectToScene(rect());
    m_startPos = event->scenePos();
    // Accepting makes this item receive the moves and the release. The base handler is not called,
    // so the press itself selects nothing; that happens on release.
    event->accept();
}

void FieldGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // A field has to be selected before it can be dragged: the first click selects, the next press
    // drags.
    if (!isSelected() || !m_field) {
        event->ignore();
        return;
    }
    const QPointF s = event->scenePos();
    const double dx = s.x() - m_startPos.x();
    const double dy = s.y() - m_startPos.y();
    const QRectF sceneRect = scene() ? scene()->sceneRect() : QRectF();
    const int type = fieldType();

    if (type == 2 && m_column >= 0) {
        auto *table = static_cast<TableField *>(m_field);
        const double unitsPerMm = table->page ? table->page->scaleFromMM() : m_scale;
        // Counted from the width at the press, not the current one: 20 mm and dx 38 at 3.8 units
        // per mm give 30 mm, however many moves came between.
        table->columnsWidth[m_column]
            = canvas::draggedColumnWidth(m_startColumnWidth, dx, unitsPerMm);
        // The table is laid out anew with the new width before its next paint.
        table->geometryCalculated = false;
        onFieldUpdated();
        update();
        return;
    }

    QRectF r;
    if (type == 1 || type == 3) {
        // Only the item's rectangle changes for now, the field follows on release. Dragging back
        // to the start makes m_moved false again, and nothing is written.
        r = canvas::draggedRect(type, m_resizeEdge, m_startRect, dx, dy, sceneRect);
        m_moved = r != m_startRect;
    } else {
        r = canvas::movedRect(m_startRect, m_startRect.topLeft() + QPointF(dx, dy), sceneRect);
        m_moved = r != m_startRect;
    }
    setRect(r);
    if (scene())
        scene()->update();
}

void FieldGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    bool changed = false;
    if (m_moved && m_field) {
        const QRectF r = rect();
        // The reverse of onFieldUpdated(): scene units divided by the scale give millimetres.
        m_field->width = r.width() / m_scale;
        m_field->height = r.height() / m_scale;
        m_field->x = r.x() / m_scale;
        m_field->y = r.y() / m_scale;
        changed = true;
    } else {
        // The move has already stored the new width, so all that is left is to find out whether it
        // differs from the one at the press.
        if (m_column >= 0 && m_field) {
            auto *table = static_cast<TableField *>(m_field);
            changed = table->columnsWidth.value(m_column) != m_startColumnWidth;
        }
        // A click, a column drag, or a press in an edge zone of a field that
        // was not selected: the field becomes the one selected, so that the
        // commands act on the field announced below.
        if (scene())
            scene()->clearSelection();
        setSelected(true);
    }
    m_column = -1;
    m_moved = false;
    m_resizeEdge = canvas::NoEdge;
    // Comes after the field is written, so that listeners read the new geometry.
    announce();
    setCursor(Qt::ArrowCursor);
    if (scene())
        scene()->update();
    if (changed)
        markEdited();
    event->accept();
}

void FieldGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Past this check m_field is set, because fieldType() gives 0 without a field.
    if (fieldType() != 2)
        return;
    auto *dialog = new EditTableFieldDialog(nullptr);
    dialog->setTableField(static_cast<TableField *>(m_field));
    connect(dialog, &EditTableFieldDialog::tableFieldModified, this,
        &FieldGraphicsItem::onTableFieldModified);
    // show() returns at once; changes made in the dialog arrive later through the signal connected
    // above.
    dialog->show();
}
