#pragma once

#include "lvreport_global.h"

#include <QString>

// The report library's major and minor version, "major.minor", as the
// build gave it to the library; "?" when it was built without one (0.0).
LVREPORT_EXPORT QString lvReportLibVersion();
