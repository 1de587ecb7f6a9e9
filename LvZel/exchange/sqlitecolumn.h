#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// Reading result rows straight from SQLite through the default connection's
// own handle, for the few readers of a whole register where a query
// object's value of every column of every row costs more than the rest of
// their work. The values come out as Qt's SQLite driver gives them.

// The default connection's SQLite handle, or null when it is not SQLite.
sqlite3 *defaultSqliteHandle();

// Column `column` of the statement's current row as the driver's query
// gives it: NULL a null string, integers qlonglong, reals double, blobs
// QByteArray, texts the string SQLite makes of them in UTF-16.
QVariant sqliteColumnValue(sqlite3_stmt *stmt, int column);

// The same value as text; NULL gives "".
QString sqliteColumnText(sqlite3_stmt *stmt, int column);
