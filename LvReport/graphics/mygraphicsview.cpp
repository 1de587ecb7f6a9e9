/*
 * Handles mouse, wheel and drag events over the canvas. Left-button gestures pass through the Qt
 * base class to the items, while the right button pans and Ctrl with the wheel zooms. For a drag,
 * the text is decoded on entering and kept in m_draggedText; moving uses it to accept or refuse
 * the target, and the drop writes it into the field. Hit tests here are done in view pixels, so
 * item bounds are mapped from the scene and millimetres are multiplied by the zoom as well as the
 * page scale.
 */
#include "mygraphicsview.h"

#include "canvasgeometry.h"
#include "fieldgraphicsitem.h"
#include "mygraphicsscene.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "tablefield.h"
#include "textfield.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// The format in which Qt's item views offer dragged entries; with another string no text would be
// found in their drags.
const char *const MyGraphicsView::kDragMimeType = "application/x-qabstractitemmodeldatalist";

namespace {
const QString kVariableOpener = QStringLiteral("$V{");
const QString kColumnOpener = QStringLiteral("$D{");

// The display text of the first entry of an item-model drag; empty when the
// data holds none.
QString firstDisplayText(const QMimeData *mime)
{
    if (!mime)
        return QString();
    QByteArray bytes = mime->data(QLatin1String(MyGraphicsView::kDragMimeType));
    if (bytes.isEmpty())
        return QString();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    int row = 0;
    int column = 0;
    QMap<int, QVariant> roles;
    // Qt writes row, column and a map of roles for each dragged entry. Only the first entry is
    // read, and data that breaks off early gives an empty text.
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok)
        return QString();
    return roles.value(Qt::DisplayRole).toString();
}
} // namespace

MyGraphicsView::MyGraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setStyleSheet(QStringLiteral("background-color: transparent;"));
    setRenderHint(QPainter::Antialiasing, true);
    setInteractive(true);
    setAttribute(Qt::WA_MouseTracking, true);
    setDragMode(QGraphicsView::NoDrag);
    setAcceptDrops(true);
    // Without an anchor Qt does not try to keep the centre or the point under the mouse in place
    // when the scale changes.
    setTransformationAnchor(QGraphicsView::NoAnchor);
}

void MyGraphicsView::myScale(double factor)
{
    // Both directions are always scaled alike, so the horizontal scale stands for both. The two
    // wheel steps are reciprocal: 1.125 times 0.888... is 1, so a step in and a step out restore
    // the zoom.
    if (canvas::zoomAllowed(transform().m11(), factor))
        scale(factor, factor);
}

QPointF MyGraphicsView::getVisibleCenter()
{
    // The visible area maps to a polygon, and its bounding rectangle supplies the centre.
    return mapToScene(viewport()->rect()).boundingRect().center();
}

FieldGraphicsItem *MyGraphicsView::fieldItemAt(const QPoint &pos) const
{
    // Null over empty canvas, and also when the topmost item is a page rectangle or a background.
    return dynamic_cast<FieldGraphicsItem *>(itemAt(pos));
}

void MyGraphicsView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the direction of the turn counts, not its size: each wheel event is one step.
        myScale(event->angleDelta().y() > 0 ? canvas::kZoomInStep : canvas::kZoomOutStep);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void MyGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // Not passed to the base class, so a right press neither reaches a field nor changes the
    // selection.
    if (event->button() == Qt::RightButton) {
        m_panning = true;
        m_pressPos = QPointF(event->pos());
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void MyGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_panning = false;
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void MyGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const double m = transform().m11();
        const QPoint p = event->pos();
        QScrollBar *h = horizontalScrollBar();
        QScrollBar *v = verticalScrollBar();
        // m_pressPos stays at the press point, so each move event scrolls by a share of the whole
        // distance and panning speeds up further away. With the pointer 26 pixels to the right,
        // each event takes 2 off the bar at zoom 1 and 4 at zoom 2.
        h->setValue(
            int(std::trunc(h->value() - (p.x() - m_pressPos.x()) * m / canvas::kPanDivisor)));
        v->setValue(
            int(std::trunc(v->value() - (p.y() - m_pressPos.y()) * m / canvas::kPanDivisor)));
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // While a button is held the move belongs to the gesture in progress
    // (the grabbed field or the hand scroll), whatever lies under it.
    if (event->buttons() != Qt::NoButton) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    FieldGraphicsItem *item = fieldItemAt(event->pos());
    if (!item) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // A press on an unselected field only selects it, so no drag cursor is offered.
    if (!item->isSelected()) {
        item->setCursor(Qt::ArrowCursor);
        return;
    }
    updateHoverCursor(item, event->pos());
    viewport()->update();
    QGraphicsView::mouseMoveEvent(event);
}

