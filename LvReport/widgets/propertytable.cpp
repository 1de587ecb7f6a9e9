/*
 * Turns Tab, Shift+Tab and typing into work on the value column. moveCursor() asks typedRows()
 * which rows take typed text and lets nextValueRow() choose the target, while edit() makes a
 * similar test before it redirects a keystroke from a name. Whatever they do not handle goes to
 * QTableWidget.
 */
#include "propertytable.h"

#include <algorithm>

namespace {
constexpr int kValueColumn = 1;
}

PropertyTable::PropertyTable(QWidget *parent)
    : QTableWidget(parent)
{
    setEditTriggers(editTriggers() | QAbstractItemView::AnyKeyPressed);
}

int PropertyTable::nextValueRow(const QVector<bool> &typed, int row, int step)
{
    const int count = typed.size();
    if (count == 0 || (step != 1 && step != -1))
        return -1;
    // A start just outside the table is allowed: with 3 rows, -1 going forward reaches row 0 and 3
    // going back reaches row 2.
    int r = std::clamp(row, -1, count);
    for (int i = 0; i < count; ++i) {
        // Adding count keeps the remainder from going negative: row 0 going back in 4 rows gives
        // (-1 % 4 + 4) % 4 = 3. From a row inside the table the last of the count steps is that
        // row itself, so a lone typed row finds itself again.
        r = ((r + step) % count + count) % count;
        if (typed[r])
            return r;
    }
    return -1;
}

QVector<bool> PropertyTable::typedRows() const
{
    QVector<bool> typed(rowCount(), false);
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, kValueColumn);
        // A cell that holds a widget is passed over even when its item is editable.
        typed[row] = !isRowHidden(row) && cell && (cell->flags() & Qt::ItemIsEditable)
            && !cellWidget(row, kValueColumn);
    }
    return typed;
}

QModelIndex PropertyTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (cursorAction == MoveNext || cursorAction == MovePrevious) {
        // Tab from a name goes to its own value first, as from the cell
        // before it.
        const QModelIndex current = currentIndex();
        int row = current.isValid() ? current.row() : -1;
        const int step = cursorAction == MoveNext ? 1 : -1;
        // From the name in row 2 the search starts at row 1, so the step forward tries row 2
        // first.
        if (current.isValid() && current.column() != kValueColumn && step == 1)
            row -= 1;
        const int next = nextValueRow(typedRows(), row, step);
        if (next >= 0)
            return model()->index(next, kValueColumn, rootIndex());
    }
    return QTableWidget::moveCursor(cursorAction, modifiers);
}

bool PropertyTable::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Typing on a row's name edits the row's value.
    if (trigger == AnyKeyPressed && index.isValid() && index.column() != kValueColumn) {
        const QModelIndex value = index.siblingAtColumn(kValueColumn);
        const QTableWidgetItem *cell = item(value.row(), value.column());
        if (cell && (cell->flags() & Qt::ItemIsEditable)
            && !cellWidget(value.row(), value.column())) {
            // The current cell moves along, so that a later Tab starts from the value being
            // edited.
            setCurrentIndex(value);
            return QTableWidget::edit(value, trigger, event);
        }
    }
    return QTableWidget::edit(index, trigger, event);
}
