#pragma once

#include "organisationdetails.h"
#include "printedrecord.h"
#include "recordrows.h"

#include <memory>

// Benchmark guarding its kept statements: bench_print (1,000 records in one batch print).
//
// What the register gives a printed page of a record: the record's row, the
// organisation's details and the rows of its two subject views. A batch
// print reads them for every record, so the statements are prepared once
// and run again for each record (preparing them, the views' above all, took
// longer than running them). They are prepared anew when the default
// connection is another one. Every failure is logged and read as no rows.
class PrintRecords
{
public:
    // The subject views a page shows as tables.
    enum SubjectView { DetailsView, CertificatesView };

    PrintRecords();
    ~PrintRecords();
    PrintRecords(const PrintRecords &) = delete;
    PrintRecords &operator=(const PrintRecords &) = delete;

    // The ZelDocuments row whose zelId is this into *record; false (nothing
    // changed) when there is none or the query fails.
    bool record(int zelId, PrintedRecord *record);
    // The first row of ZelDocuments, for a page filled with sample values;
    // every value empty when the register holds no row.
    static PrintedRecord sampleRecord();

    // The head, the locality, the region code and the organisation's names
    // as Database::variable reads each of them (the first row whose Name is
    // LIKE the key; empty when none), in one statement; date stays empty.
    OrganisationDetails organisation();

    // The rows of the record in the view (every column the view has, in the
    // view's order); no columns and no rows when the query fails.
    RecordRows subjectRows(SubjectView view, int zelId);

private:
    struct Statements;
    // The kept statements, made anew when the connection changed.
    Statements &statements();

    std::unique_ptr<Statements> m_statements;
};
