#include "documenteditdialog.h"
#include "ui_documenteditdialog.h"

#include "additionaleditdialog.h"
#include "blankcheck.h"
#include "certificateeditdialog.h"
#include "database.h"
#include "datefield.h"
#include "documentrecords.h"
#include "frdodialog.h"
#include "lvlog.h"
#include "messagebox.h"
#include "printdialog.h"
#include "recordrow.h"
#include "spellchecking.h"
#include "transaction.h"
#include "widgethelpers.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QVariant>

namespace {

const char *const kDateFormat = "yyyy-MM-dd";

// A blank date field: the record has no date, stored as ''.
QString dateText(const DateField *edit)
{
    if (!edit->date().isValid())
        return QString(QLatin1String(""));
    return edit->date().toString(QLatin1String(kDateFormat));
}

} // namespace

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
    form->pushButtonAdditonal->setEnabled(false);
    form->pushButtonCertificate->setEnabled(false);

    // A record may lack any of its dates.
    for (DateField *edit : dateEdits())
        edit->setBlankAllowed(true);
    form->dateEditIssue->setDate(QDate::currentDate());
    form->dateEditProtocol->setDate(QDate::currentDate());

    form->lineEditZelNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,14}")), this));
    form->comboBoxFinishYear->setLineEdit(new QLineEdit(form->comboBoxFinishYear));

    connect(form->dateEditIssue, &DateField::dateChanged, this,
        &DocumentEditDialog::onDateEditIssueChanged);
    // Only what the user types or pastes may be split into the three names,
    // never a text the dialog sets itself.
    connect(form->lineEditFio_1, &QLineEdit::textEdited, this,
        &DocumentEditDialog::onLineEditFio1TextChanged);
    connect(form->lineEditFio_1, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_fio1Before = text; });

    fillComboFromColumn(QStringLiteral("ZelDocuments"), QStringLiteral("classLetter"),
        form->comboBoxClassLetter, 0);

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
        form->lineEditZelNumber->setEnabled(false);
        form->groupBoxRegNumber->setEnabled(false);
        form->dateEditBirth->setEnabled(false);
    }
}

void DocumentEditDialog::createFromTemplate(int templateId)
{
    templateDocId = templateId;
    clearForm();
    setEditMode(true);
    form->pushButtonAdditonal->setEnabled(false);
    form->pushButtonCertificate->setEnabled(false);
    if (templateId > 0) {
        // A template that no longer exists leaves the form empty.
        loadDocument(templateId);
        form->lineEditFio_1->clear();
        form->lineEditFio_2->clear();
        form->lineEditFio_3->clear();
    }
}

void DocumentEditDialog::loadDocument(int id)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT * FROM ZelDocuments WHERE zelId=:zelId;"));
    query.bindValue(QStringLiteral(":zelId"), id);
    if (!Database::exec(query) || !query.next())
        return;
    auto text
        = [&query](const char *column) { return query.value(QLatin1String(column)).toString(); };
    auto setDate = [](DateField *edit, const QString &value) {
        const QDate date = QDate::fromString(value, QLatin1String(kDateFormat));
        if (date.isValid())
            edit->setDate(date);
    };

    form->lineEditFio_1->setText(text("fio1"));
    form->lineEditFio_2->setText(text("fio2"));
    form->lineEditFio_3->setText(text("fio3"));
    form->comboBoxFinishYear->lineEdit()->setText(text("finishYear"));
    selectClassNumber(text("classNumber"));
    form->comboBoxClassLetter->setCurrentText(text("classLetter"));
    setDate(form->dateEditProtocol, text("protocolDate"));
    setDate(form->dateEditIssue, text("issueDate"));
    setDate(form->dateEditBirth, text("birthDate"));
    form->lineEditRegNumber->setText(text("regNumber"));
    form->lineEditProtocolNumber->setText(text("protocolNumber"));
    form->lineEditDate->setText(text("editDate"));
    form->checkBoxDuplicate->setChecked(query.value(QStringLiteral("isDuplicate")).toInt() > 0);
    form->checkBoxisExcellent->setChecked(query.value(QStringLiteral("isExcellent")).toInt() > 0);
    form->lineEditZelNumber->setText(text("zelNumber"));
    form->lineEditComment->setText(text("customComment"));
}

void DocumentEditDialog::selectClassNumber(const QString &classNumber)
{
    // A class the list does not offer (an imported record, say) is kept as
    // an extra item, so that saving another change writes it back unchanged.
    int index = form->comboBoxClass->findText(classNumber);
    if (index < 0) {
        form->comboBoxClass->addItem(classNumber);
        index = form->comboBoxClass->count() - 1;
    }
    form->comboBoxClass->setCurrentIndex(index);
}

void DocumentEditDialog::clearForm()
{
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

    // The insert, the update and the copies from the template are one
    // change: a failure leaves neither a half-filled row nor stray copies,
    // and the record stays new, so the next save inserts again.
    const int idBefore = docId;
    bool saved = false;
    {
        Transaction transaction;
        saved = transaction.isActive() && (docId <= 0 ? insertDocument() : updateDocument())
            && transaction.commit();
    }
    if (!saved) {
        docId = idBefore;
        LV_LOG << "record not saved" << idBefore;
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить документ."));
        return;
    }

    emit documentsUpdated();
    setDocument(docId);
    setEditMode(false);
}

