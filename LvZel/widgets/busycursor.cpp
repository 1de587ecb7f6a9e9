/*
 * Each object pushes at most one cursor on Qt's override stack and pops only what it pushed, so
 * scopes can nest.
 */
#include "busycursor.h"

#include <QApplication>
#include <QCursor>

namespace {
int s_depth = 0;
}

BusyCursor::BusyCursor(bool repaint)
{
    // Without a QApplication there is no cursor to change; m_set stays false and the destructor
    // leaves the stack and the depth alone.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (repaint)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_set = true;
    ++s_depth;
}

BusyCursor::~BusyCursor()
{
    if (!m_set)
        return;
    --s_depth;
    QApplication::restoreOverrideCursor();
}

bool BusyCursor::isActive()
{
    return s_depth > 0;
}

NormalCursorScope::NormalCursorScope()
{
    if (!QApplication::overrideCursor())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_set = true;
}

NormalCursorScope::~NormalCursorScope()
{
    if (m_set)
        QApplication::restoreOverrideCursor();
}
