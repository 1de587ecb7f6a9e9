#include "registermodel.h"

#include "database.h"
#include "documentrecords.h"
#include "lvlog.h"
#include "sqlitecolumn.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace {

const char *const kColumns[]
    = { "zelId", "fio", "classNumber", "zelNumber", "issueDate", "isExcellent", "customComment" };
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));
// As many rows as the SQL table model reads before its first fetch.
constexpr int kFirstBatch = 256;
// Beyond this many separate runs of rows a removal is told to the views as
// one reset instead of a signal per run.
constexpr int kMaxRemovedRuns = 64;

} // namespace

const int RegisterModel::m_columnCount = kColumnCount;

RegisterModel::RegisterModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(kColumnCount)
    , m_headers(kColumnCount)
{
}

RegisterModel::~RegisterModel() = default;

QString RegisterModel::selectStatement(const QString &tail)
{
    QStringList columns;
    for (const char *c : kColumns)
        columns << QString::fromLatin1(c);
    return QStringLiteral("SELECT %1 FROM ViewZelDocuments %2")
        .arg(columns.join(QStringLiteral(", ")), tail);
}

int RegisterModel::rowBound()
{
    sqlite3 *handle = defaultSqliteHandle();
    if (!handle)
        return 0;
    sqlite3_stmt *stmt = prepareSqlite(handle, QStringLiteral("SELECT COUNT(*) FROM ZelDocuments"));
    if (!stmt)
        return 0;
    qint64 rows = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return int(qBound<qint64>(0, rows, std::numeric_limits<int>::max() / 16));
}

bool RegisterModel::readView(
    const QString &tail, QVector<qint64> *ids, QVector<RegisterColumn> *columns, int reserve)
{
    const QString statement = selectStatement(tail);
    const QSqlDatabase db = QSqlDatabase::database();
    if (columns->size() != kColumnCount)
        columns->resize(kColumnCount);
    if (reserve > 0) {
        ids->reserve(ids->size() + reserve);
        for (RegisterColumn &column : *columns)
            column.reserve(column.size() + reserve);
    }
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        // Another driver: through a query object, as Qt converts the values.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(statement)) {
            LV_LOG << query.lastError().text() << statement;
            return false;
        }
        while (query.next()) {
            ids->append(query.value(0).toLongLong());
            for (int c = 0; c < kColumnCount; ++c)
                (*columns)[c].append(query.value(c));
        }
        return true;
    }
    // The statement straight on the connection's handle: the register is
    // read whole, and the query object's per-row cache of every value would
    // be one more copy of all of it.
    sqlite3_stmt *stmt = prepareSqlite(handle, statement);
    if (!stmt)
        return false;
    const QSql::NumericalPrecisionPolicy precision = db.numericalPrecisionPolicy();
    RegisterColumn *const column = columns->data();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < kColumnCount; ++c)
            column[c].appendSqlite(stmt, c, precision);
        // The ids as the cell gives them: a value of another type counts as
        // its number, as QVariant::toLongLong() reads it.
        const int last = column[0].size() - 1;
        ids->append(column[0].type(last) == QMetaType::LongLong
                ? column[0].integer(last)
                : column[0].value(last).toLongLong());
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        LV_LOG << QString::fromUtf8(sqlite3_errmsg(handle)) << statement;
    sqlite3_finalize(stmt);
    return ok;
}

bool RegisterModel::select()
{
    return reset(kFirstBatch);
}

bool RegisterModel::selectAll()
{
    return reset(-1);
}

