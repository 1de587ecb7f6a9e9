#include "myfiltermodel.h"

#include "registermodel.h"

#include <QBrush>

#include <algorithm>
#include <functional>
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
    // A table model has no rows below rows: its indexes need no parent look.
    m_flatSource = qobject_cast<QAbstractTableModel *>(source) != nullptr;
    m_register = qobject_cast<RegisterModel *>(source);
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
    if (!rerankRows(topLeft.row(), bottomRight.row()))
        m_rankColumn = -1;
}

bool MyFilterModel::registerCell(int sourceRow, int column) const
{
    // The register's own model holds its values already: nothing to keep.
    return m_register && sourceRow >= 0 && sourceRow < m_register->rowCount() && column >= 0
        && column < m_register->columnCount();
}

QVariant MyFilterModel::valueAt(int sourceRow, int column) const
{
    return registerCell(sourceRow, column) ? m_register->cell(sourceRow, column)
                                           : cachedValue(sourceRow, column);
}

int MyFilterModel::typeAt(int sourceRow, int column) const
{
    return registerCell(sourceRow, column) ? m_register->cellType(sourceRow, column)
                                           : cachedValue(sourceRow, column).userType();
}

QString MyFilterModel::textAt(int sourceRow, int column) const
{
    if (registerCell(sourceRow, column)) {
        if (const QString *text = m_register->cellText(sourceRow, column))
            return *text;
    }
    return valueAt(sourceRow, column).toString();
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
        return tested ? textAt(sourceRow, column) : QString();
    };
    return m_criteria.accepts(text(!m_criteria.fio.isEmpty(), ColumnFio),
        text(!m_criteria.classNumber.isEmpty(), ColumnClass),
        text(m_criteria.dateFrom.isValid() && m_criteria.dateTo.isValid(), ColumnIssueDate),
        m_criteria.isExcellent >= 0 ? FilterState::honoursFlag(valueAt(sourceRow, ColumnExcellent))
                                    : 0);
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

MyFilterModel::KeyKind MyFilterModel::keyKind(int type)
{
    switch (type) {
    case QMetaType::QString:
        return KeyKind::Texts;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return KeyKind::Integers;
    default:
        return KeyKind::Mixed;
    }
}

// The value of a sorted cell, ready to compare: a text, or a number, or
// nothing (an invalid value, which sorts after every other, as in
// variantLessThan).
struct MyFilterModel::SortKey
{
    const QString *text = nullptr;
    qlonglong number = 0; // a number, or the first four UTF-16 units of a text
    bool unknown = false;
};

namespace {

using SortKey = MyFilterModel::SortKey;

// The first four UTF-16 units of a text as one number (see sortKey), kept
// as the bits of an unsigned number: compared unsigned below.
qlonglong textPrefix(const QString &text)
{
    quint64 prefix = 0;
    const int size = text.size();
    const QChar *units = text.constData();
    for (int i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < size ? units[i].unicode() : 0u);
    return qlonglong(prefix);
}

// prefixed: texts compared unit by unit (case-sensitive, not locale-aware)
// carry their first four code units as one number, which decides most
// comparisons without reading the texts. A shorter text is padded with
// zeros, so equal numbers only mean "compare the texts".
SortKey sortKey(const QVariant &value, bool integers, bool prefixed = false)
{
    SortKey key;
    if (value.userType() == QMetaType::UnknownType) {
        key.unknown = true;
    } else if (integers) {
        key.number = value.toLongLong();
    } else {
        key.text = static_cast<const QString *>(value.constData());
        if (prefixed)
            key.number = textPrefix(*key.text);
    }
    return key;
}

int compareKeys(const SortKey &a, const SortKey &b, Qt::CaseSensitivity cs, bool localeAware)
{
    if (a.unknown || b.unknown)
        return int(a.unknown) - int(b.unknown);
    if (!a.text)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.number != b.number)
        return quint64(a.number) < quint64(b.number) ? -1 : 1;
    return localeAware ? a.text->localeAwareCompare(*b.text) : a.text->compare(*b.text, cs);
}

} // namespace

