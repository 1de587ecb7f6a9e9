#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The subject rows of many records, read with one query and grouped by
// record id, so that an export of thousands of records does not scan the
// subject table once per record.
class SubjectTable
{
public:
    // The record's rows of ZelDetails as the table returns them: name, rate.
    static QString detailsQuery();
    // ViewZelDetails in the view's order: name, rate with the mark word.
    static QString detailsViewQuery();
    // ViewZelCertificates in the view's order: name, yearRate, finalRate, gosRate.
    static QString certificatesViewQuery();

    SubjectTable() = default;
    // Runs query (its first column the record id, the others the values)
    // and, when zelId >= 0, only for that record. NULL values give "".
    explicit SubjectTable(const QString &query, int zelId = -1);

    // The rows of one record, in query order; empty when it has none.
    QVector<QStringList> rows(int zelId) const { return m_rows.value(zelId); }
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    QHash<int, QVector<QStringList>> m_rows;
};
