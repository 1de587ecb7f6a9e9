/*
 * Lists the registered form kinds and passes the chosen one on through reportTypeSelected. Moving
 * to another row refreshes the description and, with the preview on, the picture, which is cached
 * per kind. The print button and a double click both end in on_listWidget_itemDoubleClicked, which
 * emits the signal. Settings are read in the constructor and written in the destructor. The
 * registry must be built before the dialog is created, as the list is filled from it once.
 */
#include "printdialog.h"
#include "ui_printdialog.h"

#include "database.h"
#include "producttypeinfo.h"
#include "reportinfo.h"
#include "templatefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QListWidgetItem>
#include <QSettings>
#include <QSignalBlocker>

PrintDialog::PrintDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PrintDialog)
{
    // setupUi also connects the on_<widget>_<signal> slots by name, so renaming a widget or a slot
    // breaks the link without a compile error.
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Печать"));
    view = ui->graphicsView;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    loadSettings();
    // The item must exist before setCurrentRow below, which triggers
    // on_listWidget_currentItemChanged and, with the preview on, sets a picture on it. The scene
    // owns it after addItem.
    pixmapItem = new QGraphicsPixmapItem;
    scene.addItem(pixmapItem);
    fillList();
    ui->listWidget->setCurrentRow(lastPrintedRow);
    view->setScene(&scene);
    on_checkBoxPreview_toggled(ui->checkBoxPreview->isChecked());
}

PrintDialog::~PrintDialog()
{
    saveSettings();
    // The view must let go of the scene before the scene (a member) goes.
    view->setScene(nullptr);
}

// editMode also keeps saveSettings from overwriting the row last used for printing.
void PrintDialog::setEditMode()
{
    setWindowTitle(QStringLiteral("Редактировать шаблон"));
    ui->pushButtonPrint->setText(QStringLiteral("Редактировать"));
    ui->groupBox_3->setTitle(QStringLiteral("Выберите шаблон, который нужно отредактировать:"));
    ui->checkBoxBackground->hide();
    editMode = true;
}

void PrintDialog::loadSettings()
{
    QSettings *settings = Database::settings();
    settings->beginGroup(QStringLiteral("PrintDialog"));
    const QByteArray geometry = settings->value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    {
        // The constructor applies the switch itself once everything exists.
        const QSignalBlocker blocker(ui->checkBoxPreview);
        ui->checkBoxPreview->setChecked(
            settings->value(QStringLiteral("previewEnabled"), false).toBool());
    }
    ui->checkBoxPreviewBeforePrinting->setChecked(
        settings->value(QStringLiteral("PreviewBeforePrinting"), true).toBool());
    settings->endGroup();

    // The last row is stored per product, in a group of its own, while the geometry and the two
    // switches are common to them.
    settings->beginGroup(ProductTypeInfo::productName());
    lastPrintedRow = settings->value(QStringLiteral("lastPrintedReport"), 0).toInt();
    settings->endGroup();
}

void PrintDialog::saveSettings()
{
    QSettings *settings = Database::settings();
    settings->beginGroup(QStringLiteral("PrintDialog"));
    settings->setValue(QStringLiteral("geometry"), saveGeometry());
    settings->setValue(QStringLiteral("previewEnabled"), ui->checkBoxPreview->isChecked());
    settings->setValue(QStringLiteral("PreviewBeforePrinting"),
                       ui->checkBoxPreviewBeforePrinting->isChecked());
    settings->endGroup();

    if (!editMode) {
        settings->beginGroup(ProductTypeInfo::productName());
        settings->setValue(QStringLiteral("lastPrintedReport"), lastPrintedRow);
        settings->endGroup();
    }
}

void PrintDialog::fillList()
{
    for (const ReportInfo *info : qAsConst(ReportList::reports)) {
        auto *item = new QListWidgetItem(info->title, ui->listWidget);
        // The handlers read the kind from this code, not from the row number.
        item->setData(Qt::UserRole, int(info->type));
    }
}

void PrintDialog::on_listWidget_currentItemChanged(QListWidgetItem *current,
                                                   QListWidgetItem *previous)
{
    Q_UNUSED(previous)
    if (!current)
        return;
    const int code = current->data(Qt::UserRole).toInt();
    const ReportInfo *info = ReportList::reportInfo(code);
    ui->plainTextEdit->setPlainText(info ? info->description : QString());
    if (ui->checkBoxPreview->isChecked())
        pixmapItem->setPixmap(previewPixmap(ReportList::ReportType(code)));
}

// A cached picture is used only while the template file exists with the same modification time and
// size, so a template edited in the meantime is decoded again. A missing file is neither answered
// from the cache nor entered in it.
QPixmap PrintDialog::previewPixmap(ReportList::ReportType type)
{
    const QFileInfo file(templateFilePath(type));
    const auto it = previews.constFind(int(type));
    if (it != previews.constEnd() && file.exists() && it->modified == file.lastModified()
        && it->size == file.size())
        return it->pixmap;
    const QPixmap pixmap = templatePixmap(type);
    if (file.exists())
        previews.insert(int(type), Preview { file.lastModified(), file.size(), pixmap });
    return pixmap;
}

void PrintDialog::on_checkBoxPreview_toggled(bool checked)
{
    ui->pushButtonScalePlus->setVisible(checked);
    ui->pushButtonScaleMinus->setVisible(checked);
    view->setVisible(checked);
    if (!checked)
        return;
    // Rows chosen while the preview was off set no picture, so the current one is loaded now.
    on_listWidget_currentItemChanged(ui->listWidget->currentItem(), nullptr);
    QCoreApplication::processEvents();
    // The two steps cancel out in the zoom (1.0 / 1.2 * 1.2) and leave the minus button enabled.
    on_pushButtonScaleMinus_clicked();
    on_pushButtonScalePlus_clicked();
}

void PrintDialog::on_pushButtonScalePlus_clicked()
{
    view->scale(scaleFactor, scaleFactor);
    currentScale *= scaleFactor;
    // The limit is tested after the step, so the zoom may end a little beyond it: from 1.0 the
    // fourth click gives about 2.07 and disables the button.
    if (currentScale > 2.0)
        ui->pushButtonScalePlus->setEnabled(false);
    ui->pushButtonScaleMinus->setEnabled(true);
}

void PrintDialog::on_pushButtonScaleMinus_clicked()
{
    view->scale(1.0 / scaleFactor, 1.0 / scaleFactor);
    currentScale /= scaleFactor;
    // Same rule downwards: from 1.0 the fifth click gives about 0.402 and the sixth about 0.33,
    // which disables the button.
    if (currentScale < 0.4)
        ui->pushButtonScaleMinus->setEnabled(false);
    ui->pushButtonScalePlus->setEnabled(true);
}

void PrintDialog::on_listWidget_itemDoubleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    // The dialog is disabled before the signal goes out, so the user cannot choose again while
    // directly connected slots are running.
    setEnabled(false);
    QCoreApplication::processEvents();
    const int code = item->data(Qt::UserRole).toInt();
    emit reportTypeSelected(ReportList::ReportType(code), ui->checkBoxBackground->isChecked(),
                            ui->checkBoxPreviewBeforePrinting->isChecked());
    if (editMode)
        setEnabled(true);
    else
        deleteLater();
}

void PrintDialog::on_pushButtonPrint_clicked()
{
    // The destructor saves this row, so it is noted before the call below schedules the deletion.
    lastPrintedRow = ui->listWidget->currentRow();
    on_listWidget_itemDoubleClicked(ui->listWidget->currentItem());
}

void PrintDialog::on_pushButtonCancel_clicked()
{
    deleteLater();
}
