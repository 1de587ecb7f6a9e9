#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

class QSqlQuery;

// One statement on the default connection, prepared on first use and kept
// while it prepares without error; a failed one is tried again on the next
// use. For readers that run the same statement for record after record:
// preparing a statement over the register's views took longer than running
// it.
class KeptStatement
{
public:
    explicit KeptStatement(const QString &sql);
    ~KeptStatement();
    KeptStatement(const KeptStatement &) = delete;
    KeptStatement &operator=(const KeptStatement &) = delete;

    // The prepared statement with values bound, executed and forward-only;
    // null on failure (logged as Database::exec logs it). The caller calls
    // finish() once it has read the rows it needs.
    QSqlQuery *run(const QVariantList &values);

private:
    bool bindAndExec(const QVariantList &values, bool logFailure);

    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
};
