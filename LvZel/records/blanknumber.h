#pragma once

#include <QSet>
#include <QString>

// Blank numbers as the register compares them. A number copied from a
// formatted document or a web page may carry characters nobody sees (a
// zero-width space, the no-break spaces a Russian desktop groups digits
// with, a soft hyphen) or full-width digits; a clerk cannot tell such a
// number from the plain one, so it names the same blank. What is stored
// stays what was typed: only the comparison uses the key.
namespace BlankNumber {

// The number's comparison key: without the blanks around it, without
// invisible characters, full-width digits as plain ones. Empty when the
// number holds nothing visible.
QString key(const QString &number);

// The keys of the blank numbers the register's records hold; templates do
// not count, and a record without the flag is none, as the register's view
// has it. A duplicate's number counts as well: only a duplicate's own
// original may share its number, and an imported row, always stored as an
// original, can never be the original of a stored duplicate (the program's
// own export lists duplicates as plain rows). A failed query gives none.
QSet<QString> registerKeys();

} // namespace BlankNumber
