#include "myfiltermodel.h"

#include <QBrush>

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
    // One layout change instead of a removal or insertion signal for every
    // run of rows that changes: the view takes a new filter over the whole
    // register at once.
    invalidate();
}

void MyFilterModel::setSourceModel(QAbstractItemModel *source)
{
    for (const auto &c : qAsConst(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    clearCache();
    // Connected before the proxy connects its own handlers, so the cache has
    // followed a change by the time the proxy filters and sorts after it.
    if (source) {
        m_sourceConnections
            << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::modelReset, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::layoutChanged, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::rowsMoved, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::columnsInserted, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::columnsRemoved, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::columnsMoved, this, &MyFilterModel::clearCache)
            << connect(source, &QAbstractItemModel::rowsInserted, this, &MyFilterModel::onRowsInserted)
            << connect(source, &QAbstractItemModel::rowsRemoved, this, &MyFilterModel::onRowsRemoved)
            << connect(source, &QAbstractItemModel::dataChanged, this, &MyFilterModel::onDataChanged);
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void MyFilterModel::clearCache()
{
    m_cache.clear();
}

void MyFilterModel::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first <= m_cache.size())
        m_cache.insert(first, last - first + 1, CachedRow());
}

void MyFilterModel::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < m_cache.size())
        m_cache.remove(first, qMin(last, m_cache.size() - 1) - first + 1);
}

void MyFilterModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    for (int r = topLeft.row(); r <= bottomRight.row() && r < m_cache.size(); ++r)
        m_cache[r].valid = false;
}

const MyFilterModel::CachedRow &MyFilterModel::cachedRow(int sourceRow) const
{
    if (sourceRow >= m_cache.size())
        m_cache.resize(sourceRow + 1);
    CachedRow &row = m_cache[sourceRow];
    if (!row.valid) {
        const QAbstractItemModel *source = sourceModel();
        const int columns = source->columnCount();
        row.values.resize(columns);
        for (int c = 0; c < columns; ++c)
            row.values[c] = source->data(source->index(sourceRow, c), Qt::DisplayRole);
        row.valid = true;
    }
    return row;
}

bool MyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_criteria.isNeutral())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source || sourceParent.isValid() || sourceRow < 0 || sourceRow >= source->rowCount())
        return false;
    const CachedRow &row = cachedRow(sourceRow);
    auto text = [&row](int column) {
        return column < row.values.size() ? row.values.at(column).toString() : QString();
    };
    return m_criteria.accepts(text(ColumnFio), text(ColumnClass), text(ColumnIssueDate),
                              text(ColumnExcellent));
}

namespace {

// QSortFilterProxyModel's own comparison of two display values.
bool variantLessThan(const QVariant &left, const QVariant &right, Qt::CaseSensitivity cs,
                     bool localeAware)
{
    if (left.userType() == QMetaType::UnknownType)
        return false;
    if (right.userType() == QMetaType::UnknownType)
        return true;
    switch (left.userType()) {
    case QMetaType::Int:
        return left.toInt() < right.toInt();
    case QMetaType::UInt:
        return left.toUInt() < right.toUInt();
    case QMetaType::LongLong:
        return left.toLongLong() < right.toLongLong();
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::Float:
        return left.toFloat() < right.toFloat();
    case QMetaType::Double:
        return left.toDouble() < right.toDouble();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    case QMetaType::QString:
    default:
        if (localeAware)
            return left.toString().localeAwareCompare(right.toString()) < 0;
        return left.toString().compare(right.toString(), cs) < 0;
    }
}

} // namespace

bool MyFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (sortRole() != Qt::DisplayRole || left.parent().isValid() || right.parent().isValid()
        || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    const CachedRow &l = cachedRow(left.row());
    const QVariant lv = l.values.value(left.column());
    const CachedRow &r = cachedRow(right.row());
    return variantLessThan(lv, r.values.value(right.column()), sortCaseSensitivity(),
                           isSortLocaleAware());
}

QVariant MyFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QModelIndex sourceIndex = mapToSource(index);
        int honours = 0;
        if (sourceIndex.isValid())
            honours = cachedRow(sourceIndex.row()).values.value(ColumnExcellent).toInt();
        return QBrush(honours > 0 ? honoursColor() : QColor(255, 255, 255));
    }
    return QSortFilterProxyModel::data(index, role);
}
