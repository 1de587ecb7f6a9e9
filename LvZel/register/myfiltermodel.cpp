#include "myfiltermodel.h"

#include <QBrush>

#include <algorithm>
#include <vector>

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
    // register at once (put back row by row, tens of thousands of rows cost
    // seconds in the view). The sort this implies compares the cached ranks
    // of the sorted column only.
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
    m_rankColumn = -1;
}

void MyFilterModel::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first <= m_cache.size())
        m_cache.insert(first, last - first + 1, CachedRow());
    m_rankColumn = -1;
}

void MyFilterModel::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < m_cache.size())
        m_cache.remove(first, qMin(last, m_cache.size() - 1) - first + 1);
    m_rankColumn = -1;
}

void MyFilterModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    for (int r = topLeft.row(); r <= bottomRight.row() && r < m_cache.size(); ++r)
        m_cache[r].loaded = 0;
    m_rankColumn = -1;
}

const QVariant &MyFilterModel::cachedValue(int sourceRow, int column) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) {
        m_scratch = QVariant();
        return m_scratch;
    }
    if (column >= 64) { // beyond the loaded-column bits: not kept
        m_scratch = source->data(source->index(sourceRow, column), Qt::DisplayRole);
        return m_scratch;
    }
    if (sourceRow >= m_cache.size())
        m_cache.resize(sourceRow + 1);
    CachedRow &row = m_cache[sourceRow];
    // Only the columns asked for are read: a sort reads one column of every
    // row, the filter four.
    const quint64 bit = quint64(1) << column;
    if (!(row.loaded & bit)) {
        if (row.values.size() < source->columnCount())
            row.values.resize(source->columnCount());
        row.values[column] = source->data(source->index(sourceRow, column), Qt::DisplayRole);
        row.loaded |= bit;
    }
    return row.values.at(column);
}

bool MyFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_criteria.isNeutral())
        return true;
    const QAbstractItemModel *source = sourceModel();
    if (!source || sourceParent.isValid() || sourceRow < 0 || sourceRow >= source->rowCount())
        return false;
    auto text = [this, sourceRow](int column) { return cachedValue(sourceRow, column).toString(); };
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

const QVector<int> &MyFilterModel::ranks(int column) const
{
    const QAbstractItemModel *source = sourceModel();
    const int n = source ? source->rowCount() : 0;
    if (m_rankColumn == column && m_rankCase == sortCaseSensitivity()
        && m_rankDescending == (sortOrder() == Qt::DescendingOrder)
        && m_rankLocaleAware == isSortLocaleAware() && m_ranks.size() == n)
        return m_ranks;
    m_ranks.clear();
    m_rankColumn = -1;
    if (n == 0 || column < 0 || column >= source->columnCount())
        return m_ranks;
    // Read first, pointed to after: the cache does not move once loaded.
    for (int r = n - 1; r >= 0; --r)
        cachedValue(r, column);
    QVector<const QVariant *> values(n);
    for (int r = 0; r < n; ++r)
        values[r] = &cachedValue(r, column);
    const Qt::CaseSensitivity cs = sortCaseSensitivity();
    const bool localeAware = isSortLocaleAware();
    std::vector<int> order(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        order[size_t(r)] = r;
    // The register's columns are texts (or NULL): compared as the strings
    // they hold, the same as variantLessThan does, without its conversions.
    bool texts = true;
    for (int r = 0; r < n && texts; ++r) {
        const int type = values[r]->userType();
        texts = type == QMetaType::QString || type == QMetaType::UnknownType;
    }
    if (texts) {
        QVector<QString> text(n);
        std::vector<char> unknown(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            unknown[size_t(r)] = values[r]->userType() == QMetaType::UnknownType;
            text[r] = values[r]->toString();
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (unknown[size_t(a)])
                return false;
            if (unknown[size_t(b)])
                return true;
            return localeAware ? text.at(a).localeAwareCompare(text.at(b)) < 0
                               : text.at(a).compare(text.at(b), cs) < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(),
            [&](int a, int b) { return variantLessThan(*values[a], *values[b], cs, localeAware); });
    }
    // Every row gets a rank of its own: its place in the sorted order, rows
    // of equal value in their source order (in reverse source order for a
    // descending sort, which compares the other way round). Comparing ranks
    // then gives exactly what a fresh stable sort gives, also where rows are
    // put back one by one after a filter change.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    m_ranks.resize(n);
    size_t first = 0;
    while (first < order.size()) {
        size_t end = first + 1;
        while (end < order.size()
            && !variantLessThan(*values[order[end - 1]], *values[order[end]], cs, localeAware))
            ++end;
        for (size_t k = first; k < end; ++k)
            m_ranks[order[k]] = int(descending ? first + (end - 1 - k) : k);
        first = end;
    }
    m_rankColumn = column;
    m_rankDescending = descending;
    m_rankCase = cs;
    m_rankLocaleAware = localeAware;
    return m_ranks;
}

bool MyFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (sortRole() != Qt::DisplayRole || left.parent().isValid() || right.parent().isValid()
        || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    // With the dynamic sort off, the register is being read in (the table's
    // refresh), and the proxy sorts each batch of new rows on its own: the
    // ranks of the whole register would be made anew for every batch. The
    // full sort when the dynamic sort comes back on ranks once.
    if (dynamicSortFilter()) {
        const QVector<int> &rank = ranks(left.column());
        if (left.row() < rank.size() && right.row() < rank.size())
            return rank.at(left.row()) < rank.at(right.row());
    }
    const QVariant lv = cachedValue(left.row(), left.column());
    return variantLessThan(
        lv, cachedValue(right.row(), right.column()), sortCaseSensitivity(), isSortLocaleAware());
}

QVariant MyFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QModelIndex sourceIndex = mapToSource(index);
        int honours = 0;
        if (sourceIndex.isValid())
            honours = cachedValue(sourceIndex.row(), ColumnExcellent).toInt();
        return QBrush(honours > 0 ? honoursColor() : QColor(255, 255, 255));
    }
    return QSortFilterProxyModel::data(index, role);
}
