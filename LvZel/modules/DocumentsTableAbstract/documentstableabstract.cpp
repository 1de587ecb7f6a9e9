#include "documentstableabstract.h"

#include "busycursor.h"

#include "lvlog.h"
#include "messagebox.h"
#include "printdialog.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSettings>
#include <QTimer>

DocumentsTableAbstract::DocumentsTableAbstract(QWidget *parent)
    : QTableView(parent)
{
    qRegisterMetaType<FilterListType>("FilterListType");
    qRegisterMetaType<ReportList::ReportType>("ReportList::ReportType");
    qRegisterMetaType<QList<int>>("QList<int>");

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTableView::doubleClicked, this, &DocumentsTableAbstract::onRowActivated);

    contextMenu = new QMenu(this);
    contextActionAddNew = new QAction(QStringLiteral("Добавить новый"), contextMenu);
    contextActionCopy = new QAction(QStringLiteral("Создать копию записи"), contextMenu);
    contextActionEdit = new QAction(QStringLiteral("Редактировать"), contextMenu);
    contextActionDelete = new QAction(QStringLiteral("Удалить"), contextMenu);
    contextActionPrint = new QAction(QStringLiteral("Печатать"), contextMenu);
    contextActionSelectAll = new QAction(QStringLiteral("Выделить всё"), contextMenu);
    contextActionFillFromTemplate = new QAction(QStringLiteral("Заполнить по шаблону"), contextMenu);
    contextActionRefresh = new QAction(QStringLiteral("Обновить"), contextMenu);
    contextActionAutoFillFrdo = new QAction(QStringLiteral("Автозаполнение ФРДО"), contextMenu);

    connect(contextActionAddNew, &QAction::triggered, this, [this] { emit documentClicked(-1); });
    connect(contextActionCopy, &QAction::triggered, this, &DocumentsTableAbstract::onCopyRecordAction);
    connect(contextActionEdit, &QAction::triggered, this, &DocumentsTableAbstract::onEditAction);
    connect(contextActionDelete, &QAction::triggered, this, &DocumentsTableAbstract::onDeleteAction);
    connect(contextActionPrint, &QAction::triggered, this, &DocumentsTableAbstract::onPrintAction);
    connect(contextActionSelectAll, &QAction::triggered, this,
            &DocumentsTableAbstract::onSelectAllAction);
    connect(contextActionFillFromTemplate, &QAction::triggered, this,
            &DocumentsTableAbstract::onFillFromTemplateAction);
    connect(contextActionRefresh, &QAction::triggered, this, &DocumentsTableAbstract::updateData);
    connect(contextActionAutoFillFrdo, &QAction::triggered, this,
            &DocumentsTableAbstract::onAutoFillFrdoAction);

    contextMenu->addAction(contextActionAddNew);
    contextMenu->addAction(contextActionCopy);
    contextMenu->addAction(contextActionEdit);
    contextMenu->addAction(contextActionDelete);
    contextMenu->addAction(contextActionPrint);
    contextMenu->insertSeparator(contextActionEdit);
    contextMenu->addAction(contextActionSelectAll);
    contextMenu->addAction(contextActionRefresh);
    contextMenu->insertSeparator(contextActionSelectAll);
    contextMenu->addAction(contextActionFillFromTemplate);

    connect(this, &QWidget::customContextMenuRequested, this,
            &DocumentsTableAbstract::provideContexMenu);

    // A click on a column header re-applies the current filter shortly after
    // the sort (which also clears the selection).
    sortRefilterTimer = new QTimer(this);
    sortRefilterTimer->setSingleShot(true);
    sortRefilterTimer->setInterval(1);
    connect(sortRefilterTimer, &QTimer::timeout, this,
            [this] { onFiltersChanged(FilterListType(currentFilterList)); });
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, sortRefilterTimer,
            [this] { sortRefilterTimer->start(); });
}

DocumentsTableAbstract::~DocumentsTableAbstract() = default;

