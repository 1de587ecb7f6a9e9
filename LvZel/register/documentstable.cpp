#include "documentstable.h"

#include "blankcheck.h"
#include "documenteditdialog.h"
#include "myfiltermodel.h"
#include "transaction.h"

#include <QHeaderView>

DocumentsTable::DocumentsTable(QWidget *parent)
    : DocumentsTableAbstract(parent)
{
    initTable();
}

DocumentsTable::~DocumentsTable() = default;

void DocumentsTable::initTable()
{
    auto *filterModel = new MyFilterModel(this);
    proxyModel = filterModel;
    // A model of the table's own over the register view: it reads the view
    // in one pass and follows a copy, a delete or an import record by record.
    // A child of the proxy, so that it goes after the proxy has let go of it.
    auto *registerModel = new RegisterModel(filterModel);
    sourceModel = registerModel;
    registerModel->selectAll();
    filterModel->setSourceModel(sourceModel);

    static const char *const headers[] = {"docID",       "ФИО",      "Класс",     "Номер бланка",
                                          "Дата выдачи", "Отличник", "Примечание"};
    for (int c = 0; c < 7; ++c)
        filterModel->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(headers[c]));

    DocumentsTableAbstract::initTable();
    setColumnHidden(MyFilterModel::ColumnExcellent, true);
    spareWidthColumn = MyFilterModel::ColumnFio;
}

void DocumentsTable::onFiltersChanged(FilterListType filterList)
{
    currentFilterList = filterList;
    auto *filterModel = qobject_cast<MyFilterModel *>(proxyModel.data());
    if (!filterModel)
        return;
    filterModel->setFilterList(filterList);
    fetchAll();
    clearSelection();
    emit unselect();
}

void DocumentsTable::deleteDocuments(const QList<int> &sqlDocIds)
{
    deleteDocumentRecords(sqlDocIds);
}

int DocumentsTable::copyDocument(int sqlDocId)
{
    return copyDocumentRecord(sqlDocId);
}

void DocumentsTable::copyDocumentDetails(int sourceSqlDocId, int targetSqlDocId)
{
    // The three tables of the copy are written together or not at all.
    Transaction transaction;
    if (copyDocumentDetailRecords(sourceSqlDocId, targetSqlDocId))
        transaction.commit();
}

bool DocumentsTable::checkDocumentForReport(ReportList::ReportType type, int sqlDocId)
{
    return checkReportForDocument(type, sqlDocId);
}

void DocumentsTable::followRecordDialog(DocumentEditDialog *dialog)
{
    connect(dialog, &DocumentEditDialog::documentsUpdated, this,
        [this, dialog] { updateRecords({ dialog->documentId() }); });
}

void DocumentsTable::onTemplateForFillSelectedVirtual(int templateSqlId)
{
    DocumentsTableAbstract::onTemplateForFillSelectedVirtual(templateSqlId);
    bool templateFound = false;
    fillDocumentsFromTemplate(templateSqlId, idsForFill, &templateFound);
    // An unknown template changes nothing, and the ids wait for another choice.
    if (templateFound)
        idsForFill.clear();
}
