/*
 * Connects a subject table view to its SQL model and carries out the actions of its row buttons.
 * The functions keep no state of their own: the caller passes view and model each time, and
 * setUp() has to run first, since openEditors() takes the model from the view. Writes go through
 * SubjectRows or the model, while this code asks the user, reports failures and brings selection,
 * editors and buttons back in step.
 */
#include "subjecttableview.h"

#include "messagebox.h"
#include "modelrowswap.h"

#include <QHeaderView>
#include <QSqlTableModel>
#include <QTableView>

namespace SubjectTableView {

void setUp(QTableView *view, QSqlTableModel *model, const QStringList &headers)
{
    // Headers go by position from column 0, so the list must also hold texts for the two columns
    // hidden below.
    for (int c = 0; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::EditRole);
    view->setModel(model);
    // Columns can be hidden only once the model has supplied them, hence after setModel().
    view->hideColumn(0);
    view->hideColumn(1);
    view->resizeColumnsToContents();
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void openEditors(QTableView *view, const QList<int> &columns)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column : columns)
            view->openPersistentEditor(model->index(row, column));
}

void showRowButtons(
    const SubjectRows::RowButtons &buttons, QWidget *remove, QWidget *up, QWidget *down)
{
    remove->setEnabled(buttons.remove);
    up->setEnabled(buttons.up);
    down->setEnabled(buttons.down);
}

int addRow(QWidget *parent, QTableView *view, QSqlTableModel *model,
    const QMap<int, QVariant> &values, const QList<int> &editorColumns)
{
    const int row = SubjectRows::appendRow(model, values);
    // A negative row means nothing was appended, so view and selection stay untouched.
    if (row < 0) {
        MessageBox::warning(parent, QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось добавить учебный предмет."));
        return -1;
    }
    openEditors(view, editorColumns);
    view->selectRow(row);
    view->resizeColumnsToContents();
    return row;
}

bool removeCurrentRow(QWidget *parent, QTableView *view, QSqlTableModel *model)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return false;
    // Cancel is the default: a stray Enter must not delete a subject.
    const auto answer = MessageBox::show(parent, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        QStringLiteral("Вы уверены, что хотите удалить выделенный учебный предмет?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    model->removeRow(current.row());
    return true;
}

bool removeAllRows(QWidget *parent, SubjectRows::Table table, int zelId, bool recordLoaded)
{
    const auto answer = MessageBox::show(parent, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        QStringLiteral("Вы уверены, что точно хотите удалить ВСЕ учебные предметы?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    // The result tells only that the user agreed: it is true as well when no record is loaded or
    // the delete failed.
    if (recordLoaded && !SubjectRows::deleteAll(table, zelId))
        MessageBox::warning(parent, QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось удалить учебные предметы."));
    return true;
}

void moveCurrentRow(QTableView *view, QSqlTableModel *model, int step, int firstColumn,
    const QList<int> &editorColumns, QWidget *up, QWidget *down)
{
    const int row = view->currentIndex().row();
    const int target = row + step;
    // With three rows, moving row 0 up gives target -1 and moving row 2 down gives 3; both stop
    // here. Without a current row, row is -1 and a step of 1 would give the valid target 0, so row
    // needs its own test.
    if (row < 0 || target < 0 || target >= model->rowCount())
        return;
    if (!SubjectRows::swapRows(model, [&] { swapModelRows(model, row, target, firstColumn); }))
        openEditors(view, editorColumns);
    view->selectRow(target);
    // A row stays selected after the move, so the delete button needs no change.
    const SubjectRows::RowButtons buttons
        = SubjectRows::rowButtons(true, target, model->rowCount());
    up->setEnabled(buttons.up);
    down->setEnabled(buttons.down);
}

} // namespace SubjectTableView
