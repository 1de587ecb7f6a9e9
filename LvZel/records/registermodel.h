#pragma once

#include "registercolumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <QVector>

// The register's rows as the database view ViewZelDocuments gives them, in
// record-id order, read-only: columns 0 zelId, 1 fio, 2 class label,
// 3 zelNumber, 4 issueDate, 5 isExcellent, 6 customComment, each value as
// the SQL driver returns it (the types a QSqlTableModel over the view shows).
// The values are held by column and by type (RegisterColumn): a register of
// a few hundred thousand records is read without a value object per cell.
//
// select() re-reads everything, as the SQL table model did. After a copy, a
// delete or an import only the records concerned are read or dropped, so the
// register follows a change of a few records without reading tens of
// thousands again; the rows then equal what a fresh select() gives.
class RegisterModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RegisterModel(QObject *parent = nullptr);
    ~RegisterModel() override;

    // Re-reads the register: the first rows at once, the rest on fetchMore()
    // (like the SQL table model, which also fetches in steps). False when the
    // query failed; the model is then empty.
    bool select();
    // Re-reads the whole register in one pass, as a table that shows it all
    // needs it. When it finds the records held (the same ids), only the rows
    // that changed are told (dataChanged), a handful at most; otherwise the
    // model is reset.
    bool selectAll();

    // Re-reads the given records: one that is new to the model is inserted
    // at its place, one that changed is updated, one that is gone (deleted,
    // or now a record template) is removed. False when the query failed.
    bool refreshRecords(const QList<int> &ids);
    // Drops the rows of the given records (ids not shown are ignored).
    void removeRecords(const QList<int> &ids);
    // Appends the records stored after the last one the model holds (as an
    // import adds them). Returns the number of rows added, -1 when the query
    // failed.
    int selectNewRecords();

    // The row of a record id, -1 when the model does not hold it.
    int rowOfId(int id) const;
    // The value at (row, column) of a valid cell, without a model index:
    // what data() gives for the display role.
    QVariant cell(int row, int column) const { return m_columns.at(column).value(row); }
    // The type id of cell(row, column).
    int cellType(int row, int column) const { return m_columns.at(column).type(row); }
    // The held text of a text (or NULL) cell, null for other cells; valid
    // until the model changes.
    const QString *cellText(int row, int column) const { return m_columns.at(column).text(row); }
    // The integer of a cell whose type is an integer one.
    qint64 cellInteger(int row, int column) const { return m_columns.at(column).integer(row); }

    QModelIndex index(
        int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
        int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    // The view's select with the given tail (WHERE/ORDER BY).
    static QString selectStatement(const QString &tail);
    // Appends every row of the view's select with the given tail to
    // ids/columns (one RegisterColumn a view column); false when the
    // statement failed (the rows read before the failure stay appended).
    // reserve: room for that many rows made first.
    static bool readView(const QString &tail, QVector<qint64> *ids,
        QVector<RegisterColumn> *columns, int reserve = 0);
    // The most rows the view can give: the highest record id, read from the
    // primary key without a scan (0 when unknown).
    static int rowBound();
    // A reset to the first limit rows (all when negative).
    bool reset(int limit);
    // Re-reads every row in place when the view holds the records held
    // (the same ids): the rows whose values changed are put in place and
    // told to the views row by row. False, changing nothing, when the
    // records differ, too many changed for that to be the cheaper way, or
    // the read failed: the caller then resets.
    bool rereadInPlace();
    // Appends the records after the last one held; their number, -1 when
    // the query failed.
    int appendNewRecords();
    // Reads the rest of a select() that stopped after its first rows.
    void fetchAll();
    void insertRows(int row, const QVector<qint64> &ids, const QVector<RegisterColumn> &columns);
    void removeRowRun(int first, int last);

    QVector<qint64> m_ids; // the record id of every row, ascending
    QVector<RegisterColumn> m_columns; // the values, column by column
    QVector<QVariant> m_headers;
    bool m_more = false; // select() stopped after its first rows
    static const int m_columnCount;
};