bool RegisterModel::reset(int limit)
{
    // A re-read of the whole register that finds the same records: only
    // the rows that changed are told to the views, which then keep their
    // order, filter, selection and scroll position instead of sorting and
    // laying out tens of thousands of rows again for the same rows.
    if (limit < 0 && !m_more && !m_ids.isEmpty() && rereadInPlace())
        return true;

    beginResetModel();
    m_ids = QVector<qint64>();
    m_columns = QVector<RegisterColumn>(kColumnCount);
    m_more = false;
    // The view scans the records in id order; saying so costs nothing and
    // fixes the order the row-by-row changes below keep.
    QString tail = QStringLiteral("ORDER BY zelId");
    if (limit >= 0)
        tail += QStringLiteral(" LIMIT %1").arg(limit);
    // Room for every row first: grown step by step, the arrays would be
    // copied over and over while the register is read.
    int reserve = rowBound();
    if (limit >= 0)
        reserve = qMin(reserve, limit);
    const bool ok = readView(tail, &m_ids, &m_columns, reserve);
    if (ok) {
        m_more = limit >= 0 && m_ids.size() == limit;
        // Templates and a failed count leave room unused.
        m_ids.squeeze();
        for (RegisterColumn &column : m_columns)
            column.trim();
    } else {
        m_ids.clear();
        m_columns = QVector<RegisterColumn>(kColumnCount);
    }
    endResetModel();
    return ok;
}

bool RegisterModel::rereadInPlace()
{
    // Beyond this many changed rows one reset costs the views less than
    // placing each row anew.
    constexpr int kMaxChangedRows = 64;
    const QSqlDatabase db = QSqlDatabase::database();
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return false;
    // A record stored after the last one held (as another writer adds
    // them) makes the records differ: known without reading the view.
    if (sqlite3_stmt *max
        = prepareSqlite(handle, QStringLiteral("SELECT MAX(zelId) FROM ZelDocuments"))) {
        const bool newer
            = sqlite3_step(max) == SQLITE_ROW && sqlite3_column_int64(max, 0) > m_ids.last();
        sqlite3_finalize(max);
        if (newer)
            return false;
    }
    sqlite3_stmt *stmt = prepareSqlite(handle, selectStatement(QStringLiteral("ORDER BY zelId")));
    if (!stmt)
        return false;
    const QSql::NumericalPrecisionPolicy precision = db.numericalPrecisionPolicy();
    // The rows read are compared with the rows held where they are; only
    // the changed ones are made.
    QVector<int> changed;
    QVector<RegisterColumn> changedColumns(kColumnCount);
    int row = 0;
    bool same = true;
    int rc;
    while (same && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (row >= m_ids.size() || sqlite3_column_type(stmt, 0) != SQLITE_INTEGER
            || sqlite3_column_int64(stmt, 0) != m_ids.at(row)) {
            same = false;
            break;
        }
        for (int c = 0; c < kColumnCount; ++c) {
            if (m_columns.at(c).sameAsSqlite(row, stmt, c, precision))
                continue;
            if (changed.size() == kMaxChangedRows) {
                same = false;
                break;
            }
            changed << row;
            for (int k = 0; k < kColumnCount; ++k)
                changedColumns[k].appendSqlite(stmt, k, precision);
            break;
        }
        ++row;
    }
    sqlite3_finalize(stmt);
    if (!same || rc != SQLITE_DONE || row != m_ids.size())
        return false;
    for (int k = 0; k < changed.size(); ++k) {
        const int at = changed.at(k);
        for (int c = 0; c < kColumnCount; ++c)
            m_columns[c].setRow(at, changedColumns.at(c), k);
        emit dataChanged(index(at, 0), index(at, kColumnCount - 1));
    }
    return true;
}

bool RegisterModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void RegisterModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    // The rest in one step: the register is always shown whole, and one
    // insertion costs the views far less than hundreds of small ones. Read
    // anew after the last record held, so no statement stays open between
    // the calls.
    m_more = false;
    appendNewRecords();
}

void RegisterModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

int RegisterModel::appendNewRecords()
{
    const qint64 last = m_ids.isEmpty() ? 0 : m_ids.last();
    QVector<qint64> ids;
    QVector<RegisterColumn> columns;
    if (!readView(QStringLiteral("WHERE zelId > %1 ORDER BY zelId").arg(last), &ids, &columns))
        return -1;
    insertRows(m_ids.size(), ids, columns);
    return ids.size();
}

