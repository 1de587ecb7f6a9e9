/*
 * Loads subject rows into memory once and then answers lookups by record id without the database.
 * Each distinct text is kept once in m_values; m_rows holds for each record one flat list of
 * indices into it, m_columns of them per row. The constructor fills both straight from SQLite, or
 * through readThroughQuery() when there is no SQLite handle, and the readers turn row and column
 * back into a list position.
 */
#include "subjecttable.h"

#include "database.h"
#include "lvlog.h"
#include "sqlitecolumn.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

QString SubjectTable::detailsQuery()
{
    return QStringLiteral("SELECT zelId, name, rate FROM ZelDetails");
}

QString SubjectTable::detailsViewQuery()
{
    return QStringLiteral("SELECT zelId, name, rate FROM ViewZelDetails");
}

QString SubjectTable::certificatesViewQuery()
{
    return QStringLiteral("SELECT zelId, name, yearRate, finalRate, gosRate FROM ViewZelCertificates");
}

SubjectTable::SubjectTable(const QString &query, int zelId)
{
    const bool one = zelId >= 0;
    // The query becomes a subquery, so the same WHERE fits each of them; a negative zelId reads
    // all records.
    const QString statement
        = one ? QStringLiteral("SELECT * FROM (%1) WHERE zelId = ?").arg(query) : query;
    sqlite3 *db = defaultSqliteHandle();
    if (!db) {
        readThroughQuery(statement, zelId);
        return;
    }
    // A register's million subject rows pass through here before the first
    // row of an export is written. Read straight from SQLite, they take a
    // fraction of the time a query object needs to make a value of every
    // column of every row; the values come out as that query gives them.
    sqlite3_stmt *stmt = prepareSqlite(db, statement);
    if (!stmt)
        return;
    if (one)
        sqlite3_bind_int(stmt, 1, zelId);
    const int columns = sqlite3_column_count(stmt);
    // The first column, zelId, is the key and is not stored: detailsQuery() has 3 columns, so a
    // row takes 2 indices.
    m_columns = columns - 1;
    QHash<QString, int> known;
    // Texts are told apart by their stored bytes; only a new one is made
    // into a string, as the query object would make it.
    std::unordered_map<std::string_view, int> knownBytes;
    // A deque leaves its elements where they are when it grows at the end; a vector would move the
    // strings and leave the keys dangling.
    std::deque<std::string> keptBytes; // what the keys above point into
    int lastId = 0;
    QVector<int> *row = nullptr;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int id = sqlite3_column_type(stmt, 0) == SQLITE_INTEGER
            ? int(sqlite3_column_int64(stmt, 0))
            : sqliteColumnText(stmt, 0).toInt();
        // A record's rows mostly follow each other.
        if (!row || id != lastId) {
            // The lookup may insert and so move the lists, hence the pointer is taken anew at each
            // change of id. A record whose rows come scattered still gets them all in one list.
            row = &m_rows[id];
            lastId = id;
        }
        for (int i = 1; i < columns; ++i) {
            if (sqlite3_column_type(stmt, i) != SQLITE_TEXT) {
                row->append(indexOf(sqliteColumnText(stmt, i), known));
                continue;
            }
            // The text is asked for before its length, as SQLite advises. The bytes belong to the
            // statement and last only until it moves on, so a new key is copied into keptBytes
            // first.
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const std::string_view key(bytes, size_t(sqlite3_column_bytes(stmt, i)));
            auto it = knownBytes.find(key);
            if (it == knownBytes.end()) {
                keptBytes.emplace_back(key);
                it = knownBytes.emplace(keptBytes.back(), indexOf(sqliteColumnText(stmt, i), known))
                         .first;
            }
            row->append(it->second);
        }
    }
    if (rc != SQLITE_DONE)
        LV_LOG << QString::fromUtf8(sqlite3_errmsg(db)) << statement;
    sqlite3_finalize(stmt);
}

// The index is the size of m_values before the append, so the first text gets 0, the next new one
// 1, and a repeat its earlier index.
int SubjectTable::indexOf(const QString &value, QHash<QString, int> &known)
{
    auto it = known.constFind(value);
    if (it == known.constEnd()) {
        it = known.insert(value, m_values.size());
        m_values.append(value);
    }
    return it.value();
}

void SubjectTable::readThroughQuery(const QString &statement, int zelId)
{
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    q.prepare(statement);
    if (zelId >= 0)
        q.addBindValue(zelId);
    if (!Database::exec(q))
        return;
    const int columns = q.record().count();
    m_columns = columns - 1;
    QHash<QString, int> known;
    while (q.next()) {
        QVector<int> &row = m_rows[q.value(0).toInt()];
        for (int i = 1; i < columns; ++i)
            row.append(
                indexOf(q.isNull(i) ? QString(QLatin1String("")) : q.value(i).toString(), known));
    }
}

QVector<QStringList> SubjectTable::rows(int zelId) const
{
    QVector<QStringList> out;
    const auto it = m_rows.constFind(zelId);
    if (it == m_rows.constEnd() || m_columns <= 0)
        return out;
    const QVector<int> &indices = it.value();
    out.reserve(indices.size() / m_columns);
    // With m_columns 2, the list [0, 1, 0, 2] gives two rows, texts 0 and 1, then 0 and 2. A width
    // of 0 would never advance, hence the check above.
    for (int i = 0; i + m_columns <= indices.size(); i += m_columns) {
        QStringList values;
        values.reserve(m_columns);
        for (int k = 0; k < m_columns; ++k)
            values << m_values.at(indices.at(i + k));
        out.append(values);
    }
    return out;
}

int SubjectTable::count(int zelId) const
{
    return m_columns > 0 ? m_rows.value(zelId).size() / m_columns : 0;
}

QString SubjectTable::value(int zelId, int row, int column) const
{
    const auto it = m_rows.constFind(zelId);
    const int at = row * m_columns + column;
    // With 2 columns, row 1, column 1 is position 3. The column needs its own check: column 2 of
    // row 0 would otherwise read the first value of row 1.
    if (it == m_rows.constEnd() || column < 0 || column >= m_columns || row < 0 || at >= it->size())
        return QString(QLatin1String(""));
    return m_values.at(it->at(at));
}
