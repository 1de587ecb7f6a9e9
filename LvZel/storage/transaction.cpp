/*
 * Ties a database transaction to an object's lifetime, with m_active telling whether there is
 * still something to commit or roll back.
 */
#include "transaction.h"

#include <QSqlError>

#include "lvlog.h"

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    m_active = m_db.isOpen() && m_db.transaction();
    if (!m_active)
        LV_LOG << "cannot begin a transaction:" << m_db.lastError().text();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    // Cleared before the attempt, so the destructor does not roll back a second time.
    m_active = false;
    if (m_db.commit())
        return true;
    LV_LOG << "commit failed:" << m_db.lastError().text();
    // A failed commit can leave SQLite's transaction open.
    m_db.rollback();
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (!m_db.rollback())
        LV_LOG << "rollback failed:" << m_db.lastError().text();
}
