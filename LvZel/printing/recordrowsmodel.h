#pragma once

#include "recordrows.h"

#include <QAbstractTableModel>

// The rows of a statement, read once (RecordRows) and held as a read-only
// table that answers as a QSqlQueryModel over the same query does (values
// for the display and edit roles, column names as horizontal headers). It
// keeps no query: the statement that filled it can run again for the next
// record.
class RecordRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordRowsModel(QObject *parent = nullptr);

    // Takes the rows over: no value is copied.
    void setRows(RecordRows &&rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RecordRows m_rows;
};
