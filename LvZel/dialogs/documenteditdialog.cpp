/*
 * Moves one register row between the database and a form: DocumentRow loads and saves the values,
 * and docId names the row shown, 0 or less for a new record. setDocument() and
 * createFromTemplate() clear the form before loading; Save validates, stores, announces the change
 * and reloads the row in view mode. setEditMode() enables every group box, so setTemplateMode()
 * has to run after it to keep a template's fields closed. The print, supplement, certificate and
 * FRDO paths hand on docId, not the form's values.
 */
#include "documenteditdialog.h"
#include "ui_documenteditdialog.h"

#include "additionaleditdialog.h"
#include "blankcheck.h"
#include "certificateeditdialog.h"
#include "datefield.h"
#include "documentrow.h"
#include "frdodialog.h"
#include "lvlog.h"
#include "messagebox.h"
#include "printdialog.h"
#include "spellchecking.h"
#include "widgethelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

DocumentEditDialog::DocumentEditDialog(QWidget *parent)
    : QDialog(parent)
    , form(new Ui::DocumentEditDialog)
{
    form->setupUi(this);

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Выдача документа"));

    setEditMode(false);
    // setEditMode(false) has just enabled both buttons, but no record is bound yet; setDocument()
    // enables them for an id above 0.
    form->pushButtonAdditonal->setEnabled(false);
    form->pushButtonCertificate->setEnabled(false);

    // A record may lack any of its dates.
    for (DateField *edit : dateEdits())
        edit->setBlankAllowed(true);
    form->dateEditIssue->setDate(QDate::currentDate());
    form->dateEditProtocol->setDate(QDate::currentDate());

    form->lineEditZelNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,14}")), this));
    // loadDocument() and onDateEditIssueChanged() dereference lineEdit(), which is null for a
    // combo box that is not editable, so one is installed here.
    form->comboBoxFinishYear->setLineEdit(new QLineEdit(form->comboBoxFinishYear));

    connect(form->dateEditIssue, &DateField::dateChanged, this,
        &DocumentEditDialog::onDateEditIssueChanged);
    // Only what the user types or pastes may be split into the three names,
    // never a text the dialog sets itself.
    connect(form->lineEditFio_1, &QLineEdit::textEdited, this,
        &DocumentEditDialog::onLineEditFio1TextChanged);
    // QLineEdit emits textEdited before textChanged, so the slot above still finds the previous
    // text in m_fio1Before. textChanged also comes from setText() and clear(), which keeps the
    // value current after a load.
    connect(form->lineEditFio_1, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_fio1Before = text; });

    fillComboWithKnownValues(KnownValues::ClassLetters, form->comboBoxClassLetter, 0);

    installSpellChecking(this);
    restoreWindowGeometry(this);
}

DocumentEditDialog::~DocumentEditDialog()
{
    saveWindowGeometry(this);
}

QList<DateField *> DocumentEditDialog::dateEdits() const
{
    // In the form's focus order.
    return { form->dateEditBirth, form->dateEditIssue, form->dateEditProtocol };
}

void DocumentEditDialog::setDocument(int id)
{
    docId = id;
    form->pushButtonAdditonal->setEnabled(id > 0);
    form->pushButtonCertificate->setEnabled(id > 0);
    // loadDocument() skips dates the row lacks, so without this the previous record's dates would
    // stay on the form.
    clearForm();
    if (id > 0) {
        loadDocument(id);
    } else {
        form->pushButtonAdditonal->setEnabled(false);
        form->pushButtonCertificate->setEnabled(false);
        setEditMode(true);
    }
}

void DocumentEditDialog::setTemplateMode(bool on)
{
    templateMode = on;
    form->groupBoxFio2->setVisible(!on);
    form->groupBoxFio3->setVisible(!on);
    form->groupBoxFio1->setTitle(
        on ? QStringLiteral("Название шаблона") : QStringLiteral("Фамилия"));
    setWindowTitle(
        on ? QStringLiteral("Реактирование шаблона") : QStringLiteral("Выдача документа"));
    if (on) {
        form->pushButtonPrint->hide();
        // A field disabled on its own stays disabled when its group box is enabled again, but
        // groupBoxRegNumber is itself a group box that setEditMode(true) switches back on; that is
        // why the Edit slot calls this method again.
        form->lineEditZelNumber->setEnabled(false);
        form->groupBoxRegNumber->setEnabled(false);
        form->dateEditBirth->setEnabled(false);
    }
}

void DocumentEditDialog::createFromTemplate(int templateId)
{
    // docId is not changed: in a fresh dialog it is 0, so createFromTemplate(7) loads row 7 into
    // the form and Save calls DocumentRow::save(0, fields, 7).
    templateDocId = templateId;
    clearForm();
    setEditMode(true);
    form->pushButtonAdditonal->setEnabled(false);
    form->pushButtonCertificate->setEnabled(false);
    if (templateId > 0) {
        // A template that no longer exists leaves the form empty.
        loadDocument(templateId);
        // The first field holds the template's title, which must not become the new record's
        // surname.
        form->lineEditFio_1->clear();
        form->lineEditFio_2->clear();
        form->lineEditFio_3->clear();
    }
}

