/*
 * Copies a table field into the dialog's widgets, lets the user edit the copies and writes them
 * back on Ok. Without a field, loadFromTableField lays out a three-column table and
 * saveToTableField creates the object; setTableField switches to editing an existing one. The
 * widgets hold the working state, so Cancel simply drops it. Some slots are also called directly,
 * because setting a widget's value signals only a real change. Ok reports through
 * tableFieldCreated or, when the field's JSON changed, tableFieldModified.
 */
#include "edittablefielddialog.h"
#include "ui_edittablefielddialog.h"

#include "lvlog.h"
#include "tablefield.h"
#include "tablefieldinput.h"
#include "typednumber.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QJsonObject>
#include <QTableWidgetItem>

#include <algorithm>

namespace {
enum Row { HeaderRow = 0, WidthRow = 1, DataRow = 2, AlignRow = 3 };

const QString kNewColumnWidth = QStringLiteral("40");

QString cellText(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
}
} // namespace

EditTableFieldDialog::EditTableFieldDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EditTableFieldDialog)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    // However it is closed (Ok, Cancel or the window frame), the dialog goes.
    setAttribute(Qt::WA_DeleteOnClose);
    loadFromTableField();
}

EditTableFieldDialog::~EditTableFieldDialog()
{
    delete ui;
}

QComboBox *EditTableFieldDialog::makeAlignCombo(const QString &defaultText)
{
    auto *combo = new QComboBox;
    // The data values are Qt's alignment flags: 1 is AlignLeft, 4 AlignHCenter, 2 AlignRight; 0
    // sets none. The combo has no parent until setCellWidget hands it to the table.
    combo->addItem(defaultText, 0);
    combo->addItem(QStringLiteral("Слева"), 1);
    combo->addItem(QStringLiteral("По центру"), 4);
    combo->addItem(QStringLiteral("Справа"), 2);
    return combo;
}

void EditTableFieldDialog::setTableField(TableField *field)
{
    m_field = field;
    if (m_field)
        m_createMode = false;
    loadFromTableField();
}

void EditTableFieldDialog::loadFromTableField()
{
    if (!m_field) {
        ui->rowCountSpin->setValue(3);
        // setValue emits nothing when the spin box already holds 3, so the columns are built by a
        // direct call.
        on_rowCountSpin_valueChanged(ui->rowCountSpin->value());
        ui->pushButtonOk->setText(QStringLiteral("Создать"));
        on_autoWidthCheckBox_stateChanged(ui->autoWidthCheckBox->checkState());
        on_headerIsVisibleCheckBox_stateChanged(ui->headerIsVisibleCheckBox->checkState());
        return;
    }

    ui->pushButtonOk->setText(QStringLiteral("Сохранить"));
    const int count = m_field->columnCount;
    // A hand-made template may hold more columns than a new table offers:
    // all of them are shown, so Ok keeps them.
    ui->rowCountSpin->setMaximum(std::max(kMaxColumns, count));
    // Must follow setMaximum: with a limit of 20, a field of 25 columns would be cut to 20 here.
    ui->rowCountSpin->setValue(count);
    on_rowCountSpin_valueChanged(ui->rowCountSpin->value());

    if (count > m_field->headerNames.size() || count > m_field->columnsWidth.size()
        || count > m_field->columnIds.size())
        LV_LOG << "ERROR tableField format!!!";

    // Lists shorter than the column count give empty cells; everything else
    // is loaded, so Ok keeps the model name, heights and breaks.
    for (int i = 0; i < count; ++i) {
        setCellText(ui->table, HeaderRow, i, m_field->headerNames.value(i));
        setCellText(ui->table, WidthRow, i,
            i < m_field->columnsWidth.size()
                ? typednumber::show(m_field->columnsWidth.at(i), 'g', 6)
                : QString());
        setCellText(ui->table, DataRow, i, m_field->columnIds.value(i));
        auto *combo = qobject_cast<QComboBox *>(ui->table->cellWidget(AlignRow, i));
        if (!combo) {
            combo = makeAlignCombo(QStringLiteral("По умолчанию"));
            ui->table->setCellWidget(AlignRow, i, combo);
        }
        // findData returns -1 for a value outside 0, 1, 2 and 4; the combo then shows no choice
        // and saves as 0.
        combo->setCurrentIndex(combo->findData(int(m_field->columnsAlign.value(i, 0))));
    }

    ui->autoWidthCheckBox->setChecked(m_field->autoWidth);
    ui->headerIsVisibleCheckBox->setChecked(m_field->headerIsVisible);
    on_autoWidthCheckBox_stateChanged(ui->autoWidthCheckBox->checkState());
    on_headerIsVisibleCheckBox_stateChanged(ui->headerIsVisibleCheckBox->checkState());

    ui->headerHeightSpin->setValue(m_field->headerHeight);
    ui->rowHeightSpin->setValue(m_field->rowHeight);
    ui->modelNameLineEdit->setText(m_field->modelName());
    ui->drawBordersCheckBox->setChecked(m_field->drawBorders);
    loadSplits();
}

