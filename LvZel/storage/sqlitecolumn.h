#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QtSql/qtsqlglobal.h>

struct sqlite3;
struct sqlite3_stmt;

// Reading result rows straight from SQLite through the default connection's
// own handle, for the few readers of a whole register where a query
// object's value of every column of every row costs more than the rest of
// their work. The values come out as Qt's SQLite driver gives them.
//
// The readers that step the handle themselves, beside QSqlQuery everywhere
// else:
//   RegisterModel (the register's rows, kept by RegisterColumn, which
//     takes integers and texts straight from the statement the way
//     sqliteColumnValue() does and hands everything else to it),
//   ExportRecordSet (the rows of every export),
//   SubjectTable (the subject rows of the exports, grouped by record);
// PrintRecords takes the handle only to tell one open connection from the
// next. The rule they all keep: a value read here is exactly the value Qt's
// driver would give for the same column (sqliteColumnValue), so a reader can
// go back to QSqlQuery, or a new one come here, without any change in what
// the user sees or a file receives.

// The connection's own SQLite handle, or null when its driver is not
// SQLite's.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// The default connection's SQLite handle, or null when it is not SQLite.
sqlite3 *defaultSqliteHandle();

// statement prepared on db, for sqlite3_step; null when it does not prepare
// (the failure is logged). The caller finalizes it.
sqlite3_stmt *prepareSqlite(sqlite3 *db, const QString &statement);

// Column `column` of the statement's current row as the driver's query
// gives it: NULL a null string, integers qlonglong, reals double, blobs
// QByteArray, texts the string SQLite makes of them in UTF-16; reals as the
// connection's numerical precision policy asks.
QVariant sqliteColumnValue(
    sqlite3_stmt *stmt, int column, QSql::NumericalPrecisionPolicy precision = QSql::HighPrecision);

// The same value as text; NULL gives "".
QString sqliteColumnText(sqlite3_stmt *stmt, int column);
