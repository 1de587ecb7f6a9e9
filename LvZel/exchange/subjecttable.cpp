/*
 * Loads subject rows, for one record or the whole register, with a single query in the
 * constructor, and answers lookups from memory afterwards. Each distinct text is kept once in
 * m_values; m_rows maps a record id to a flat run of indices into it, m_columns per subject, in
 * query order. A query must therefore select the record id first, since that column becomes the
 * key and is not among the values.
 */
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
    // Zero still filters by id; a negative zelId loads all records.
    if (zelId >= 0) {
        // The record id enters the statement as an integer only.
        q.prepare(QStringLiteral("SELECT * FROM (%1) WHERE zelId = %2").arg(query).arg(zelId));
    } else {
        q.prepare(query);
    }
    if (!Database::exec(q))
        return;
    const int columns = q.record().count();
    m_columns = columns - 1;
    QHash<QString, int> known;
    while (q.next()) {
        QVector<int> &row = m_rows[q.value(0).toInt()];
        for (int i = 1; i < columns; ++i) {
            const QString value = q.isNull(i) ? QString(QLatin1String("")) : q.value(i).toString();
            auto it = known.constFind(value);
            if (it == known.constEnd()) {
                // The size before the append is the new text's index, so the insert must come
                // first.
                it = known.insert(value, m_values.size());
                m_values.append(value);
            }
            row.append(it.value());
        }
    }
}

QVector<QStringList> SubjectTable::rows(int zelId) const
{
    QVector<QStringList> out;
    const auto it = m_rows.constFind(zelId);
    if (it == m_rows.constEnd() || m_columns <= 0)
        return out;
    const QVector<int> &indices = it.value();
    out.reserve(indices.size() / m_columns);
    // With name and rate, m_columns is 2: six indices give subjects starting at 0, 2 and 4.
    for (int i = 0; i + m_columns <= indices.size(); i += m_columns) {
        QStringList values;
        values.reserve(m_columns);
        for (int k = 0; k < m_columns; ++k)
            values << m_values.at(indices.at(i + k));
        out.append(values);
    }
    return out;
}

int SubjectTable::count(int zelId) const
{
    return m_columns > 0 ? m_rows.value(zelId).size() / m_columns : 0;
}

QString SubjectTable::value(int zelId, int row, int column) const
{
    const auto it = m_rows.constFind(zelId);
    const int at = row * m_columns + column;
    // Without the column bound, column 2 of row 0 would read row 1's name.
    if (it == m_rows.constEnd() || column < 0 || column >= m_columns || row < 0 || at >= it->size())
        return QString(QLatin1String(""));
    return m_values.at(it->at(at));
}