void EditTableFieldDialog::on_rowCountSpin_valueChanged(int count)
{
    // Shrinking deletes the items of the dropped columns, so growing again brings fresh cells, not
    // the earlier text.
    ui->table->setColumnCount(count);
    for (int c = 0; c < count; ++c) {
        for (int r = 0; r < ui->table->rowCount(); ++r) {
            // Only missing cells are filled, which lets repeated calls keep what was typed.
            if (!ui->table->item(r, c)) {
                auto *item = new QTableWidgetItem;
                if (r == WidthRow)
                    item->setText(kNewColumnWidth);
                ui->table->setItem(r, c, item);
            }
            if (r == AlignRow && !ui->table->cellWidget(r, c))
                ui->table->setCellWidget(r, c, makeAlignCombo(QStringLiteral("по умолчанию")));
        }
    }
}

void EditTableFieldDialog::on_autoWidthCheckBox_stateChanged(int state)
{
    // A hidden row keeps its texts and saving still reads them, so widths outlast a spell of
    // automatic width.
    ui->table->setRowHidden(WidthRow, state != 0);
}

void EditTableFieldDialog::on_headerIsVisibleCheckBox_stateChanged(int state)
{
    ui->headerHeightSpin->setEnabled(state > 0);
    ui->table->setRowHidden(HeaderRow, state <= 0);
}

void EditTableFieldDialog::loadSplits()
{
    using namespace tablefieldinput;
    // Starts from no rows, so a second load does not double the breaks and row k below is break k.
    ui->tableSplit->setRowCount(0);
    if (!m_field)
        return;
    for (int k = 0; k < m_field->splitsCount; ++k) {
        on_pushButtonAddSplit_clicked();
        const double x = m_field->splitX.value(k, 0.0);
        const double y = m_field->splitY.value(k, 0.0);
        ui->tableSplit->item(k, 0)->setText(
            typednumber::show(m_field->maxSplitHeight.value(k, 0.0), 'f', 2));
        // Both cells get x and y, since only the pair tells a cut: 0 and 0 show "Без переноса"
        // twice, while 0 and 50 show two numbers.
        ui->tableSplit->item(k, 1)->setText(breakPositionText(x, y, x));
        ui->tableSplit->item(k, 2)->setText(breakPositionText(x, y, y));
    }
}

void EditTableFieldDialog::on_pushButtonAddSplit_clicked()
{
    const int row = ui->tableSplit->rowCount();
    ui->tableSplit->insertRow(row);
    for (int c = 0; c < ui->tableSplit->columnCount(); ++c)
        ui->tableSplit->setItem(row, c, new QTableWidgetItem);
}

void EditTableFieldDialog::on_tableSplit_cellClicked(int row, int column)
{
    // Deletion is offered only after a click in a row; deleting or saving switches the button off
    // again.
    ui->pushButtonDeleteSplit->setEnabled(row >= 0 && column >= 0);
}

