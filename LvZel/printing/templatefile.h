#pragma once

#include "reportlist.h"

#include <QPixmap>
#include <QString>

// Where a blank kind's template lives. The engine is the one that checks the
// file before anything opens it for printing or editing; the print dialog
// reads it here only for its preview.

// "<data dir>/reports/<templateName>.lvrpt"; empty for an unknown kind.
QString templateFilePath(ReportList::ReportType type);

// Whether path names an existing regular file (an empty path does not).
bool isTemplateFile(const QString &path);

// The first background picture of the kind's template, or a null pixmap;
// decoded once for the run and shared with printing (TemplatePictures).
QPixmap templatePixmap(ReportList::ReportType type);
