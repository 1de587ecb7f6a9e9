#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "workbook.h"

// The full export (the record sheet, importable again), the certificate
// book and the register blocks, over the records that pass the filter
// panel's current filters.
//
// The main window runs them through SpreadsheetRuns (exportDocuments(),
// exportTo()), which asks for the file and shows the outcome.
class SpreadsheetExport
{
public:
    using FilterList = QList<QPair<QString, QVariant>>; // FilterListType

    enum Mode {
        RegisterDetails = 0,      // register blocks with the supplement's subjects
        RegisterCertificates = 1, // register blocks with the study certificate's subjects
        CertificateBook = 2,
        Full = 10,
    };

    SpreadsheetExport() = delete;

    static bool isKnownMode(int mode);

    // How the export of mode keeps its workbook: the record sheet, written
    // row after row, streams; the register blocks stay in memory.
    static Workbook::Mode workbookMode(int mode);

    // Fills a new workbook with the records of filters in mode. Returns
    // false for a mode it does not know (the workbook stays untouched).
    static bool fill(Workbook &document, int mode, const FilterList &filters);

    // path, with ".xlsx" added unless it ends so (in any letter case).
    static QString withXlsxSuffix(const QString &path);
};
