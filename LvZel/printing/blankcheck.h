#pragma once

#include "reportlist.h"

#include <QString>

// Whether the record may be printed on the blank kind: on a mismatch of the
// honours flag or of the class (9 or 11) the user is asked "Продолжить?".
// An unknown id passes without a question.
bool checkReportForDocument(ReportList::ReportType type, int sqlDocId);

// The blank-check's detail line for a record (empty when the kind fits).
QString reportMismatchText(ReportList::ReportType type, bool isExcellent, int classNumber);
