#pragma once

#include "knownvalues.h"

#include <QDate>
#include <QString>

class QAbstractItemModel;
class QComboBox;
class QEvent;
class QLabel;
class QObject;
class QWidget;

// Helpers the windows and dialogs share. They keep no state; the only
// settings they touch are "<objectName>Geometry" in the product group of the
// per-user settings and "orderComboAlphabetically" of the data settings.

// Exchange sort of the model's rows by the display text of keyColumn, every
// exchange through swapModelRows. order 0 ascending, 1 descending, any other
// value sorts nothing. numeric: compare the digits of the texts as integers
// (no digits or overflow give 0; a minus sign is dropped like any non-digit).
void sortModelRows(QAbstractItemModel *model, int keyColumn, int order, int firstColumn,
                   bool numeric);

// Event-filter body for a plain QTableView: Return/Enter moves to the next
// cell (wrapping to column 2 of the next row, after the last cell to row 0)
// and opens its editor. Returns whether the event was consumed.
bool tableEditKeyFilter(QObject *watched, QEvent *event);

// The mouse wheel over widget no longer changes it (a drop-down's choice, a
// box's value): it goes on to what holds the widget, so that a table or a
// scrolled form scrolls instead. With unlessFocused, a widget that has the
// keyboard focus still takes the wheel itself. The wheel never gives the
// widget the focus.
void passWheelOn(QWidget *widget, bool unlessFocused);

// The widget's what's-this text, or the nearest non-empty one of its parents.
QString effectiveWhatsThis(const QWidget *widget);

// Keep a window's geometry under "<objectName>Geometry" in the product group
// of the per-user settings. A null widget does nothing.
void saveWindowGeometry(const QWidget *widget);
void restoreWindowGeometry(QWidget *widget);

// Appends the known values of table.column to the combo box (by frequency, or
// alphabetically when "orderComboAlphabetically" is set), at most limit of
// them (limit <= 0: all), empties an editable box's text and makes its
// completion case-sensitive. A null combo box does nothing.
void fillComboFromColumn(const QString &table, const QString &column, QComboBox *combo,
                         int limit = 0);
// The same with the values of one of the record forms' lists.
void fillComboWithKnownValues(KnownValues::List list, QComboBox *combo, int limit = 0);

// Word-wraps text to the label's current width, sets it and fits the label's
// height to it (the width stays). A blank text empties the label, 5 px high.
void setWrappedText(const QString &text, QLabel *label);
