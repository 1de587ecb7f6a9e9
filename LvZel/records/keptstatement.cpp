#include "keptstatement.h"

#include "database.h"
#include "lvlog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

KeptStatement::KeptStatement(const QString &sql)
    : m_sql(sql)
{
}

KeptStatement::~KeptStatement() = default;

QSqlQuery *KeptStatement::run(const QVariantList &values)
{
    // A kept statement that no longer runs (its connection was closed under
    // it) is prepared once more before the failure counts.
    if (m_query && bindAndExec(values, false))
        return m_query.get();
    m_query.reset(new QSqlQuery(QSqlDatabase::database()));
    m_query->setForwardOnly(true);
    if (!m_query->prepare(m_sql)) {
        LV_LOG << m_query->lastError().text() << m_sql;
        m_query.reset();
        return nullptr;
    }
    return bindAndExec(values, true) ? m_query.get() : nullptr;
}

bool KeptStatement::bindAndExec(const QVariantList &values, bool logFailure)
{
    for (int i = 0; i < values.size(); ++i)
        m_query->bindValue(i, values.at(i));
    return logFailure ? Database::exec(*m_query) : m_query->exec();
}
