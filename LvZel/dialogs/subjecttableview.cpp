#include "subjecttableview.h"

#include <QHeaderView>
#include <QSqlTableModel>
#include <QTableView>

namespace SubjectTableView {

void setUp(QTableView *view, QSqlTableModel *model, const QStringList &headers)
{
    for (int c = 0; c < headers.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, headers.at(c), Qt::EditRole);
    view->setModel(model);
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

} // namespace SubjectTableView
