#include "recordrowsmodel.h"

#include <QSqlQuery>
#include <QSqlRecord>

RecordRowsModel::RecordRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RecordRowsModel::readRows(QSqlQuery &query)
{
    beginResetModel();
    m_columns.clear();
    m_values.clear();
    m_rows = 0;
    if (query.isActive()) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        for (int c = 0; c < columns; ++c)
            m_columns << record.fieldName(c);
        while (query.next()) {
            for (int c = 0; c < columns; ++c)
                m_values << query.value(c);
            ++m_rows;
        }
    }
    endResetModel();
}

int RecordRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RecordRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant RecordRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_values.value(index.row() * m_columns.size() + index.column());
}

QVariant RecordRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
