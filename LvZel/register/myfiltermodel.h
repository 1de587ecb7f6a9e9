#pragma once

#include "filterstate.h"

#include <QColor>
#include <QSortFilterProxyModel>

// The proxy between the register view of the database (ViewZelDocuments) and
// the register table: shows the records that pass the filter and paints the
// rows of honours records gold. Source columns: 0 zelId, 1 fio, 2 class label,
// 3 zelNumber, 4 issueDate, 5 isExcellent, 6 customComment.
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

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QColor honoursColor() { return QColor(255, 215, 0); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    FilterState m_criteria;
};
