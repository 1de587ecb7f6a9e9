#pragma once

#include "documentstableabstract.h"

// The register table over the database view ViewZelDocuments, with the record
// operations (copy, delete, blank check, fill from a template).
class DocumentsTable : public DocumentsTableAbstract
{
    Q_OBJECT
public:
    explicit DocumentsTable(QWidget *parent = nullptr);
    ~DocumentsTable() override;

public slots:
    void onFiltersChanged(FilterListType filterList) override;

protected:
    void deleteDocuments(const QList<int> &sqlDocIds) override;
    int copyDocument(int sqlDocId) override;
    void copyDocumentDetails(int sourceSqlDocId, int targetSqlDocId) override;
    bool checkDocumentForReport(ReportList::ReportType type, int sqlDocId) override;
    void onTemplateForFillSelectedVirtual(int templateSqlId) override;
    void initTable() override;
};

// Record operations, shared with the record dialogs.

// Inserts a copy of the record (surname prefixed with "КОПИЯ "; other names,
// blank number and comments left empty). Returns the new record's id, or -1
// when no row was inserted (unknown id, failed statement).
int copyDocumentRecord(int sqlDocId);

// Adds copies of the source record's subjects, study-certificate rows and
// FRDO row to the target record. Rows are only added; a target that already
// has an FRDO row keeps it.
void copyDocumentDetailRecords(int sourceSqlDocId, int targetSqlDocId);

// Deletes the records and their rows in ZelDetails, ZelFrdo and
// ZelCertificates. An empty list does nothing.
void deleteDocumentRecords(const QList<int> &sqlDocIds);

// Whether the record may be printed on the blank kind: on a mismatch of the
// honours flag or of the class (9 or 11) the user is asked "Продолжить?".
// An unknown id passes without a question.
bool checkReportForDocument(ReportList::ReportType type, int sqlDocId);

// The blank-check's detail line for a record (empty when the kind fits).
QString reportMismatchText(ReportList::ReportType type, bool isExcellent, int classNumber);

// Fills the records from the record template: replaces their subjects by the
// template's, adds its study-certificate rows and FRDO row (where the record
// has none), and copies the template's non-empty values of the fillable
// columns (never names, birth date, key, template flag or edit time).
// Returns false when the template is unknown or a statement failed;
// *templateFound tells the two apart.
bool fillDocumentsFromTemplate(int templateSqlId, const QList<int> &sqlDocIds,
                               bool *templateFound = nullptr);

// The columns a record template fills, in table order.
QStringList templateFillColumns();
