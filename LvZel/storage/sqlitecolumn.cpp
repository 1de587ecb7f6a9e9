/*
 * Gets the SQLite handle out of a Qt connection, prepares statements on it and turns the columns
 * of the current row into Qt values. The handle still belongs to the connection, while a prepared
 * statement belongs to the caller. Both column readers expect a statement that sqlite3_step() has
 * just placed on a row.
 */
#include "sqlitecolumn.h"

#include "lvlog.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    // The variant holds the pointer itself, so its type name is checked before its storage is read
    // as a sqlite3 pointer.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

sqlite3 *defaultSqliteHandle()
{
    return sqliteHandle(QSqlDatabase::database());
}

sqlite3_stmt *prepareSqlite(sqlite3 *db, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Text with no statement in it, such as a lone comment, prepares without error and gives null
    // with nothing logged.
    if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &stmt, nullptr) != SQLITE_OK) {
        LV_LOG << QString::fromUtf8(sqlite3_errmsg(db)) << statement;
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

namespace {

// A text as the driver makes it: SQLite's own UTF-16 translation, so that
// malformed stored bytes read exactly as through a query object.
QString columnText16(sqlite3_stmt *stmt, int column)
{
    // The length comes in bytes and is halved for QChar: 10 bytes are 5 UTF-16 units.
    return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
        sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar)));
}

} // namespace

QVariant sqliteColumnValue(sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    // The integer policies let SQLite convert the real, which drops the fraction: 2.7 becomes 2.
    case SQLITE_FLOAT:
        switch (precision) {
        case QSql::LowPrecisionInt32:
            return QVariant(sqlite3_column_int(stmt, column));
        case QSql::LowPrecisionInt64:
            return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
        default:
            return QVariant(sqlite3_column_double(stmt, column));
        }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
            sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant(columnText16(stmt, column));
    }
}

QString sqliteColumnText(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        // Empty but not null, unlike the null string sqliteColumnValue() gives.
        return QString(QLatin1String(""));
    case SQLITE_TEXT:
        return columnText16(stmt, column);
    default:
        return sqliteColumnValue(stmt, column).toString();
    }
}
