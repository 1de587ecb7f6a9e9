#pragma once

#include <QString>
#include <QVariant>

class QSqlQuery;
class QSqlRecord;

// Plumbing the record dialogs share for the tables keyed by a record's zelId
// (ZelDocuments, ZelFrdo, ...). Every statement binds its values.
namespace RecordRow {

// Reads the row of table whose zelId is this into *row (when given). False
// when there is no such row or the query fails. The table name comes from
// the program's code, never from the user.
bool read(const QString &table, int zelId, QSqlRecord *row);

// The value as it is stored: an empty text goes in as '' and never NULL (an
// empty widget's text may be a null string).
// A text also with any unpaired surrogate replaced (wellFormedText()).
QVariant storedValue(const QVariant &value);

// Replaces every text value bound to query by its wellFormedText(), so that
// what a dialog saves is stored as typed, never merged by SQLite.
void makeBoundTextsWellFormed(QSqlQuery &query);

} // namespace RecordRow
