#pragma once

#include <QList>
#include <QStringList>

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

} // namespace SubjectTableView