MyFilterModel::SortKey MyFilterModel::keyAt(
    int sourceRow, int column, bool integers, bool prefixed) const
{
    if (!registerCell(sourceRow, column))
        return sortKey(cachedValue(sourceRow, column), integers, prefixed);
    // The same key as sortKey() makes of the cell's value, from the arrays
    // the register's model holds.
    SortKey key;
    const int type = m_register->cellType(sourceRow, column);
    if (type == QMetaType::UnknownType) {
        key.unknown = true;
    } else if (integers) {
        key.number = type == QMetaType::LongLong || type == QMetaType::Int
            ? m_register->cellInteger(sourceRow, column)
            : m_register->cell(sourceRow, column).toLongLong();
    } else if ((key.text = m_register->cellText(sourceRow, column))) {
        if (prefixed)
            key.number = textPrefix(*key.text);
    } else {
        // Only texts are ranked as texts: a cell of another type makes the
        // column one of mixed values, never ranked this way.
        key.unknown = true;
    }
    return key;
}

bool MyFilterModel::keyBefore(int a, int b) const
{
    const bool integers = m_rankKind == KeyKind::Integers;
    const int c = compareKeys(keyAt(a, m_rankColumn, integers), keyAt(b, m_rankColumn, integers),
        m_rankCase, m_rankLocaleAware);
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
    // Rows inserted and removed are followed in the ranks as they come, and
    // a reset drops them: only the sort settings need a look here, once for
    // every comparison.
    return m_rankColumn >= 0 && m_rankDescending == (sortOrder() == Qt::DescendingOrder)
        && m_rankCase == sortCaseSensitivity() && m_rankLocaleAware == isSortLocaleAware();
}

