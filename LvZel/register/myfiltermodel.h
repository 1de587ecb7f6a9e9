#pragma once

#include "filterstate.h"

#include <QColor>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVector>

class RegisterModel;

// Benchmark guarding its ranks and row cache: bench_register (sorts, filters, refreshes).
//
// The proxy between the register view of the database (ViewZelDocuments) and
// the register table: shows the records that pass the filter and paints the
// rows of honours records gold. Source columns: 0 zelId, 1 fio, 2 class label,
// 3 zelNumber, 4 issueDate, 5 isExcellent, 6 customComment.
//
// Filtering and sorting judge every row of the register at each change, so
// the display values of the source rows are read without model indexes:
// straight from the register's model, or from a cache that follows the
// changes of any other source; the comparison is that of
// QSortFilterProxyModel.
// A sort ranks the rows of its column once, so that a re-sort compares two
// integers, and a filter change filters again without sorting the register
// anew; rows inserted or removed in the source are placed into the ranks
// instead of ranking the whole register again.
class MyFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum SourceColumn {
        ColumnId = 0,
        ColumnFio = 1,
        ColumnClass = 2,
        ColumnNumber = 3,
        ColumnIssueDate = 4,
        ColumnExcellent = 5,
        ColumnComment = 6,
    };

    explicit MyFilterModel(QObject *parent = nullptr);
    ~MyFilterModel() override;

    // The current filter; neutral at first.
    const FilterState &criteria() const { return m_criteria; }
    // Replaces the criteria by those of the list and filters every row again.
    void setFilterList(const FilterListType &list);
    void setCriteria(const FilterState &criteria);

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QColor honoursColor() { return QColor(255, 215, 0); }

    // A sorted cell's value made ready to compare (the source file's own).
    struct SortKey;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    struct CachedRow {
        quint64 loaded = 0; // bit c: values[c] is read
        QVector<QVariant> values; // display values of the source columns
    };

    // How the values of the sorted column compare: as texts, as signed
    // integers (both strict orders, so ranks can follow inserted and removed
    // rows), or by the proxy's general rule (ranks are then made anew after
    // every change of rows).
    enum class KeyKind { Texts, Integers, Mixed };

    // The display value of a source cell, read once (from a source other
    // than the register's model).
    const QVariant &cachedValue(int sourceRow, int column) const;
    // The display value of a source cell; the register's model is read
    // where it holds its values.
    bool registerCell(int sourceRow, int column) const;
    QVariant valueAt(int sourceRow, int column) const;
    int typeAt(int sourceRow, int column) const;
    QString textAt(int sourceRow, int column) const;
    // The sort key of a source cell, pointing into the held values.
    SortKey keyAt(int sourceRow, int column, bool integers, bool prefixed = false) const;
    // The rank of every source row in the order of column; empty when the
    // sort is not the plain display-value sort this cache can rank.
    const QVector<int> &ranks(int column) const;
    bool ranksMatchSort() const;
    static KeyKind keyKind(int type);
    // Whether row a comes before row b in the rank order of a plain column:
    // by value, rows of equal value by source position (the other way round
    // for a descending sort, so that a descending sort keeps them in source
    // order, as a stable sort does).
    bool keyBefore(int a, int b) const;
    void setRanksFromOrder() const;
    // Places inserted rows into the rank order; false when the ranks must
    // be made anew instead.
    bool insertIntoRanks(int first, int last);
    bool removeFromRanks(int first, int last);
    // Places rows whose values changed anew in the kept order; false when
    // the order must be ranked again instead.
    bool rerankRows(int first, int last);
    void clearCache();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    FilterState m_criteria;
    mutable QVector<CachedRow> m_cache;
    mutable QVariant m_scratch;
    mutable QVector<int> m_order; // source rows in rank order
    mutable QVector<int> m_ranks; // the inverse of m_order
    mutable int m_rankColumn = -1; // -1: m_ranks is stale
    mutable KeyKind m_rankKind = KeyKind::Mixed;
    mutable Qt::CaseSensitivity m_rankCase = Qt::CaseSensitive;
    mutable bool m_rankLocaleAware = false;
    mutable bool m_rankDescending = false;
    bool m_flatSource = false;
    QPointer<RegisterModel> m_register; // the source, when it is the register's model
    QList<QMetaObject::Connection> m_sourceConnections;
};
