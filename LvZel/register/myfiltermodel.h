#pragma once

#include "filterstate.h"

#include <QColor>
#include <QSortFilterProxyModel>
#include <QVector>

// The proxy between the register view of the database (ViewZelDocuments) and
// the register table: shows the records that pass the filter and paints the
// rows of honours records gold. Source columns: 0 zelId, 1 fio, 2 class label,
// 3 zelNumber, 4 issueDate, 5 isExcellent, 6 customComment.
//
// Filtering and sorting judge every row of the register at each change, so
// the display values of the source rows are kept in a cache that follows the
// source model's changes; the comparison is that of QSortFilterProxyModel.
// A sort ranks the rows of its column once, so that a re-sort compares two
// integers, and a filter change filters again without sorting the register
// anew.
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

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    struct CachedRow {
        quint64 loaded = 0; // bit c: values[c] is read
        QVector<QVariant> values; // display values of the source columns
    };

    // The display value of a source cell, read once.
    const QVariant &cachedValue(int sourceRow, int column) const;
    // The rank of every source row in the order of column; empty when the
    // sort is not the plain display-value sort this cache can rank.
    const QVector<int> &ranks(int column) const;
    void clearCache();
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    FilterState m_criteria;
    mutable QVector<CachedRow> m_cache;
    mutable QVariant m_scratch;
    mutable QVector<int> m_ranks;
    mutable int m_rankColumn = -1; // -1: m_ranks is stale
    mutable Qt::CaseSensitivity m_rankCase = Qt::CaseSensitive;
    mutable bool m_rankLocaleAware = false;
    mutable bool m_rankDescending = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};
