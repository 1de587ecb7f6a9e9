#pragma once

#include "reportlist.h"

#include <QString>

#include <functional>

class ReportPage;

// One blank-form kind: its code, the name shown in the print dialog, the base
// name of its template file ("reports/<templateName>.lvrpt" in the data
// directory), the description shown with its preview, and the callable that
// fills a report page with a record (page, record id, isRecord).
struct ReportInfo
{
    using LoadData = std::function<void(ReportPage *page, int recordId, bool isRecord)>;

    ReportList::ReportType type = ReportList::BasicCertificate;
    QString title;
    QString templateName;
    QString description;
    LoadData loadData = [](ReportPage *, int, bool) {};
    // Makes a loader for many records in a row (a batch print), which may
    // keep what it prepares from one record to the next for as long as it
    // lives; it fills pages as loadData does. Empty: loadData serves.
    std::function<LoadData()> newBatchLoader;
};

// The name of a kind's template file: "<templateName>.lvrpt", the same in the
// data directory, its factory copies and the program's resources.
inline QString templateFileName(const QString &templateName)
{
    return templateName + QStringLiteral(".lvrpt");
}