void RegisterModel::insertRows(
    int row, const QVector<qint64> &ids, const QVector<RegisterColumn> &columns)
{
    if (ids.isEmpty())
        return;
    beginInsertRows(QModelIndex(), row, row + ids.size() - 1);
    if (row == m_ids.size()) {
        m_ids += ids;
    } else {
        m_ids.insert(row, ids.size(), 0);
        std::copy(ids.cbegin(), ids.cend(), m_ids.begin() + row);
    }
    for (int c = 0; c < kColumnCount; ++c)
        m_columns[c].insertRows(row, columns.at(c));
    endInsertRows();
}

void RegisterModel::removeRowRun(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
    m_ids.remove(first, last - first + 1);
    for (RegisterColumn &column : m_columns)
        column.removeRows(first, last - first + 1);
    endRemoveRows();
}

int RegisterModel::rowOfId(int id) const
{
    const auto it = std::lower_bound(m_ids.cbegin(), m_ids.cend(), qint64(id));
    return it != m_ids.cend() && *it == id ? int(it - m_ids.cbegin()) : -1;
}

bool RegisterModel::refreshRecords(const QList<int> &ids)
{
    if (ids.isEmpty())
        return true;
    fetchAll();
    QVector<qint64> readIds;
    QVector<RegisterColumn> readColumns;
    // Only integers go into the statement.
    if (!readView(QStringLiteral("WHERE zelId IN (%1) ORDER BY zelId").arg(documentIdList(ids)),
            &readIds, &readColumns))
        return false;

    for (int k = 0; k < readIds.size(); ++k) {
        const auto it = std::lower_bound(m_ids.cbegin(), m_ids.cend(), readIds.at(k));
        const int row = int(it - m_ids.cbegin());
        if (it != m_ids.cend() && *it == readIds.at(k)) {
            for (int c = 0; c < kColumnCount; ++c)
                m_columns[c].setRow(row, readColumns.at(c), k);
            emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
        } else {
            QVector<RegisterColumn> one(kColumnCount);
            for (int c = 0; c < kColumnCount; ++c)
                one[c].appendRows(readColumns.at(c), k, 1);
            insertRows(row, { readIds.at(k) }, one);
        }
    }
    QList<int> gone;
    for (int id : ids)
        if (!std::binary_search(readIds.cbegin(), readIds.cend(), qint64(id)))
            gone << id;
    removeRecords(gone);
    return true;
}

void RegisterModel::removeRecords(const QList<int> &ids)
{
    fetchAll();
    QVector<int> rows;
    for (int id : ids) {
        const int row = rowOfId(id);
        if (row >= 0)
            rows << row;
    }
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // Runs of neighbouring rows, last run first so the earlier rows keep
    // their numbers.
    QVector<QPair<int, int>> runs;
    for (int row : qAsConst(rows)) {
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append(qMakePair(row, row));
    }
    if (runs.size() > kMaxRemovedRuns) {
        beginResetModel();
        for (int k = runs.size() - 1; k >= 0; --k) {
            const int first = runs.at(k).first;
            const int count = runs.at(k).second - first + 1;
            m_ids.remove(first, count);
            for (RegisterColumn &column : m_columns)
                column.removeRows(first, count);
        }
        endResetModel();
        return;
    }
    for (int k = runs.size() - 1; k >= 0; --k)
        removeRowRun(runs.at(k).first, runs.at(k).second);
}

int RegisterModel::selectNewRecords()
{
    fetchAll();
    return appendNewRecords();
}

QModelIndex RegisterModel::index(int row, int column, const QModelIndex &parent) const
{
    // Without the base's virtual row and column counts: a sort asks for an
    // index twice in every comparison.
    if (parent.isValid() || row < 0 || row >= m_ids.size() || column < 0 || column >= kColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

int RegisterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ids.size();
}

int RegisterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RegisterModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid()
        || index.model() != this)
        return QVariant();
    return m_columns.at(index.column()).value(index.row());
}

QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < kColumnCount
        && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QVariant &set = m_headers.at(section);
        // Without a header of its own a column is headed by its name, as in
        // the SQL models.
        return set.isValid() ? set : QVariant(QString::fromLatin1(kColumns[section]));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RegisterModel::setHeaderData(
    int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags RegisterModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