void EditTableFieldDialog::on_pushButtonDeleteSplit_clicked()
{
    const int row = ui->tableSplit->currentRow();
    if (row >= 0)
        ui->tableSplit->removeRow(row);
    ui->pushButtonDeleteSplit->setEnabled(false);
}

void EditTableFieldDialog::saveSplits()
{
    using namespace tablefieldinput;
    const int n = ui->tableSplit->rowCount();
    // Needs m_field set, which saveToTableField ensures. The count and the three lists get the
    // same length, as loadSplits walks them by one index.
    m_field->splitsCount = n;
    m_field->maxSplitHeight.resize(n);
    m_field->splitX.resize(n);
    m_field->splitY.resize(n);
    for (int k = 0; k < n; ++k) {
        m_field->maxSplitHeight[k] = readNumber(cellText(ui->tableSplit, k, 0));
        m_field->splitX[k] = readNumber(cellText(ui->tableSplit, k, 1));
        m_field->splitY[k] = readNumber(cellText(ui->tableSplit, k, 2));
    }
    ui->pushButtonDeleteSplit->setEnabled(false);
}

void EditTableFieldDialog::saveToTableField()
{
    using namespace tablefieldinput;
    QJsonObject before;
    // The snapshot must precede the first assignment, or the comparison at the end would miss
    // edits.
    if (m_field)
        m_field->writeJson(before);
    if (!m_field) {
        // The dialog never deletes this object; it is handed out through tableFieldCreated. Of the
        // values set here only previewRowCount has no widget, the others are overwritten below.
        m_field = new TableField;
        m_field->headerIsVisible = true;
        m_field->autoWidth = false;
        m_field->previewRowCount = 1;
        m_field->drawBorders = true;
        m_field->splitsCount = 0;
    }
    const int count = ui->rowCountSpin->value();
    m_field->columnCount = quint8(count);
    const QVector<double> oldWidths = m_field->columnsWidth;
    m_field->columnsWidth.resize(count);
    m_field->headerNames.resize(count);
    m_field->columnIds.resize(count);
    m_field->columnsAlign.resize(count);
    for (int i = 0; i < count; ++i) {
        m_field->headerNames[i] = cellText(ui->table, HeaderRow, i);
        // Unusable text keeps the old width: "abc" typed over 35 leaves 35. A column new to the
        // field has an old width of 0 and gets 10.
        m_field->columnsWidth[i]
            = readColumnWidth(cellText(ui->table, WidthRow, i), oldWidths.value(i, 0.0));
        m_field->columnIds[i] = cellText(ui->table, DataRow, i);
        auto *combo = qobject_cast<QComboBox *>(ui->table->cellWidget(AlignRow, i));
        m_field->columnsAlign[i] = quint8(combo ? combo->currentData().toInt() : 0);
    }
    m_field->autoWidth = ui->autoWidthCheckBox->isChecked();
    m_field->headerIsVisible = ui->headerIsVisibleCheckBox->isChecked();
    m_field->headerHeight = ui->headerHeightSpin->value();
    m_field->rowHeight = ui->rowHeightSpin->value();
    m_field->setModelName(ui->modelNameLineEdit->text().trimmed().toLower());
    m_field->drawBorders = ui->drawBordersCheckBox->isChecked();
    saveSplits();
    // Laid out anew before its next paint.
    m_field->geometryCalculated = false;
    QJsonObject after;
    m_field->writeJson(after);
    if (m_createMode)
        emit tableFieldCreated(m_field);
    else if (after != before) // Ok on an unchanged table edits nothing
        emit tableFieldModified();
}

void EditTableFieldDialog::on_pushButtonOk_clicked()
{
    saveToTableField();
    finish();
}

void EditTableFieldDialog::on_pushButtonCancel_clicked()
{
    finish();
}

void EditTableFieldDialog::finish()
{
    // hide() sends no close event, so WA_DeleteOnClose does not act and deletion is requested
    // here. It is deferred because the caller is a slot run by a child button's click.
    hide();
    deleteLater();
}

void EditTableFieldDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // WA_DeleteOnClose asks for deletion as well; the second request still destroys the object
    // only once.
    deleteLater();
}
