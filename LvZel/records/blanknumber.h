#pragma once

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

} // namespace BlankNumber