const QVector<int> &MyFilterModel::ranks(int column) const
{
    const QAbstractItemModel *source = sourceModel();
    const int n = source ? source->rowCount() : 0;
    if (m_rankColumn == column && ranksMatchSort() && m_ranks.size() == n)
        return m_ranks;
    const bool descending = sortOrder() == Qt::DescendingOrder;
    if (m_rankColumn == column && m_rankKind != KeyKind::Mixed && m_order.size() == n
        && m_rankCase == sortCaseSensitivity() && m_rankLocaleAware == isSortLocaleAware()
        && m_rankDescending != descending) {
        // The same column the other way round: the values keep their order,
        // only rows of equal value swap their sequence.
        const bool integers = m_rankKind == KeyKind::Integers;
        int begin = 0;
        while (begin < n) {
            const SortKey key = keyAt(m_order.at(begin), column, integers);
            int end = begin + 1;
            while (end < n
                && compareKeys(
                       key, keyAt(m_order.at(end), column, integers), m_rankCase, m_rankLocaleAware)
                    == 0)
                ++end;
            std::reverse(m_order.begin() + begin, m_order.begin() + end);
            begin = end;
        }
        m_rankDescending = descending;
        setRanksFromOrder();
        return m_ranks;
    }
    m_ranks.clear();
    m_order.clear();
    m_rankColumn = -1;
    if (n == 0 || column < 0 || column >= source->columnCount())
        return m_ranks;
    // Read first, pointed to after: the cache does not move once loaded.
    if (!m_register)
        for (int r = n - 1; r >= 0; --r)
            cachedValue(r, column);
    KeyKind kind = KeyKind::Mixed;
    bool first = true;
    for (int r = 0; r < n; ++r) {
        const int type = typeAt(r, column);
        if (type == QMetaType::UnknownType)
            continue;
        const KeyKind k = keyKind(type);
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
    m_rankDescending = descending;
    m_rankCase = sortCaseSensitivity();
    m_rankLocaleAware = isSortLocaleAware();
    m_order.resize(n);
    for (int r = 0; r < n; ++r)
        m_order[r] = r;

    if (kind != KeyKind::Mixed) {
        // A strict order over (value, position): sorted once, and kept up to
        // date row by row afterwards. The keys are taken out of the cache
        // first, so that a comparison touches nothing else.
        struct Entry
        {
            SortKey key;
            int row;
        };
        const bool integers = kind == KeyKind::Integers;
        const Qt::CaseSensitivity cs = m_rankCase;
        const bool localeAware = m_rankLocaleAware;
        const bool prefixed = !integers && cs == Qt::CaseSensitive && !localeAware;
        std::vector<Entry> entries(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            entries[size_t(r)] = { keyAt(r, column, integers, prefixed), r };
        const bool desc = m_rankDescending;
        auto before = [cs, localeAware, desc](const Entry &a, const Entry &b) {
            const int c = compareKeys(a.key, b.key, cs, localeAware);
            if (c != 0)
                return c < 0;
            return desc ? a.row > b.row : a.row < b.row;
        };
        // Record ids, and often blank numbers, come in order already.
        if (!std::is_sorted(entries.begin(), entries.end(), before))
            std::sort(entries.begin(), entries.end(), before);
        for (int p = 0; p < n; ++p)
            m_order[p] = entries[size_t(p)].row;
        setRanksFromOrder();
        return m_ranks;
    }

    // Values of several kinds: the proxy's own comparison, which is no
    // strict order, in a stable sort as the proxy does it.
    QVector<QVariant> values(n);
    for (int r = 0; r < n; ++r)
        values[r] = valueAt(r, column);
    const Qt::CaseSensitivity cs = m_rankCase;
    const bool localeAware = m_rankLocaleAware;
    std::stable_sort(m_order.begin(), m_order.end(),
        [&](int a, int b) { return variantLessThan(values[a], values[b], cs, localeAware); });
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
            && !variantLessThan(values[m_order[end - 1]], values[m_order[end]], cs, localeAware))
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
        const int type = typeAt(r, m_rankColumn);
        if (type != QMetaType::UnknownType && keyKind(type) != m_rankKind)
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

bool MyFilterModel::rerankRows(int first, int last)
{
    // A saved record changes a row or a few: each is taken out of the order
    // and put back where its new value belongs, instead of ranking the whole
    // column again at the next comparison.
    constexpr int kFewRows = 64;
    if (m_rankColumn < 0 || m_rankKind == KeyKind::Mixed || last - first + 1 > kFewRows)
        return false;
    const int rows = sourceModel()->rowCount();
    if (m_order.size() != rows || m_ranks.size() != rows || first < 0 || last >= rows)
        return false;
    for (int r = first; r <= last; ++r) {
        const int type = typeAt(r, m_rankColumn);
        if (type != QMetaType::UnknownType && keyKind(type) != m_rankKind)
            return false;
    }
    QVector<int> positions;
    for (int r = first; r <= last; ++r)
        positions << m_ranks.at(r);
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    // Only the places between the first and the last one touched change:
    // as many rows are put back as were taken out, so the rows beyond end
    // where they were.
    int low = positions.last();
    int high = positions.first();
    for (int p : qAsConst(positions))
        m_order.remove(p);
    auto before = [this](int a, int b) { return keyBefore(a, b); };
    for (int r = first; r <= last; ++r) {
        const int at
            = int(std::lower_bound(m_order.begin(), m_order.end(), r, before) - m_order.begin());
        m_order.insert(at, r);
        low = qMin(low, at);
        high = qMax(high, at + (last - first));
    }
    high = qMin(high, rows - 1);
    for (int p = low; p <= high; ++p)
        m_ranks[m_order.at(p)] = p;
    return true;
}

bool MyFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (sortRole() != Qt::DisplayRole || left.column() != right.column()
        || (!m_flatSource && (left.parent().isValid() || right.parent().isValid())))
        return QSortFilterProxyModel::lessThan(left, right);
    const QVector<int> &rank
        = left.column() == m_rankColumn && ranksMatchSort() ? m_ranks : ranks(left.column());
    if (left.row() < rank.size() && right.row() < rank.size())
        return rank.at(left.row()) < rank.at(right.row());
    return variantLessThan(valueAt(left.row(), left.column()), valueAt(right.row(), right.column()),
        sortCaseSensitivity(), isSortLocaleAware());
}

QVariant MyFilterModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid()) {
        const QModelIndex sourceIndex = mapToSource(index);
        int honours = 0;
        if (sourceIndex.isValid())
            honours = valueAt(sourceIndex.row(), ColumnExcellent).toInt();
        return QBrush(honours > 0 ? honoursColor() : QColor(255, 255, 255));
    }
    return QSortFilterProxyModel::data(index, role);
}
