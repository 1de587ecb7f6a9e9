#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "subjectrows.h"

class QSqlTableModel;
class QTableView;
class QWidget;

// What the supplement and study-certificate dialogs do alike with their
// subject table: the view over the shared model, the drop-down mark editors
// kept open in edit mode and the row buttons.
namespace SubjectTableView {

// Gives the view the model with these horizontal header texts; the key and
// record columns (0 and 1) are hidden, whole rows are selected one at a time.
void setUp(QTableView *view, QSqlTableModel *model, const QStringList &headers);

// Opens a persistent editor on the given columns of every row (again after
// each select(), which closes them all).
void openEditors(QTableView *view, const QList<int> &columns);

// Enables the delete and move buttons as decided.
void showRowButtons(
    const SubjectRows::RowButtons &buttons, QWidget *remove, QWidget *up, QWidget *down);

// Appends a row with these column values and selects it, opening the editors
// on editorColumns of every row. When the row cannot be written the user is
// told and -1 comes back; otherwise the new row.
int addRow(QWidget *parent, QTableView *view, QSqlTableModel *model,
    const QMap<int, QVariant> &values, const QList<int> &editorColumns);

// Asks before deleting the view's current row. True when it was deleted.
bool removeCurrentRow(QWidget *parent, QTableView *view, QSqlTableModel *model);

// Asks before deleting every row of the record in the table; a failed delete
// is shown. Nothing is written when no record is bound. False when the user
// declined.
bool removeAllRows(QWidget *parent, SubjectRows::Table table, int zelId, bool recordLoaded);

// Swaps the current row with the one step rows away (-1 up, 1 down) from
// firstColumn on and selects it; the move buttons follow the new position.
// A failed swap reads the model again, which closes the editors on
// editorColumns, so they are opened again.
void moveCurrentRow(QTableView *view, QSqlTableModel *model, int step, int firstColumn,
    const QList<int> &editorColumns, QWidget *up, QWidget *down);

} // namespace SubjectTableView