void DocumentsTableAbstract::initTable()
{
    setModel(proxyModel);
    setColumnHidden(0, true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    // Row numbers of the source model read like a count after a sort, and
    // are not one.
    verticalHeader()->hide();
    // Tab moves on to the filter panel instead of walking the cells.
    setTabKeyNavigation(false);
}

int DocumentsTableAbstract::idOfRow(int proxyRow) const
{
    if (!proxyModel)
        return -1;
    return proxyModel->data(proxyModel->index(proxyRow, 0), Qt::DisplayRole).toInt();
}

void DocumentsTableAbstract::fetchAll()
{
    if (!proxyModel)
        return;
    while (proxyModel->canFetchMore(QModelIndex()))
        proxyModel->fetchMore(QModelIndex());
}

QList<int> DocumentsTableAbstract::selectedIds() const
{
    QList<int> ids;
    if (!proxyModel || !selectionModel())
        return ids;
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    ids.reserve(rows.size());
    for (const QModelIndex &index : rows) {
        if (isRowHidden(index.row()))
            continue;
        ids << idOfRow(index.row());
    }
    return ids;
}

int DocumentsTableAbstract::selectedRowCount() const
{
    return selectionModel() ? selectionModel()->selectedRows(0).size() : 0;
}

int DocumentsTableAbstract::singleSelectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    return rows.size() == 1 ? rows.first().row() : -1;
}

void DocumentsTableAbstract::onRowActivated(const QModelIndex &index)
{
    if (!proxyModel || !index.isValid())
        return;
    emit documentClicked(idOfRow(index.row()));
}

void DocumentsTableAbstract::onEditAction()
{
    // The entry is offered only for exactly one selected row, and acts on
    // that row, not on whatever cell happens to be current.
    const int row = singleSelectedRow();
    if (!proxyModel || row < 0)
        return;
    onRowActivated(proxyModel->index(row, 0));
}

void DocumentsTableAbstract::updateContextActions(const QPoint &pos)
{
    const int n = selectedRowCount();
    const QModelIndex hit = indexAt(pos);
    const bool onCell = hit.row() >= 0 && hit.column() >= 0;
    contextActionEdit->setEnabled(onCell && n == 1);
    contextActionCopy->setEnabled(onCell && n == 1);
    contextActionDelete->setEnabled(onCell && n >= 1);
    contextActionPrint->setEnabled(onCell && n >= 1);
    contextActionFillFromTemplate->setEnabled(onCell && n >= 1);
}

void DocumentsTableAbstract::provideContexMenu(const QPoint &pos)
{
    updateContextActions(pos);
    contextMenu->exec(viewport()->mapToGlobal(pos));
}

void DocumentsTableAbstract::onCopyRecordAction()
{
    const int row = singleSelectedRow();
    if (!proxyModel || row < 0)
        return;
    const int sourceId = idOfRow(row);
    const int newId = copyDocument(sourceId);
    if (newId <= 0) {
        LV_LOG << "copy of record" << sourceId << "made no record";
        updateData();
        MessageBox::warning(this, QStringLiteral("Ошибка"),
                            QStringLiteral("Не удалось создать копию записи."));
        return;
    }
    copyDocumentDetails(sourceId, newId);
    updateRecords({ newId });
    emit documentClicked(newId);
}

