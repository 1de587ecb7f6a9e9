#pragma once

#include <QDate>
#include <QString>

// A date as clerks write it in a spreadsheet cell: a whole number is a
// spreadsheet serial date (serial 2 = 1900-01-01); otherwise the first of
// "dd-MM-yyyy", "dd/MM/yyyy", "dd.MM.yyyy", "yyyy-MM-dd", "yyyy.MM.dd",
// "yyyy/MM/dd" that gives a valid date. Invalid when nothing matches.
QDate parseDate(const QString &text);
