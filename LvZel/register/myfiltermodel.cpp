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
    // The same criteria again (the table re-applies its list after every
    // header click) would judge every row as before and sort the register a
    // second time: the source's changes have all been followed already.
    if (criteria == m_criteria)
        return;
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
    m_order.clear();
    m_ranks.clear();
    m_rankColumn = -1;
}

void MyFilterModel::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first <= m_cache.size())
        m_cache.insert(first, last - first + 1, CachedRow());
    if (!insertIntoRanks(first, last))
        m_rankColumn = -1;
}

void MyFilterModel::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < m_cache.size())
        m_cache.remove(first, qMin(last, m_cache.size() - 1) - first + 1);
    if (!removeFromRanks(first, last))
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
    // A neutral criterion looks at nothing: its column is not read.
    auto text = [this, sourceRow](bool tested, int column) {
        return tested ? cachedValue(sourceRow, column).toString() : QString();
    };
    return m_criteria.accepts(text(!m_criteria.fio.isEmpty(), ColumnFio),
        text(!m_criteria.classNumber.isEmpty(), ColumnClass),
        text(m_criteria.dateFrom.isValid() && m_criteria.dateTo.isValid(), ColumnIssueDate),
        text(m_criteria.isExcellent >= 0, ColumnExcellent));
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

MyFilterModel::KeyKind MyFilterModel::keyKind(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return KeyKind::Texts;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return KeyKind::Integers;
    default:
        return KeyKind::Mixed;
    }
}

bool MyFilterModel::keyBefore(int a, int b) const
{
    const QVariant &va = cachedValue(a, m_rankColumn);
    const QVariant &vb = cachedValue(b, m_rankColumn);
    int c = 0;
    // An invalid value (no type) sorts after every other, as in
    // variantLessThan.
    const bool unknownA = va.userType() == QMetaType::UnknownType;
    const bool unknownB = vb.userType() == QMetaType::UnknownType;
    if (unknownA || unknownB) {
        c = int(unknownA) - int(unknownB);
    } else if (m_rankKind == KeyKind::Integers) {
        const qlonglong x = va.toLongLong();
        const qlonglong y = vb.toLongLong();
        c = x < y ? -1 : (y < x ? 1 : 0);
    } else {
        const QString &x = *static_cast<const QString *>(va.constData());
        const QString &y = *static_cast<const QString *>(vb.constData());
        c = m_rankLocaleAware ? x.localeAwareCompare(y) : x.compare(y, m_rankCase);
    }
    if (c != 0)
        return c < 0;
    return m_rankDescending ? a > b : a < b;
}

void MyFilterModel::setRanksFromOrder() const
{
    m_ranks.resize(m_order.size());
    for (int p = 0; p < m_order.size(); ++p)
        m_ranks[m_order.at(p)] = p;
}

bool MyFilterModel::ranksMatchSort() const
{
    const QAbstractItemModel *source = sourceModel();
    return m_rankColumn >= 0 && source && m_rankCase == sortCaseSensitivity()
        && m_rankDescending == (sortOrder() == Qt::DescendingOrder)
        && m_rankLocaleAware == isSortLocaleAware() && m_ranks.size() == source->rowCount();
}

