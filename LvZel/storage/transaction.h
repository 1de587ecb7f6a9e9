#pragma once

#include <QSqlDatabase>

// One write of several statements: begins a transaction on the default
// connection (or the one given) and rolls it back when it goes out of scope
// without commit(), so an early return or a failed statement never leaves
// half a change behind.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db = QSqlDatabase::database());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Whether the transaction began; statements run outside one otherwise.
    bool isActive() const { return m_active; }
    // Commits; false (and rolled back) when it had not begun or the commit
    // failed. A second call returns false.
    bool commit();
    // Rolls back now; the destructor then does nothing.
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_active = false;
};
