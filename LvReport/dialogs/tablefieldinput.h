#pragma once

#include "lvreport_global.h"

#include <QString>

// How the table editor reads the numbers typed into its cells.
namespace tablefieldinput {

// A number with a decimal comma or point (blanks around ignored); text that
// is no finite number reads as 0, so "Без переноса" is a cut.
LVREPORT_EXPORT double readNumber(const QString &text);

// A column width in millimetres, from 2.0 on. Anything else keeps previous,
// the width the column had; a column without one (below 2.0) gets 10.0.
LVREPORT_EXPORT double readColumnWidth(const QString &text, double previous);

// Below this a break's height, X and Y count as unset.
constexpr double kBreakEpsilon = 0.000001;

// The text of a break position: "Без переноса" for a break that cuts the
// table (both X and Y unset), else the value with two decimals.
LVREPORT_EXPORT QString breakPositionText(double x, double y, double value);

} // namespace tablefieldinput
