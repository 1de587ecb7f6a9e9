#pragma once

#include "lvreport_global.h"

#include <QTableWidget>

// A property/value table of "Свойства" that a clerk works with the keyboard
// as in a spreadsheet: Tab and Shift+Tab go from one typed value cell to the
// next (the names and the combo and check cells are passed over), and typing
// while a row is current edits its value, also when its name was clicked.
class LVREPORT_EXPORT PropertyTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit PropertyTable(QWidget *parent = nullptr);

    // The row of the typed value cell step rows on from row (1 forward, -1
    // back), wrapping at the ends; -1 when no row qualifies. Plain logic
    // over what each row offers: the rows whose value can be typed and are
    // shown.
    static int nextValueRow(const QVector<bool> &typed, int row, int step);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    // Per row: a shown row whose value cell takes typed text.
    QVector<bool> typedRows() const;
};
