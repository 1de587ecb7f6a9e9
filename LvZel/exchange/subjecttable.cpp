#include "subjecttable.h"

#include "database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

QString SubjectTable::detailsQuery()
{
    return QStringLiteral("SELECT zelId, name, rate FROM ZelDetails");
}

QString SubjectTable::detailsViewQuery()
{
    return QStringLiteral("SELECT zelId, name, rate FROM ViewZelDetails");
}

QString SubjectTable::certificatesViewQuery()
{
    return QStringLiteral("SELECT zelId, name, yearRate, finalRate, gosRate FROM ViewZelCertificates");
}

SubjectTable::SubjectTable(const QString &query, int zelId)
{
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    if (zelId >= 0) {
        // The record id enters the statement as an integer only.
        q.prepare(QStringLiteral("SELECT * FROM (%1) WHERE zelId = %2").arg(query).arg(zelId));
    } else {
        q.prepare(query);
    }
    if (!Database::exec(q))
        return;
    const int columns = q.record().count();
    while (q.next()) {
        QStringList values;
        values.reserve(columns - 1);
        for (int i = 1; i < columns; ++i)
            values << (q.isNull(i) ? QString(QLatin1String("")) : q.value(i).toString());
        m_rows[q.value(0).toInt()].append(values);
    }
}
