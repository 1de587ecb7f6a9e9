#include "myfiltermodel.h"

#include <QBrush>
#include <QColor>

MyFilterModel::MyFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

MyFilterModel::~MyFilterModel() = default;

void MyFilterModel::setFilterList(const FilterListType &list)
{
    setCriteria(FilterState::fromList(list));
}

void MyFilterModel::setCriteria(const FilterState &criteria)
{
    m_criteria = criteria;
    invalidateFilter();
}

bool MyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_criteria.isNeutral())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return false;
    auto text = [source, sourceRow](int column) {
        return source->data(source->index(sourceRow, column), Qt::DisplayRole).toString();
    };
    return m_criteria.accepts(text(ColumnFio), text(ColumnClass), text(ColumnIssueDate),
                              text(ColumnExcellent));
}

QVariant MyFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const int honours
            = QSortFilterProxyModel::data(this->index(index.row(), ColumnExcellent), Qt::DisplayRole)
                  .toInt();
        return QBrush(honours > 0 ? honoursColor() : QColor(255, 255, 255));
    }
    return QSortFilterProxyModel::data(index, role);
}
