/*
 * Reads a single row by zelId and prepares values for storing, so that texts reach the database
 * well-formed. storedValue() treats one value before it is bound, makeBoundTextsWellFormed() those
 * a query already holds.
 */
#include "recordrow.h"

#include "database.h"
#include "wellformedtext.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace RecordRow {

bool read(const QString &table, int zelId, QSqlRecord *row)
{
    QSqlQuery q(QSqlDatabase::database());
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE zelId=:zelId;").arg(table));
    q.bindValue(QStringLiteral(":zelId"), zelId);
    if (!Database::exec(q) || !q.next())
        return false;
    if (row)
        *row = q.record();
    return true;
}

QVariant storedValue(const QVariant &value)
{
    // Only a null string is turned into ''; a null of another type goes on to wellFormedValue().
    if (value.type() == QVariant::String && value.toString().isNull())
        return QString(QLatin1String(""));
    return wellFormedValue(value);
}

void makeBoundTextsWellFormed(QSqlQuery &query)
{
    // Rewrites what is bound at this moment, so it must run after the last bindValue() and before
    // the query is executed.
    const int count = query.boundValues().size();
    for (int i = 0; i < count; ++i)
        query.bindValue(i, wellFormedValue(query.boundValue(i)));
}

} // namespace RecordRow
