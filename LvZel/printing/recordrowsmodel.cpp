/*
 * Serves one stored query result to table readers through Qt's model interface. setRows replaces
 * the whole content inside a model reset, so attached views drop their old indexes, and counts,
 * cells and headers are then answered from the stored rows.
 */
#include "recordrowsmodel.h"

#include <utility>

RecordRowsModel::RecordRowsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RecordRowsModel::setRows(RecordRows &&rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RecordRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rows;
}

int RecordRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.columns.size();
}

QVariant RecordRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_rows.columns.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // Values lie row after row in one list: with 5 columns, row 2 and column 3 is element 13.
    return m_rows.values.value(index.row() * m_rows.columns.size() + index.column());
}

QVariant RecordRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_rows.columns.size())
        return m_rows.columns.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
