/*
 * Edits a second row that belongs to a register record and is reached by the record's id through
 * FrdoRow. setDocument() has to come first: it sets m_loaded, without which neither Edit nor Save
 * does anything. loadRow() and saveFrdo() mirror each other over the same columns, and a save
 * creates a missing row and fills it within one transaction. Auto-fill changes only the widgets,
 * so its values are stored by the next Save. The radio button for a duplicate shows or hides the
 * block about the original document.
 */
#include "frdodialog.h"
#include "ui_frdodialog.h"

#include "datefield.h"
#include "frdorow.h"
#include "messagebox.h"
#include "spellchecking.h"
#include "storeddate.h"
#include "transaction.h"
#include "widgethelpers.h"

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QSqlRecord>

namespace {

// A fixed list shows the stored text; a text that is none of its items is
// added as an extra item, so that saving an untouched form writes it back.
void selectFixedItem(QComboBox *combo, const QString &text)
{
    // An empty stored text counts too: if the list has no empty item, one is added, since falling
    // back to the first item would let an untouched save change the row. An item added once is
    // found by later calls.
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

} // namespace

FrdoDialog::FrdoDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FrdoDialog)
{
    // setupUi() also connects the slots named after the on_object_signal pattern, so a widget and
    // its slot have to be renamed together.
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("ФРДО"));

    // The toggled signal comes only on a change, so the first state of the block is set by hand.
    ui->groupBoxOriginalInfo->hide();
    // The original's issue date starts blank: only the clerk knows it, and
    // Save asks for it (a blank is no date).
    fillComboWithKnownValues(KnownValues::Citizenships, ui->comboBoxCitizenship, 0);
    fillComboWithKnownValues(KnownValues::DocumentNames, ui->comboBoxDocName, 0);
    fillComboWithKnownValues(KnownValues::EducationLevels, ui->comboBoxEducationLevel, 0);
    // The kind list has fixed items, yet starts with an empty edit field.
    ui->comboBoxDocType->setEditText(QString());

    setEditMode(false);
    installSpellChecking(this);
    restoreWindowGeometry(this);
}

FrdoDialog::~FrdoDialog()
{
    saveWindowGeometry(this);
}

void FrdoDialog::setDocument(int zelId)
{
    this->zelId = zelId;
    m_loaded = false;
    if (zelId > 0) {
        QString names;
        m_loaded = FrdoRow::documentNames(zelId, &names);
        if (m_loaded) {
            ui->lineEditFio->setText(names);
            QSqlRecord row;
            // m_loaded stands for the record, not for this row: without a row the form keeps its
            // starting values and Save creates one.
            if (FrdoRow::load(zelId, &row))
                loadRow(row);
        }
    }
    // Without a record there is nothing to edit: a save would leave a row
    // that belongs to no record.
    ui->pushButtonEdit->setEnabled(m_loaded);
    ui->pushButtonSave->setEnabled(m_loaded);
}