void DocumentEditDialog::loadDocument(int id)
{
    DocumentRow::Fields fields;
    if (!DocumentRow::load(id, &fields))
        return;
    auto setDate = [](DateField *edit, const QDate &date) {
        if (date.isValid())
            edit->setDate(date);
    };

    form->lineEditFio_1->setText(fields.fio1);
    form->lineEditFio_2->setText(fields.fio2);
    form->lineEditFio_3->setText(fields.fio3);
    // Set before the issue date, whose handler fills an empty year: a template without a year but
    // issued in 2020 offers 2020 in createFromTemplate(), and a stored 2019 stays 2019. In view
    // mode the disabled issue field keeps the handler from filling anything.
    form->comboBoxFinishYear->lineEdit()->setText(fields.finishYear);
    selectClassNumber(fields.classNumber);
    form->comboBoxClassLetter->setCurrentText(fields.classLetter);
    setDate(form->dateEditProtocol, fields.protocolDate);
    setDate(form->dateEditIssue, fields.issueDate);
    setDate(form->dateEditBirth, fields.birthDate);
    form->lineEditRegNumber->setText(fields.regNumber);
    form->lineEditProtocolNumber->setText(fields.protocolNumber);
    form->lineEditDate->setText(fields.editDate);
    form->checkBoxDuplicate->setChecked(fields.isDuplicate);
    form->checkBoxisExcellent->setChecked(fields.isExcellent);
    form->lineEditZelNumber->setText(fields.zelNumber);
    form->lineEditComment->setText(fields.customComment);
}

void DocumentEditDialog::selectClassNumber(const QString &classNumber)
{
    // A class the list does not offer (an imported record, say) is kept as
    // an extra item, so that saving another change writes it back unchanged.
    int index = form->comboBoxClass->findText(classNumber);
    if (index < 0) {
        // The added item stays in the list for the dialog's life, so the reload after a save finds
        // it instead of adding it twice.
        form->comboBoxClass->addItem(classNumber);
        index = form->comboBoxClass->count() - 1;
    }
    form->comboBoxClass->setCurrentIndex(index);
}

void DocumentEditDialog::clearForm()
{
    // The search is recursive, so it also empties the line edit inside comboBoxFinishYear. Check
    // boxes and the class list are not reset here; loadDocument() sets them.
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        // The date fields are left to the loop below.
        if (!qobject_cast<DateField *>(edit))
            edit->clear();
    }
    // Blank dates; no signal, so clearing never fills the finish year.
    for (DateField *edit : dateEdits()) {
        const bool blocked = edit->blockSignals(true);
        edit->setDate(QDate());
        edit->blockSignals(blocked);
    }
}

void DocumentEditDialog::setEditMode(bool edit)
{
    for (QGroupBox *box : findChildren<QGroupBox *>())
        box->setEnabled(edit);
    form->checkBoxDuplicate->setEnabled(edit);
    form->checkBoxisExcellent->setEnabled(edit);
    form->pushButtonEdit->setVisible(!edit);
    form->pushButtonSave->setVisible(edit);
    // Printing works from the stored row by docId, so it waits until the edits are saved.
    form->pushButtonPrint->setEnabled(!edit && !templateMode);
    form->pushButtonFrdo->setEnabled(!edit);
    form->pushButtonAdditonal->setEnabled(!edit);
    form->pushButtonCertificate->setEnabled(!edit);
}

void DocumentEditDialog::on_pushButtonEdit_clicked()
{
    setEditMode(true);
    // Enabling the group boxes must not give a template its hidden fields.
    setTemplateMode(templateMode);
}

void DocumentEditDialog::on_pushButtonSave_clicked()
{
    if (!validateDocument())
        return;

    // A failed save leaves nothing behind and the record stays new, so the
    // next save inserts again.
    const int savedId = DocumentRow::save(docId, documentFields(), templateDocId);
    if (savedId <= 0) {
        LV_LOG << "record not saved" << docId;
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить документ."));
        return;
    }

    // Set before the signal, so a receiver that asks documentId() already gets the id of a newly
    // inserted row.
    docId = savedId;
    emit documentsUpdated();
    setDocument(docId);
    setEditMode(false);
}

bool DocumentEditDialog::validateDocument()
{
    for (DateField *edit : dateEdits()) {
        // A disabled field is skipped, as the user could not correct it; a template's birth date
        // is one.
        if (edit->isEnabled() && !edit->acceptOrWarn(this))
            return false;
    }

    QString message;
    if (!form->checkBoxDuplicate->isChecked()
        && DocumentRow::blankNumberTaken(form->lineEditZelNumber->text(), docId))
        message += QStringLiteral("Номер бланка диплома не уникален!\n");
    if (message.isEmpty())
        return true;
    MessageBox::warning(this, QStringLiteral("Внимание!"),
        QStringLiteral("Невозможно сохранить документ:\n") + message);
    return false;
}

