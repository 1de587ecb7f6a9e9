#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The FRDO row of a record (table ZelFrdo, one row a record) as the FRDO
// dialog reads and writes it, and the values auto-fill derives from the
// record. Every value is a bound parameter.
namespace FrdoRow {

// The 26 columns the dialog writes: every column but zelId and birthPlace.
const QStringList &editedColumns();

// "fio1 fio2 fio3" of the record into *names; false when no record has the
// id or the query fails.
bool documentNames(int zelId, QString *names);

// The record's ZelDocuments row into *row; false when there is none.
bool document(int zelId, QSqlRecord *row);

// The record's ZelFrdo row into *row; false when it has none.
bool load(int zelId, QSqlRecord *row);

// Makes sure the record has a row (an existing one is left as it is).
bool ensureRow(int zelId);

// Writes the edited columns (values keyed by the names of editedColumns(),
// each one required) into the record's row; false unless the row was
// written.
bool save(int zelId, const QVariantMap &values);

// What auto-fill puts into the form; an empty optional leaves a field as it
// is.
struct AutoFill
{
    bool female = false; // check "Жен."; false leaves the sex as it is
    QString docSerial;
    QString docNumber;
    QString docName;
    std::optional<QString> studyPeriod;
    std::optional<QString> yearElistment;
    std::optional<QString> educationLevel;
    QString docType; // set also when empty
    bool duplicate = false; // "Дубликат", else "Оригинал"
    QString fio1orig;
    QString fio2orig;
    QString fio3orig;
};

// The values for a record's ZelDocuments row.
AutoFill autoFill(const QSqlRecord &document);

} // namespace FrdoRow