void FrdoDialog::loadRow(const QSqlRecord &row)
{
    // A NULL or unknown column comes out as an empty string, and toInt() makes 0 of that. A NULL
    // StateDuplicate thus selects the original, and a NULL sexIsMale selects female.
    auto text = [&row](const char *column) { return row.value(QLatin1String(column)).toString(); };
    ui->lineEditDocNumber->setText(text("docNumber"));
    ui->lineEditDocSerial->setText(text("docSerial"));
    ui->lineEditeYearElistment->setText(text("yearElistment"));
    ui->lineEditSnils->setText(text("snils"));
    ui->lineEditDocNameOrig->setText(text("docNameOrig"));
    ui->lineEditDocNumberOrig->setText(text("docNumberOrig"));
    ui->lineEditDocSerialOrig->setText(text("docSerialOrig"));
    ui->lineEditStudyPeriod->setText(text("studyPeriod"));
    ui->lineEditRegNumberOrig->setText(text("regNumberOrig"));
    ui->lineEditFio1orig->setText(text("fio1orig"));
    ui->lineEditFio2orig->setText(text("fio2orig"));
    ui->lineEditFio3orig->setText(text("fio3orig"));
    // setEditText() works only on an editable combo box and takes any text; the three fixed lists
    // below go through selectFixedItem() instead.
    ui->comboBoxCitizenship->setEditText(text("citizenship"));
    ui->comboBoxDocName->setEditText(text("docName"));
    ui->comboBoxDocType->setEditText(text("docType"));
    ui->comboBoxEducationLevel->setEditText(text("educationLevel"));
    // Shown as stored; a blank or unreadable one stays blank, never a
    // date made up here.
    ui->dateEdit->setDate(StoredDate::fromLooseText(text("issueDateOrig")));
    const bool duplicate = text("StateDuplicate").toInt() > 0;
    // In an exclusive group setChecked(false) does not uncheck the checked button; the call with
    // true on the other one does, so both are made. A change here also runs
    // on_radioButtonStateDuplicate_toggled(), which shows or hides the original's block.
    ui->radioButtonStateOrig->setChecked(!duplicate);
    ui->radioButtonStateDuplicate->setChecked(duplicate);
    const bool male = text("sexIsMale").toInt() > 0;
    ui->radioButtonMale->setChecked(male);
    ui->radioButtonFemale->setChecked(!male);
    ui->lineEditChangingNumber->setText(text("changingNumber"));
    selectFixedItem(ui->comboBoxStudyForm, text("studyForm"));
    selectFixedItem(ui->comboBoxStudyForm2, text("studyForm2"));
    selectFixedItem(ui->comboBoxPaySource, text("paySource"));
    ui->checkBoxConfirmation1->setChecked(text("confirmation1").toInt() != 0);
    ui->checkBoxConfirmation2->setChecked(text("confirmation2").toInt() != 0);
    ui->checkBoxConfirmation3->setChecked(text("confirmation3").toInt() != 0);
}

bool FrdoDialog::ensureFrdoRow()
{
    return FrdoRow::ensureRow(zelId);
}

bool FrdoDialog::saveFrdo()
{
    // The keys are the column names that loadRow() reads, so a new field has to be added in both
    // places. The hidden fields of the original are stored too, so switching the state to original
    // does not erase them.
    const QVariantMap values {
        { QStringLiteral("sexIsMale"), ui->radioButtonMale->isChecked() ? 1 : 0 },
        { QStringLiteral("citizenship"), ui->comboBoxCitizenship->currentText() },
        { QStringLiteral("snils"), ui->lineEditSnils->text() },
        { QStringLiteral("yearElistment"), ui->lineEditeYearElistment->text() },
        { QStringLiteral("studyPeriod"), ui->lineEditStudyPeriod->text() },
        { QStringLiteral("docSerial"), ui->lineEditDocSerial->text() },
        { QStringLiteral("docNumber"), ui->lineEditDocNumber->text() },
        { QStringLiteral("docName"), ui->comboBoxDocName->currentText() },
        { QStringLiteral("docType"), ui->comboBoxDocType->currentText() },
        { QStringLiteral("educationLevel"), ui->comboBoxEducationLevel->currentText() },
        { QStringLiteral("StateDuplicate"), ui->radioButtonStateDuplicate->isChecked() ? 1 : 0 },
        { QStringLiteral("docNameOrig"), ui->lineEditDocNameOrig->text() },
        { QStringLiteral("issueDateOrig"), StoredDate::toText(ui->dateEdit->date()) },
        { QStringLiteral("docSerialOrig"), ui->lineEditDocSerialOrig->text() },
        { QStringLiteral("docNumberOrig"), ui->lineEditDocNumberOrig->text() },
        { QStringLiteral("regNumberOrig"), ui->lineEditRegNumberOrig->text() },
        { QStringLiteral("fio1orig"), ui->lineEditFio1orig->text() },
        { QStringLiteral("fio2orig"), ui->lineEditFio2orig->text() },
        { QStringLiteral("fio3orig"), ui->lineEditFio3orig->text() },
        { QStringLiteral("changingNumber"), ui->lineEditChangingNumber->text() },
        { QStringLiteral("studyForm"), ui->comboBoxStudyForm->currentText() },
        { QStringLiteral("studyForm2"), ui->comboBoxStudyForm2->currentText() },
        { QStringLiteral("paySource"), ui->comboBoxPaySource->currentText() },
        { QStringLiteral("confirmation1"), ui->checkBoxConfirmation1->isChecked() ? 1 : 0 },
        { QStringLiteral("confirmation2"), ui->checkBoxConfirmation2->isChecked() ? 1 : 0 },
        { QStringLiteral("confirmation3"), ui->checkBoxConfirmation3->isChecked() ? 1 : 0 },
    };
    return FrdoRow::save(zelId, values);
}

