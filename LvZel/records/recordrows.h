#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of one statement as plain values: the column names as the
// statement's record names them and every value as the SQL driver gave it,
// row after row. A table model takes them over by move, so a page filled for
// every record of a batch copies no value twice.
struct RecordRows
{
    QStringList columns;
    QVector<QVariant> values; // row after row, columns.size() a row
    int rows = 0;
};