const QVector<int> &MyFilterModel::ranks(int column) const
{
    const QAbstractItemModel *source = sourceModel();
    const int n = source ? source->rowCount() : 0;
    if (m_rankColumn == column && ranksMatchSort())
        return m_ranks;
    m_ranks.clear();
    m_order.clear();
    m_rankColumn = -1;
    if (n == 0 || column < 0 || column >= source->columnCount())
        return m_ranks;
    // Read first, pointed to after: the cache does not move once loaded.
    for (int r = n - 1; r >= 0; --r)
        cachedValue(r, column);
    KeyKind kind = KeyKind::Mixed;
    bool first = true;
    for (int r = 0; r < n; ++r) {
        const QVariant &v = cachedValue(r, column);
        if (v.userType() == QMetaType::UnknownType)
            continue;
        const KeyKind k = keyKind(v);
        if (first)
            kind = k;
        else if (k != kind)
            kind = KeyKind::Mixed;
        first = false;
        if (kind == KeyKind::Mixed)
            break;
    }
    if (first) // no typed value at all: every row equal
        kind = KeyKind::Texts;

    m_rankColumn = column;
    m_rankKind = kind;
    m_rankDescending = sortOrder() == Qt::DescendingOrder;
    m_rankCase = sortCaseSensitivity();
    m_rankLocaleAware = isSortLocaleAware();
    m_order.resize(n);
    for (int r = 0; r < n; ++r)
        m_order[r] = r;

    if (kind != KeyKind::Mixed) {
        // A strict order over (value, position): sorted once, and kept up to
        // date row by row afterwards.
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return keyBefore(a, b); });
        setRanksFromOrder();
        return m_ranks;
    }

    // Values of several kinds: the proxy's own comparison, which is no
    // strict order, in a stable sort as the proxy does it.
    QVector<const QVariant *> values(n);
    for (int r = 0; r < n; ++r)
        values[r] = &cachedValue(r, column);
    const Qt::CaseSensitivity cs = m_rankCase;
    const bool localeAware = m_rankLocaleAware;
    std::stable_sort(m_order.begin(), m_order.end(),
        [&](int a, int b) { return variantLessThan(*values[a], *values[b], cs, localeAware); });
    // Every row gets a rank of its own: its place in the sorted order, rows
    // of equal value in their source order (in reverse source order for a
    // descending sort, which compares the other way round). Comparing ranks
    // then gives exactly what a fresh stable sort gives, also where rows are
    // put back one by one after a filter change.
    m_ranks.resize(n);
    int begin = 0;
    while (begin < n) {
        int end = begin + 1;
        while (end < n
            && !variantLessThan(*values[m_order[end - 1]], *values[m_order[end]], cs, localeAware))
            ++end;
        for (int k = begin; k < end; ++k)
            m_ranks[m_order[k]] = m_rankDescending ? begin + (end - 1 - k) : k;
        begin = end;
    }
    return m_ranks;
}

bool MyFilterModel::insertIntoRanks(int first, int last)
{
    if (m_rankColumn < 0 || m_rankKind == KeyKind::Mixed)
        return false;
    const int count = last - first + 1;
    if (m_order.size() + count != sourceModel()->rowCount())
        return false;
    for (int r = first; r <= last; ++r) {
        const QVariant &v = cachedValue(r, m_rankColumn);
        if (v.userType() != QMetaType::UnknownType && keyKind(v) != m_rankKind)
            return false;
    }
    for (int &row : m_order)
        if (row >= first)
            row += count;
    QVector<int> added(count);
    for (int k = 0; k < count; ++k)
        added[k] = first + k;
    auto before = [this](int a, int b) { return keyBefore(a, b); };
    std::sort(added.begin(), added.end(), before);
    QVector<int> merged(m_order.size() + count);
    std::merge(
        m_order.cbegin(), m_order.cend(), added.cbegin(), added.cend(), merged.begin(), before);
    m_order.swap(merged);
    setRanksFromOrder();
    return true;
}

bool MyFilterModel::removeFromRanks(int first, int last)
{
    if (m_rankColumn < 0 || m_rankKind == KeyKind::Mixed)
        return false;
    const int count = last - first + 1;
    if (m_order.size() - count != sourceModel()->rowCount())
        return false;
    int kept = 0;
    for (int row : qAsConst(m_order)) {
        if (row >= first && row <= last)
            continue;
        m_order[kept++] = row > last ? row - count : row;
    }
    m_order.resize(kept);
    setRanksFromOrder();
    return true;
}

bool MyFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (sortRole() != Qt::DisplayRole || left.column() != right.column() || left.parent().isValid()
        || right.parent().isValid())
        return QSortFilterProxyModel::lessThan(left, right);
    const QVector<int> &rank = ranks(left.column());
    if (left.row() < rank.size() && right.row() < rank.size())
        return rank.at(left.row()) < rank.at(right.row());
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
