#pragma once

// A drag over a widget as a user's mouse makes it: enter, move, and the drop
// only when the move was accepted.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>

namespace lvtest {

// Drags mime to pos in view's viewport and, with drop, drops it there;
// whether the move was accepted.
inline bool sendDrag(QAbstractScrollArea *view, QMimeData *mime, const QPoint &pos, bool drop)
{
    QWidget *vp = view->viewport();
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    const bool accepted = move.isAccepted();
    // As a real drag does, the drop follows only an accepted move.
    if (drop && accepted) {
        QDropEvent dropEvent(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &dropEvent);
    }
    return accepted;
}

} // namespace lvtest
