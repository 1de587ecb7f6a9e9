/*
 * Fills a two-column table with the placeholders a template can use and a sample value beside
 * each. setReportPage() picks the page to follow; from then on that page's dataUpdated() signal
 * leads to updateTable(), which rebuilds the whole list from the page's variables and models. The
 * table is sized by hand, so the constructor, dock moves and resize events all go through
 * resizeChildren().
 */
#include "datamanagerdockwidget.h"

#include "reportpage.h"
#include "ui_datamanagerdockwidget.h"

#include <QResizeEvent>
#include <QTableWidgetItem>
#include <QVector>

DataManagerDockWidget::DataManagerDockWidget(QWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui::DataManagerDockWidget)
{
    ui->setupUi(this);
    resizeChildren();
    connect(this, &QDockWidget::dockLocationChanged, this, &DataManagerDockWidget::resizeChildren);
}

DataManagerDockWidget::~DataManagerDockWidget()
{
    delete ui;
}

void DataManagerDockWidget::setReportPage(ReportPage *page)
{
    // On the first call the connection is still a default one; disconnecting it has no effect.
    disconnect(m_pageConnection);
    reportPage = page;
    if (reportPage)
        m_pageConnection = connect(
            reportPage, &ReportPage::dataUpdated, this, &DataManagerDockWidget::updateTable);
    updateTable();
}

void DataManagerDockWidget::updateTable()
{
    QTableWidget *table = ui->tableWidget;
    // Dropping the rows also deletes their items, so without a page the table simply stays empty.
    table->setRowCount(0);
    if (!reportPage)
        return;

    // A host sets its variables one by one and the list is rebuilt for each:
    // collect the rows first and size the table once.
    QVector<QPair<QString, QString>> rows;
    rows.reserve(reportPage->variables.size());
    for (auto it = reportPage->variables.constBegin(); it != reportPage->variables.constEnd(); ++it)
        rows.append({ QLatin1String("$V{") + it.key() + QLatin1Char('}'), it.value().toString() });

    for (auto it = reportPage->models.constBegin(); it != reportPage->models.constEnd(); ++it) {
        // The page only watches its models: one freed elsewhere reads null.
        const QAbstractItemModel *model = it.value().data();
        if (!model)
            continue;
        // A model without rows still lists its columns, each with an empty sample.
        const bool hasRows = model->rowCount() > 0;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString column = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const QString sample
                = hasRows ? model->data(model->index(0, c), Qt::DisplayRole).toString() : QString();
            // Model "goods" with a column headed "price" gives "$D{goods.price}".
            rows.append(
                { QLatin1String("$D{") + it.key() + QLatin1Char('.') + column + QLatin1Char('}'),
                    sample });
        }
    }

    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        // The table takes ownership of the items and frees them with their rows.
        table->setItem(r, 0, new QTableWidgetItem(rows.at(r).first));
        table->setItem(r, 1, new QTableWidgetItem(rows.at(r).second));
    }
}

void DataManagerDockWidget::resizeChildren()
{
    ui->tableWidget->resize(width() - 10, height() - 25);
}

void DataManagerDockWidget::resizeEvent(QResizeEvent *event)
{
    resizeChildren();
    QDockWidget::resizeEvent(event);
}

QSize DataManagerDockWidget::sizeHint() const
{
    return QSize(preferredWidth, QDockWidget::sizeHint().height());
}
