#pragma once

class QAbstractItemModel;

// Exchanges the display values of rows a and b from firstColumn to the last
// column (written with the edit role). Rows out of range: nothing happens.
void swapModelRows(QAbstractItemModel *model, int a, int b, int firstColumn);