void FrdoDialog::setEditMode(bool edit)
{
    // The inputs are switched through their group boxes; one placed outside a box would stay
    // editable in view mode.
    const QList<QGroupBox *> boxes = findChildren<QGroupBox *>();
    for (QGroupBox *box : boxes)
        box->setEnabled(edit);
    ui->pushButtonSave->setVisible(edit);
    ui->pushButtonEdit->setVisible(!edit);
    ui->pushButtonAutoFill->setEnabled(edit);
}

void FrdoDialog::on_pushButtonEdit_clicked()
{
    if (m_loaded)
        setEditMode(true);
}

void FrdoDialog::on_pushButtonSave_clicked()
{
    if (!m_loaded)
        return;
    // A hidden date (no duplicate) is not asked for: its last good value,
    // or a blank, is stored.
    if (ui->dateEdit->isVisibleTo(this) && !ui->dateEdit->acceptOrWarn(this))
        return;
    // A new row and its values go in together: never an empty row that
    // the export would read as data.
    Transaction transaction;
    // The order counts: the row must exist before its values are written, and the commit comes
    // last. The first step that fails skips the rest.
    if (!ensureFrdoRow() || !saveFrdo() || !transaction.commit()) {
        // Rolled back before the message box, which would otherwise hold the transaction open
        // until the user answers. The form stays in edit mode with the typed values.
        transaction.rollback();
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить данные ФРДО."));
        return;
    }
    setEditMode(false);
}

void FrdoDialog::on_pushButtonCancel_clicked()
{
    deleteLater();
}

void FrdoDialog::on_radioButtonStateDuplicate_toggled(bool checked)
{
    ui->groupBoxOriginalInfo->setVisible(checked);
}

void FrdoDialog::on_pushButtonAutoFill_clicked()
{
    QSqlRecord document;
    if (!FrdoRow::document(zelId, &document))
        return;
    const FrdoRow::AutoFill fill = FrdoRow::autoFill(document);
    // Only a positive result is used: otherwise the choice already made stands, and male is never
    // selected here.
    if (fill.female)
        ui->radioButtonFemale->setChecked(true);
    ui->lineEditDocSerial->setText(fill.docSerial);
    ui->lineEditDocNumber->setText(fill.docNumber);
    ui->comboBoxDocName->setEditText(fill.docName);
    // An absent value leaves its field alone, while the plain fields overwrite what was typed,
    // even with an empty text.
    if (fill.studyPeriod)
        ui->lineEditStudyPeriod->setText(*fill.studyPeriod);
    if (fill.yearElistment)
        ui->lineEditeYearElistment->setText(*fill.yearElistment);
    if (fill.educationLevel)
        ui->comboBoxEducationLevel->setEditText(*fill.educationLevel);
    ui->comboBoxDocType->setEditText(fill.docType);
    if (fill.duplicate) {
        ui->radioButtonStateDuplicate->setChecked(true);
        ui->lineEditFio1orig->setText(fill.fio1orig);
        ui->lineEditFio2orig->setText(fill.fio2orig);
        ui->lineEditFio3orig->setText(fill.fio3orig);
    } else {
        // Names copied earlier for a duplicate stay in the hidden fields.
        ui->radioButtonStateOrig->setChecked(true);
    }
}
