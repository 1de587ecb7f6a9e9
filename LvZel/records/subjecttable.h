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
    QVector<QStringList> rows(int zelId) const;
    // How many rows the record has.
    int count(int zelId) const;
    // Value `column` (0 for the first after the id) of the record's row
    // `row`, without making the record's lists; "" when there is none.
    QString value(int zelId, int row, int column) const;
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    // zelId >= 0: the statement's one parameter.
    void readThroughQuery(const QString &statement, int zelId);
    int indexOf(const QString &value, QHash<QString, int> &known);

    // A register's subject rows repeat a few names and marks over and over:
    // every distinct value is kept once, and a record's rows are the indices
    // of their values, m_columns a row. A million rows then take a few MiB.
    QVector<QString> m_values;
    int m_columns = 0;
    QHash<int, QVector<int>> m_rows;
};
