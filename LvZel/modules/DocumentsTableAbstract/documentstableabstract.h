#pragma once

#include "filterlisttype.h"
#include "registermodel.h"
#include "reportlist.h"

#include <QList>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>

class QAction;
class QMenu;
class QSettings;
class QTimer;

// The register view: a table of records with its context menu, the rules for
// which records an action works on, the confirmations, the hand-over to
// printing and to the record dialog through signals, and the column widths.
// What depends on the database is left to the virtual operations that the
// concrete table fills in.
class DocumentsTableAbstract : public QTableView
{
    Q_OBJECT
public:
    explicit DocumentsTableAbstract(QWidget *parent = nullptr);
    ~DocumentsTableAbstract() override;

    // Column widths under "Table_geometry_<tableName>_column_<n>_width" in the
    // given store (opened in the product group by the caller); hidden columns
    // are neither written nor read, a stored width <= 0 is not applied.
    void saveColumnsGeometry(QSettings *settings, const QString &tableName);
    // When the store holds no width at all, the first layout applies: every
    // column fits its contents and spareWidthColumn takes the width left.
    void restoreColumnsGeometry(QSettings *settings, const QString &tableName);
    void fitColumnsToWidth();

    // Record ids of the selected rows, in the order the selection reports
    // them, hidden rows skipped.
    QList<int> selectedIds() const;
    // Number of selected rows.
    int selectedRowCount() const;

    // The ids kept for a fill from a template (see documetsForFillSelected).
    QList<int> idsForFillFromTemplate() const { return idsForFill; }
    FilterListType filterList() const { return currentFilterList; }

    QSortFilterProxyModel *proxy() const { return proxyModel.data(); }
    RegisterModel *source() const { return sourceModel.data(); }
    QMenu *menu() const { return contextMenu; }

    // Enables the menu entries for a right-click at pos (viewport
    // coordinates), as the context menu shows them.
    void updateContextActions(const QPoint &pos);

signals:
    void documentClicked(int sqlDocId);
    void documetsForFillSelected();
    void documentPrint(ReportList::ReportType type, int sqlDocId, bool printBackground,
                       bool showPreview);
    void documentsPrint(ReportList::ReportType type, QList<int> sqlDocId, bool printBackground,
                        bool showPreview);
    void unselect();
    void reselected();

public slots:
    // Re-reads the register (every row) and emits reselected().
    void updateData();
    // After a change of a few records (a copy, a delete): re-reads only
    // those, keeping the filter, the sort and the scroll position, and emits
    // reselected(). The register then shows what updateData() would.
    void updateRecords(const QList<int> &sqlDocIds);
    // After an import: adds the records stored after the last one shown and
    // emits reselected().
    void updateNewRecords();
    virtual void onFiltersChanged(FilterListType filterList) = 0;

    // Called by the main window's own actions as well as by the menu.
    void onCopyRecordAction();
    void onEditAction();
    void onDeleteAction();
    void onPrintAction();
    void onSelectAllAction();
    void onFillFromTemplateAction();
    // The template chooser's choice for the ids kept by the last
    // onFillFromTemplateAction().
    void onTemplateForFillSelected(int templateSqlId);
    void onAutoFillFrdoAction();

protected slots:
    void onRowActivated(const QModelIndex &index);
    void provideContexMenu(const QPoint &pos);

protected:
    virtual void deleteDocuments(const QList<int> &sqlDocIds) = 0;
    // The new record's id, or a value <= 0 when no copy was made.
    virtual int copyDocument(int sqlDocId) = 0;
    virtual void copyDocumentDetails(int sourceSqlDocId, int targetSqlDocId) = 0;
    virtual bool checkDocumentForReport(ReportList::ReportType type, int sqlDocId) = 0;
    // The ids in order, stopping at the first refusal; an empty list passes.
    virtual bool checkDocumentsForReport(ReportList::ReportType type, const QList<int> &sqlDocIds);
    virtual void onTemplateForFillSelectedVirtual(int templateSqlId);
    virtual void autoFillFrdoVirtual(int sqlDocId);
    // Shows proxyModel; call after setting both models.
    virtual void initTable();

    // The id of a row of proxyModel (its column 0).
    int idOfRow(int proxyRow) const;
    // Fetches every remaining row of the shown model.
    void fetchAll();

    QPointer<RegisterModel> sourceModel;
    QPointer<QSortFilterProxyModel> proxyModel;
    QMenu *contextMenu = nullptr;
    QAction *contextActionAddNew = nullptr;
    QAction *contextActionCopy = nullptr;
    QAction *contextActionEdit = nullptr;
    QAction *contextActionDelete = nullptr;
    QAction *contextActionPrint = nullptr;
    QAction *contextActionSelectAll = nullptr;
    QAction *contextActionFillFromTemplate = nullptr;
    QAction *contextActionRefresh = nullptr;
    QAction *contextActionAutoFillFrdo = nullptr;
    QList<int> idsForFill;
    FilterListType currentFilterList;
    // The column that takes the spare width in the first layout (-1: none).
    int spareWidthColumn = -1;

private:
    // The one selected row of proxyModel, or -1 unless exactly one is selected.
    int singleSelectedRow() const;

    QTimer *sortRefilterTimer = nullptr;
};
