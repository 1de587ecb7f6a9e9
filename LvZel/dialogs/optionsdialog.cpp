#include "optionsdialog.h"
#include "ui_optionsdialog.h"

#include "messagebox.h"
#include "organisationdetails.h"
#include "spellchecking.h"
#include "widgethelpers.h"

#include <QApplication>
#include <QDateTime>

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OptionsDialog)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Настройки"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    loadOptions();
    connect(qApp, &QApplication::focusChanged, this, &OptionsDialog::onFocusChanged);
    installSpellChecking(this);
    restoreWindowGeometry(this);
    // Shown, the dialog opens with the hint of the first name.
    ui->plainTextEditOrgName_1->setFocus();
}

OptionsDialog::~OptionsDialog()
{
    // Hiding the dialog in QDialog's destructor moves the focus; the slot
    // must not run on the half-destroyed dialog.
    disconnect(qApp, &QApplication::focusChanged, this, &OptionsDialog::onFocusChanged);
    saveWindowGeometry(this);
}

QString OptionsDialog::whatsThisOf(QWidget *widget)
{
    return effectiveWhatsThis(widget);
}

void OptionsDialog::loadOptions()
{
    const OrganisationDetails details = OrganisationDetails::load();
    ui->plainTextEditOrgName_1->setPlainText(details.orgName1);
    ui->plainTextEditOrgName_2->setPlainText(details.orgName2);
    ui->lineEditRegion->setText(details.region);
    ui->lineEditCity->setText(details.city);
    ui->lineEditDate->setText(details.date);
    ui->lineEditBoss->setText(details.boss);
}

bool OptionsDialog::saveOptions()
{
    OrganisationDetails details;
    details.orgName1 = ui->plainTextEditOrgName_1->toPlainText();
    details.orgName2 = ui->plainTextEditOrgName_2->toPlainText();
    details.city = ui->lineEditCity->text();
    details.region = ui->lineEditRegion->text();
    details.date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    details.boss = ui->lineEditBoss->text();
    return details.save();
}

void OptionsDialog::onFocusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old)
    // The pop-up list of a combo box has no hint of its own; keep the box's.
    if (!now || qstrcmp(now->metaObject()->className(), "QComboBoxListView") == 0)
        return;
    ui->labelHelp->setText(whatsThisOf(now));
}

void OptionsDialog::on_pushButtonSave_clicked()
{
    if (!saveOptions()) {
        // Nothing was stored: keep the dialog and the typed values.
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить настройки."));
        return;
    }
    emit updateOptions();
    deleteLater();
    hide();
}

void OptionsDialog::on_pushButtonCancel_clicked()
{
    deleteLater();
    hide();
}
