#pragma once

#include "lvreport_global.h"

#include <QString>

// How the table editor reads the numbers typed into its cells.
namespace tablefieldinput {

// A number in the C locale (decimal point, blanks around ignored); text
// that is no finite number reads as 0.
LVREPORT_EXPORT double readNumber(const QString &text);

// A column width in millimetres: below 2.0 (unreadable text included)
// becomes 10.0.
LVREPORT_EXPORT double readColumnWidth(const QString &text);

// Below this a break's height, X and Y count as unset.
constexpr double kBreakEpsilon = 0.000001;

// The text of a break position: "Без переноса" for a break that cuts the
// table (both X and Y unset), else the value with two decimals.
LVREPORT_EXPORT QString breakPositionText(double x, double y, double value);

} // namespace tablefieldinput
