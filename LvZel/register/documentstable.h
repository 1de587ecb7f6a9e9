#pragma once

#include "documentrecords.h"
#include "documentstableabstract.h"

class DocumentEditDialog;

// The register table over the database view ViewZelDocuments; its record
// operations (copy, delete, fill from a template) run those of
// documentrecords.h, and it asks the blank-kind question before printing.
class DocumentsTable : public DocumentsTableAbstract
{
    Q_OBJECT
public:
    explicit DocumentsTable(QWidget *parent = nullptr);
    ~DocumentsTable() override;

    // Each save of the dialog refreshes the record it saved, and only that
    // one (a template's shows no row, as in a full read).
    void followRecordDialog(DocumentEditDialog *dialog);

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
