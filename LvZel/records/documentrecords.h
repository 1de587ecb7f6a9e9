#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Record operations on the register's tables, shared by the register table
// and the record dialogs. SQL only: no widget, no question to the user.

// The ids as a list for an SQL statement ("1, 2, 3"): integers only, so it
// may go into a statement's text.
QString documentIdList(const QList<int> &sqlDocIds);

// Inserts a copy of the record (surname prefixed with "КОПИЯ "; other names,
// blank number and comments left empty). Returns the new record's id, or -1
// when no row was inserted (unknown id, failed statement).
int copyDocumentRecord(int sqlDocId);

// Adds copies of the source record's subjects, study-certificate rows and
// FRDO row to the target record. Rows are only added; a target that already
// has an FRDO row keeps it. Opens no transaction: the caller holds one, so
// that a failure part-way leaves nothing behind. Returns whether all three
// statements succeeded.
bool copyDocumentDetailRecords(int sourceSqlDocId, int targetSqlDocId);

// Deletes the records and their rows in ZelDetails, ZelFrdo and
// ZelCertificates, all or nothing. An empty list does nothing and succeeds.
bool deleteDocumentRecords(const QList<int> &sqlDocIds);

// Fills the records from the record template: replaces their subjects by the
// template's, adds its study-certificate rows and FRDO row (where the record
// has none), and copies the template's non-empty values of the fillable
// columns (never names, birth date, key, template flag or edit time). All or
// nothing: returns false when the template is unknown or a statement failed
// (nothing is changed then); *templateFound tells the two apart.
bool fillDocumentsFromTemplate(
    int templateSqlId, const QList<int> &sqlDocIds, bool *templateFound = nullptr);

// The columns a record template fills, in table order.
QStringList templateFillColumns();

// A record template as the template list shows it.
struct DocumentTemplate
{
    int zelId = 0;
    QString name; // fio1: a template's name is kept as its surname
};

// Every record template, in the order the register gives them. A failed
// query gives none.
QList<DocumentTemplate> documentTemplates();

// What the blank check compares with the kind of blank: the record's honours
// flag (set by any non-zero number and any text but "", "0" and "false") and
// its class as a whole number (0 when it is none). False when no record has
// the id or the query fails; the values are left as they were then.
bool documentHonoursAndClass(int sqlDocId, bool *isExcellent, int *classNumber);