void MyGraphicsView::updateHoverCursor(FieldGraphicsItem *item, const QPoint &pos)
{
    // Mapped to view pixels to match pos; the tolerance below therefore counts in pixels.
    const QRectF bounds = mapFromScene(item->mapToScene(item->boundingRect())).boundingRect();
    const int type = item->fieldType();
    if (type == 1 || type == 3) {
        const QPointF p(pos);
        Qt::CursorShape shape = Qt::OpenHandCursor;
        // Sides are tested before top and bottom, as in edgeAt(), so a corner shows the cursor of
        // the side edge.
        if (p.x() <= bounds.left() + canvas::kEdgeTolerance
            || p.x() >= bounds.right() - canvas::kEdgeTolerance)
            shape = Qt::SizeHorCursor;
        else if (p.y() <= bounds.top() + canvas::kEdgeTolerance
            || p.y() >= bounds.bottom() - canvas::kEdgeTolerance)
            shape = Qt::SizeVerCursor;
        item->setCursor(shape);
    } else if (type == 2) {
        auto *table = static_cast<TableField *>(item->field());
        Qt::CursorShape shape = Qt::OpenHandCursor;
        if (!table->autoWidth && table->page) {
            // Millimetres to view pixels: at zoom 2 and 3.78 units per mm a 20 mm column is about
            // 151 pixels wide.
            const double unitsPerMm = transform().m11() * table->page->scaleFromMM();
            const QVector<double> widths = table->columnsWidth.mid(0, table->columnCount);
            if (canvas::columnBorderAt(widths, bounds.left(), unitsPerMm, pos.x()) >= 0)
                shape = Qt::SizeHorCursor;
        }
        // Only the cursor: the table is neither laid out anew nor edited by
        // a hover.
        item->setCursor(shape);
    }
}

void MyGraphicsView::dragEnterEvent(QDragEnterEvent *event)
{
    QGraphicsView::dragEnterEvent(event);
    // A drag of another format must not drop the text of an earlier drag.
    m_draggedText = firstDisplayText(event->mimeData());
    // Accepted whatever the text is, because Qt sends no move events after a refused enter;
    // dragMoveEvent() then decides for each position.
    event->accept();
}

void MyGraphicsView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QGraphicsView::dragLeaveEvent(event);
}

void MyGraphicsView::dragMoveEvent(QDragMoveEvent *event)
{
    // Without a field under the pointer the type is 0 and the drop is refused. The opener may
    // stand anywhere in the dragged text.
    FieldGraphicsItem *item = fieldItemAt(event->pos());
    const int type = item ? item->fieldType() : 0;
    if ((type == 1 && m_draggedText.contains(kVariableOpener))
        || (type == 2 && m_draggedText.contains(kColumnOpener)))
        event->accept();
    else
        event->ignore();
}

void MyGraphicsView::dropEvent(QDropEvent *event)
{
    // The opener is not tested again here: dragMoveEvent() has matched the text to the field type,
    // and only the type decides below.
    FieldGraphicsItem *item = fieldItemAt(event->pos());
    if (!item || !item->field())
        return;
    auto *scene = qobject_cast<MyGraphicsScene *>(item->scene());
    const int type = item->fieldType();
    if (type != 1 && type != 2)
        return;
    // A value still being typed in "Свойства" belongs to the field shown
    // there; it goes in before the drop, which may well hit that field.
    if (auto *window = qobject_cast<ReportWindow *>(this->window()))
        window->commitPendingEdits();
    // The dropped-on field becomes the selected one, so that the dock, the
    // keys and later gestures all work on the field the user sees changed.
    if (scene && !(item->isSelected() && scene->selectedItem == item)) {
        scene->clearSelection();
        item->setSelected(true);
    }
    bool changed = false;
    if (type == 1) {
        auto *text = static_cast<TextField *>(item->field());
        // Compared before the assignment, since only a different text marks the template as
        // edited.
        changed = text->id != m_draggedText;
        text->id = m_draggedText;
    } else {
        auto *table = static_cast<TableField *>(item->field());
        // Column positions are worked out from stored widths and the page scale, so a table that
        // sets its own widths or has no page takes no drop. The selection made above remains.
        if (table->autoWidth || !table->page)
            return;
        const QRectF bounds = mapFromScene(item->mapToScene(item->boundingRect())).boundingRect();
        const double unitsPerMm = transform().m11() * table->page->scaleFromMM();
        const QVector<double> widths = table->columnsWidth.mid(0, table->columnCount);
        // With the table starting at pixel 50, zoom 1, 3.78 units per mm and a first column of 20
        // mm, that column ends at 125.6: a drop at 100 hits column 0, one at 130 the next.
        const int column = canvas::columnAt(widths, bounds.left(), unitsPerMm, event->pos().x());
        if (column < 0)
            return;
        // There may be fewer ids than columns. With one id and a drop on column 2 the list grows
        // to three, and the entry between stays empty.
        if (table->columnIds.size() <= column)
            table->columnIds.resize(column + 1);
        changed = table->columnIds.at(column) != m_draggedText;
        table->columnIds[column] = m_draggedText;
        // Laid out anew, with the new column text, before the next paint.
        table->geometryCalculated = false;
    }
    item->update();
    // Announced even if the field was selected before: no selection change occurs then, and
    // listeners would keep the old text.
    if (scene)
        emit scene->selectedFieldChanged(item->field());
    if (changed)
        if (ReportWindow *window = ReportWindow::instance())
            window->setEdited();
    event->acceptProposedAction();
}
