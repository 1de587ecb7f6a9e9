#include "selecttemplatedialog.h"
#include "ui_selecttemplatedialog.h"

#include "documentrecords.h"
#include "messagebox.h"
#include "widgethelpers.h"

#include <QKeyEvent>

SelectTemplateDialog::SelectTemplateDialog(QWidget *parent)
    : QDialog(parent)
    , form(new Ui::SelectTemplateDialog)
{
    form->setupUi(this);
    setWindowTitle(QStringLiteral("Создать документ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);

    // Focus makes the first row current without selecting it; the buttons
    // follow the selection as well, so they act only on a template the user
    // sees chosen.
    connect(form->listWidget, &QListWidget::itemSelectionChanged, this,
        [this] { on_listWidget_currentRowChanged(form->listWidget->currentRow()); });

    // Enter in the list acts on the chosen template, as a double click does;
    // it must never reach the dialog's default button, the empty record.
    form->listWidget->installEventFilter(this);

    fillListWidget();
    on_listWidget_currentRowChanged(-1);
    restoreWindowGeometry(this);
}

SelectTemplateDialog::~SelectTemplateDialog()
{
    saveWindowGeometry(this);
}

void SelectTemplateDialog::fillListWidget()
{
    form->listWidget->clear();
    const QList<DocumentTemplate> templates = documentTemplates();
    for (const DocumentTemplate &entry : templates) {
        auto *item = new QListWidgetItem(entry.name);
        item->setData(Qt::UserRole, entry.zelId);
        form->listWidget->addItem(item);
    }
}

void SelectTemplateDialog::setUpdateFromTemplateMode()
{
    updateFromTemplateMode = true;
    form->widgetGroup1->hide();
    form->pushButtonCreateWithTemplate->setText(QStringLiteral("Заполнить документы по шаблону"));
}

QListWidgetItem *SelectTemplateDialog::chosenItem() const
{
    QListWidgetItem *item = form->listWidget->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

void SelectTemplateDialog::on_listWidget_currentRowChanged(int currentRow)
{
    const bool chosen = currentRow >= 0 && chosenItem();
    form->pushButtonEditTempl->setEnabled(chosen);
    form->pushButtonDeleteTempl->setEnabled(chosen);
    form->pushButtonCreateWithTemplate->setEnabled(chosen);
}

void SelectTemplateDialog::on_pushButtonCreateEmpty_clicked()
{
    emit zelIdSelected(0);
    deleteLater();
}

void SelectTemplateDialog::choose(QListWidgetItem *item)
{
    const int zelId = item->data(Qt::UserRole).toInt();
    if (updateFromTemplateMode)
        emit templateForFillSelected(zelId);
    else
        emit zelIdSelected(zelId);
    deleteLater();
}

void SelectTemplateDialog::on_pushButtonCreateWithTemplate_clicked()
{
    if (QListWidgetItem *item = chosenItem())
        choose(item);
}

bool SelectTemplateDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form->listWidget && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem *item = chosenItem())
                chooseOnce(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SelectTemplateDialog::on_listWidget_doubleClicked(const QModelIndex &index)
{
    chooseOnce(form->listWidget->item(index.row()));
}

void SelectTemplateDialog::chooseOnce(QListWidgetItem *item)
{
    if (!item || !isEnabled())
        return;
    // No further click or key is taken while the dialog goes away.
    setEnabled(false);
    choose(item);
}

void SelectTemplateDialog::on_pushButtonNewTempl_clicked()
{
    emit newTemplate();
}

void SelectTemplateDialog::on_pushButtonEditTempl_clicked()
{
    if (QListWidgetItem *item = chosenItem())
        emit editTemplate(item->data(Qt::UserRole).toInt());
}

void SelectTemplateDialog::on_pushButtonDeleteTempl_clicked()
{
    QListWidgetItem *item = chosenItem();
    if (!item)
        return;
    const int zelId = item->data(Qt::UserRole).toInt();
    // Cancel is the default: a stray Enter must not delete the template.
    const auto answer = MessageBox::show(this, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
        QStringLiteral("Вы уверены, что хотите удалить шаблон \"%1\"?").arg(item->text()),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    if (!deleteDocumentRecords({ zelId })) {
        // Nothing was deleted: the list stays as it is.
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось удалить шаблон."));
        return;
    }
    fillListWidget();
    on_listWidget_currentRowChanged(-1);
}
