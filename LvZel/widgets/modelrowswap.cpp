/*
 * Swaps two rows cell by cell through the model's own data() and setData(), so cells left of
 * firstColumn stay where they are.
 */
#include "modelrowswap.h"

#include <QAbstractItemModel>

void swapModelRows(QAbstractItemModel *model, int a, int b, int firstColumn)
{
    if (!model)
        return;
    const int rows = model->rowCount();
    if (a < 0 || b < 0 || a >= rows || b >= rows)
        return;
    for (int c = firstColumn; c < model->columnCount(); ++c) {
        const QModelIndex ia = model->index(a, c);
        const QModelIndex ib = model->index(b, c);
        // Both values are read before either write; otherwise the second write would only copy
        // back the value just stored.
        const QVariant va = model->data(ia, Qt::DisplayRole);
        const QVariant vb = model->data(ib, Qt::DisplayRole);
        model->setData(ia, vb, Qt::EditRole);
        model->setData(ib, va, Qt::EditRole);
    }
}
