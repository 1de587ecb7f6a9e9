#pragma once

#include "lvreport_global.h"

#include <QString>

// Numbers as the designer shows them and a clerk types them: with the
// user's decimal separator, and read back with either a decimal comma or a
// decimal point. The template file itself always stores numbers with a dot.
namespace typednumber {

// The number in text, blanks around it ignored, when it is a finite number
// from min to max; false (value untouched) for anything else.
LVREPORT_EXPORT bool read(const QString &text, double min, double max, double *value);

// value in the user's locale without group separators: format and
// precision as for QString::number ('f' with 1 gives "120,5" in Russian).
LVREPORT_EXPORT QString show(double value, char format = 'f', int precision = 1);

} // namespace typednumber
