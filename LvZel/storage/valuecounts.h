#pragma once

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

// Counts of the distinct stored values of a column, taken once per
// connection and then kept current by the connection itself: temporary
// triggers on the table add and take away as rows are written, whichever
// code writes them. Everything lives in the connection's temporary schema,
// so the register file keeps its structure and older versions read it as
// before; a reopened connection starts without counts and takes them again
// when first asked.
namespace ValueCounts {

using Counts = QVector<QPair<QVariant, int>>;

// Whether the counts of table's columns are kept this way: the subject
// tables, whose names and marks every subject dialog asks for and whose
// full count means reading millions of index entries.
bool keptFor(const QString &table);

// The stored values of column in table (NULL left out), each with the
// number of rows holding it, in the order of the values. Counts the table
// the first time on this connection (or after the table was rebuilt).
// False when the counts cannot be taken or read (a read-only connection,
// a missing table): the caller counts the table itself then.
bool read(QSqlDatabase db, const QString &table, const QString &column, Counts *counts);

// Drops every kept count of the connection with its triggers, in one
// transaction: before a bulk write (an import of thousands of subject rows),
// which then costs no trigger work per row; the next reader counts afresh.
// Nothing changes when the transaction cannot begin.
void forget(QSqlDatabase db);

} // namespace ValueCounts
