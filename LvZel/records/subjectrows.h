#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlRecord;
class QSqlTableModel;

// The database side of the subject tables of a record (ZelDetails,
// ZelCertificates) as the supplement and study-certificate dialogs edit
// them through the shared table models. Every statement binds its values.
namespace SubjectRows {

// The two subject tables of a record.
enum Table {
    DetailsTable, // ZelDetails: the supplement's subjects and marks
    CertificatesTable, // ZelCertificates: the study certificate's subjects and marks
};

// The shared table model of the table (Database::tableModel), as it stands:
// neither filtered nor selected here.
QSqlTableModel *tableModel(Table table);

// The model filter that shows the rows of one record. An id that names no
// record gives a filter that matches nothing, never another record's rows.
QString recordFilter(int zelId, bool recordFound);

// Reads the record's ZelDocuments row into *row. False when the id is not
// above 0, the record does not exist or the query fails.
bool documentRow(int zelId, QSqlRecord *row);

// How many rows of ZelDetails of the record carry exactly this name (case
// matters). A failed query counts 0.
int detailNameCount(const QString &name, int zelId);

// Appends one row to the model with the given column values and writes it
// at once. On failure the model drops the pending row and -1 comes back;
// otherwise the new row's index in the model.
int appendRow(QSqlTableModel *model, const QMap<int, QVariant> &values);

// Runs swap, which exchanges the contents of two rows of the model through
// its fields (the generic row swap beside the table widgets), so that what
// it writes goes in one transaction. On failure the model is read again and
// false comes back.
bool swapRows(QSqlTableModel *model, const std::function<void()> &swap);

// Deletes every row of the record in the table with one statement.
bool deleteAll(Table table, int zelId);

// UPDATE ZelDocuments SET addInfo: false unless the record's row was written.
bool saveAddInfo(int zelId, const QString &addInfo);

// UPDATE ZelDocuments SET fio1_, fio2_, fio3_: false unless the record's row
// was written.
bool saveDativeNames(int zelId, const QString &f1, const QString &f2, const QString &f3);

// Which of a subject table's buttons are enabled for the activated row.
struct RowButtons
{
    bool remove = false;
    bool up = false;
    bool down = false;
};
RowButtons rowButtons(bool indexValid, int currentRow, int rowCount);

} // namespace SubjectRows
