#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

// The rows of an executed query, read once and held as a read-only table
// that answers as a QSqlQueryModel over the same query does (values for the
// display and edit roles, column names as horizontal headers). It keeps no
// query: the statement that filled it can run again for the next record.
class RecordRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordRowsModel(QObject *parent = nullptr);

    // Reads every row of the active query (columns as its record names
    // them); an inactive query leaves the model without rows and columns.
    void readRows(QSqlQuery &query);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_columns;
    QVector<QVariant> m_values; // row after row
    int m_rows = 0;
};