void DocumentsTableAbstract::onDeleteAction()
{
    const QList<int> ids = selectedIds();
    if (ids.isEmpty())
        return;
    const QString question = ids.size() >= 2
        ? QStringLiteral("Вы уверены, что хотите удалить выделеннные документы?")
        : QStringLiteral("Вы уверены, что хотите удалить выделеннный документ?");
    // Cancel is the default: a stray Enter must not destroy records.
    const auto answer = MessageBox::show(this, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    deleteDocuments(ids);
    // Re-read rather than dropped: a delete that failed leaves them shown.
    updateRecords(ids);
    clearSelection();
    emit unselect();
}

void DocumentsTableAbstract::onPrintAction()
{
    const QList<int> ids = selectedIds();
    auto *dialog = new PrintDialog(this);
    if (!ids.isEmpty()) {
        connect(dialog, &PrintDialog::reportTypeSelected, this,
                [this, ids](ReportList::ReportType type, bool printBackground, bool showPreview) {
                    if (!checkDocumentsForReport(type, ids))
                        return;
                    if (ids.size() == 1)
                        emit documentPrint(type, ids.first(), printBackground, showPreview);
                    else
                        emit documentsPrint(type, ids, printBackground, showPreview);
                });
    }
    dialog->show();
}

bool DocumentsTableAbstract::checkDocumentsForReport(ReportList::ReportType type,
                                                     const QList<int> &sqlDocIds)
{
    for (int id : sqlDocIds) {
        if (!checkDocumentForReport(type, id))
            return false;
    }
    return true;
}

void DocumentsTableAbstract::onSelectAllAction()
{
    fetchAll();
    selectAll();
}

namespace {

// Runs read with the proxy's dynamic sort off: the proxy takes the rows read
// unsorted and sorts the whole register once at the end, when it is put back.
template <typename Read> void withSortOnceAtEnd(QSortFilterProxyModel *proxy, Read read)
{
    const bool dynamic = proxy->dynamicSortFilter();
    proxy->setDynamicSortFilter(false);
    read();
    proxy->setDynamicSortFilter(dynamic);
}

} // namespace

void DocumentsTableAbstract::updateData()
{
    if (!proxyModel || !sourceModel)
        return;
    // Only the pointer: a refresh runs inside other work, where repainting
    // the window could let queued work run in between.
    const BusyCursor busy(false);
    // With the sort left on: a reset is sorted once as the proxy maps the
    // rows anew (turning the sort off and on would sort it a second time),
    // and the few changed rows of a re-read that finds the same records are
    // placed by the proxy one by one.
    sourceModel->selectAll();
    fetchAll();
    // A re-read that found the same records keeps the model's rows; the
    // view still comes out of it as out of a reset: no selection, no
    // current row (quietly, as a reset does).
    if (selectionModel()) {
        selectionModel()->reset();
        viewport()->update();
    }
    emit reselected();
}

void DocumentsTableAbstract::updateRecords(const QList<int> &sqlDocIds)
{
    if (!proxyModel || !sourceModel)
        return;
    const BusyCursor busy(false);
    // The proxy places each changed row by itself, in its filter and order.
    sourceModel->refreshRecords(sqlDocIds);
    emit reselected();
}

void DocumentsTableAbstract::updateNewRecords()
{
    if (!proxyModel || !sourceModel)
        return;
    const BusyCursor busy(false);
    // An import may add tens of thousands of rows: placed one run at a time
    // into a sorted register they would cost far more than taking them
    // unsorted and sorting once.
    withSortOnceAtEnd(proxyModel, [this] { sourceModel->selectNewRecords(); });
    emit reselected();
}

void DocumentsTableAbstract::onFillFromTemplateAction()
{
    idsForFill = selectedIds();
    emit documetsForFillSelected();
    updateData();
}

void DocumentsTableAbstract::onTemplateForFillSelected(int templateSqlId)
{
    // The filled records are the ones changed: only they are read again.
    const QList<int> filled = idsForFill;
    onTemplateForFillSelectedVirtual(templateSqlId);
    updateRecords(filled);
}

void DocumentsTableAbstract::onTemplateForFillSelectedVirtual(int templateSqlId)
{
    LV_LOG << "onTemplateForFillSelectedVirtual()" << templateSqlId;
}

void DocumentsTableAbstract::autoFillFrdoVirtual(int sqlDocId)
{
    LV_LOG << "autoFillFrdoVirtual()" << sqlDocId;
}

void DocumentsTableAbstract::onAutoFillFrdoAction()
{
    const QList<int> ids = selectedIds();
    const QString question
        = QStringLiteral("Вы уверены, что хотите произвести автоматическое заполнение ФРДО для %1")
              .arg(ids.size() >= 2 ? QStringLiteral("выделенных документов?")
                                   : QStringLiteral("выделенного документа?"));
    // Cancel is the default: a stray Enter must not destroy records.
    const auto answer = MessageBox::show(this, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    for (int id : ids)
        autoFillFrdoVirtual(id);
    updateData();
    clearSelection();
    emit unselect();
}

void DocumentsTableAbstract::saveColumnsGeometry(QSettings *settings, const QString &tableName)
{
    if (!settings || !proxyModel)
        return;
    for (int c = 0; c < proxyModel->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        settings->setValue(QStringLiteral("Table_geometry_%1_column_%2_width").arg(tableName).arg(c),
                           columnWidth(c));
    }
}

void DocumentsTableAbstract::restoreColumnsGeometry(QSettings *settings, const QString &tableName)
{
    if (!settings || !proxyModel)
        return;
    bool restored = false;
    for (int c = 0; c < proxyModel->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int width
            = settings->value(QStringLiteral("Table_geometry_%1_column_%2_width").arg(tableName).arg(c), -1)
                  .toInt();
        if (width > 0) {
            setColumnWidth(c, width);
            restored = true;
        }
    }
    if (!restored)
        fitColumnsToWidth();
}

void DocumentsTableAbstract::fitColumnsToWidth()
{
    if (!proxyModel)
        return;
    // Measures the rows in view only, so this stays quick on a large register.
    resizeColumnsToContents();
    if (spareWidthColumn < 0 || isColumnHidden(spareWidthColumn))
        return;
    int others = 0;
    for (int c = 0; c < proxyModel->columnCount(); ++c)
        if (c != spareWidthColumn && !isColumnHidden(c))
            others += columnWidth(c);
    const int spare = viewport()->width() - others;
    if (spare > columnWidth(spareWidthColumn))
        setColumnWidth(spareWidthColumn, spare);
}