bool DocumentEditDialog::validateDocument()
{
    // A date typed wrong is never stored, nor turned into another one.
    for (DateField *edit : dateEdits()) {
        if (edit->isEnabled() && !edit->isAcceptable()) {
            MessageBox::warning(this, QStringLiteral("Внимание!"),
                QStringLiteral("Неверная дата: «%1».").arg(edit->caption()));
            edit->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }

    QString message;
    if (!form->checkBoxDuplicate->isChecked()) {
        const QString number = form->lineEditZelNumber->text().trimmed();
        if (!number.isEmpty()) {
            QSqlQuery query;
            query.prepare(QStringLiteral("SELECT COUNT(1) FROM ZelDocuments WHERE  "
                                         "zelNumber=:zelNumber AND zelId!=:zelId;"));
            query.bindValue(QStringLiteral(":zelNumber"), number);
            query.bindValue(QStringLiteral(":zelId"), docId);
            if (Database::exec(query) && query.next() && query.value(0).toInt() > 0)
                message += QStringLiteral("Номер бланка диплома не уникален!\n");
        }
    }
    if (message.isEmpty())
        return true;
    MessageBox::warning(this, QStringLiteral("Внимание!"),
        QStringLiteral("Невозможно сохранить документ:\n") + message);
    return false;
}

bool DocumentEditDialog::updateDocument()
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "UPDATE ZelDocuments SET fio1=:fio1, fio2=:fio2, fio3=:fio3, "
        "protocolDate=:protocolDate, protocolNumber=:protocolNumber, regNumber=:regNumber, "
        "issueDate=:issueDate, birthDate=:birthDate, editDate=:editDate, "
        "isDuplicate=:isDuplicate, isExcellent=:isExcellent, isTemplate=:isTemplate, "
        "zelNumber=:zelNumber, finishYear=:finishYear, classNumber=:classNumber, "
        "classLetter=:classLetter, customComment=:customComment WHERE zelId=:zelId;"));
    query.bindValue(QStringLiteral(":fio1"), form->lineEditFio_1->text());
    query.bindValue(QStringLiteral(":fio2"), form->lineEditFio_2->text());
    query.bindValue(QStringLiteral(":fio3"), form->lineEditFio_3->text());
    query.bindValue(QStringLiteral(":protocolDate"), dateText(form->dateEditProtocol));
    query.bindValue(QStringLiteral(":protocolNumber"), form->lineEditProtocolNumber->text());
    query.bindValue(QStringLiteral(":regNumber"), form->lineEditRegNumber->text());
    query.bindValue(QStringLiteral(":issueDate"), dateText(form->dateEditIssue));
    query.bindValue(QStringLiteral(":birthDate"), dateText(form->dateEditBirth));
    query.bindValue(QStringLiteral(":editDate"),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    query.bindValue(QStringLiteral(":isDuplicate"), form->checkBoxDuplicate->isChecked() ? 1 : 0);
    query.bindValue(QStringLiteral(":isExcellent"), form->checkBoxisExcellent->isChecked() ? 1 : 0);
    query.bindValue(QStringLiteral(":isTemplate"), templateMode ? 1 : 0);
    query.bindValue(QStringLiteral(":zelNumber"), form->lineEditZelNumber->text());
    query.bindValue(QStringLiteral(":finishYear"), form->comboBoxFinishYear->currentText());
    query.bindValue(QStringLiteral(":classNumber"), form->comboBoxClass->currentText());
    query.bindValue(QStringLiteral(":classLetter"), form->comboBoxClassLetter->currentText());
    query.bindValue(QStringLiteral(":customComment"), form->lineEditComment->text());
    query.bindValue(QStringLiteral(":zelId"), docId);
    RecordRow::makeBoundTextsWellFormed(query);
    // A save that reaches no row has saved nothing.
    return Database::exec(query) && query.numRowsAffected() == 1;
}

bool DocumentEditDialog::insertDocument()
{
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO ZelDocuments (comment) VALUES ('');"));
    if (!Database::exec(insert) || insert.numRowsAffected() != 1)
        return false;
    bool ok = false;
    const int newId = insert.lastInsertId().toInt(&ok);
    // Never go on with an id that names no new row.
    if (!ok || newId <= 0)
        return false;
    docId = newId;
    if (!updateDocument())
        return false;

    if (templateDocId > 0) {
        if (!copyDocumentDetailRecords(templateDocId, docId))
            return false;
        QSqlQuery addInfo;
        addInfo.prepare(QStringLiteral("UPDATE ZelDocuments SET addInfo=(SELECT addInfo FROM "
                                       "ZelDocuments WHERE zelId=:zelId2) WHERE zelId=:zelId1;"));
        addInfo.bindValue(QStringLiteral(":zelId1"), docId);
        addInfo.bindValue(QStringLiteral(":zelId2"), templateDocId);
        if (!Database::exec(addInfo))
            return false;
    }
    return true;
}

void DocumentEditDialog::on_pushButtonCancel_clicked()
{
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
    if (simplified != QGuiApplication::clipboard()->text().simplified())
        return;
    if (!form->lineEditFio_2->text().isEmpty() || !form->lineEditFio_3->text().isEmpty())
        return;
    QStringList parts = simplified.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() > 2)
        form->lineEditFio_3->setText(parts.takeLast());
    if (parts.size() >= 2)
        form->lineEditFio_2->setText(parts.takeLast());
    form->lineEditFio_1->setText(parts.join(QLatin1Char(' ')));
}