DocumentRow::Fields DocumentEditDialog::documentFields() const
{
    DocumentRow::Fields fields;
    fields.fio1 = form->lineEditFio_1->text();
    fields.fio2 = form->lineEditFio_2->text();
    fields.fio3 = form->lineEditFio_3->text();
    fields.protocolDate = form->dateEditProtocol->date();
    fields.protocolNumber = form->lineEditProtocolNumber->text();
    fields.regNumber = form->lineEditRegNumber->text();
    fields.issueDate = form->dateEditIssue->date();
    fields.birthDate = form->dateEditBirth->date();
    fields.isDuplicate = form->checkBoxDuplicate->isChecked();
    fields.isExcellent = form->checkBoxisExcellent->isChecked();
    // Taken from the dialog's mode and not from the loaded row: a template opened without
    // setTemplateMode(true) would go to the save as an ordinary record.
    fields.isTemplate = templateMode;
    fields.zelNumber = form->lineEditZelNumber->text();
    fields.finishYear = form->comboBoxFinishYear->currentText();
    fields.classNumber = form->comboBoxClass->currentText();
    fields.classLetter = form->comboBoxClassLetter->currentText();
    fields.customComment = form->lineEditComment->text();
    return fields;
}

void DocumentEditDialog::on_pushButtonCancel_clicked()
{
    // WA_DeleteOnClose acts on close() only, so the dialog is hidden and its deletion queued;
    // deleteLater() waits until the button's click handling has returned. Unsaved edits are
    // dropped without a question.
    hide();
    deleteLater();
}

void DocumentEditDialog::on_pushButtonPrint_clicked()
{
    auto *dialog = new PrintDialog(this);
    connect(dialog, &PrintDialog::reportTypeSelected, dialog,
        [this](ReportList::ReportType type, bool printBackground, bool showPreview) {
            onReportTypeSelected(type, printBackground, showPreview);
        });
    dialog->show();
}

void DocumentEditDialog::onReportTypeSelected(
    ReportList::ReportType type, bool printBackground, bool showPreview)
{
    if (checkReportForDocument(type, docId))
        emit documentPrint(type, docId, printBackground, showPreview);
}

void DocumentEditDialog::on_pushButtonAdditonal_clicked()
{
    // Bound to the record before anything else runs: letting events through
    // here would let a second click open a second supplement.
    auto *dialog = new AdditionalEditDialog(this);
    dialog->setDocument(docId);
    dialog->show();
}

void DocumentEditDialog::on_pushButtonCertificate_clicked()
{
    auto *dialog = new CertificateEditDialog(this);
    dialog->setDocument(docId);
    if (templateMode)
        dialog->setTemplateMode(true);
    dialog->show();
}

void DocumentEditDialog::on_pushButtonFrdo_clicked()
{
    auto *dialog = new FrdoDialog(this);
    dialog->setDocument(docId);
    dialog->show();
}

void DocumentEditDialog::onDateEditIssueChanged(const QDate &date)
{
    QLineEdit *year = form->comboBoxFinishYear->lineEdit();
    // A blank issue date has no year to offer.
    if (!date.isValid())
        return;
    // Fills an empty year only: an issue date in 2021 gives 2021, and moving the date to 2022
    // later leaves 2021. A disabled issue field means the values are being shown, not edited.
    if (year->text().isEmpty() && form->dateEditIssue->isEnabled())
        year->setText(QString::number(date.year()));
}

void DocumentEditDialog::onLineEditFio1TextChanged(const QString &text)
{
    // A whole name pasted into the surname: split it into the three fields.
    // Typing adds one character at a time and is never split; a template has
    // no other name fields.
    const bool pasted = text.length() - m_fio1Before.length() > 1;
    if (templateMode || !pasted)
        return;
    const QString simplified = text.simplified();
    // The whole field must equal the clipboard, so a paste into the middle of existing text is not
    // split. simplified() on both sides makes outer and repeated spaces irrelevant.
    if (simplified != QGuiApplication::clipboard()->text().simplified())
        return;
    if (!form->lineEditFio_2->text().isEmpty() || !form->lineEditFio_3->text().isEmpty())
        return;
    QStringList parts = simplified.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Taken from the end, so a surname of several words stays whole: "A B C D" gives D, C and "A
    // B", while "A B" gives only B to the second field and leaves the third empty.
    if (parts.size() > 2)
        form->lineEditFio_3->setText(parts.takeLast());
    if (parts.size() >= 2)
        form->lineEditFio_2->setText(parts.takeLast());
    // setText() emits textChanged but not textEdited, so this slot does not run again.
    form->lineEditFio_1->setText(parts.join(QLatin1Char(' ')));
}
