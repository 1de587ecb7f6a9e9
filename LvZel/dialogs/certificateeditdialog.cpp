/*
 * Edits the subject rows of one record's certificate in a filtered table and three name fields
 * beside it. Construction ends with an empty table in view mode, and setDocument() then loads the
 * names, sets m_loaded and points the filter at the record. Rows are added, removed and moved
 * through SubjectTableView and are stored independently of the names, which wait for the save
 * button. The model is shared, so its filter is set anew for each record, and each new selection
 * in edit mode has to reopen the mark editors.
 */
#include "certificateeditdialog.h"
#include "ui_certificateeditdialog.h"

#include "comboboxrateitemdelegate.h"
#include "lineedititemdelegate.h"
#include "messagebox.h"
#include "spellchecking.h"
#include "subjectrows.h"
#include "subjecttableview.h"
#include "widgethelpers.h"

#include <QLineEdit>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {

// Column positions in the table, matching the headings in initModel(); 0 is ID and 1 is docID,
// which receives the record's id when a row is added.
const int nameColumn = 2;
const int yearRateColumn = 3;
const int finalRateColumn = 4;
const int gosRateColumn = 5;

// The columns whose cells keep a drop-down editor open. The exam column is absent because it is
// edited as text.
const QList<int> &rateColumns()
{
    static const QList<int> columns { yearRateColumn, finalRateColumn };
    return columns;
}

} // namespace

CertificateEditDialog::CertificateEditDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CertificateEditDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Справка об обучении"));

    view = ui->tableView;
    connect(view, &QAbstractItemView::pressed, this, &CertificateEditDialog::onRowActivated);
    connect(view, &QAbstractItemView::activated, this, &CertificateEditDialog::onRowActivated);

    // The calls below use the model and the view's rows, so the model must be in place first.
    initModel();
    onRowActivated(QModelIndex());
    setEditMode(false);
    // Editing stays locked until setDocument() finds a record.
    ui->pushButtonEditForm->setEnabled(false);

    fillComboWithKnownValues(KnownValues::CertificateSubjectNames, ui->comboBoxDiscipline, 0);
    fillComboWithKnownValues(KnownValues::CertificateExamMarks, ui->comboBoxRate3, 0);

    installSpellChecking(this);
    // A wheel turned over the add form on the way to the table changes no
    // subject and no mark there.
    passWheelOn(ui->comboBoxDiscipline, true);
    passWheelOn(ui->comboBoxRate, true);
    passWheelOn(ui->comboBoxRate2, true);
    passWheelOn(ui->comboBoxRate3, true);
    restoreWindowGeometry(this);
}

CertificateEditDialog::~CertificateEditDialog()
{
    // Both ways of leaving, closing and "Cancel", end in the destructor, so the geometry is saved
    // in this one place.
    saveWindowGeometry(this);
}

void CertificateEditDialog::initModel()
{
    model = SubjectRows::tableModel(SubjectRows::CertificatesTable);
    // Writes each changed cell straight to the database; leaving the dialog does not take row
    // changes back.
    model->setEditStrategy(QSqlTableModel::OnFieldChange);
    // The shared model may still show another record's rows (or, new, the
    // whole table): show nothing until a record is bound.
    model->setFilter(SubjectRows::recordFilter(zelId, false));
    // Needed on a new model, where setting the filter alone does not run the query.
    model->select();

    SubjectTableView::setUp(view, model,
        { QStringLiteral("ID"), QStringLiteral("docID"), QStringLiteral("Учебный предмет"),
            QStringLiteral("Годовая оценка"), QStringLiteral("Итоговая отметка"),
            QStringLiteral("Аттестация/ЕГЭ") });
    // One delegate serves two columns. The view does not own it, so the view is also made its
    // parent to fix its lifetime.
    auto *textDelegate = new LineEditItemDelegate(false, view);
    view->setItemDelegateForColumn(nameColumn, textDelegate);
    view->setItemDelegateForColumn(gosRateColumn, textDelegate);
    // The false leaves "зачтено" out: the lists hold an empty item, then 5, 4, 3 and 2. A stored
    // mark outside them shows as empty but is kept until the user picks an item.
    auto *rateDelegate = new ComboBoxRateItemDelegate(true, true, false, view);
    view->setItemDelegateForColumn(yearRateColumn, rateDelegate);
    view->setItemDelegateForColumn(finalRateColumn, rateDelegate);
    SubjectTableView::openEditors(view, rateColumns());
}

void CertificateEditDialog::setDocument(int zelId)
{
    // The parameter hides the member of the same name, hence this->.
    this->zelId = zelId;
    // Emptied first, so that after an id without a record on_pushButtonSetFio_clicked() cannot
    // copy the previous record's names.
    recordNames.clear();
    QSqlRecord row;
    m_loaded = SubjectRows::documentRow(zelId, &row);
    if (m_loaded) {
        // The columns with a trailing underscore hold the editable forms. Those without it, read
        // below, are only displayed and serve as the source for copying.
        ui->lineEditFio_1->setText(row.value(QStringLiteral("fio1_")).toString());
        ui->lineEditFio_2->setText(row.value(QStringLiteral("fio2_")).toString());
        ui->lineEditFio_3->setText(row.value(QStringLiteral("fio3_")).toString());
        recordNames << row.value(QStringLiteral("fio1")).toString()
                    << row.value(QStringLiteral("fio2")).toString()
                    << row.value(QStringLiteral("fio3")).toString();
        ui->labelFio->setText(QStringLiteral("ФИО:") + recordNames.join(QLatin1Char(' ')));
    }
    // Without a record nothing may be edited: its rows would be another's.
    ui->pushButtonEditForm->setEnabled(m_loaded);
    updateData();
}

void CertificateEditDialog::setTemplateMode(bool templateMode)
{
    // Hides only the group; the fields keep their texts, and saving still passes them on.
    ui->groupBoxFio->setVisible(!templateMode);
    setWindowTitle(templateMode ? QStringLiteral("Реактирование шаблона cправки об обучении")
                                : QStringLiteral("Справка об обучении"));
}

void CertificateEditDialog::updateData()
{
    // m_loaded false gives a filter that matches nothing. Column widths are fitted last because
    // they depend on the rows just read.
    model->setFilter(SubjectRows::recordFilter(zelId, m_loaded));
    selectModel();
    view->resizeColumnsToContents();
}

void CertificateEditDialog::selectModel()
{
    // Call this instead of model->select() once the dialog is running, or the marks lose their
    // open editors in edit mode.
    model->select();
    if (m_editMode)
        SubjectTableView::openEditors(view, rateColumns());
}

void CertificateEditDialog::setEditMode(bool edit)
{
    // Must be current before a later selectModel() tests it.
    m_editMode = edit;
    ui->groupBoxFio->setEnabled(edit);
    ui->groupBoxNewDiscp->setEnabled(edit);
    ui->widgetTableButtons->setEnabled(edit);
    // Leaving edit mode does not close the mark editors. They are children of the table's
    // viewport, so disabling the table disables them too.
    ui->tableView->setEnabled(edit);
    if (edit)
        SubjectTableView::openEditors(view, rateColumns());
    else
        ui->comboBoxDiscipline->setEditText(QString());
    ui->pushButtonEditForm->setVisible(!edit);
    ui->pushButtonSave->setVisible(edit);
}

void CertificateEditDialog::onRowActivated(QModelIndex index)
{
    // Only the validity of the index is used; the position is the view's current row. In an empty
    // table that row is -1 and the count 0.
    SubjectTableView::showRowButtons(
        SubjectRows::rowButtons(index.isValid(), view->currentIndex().row(), model->rowCount()),
        ui->pushButtonDelete, ui->pushButtonUp, ui->pushButtonDown);
}

void CertificateEditDialog::resetInputs()
{
    // The index is reset before the text, because selecting an item of an editable list writes
    // that item's text into its edit line. The exam list below is handled likewise.
    ui->comboBoxDiscipline->setCurrentIndex(0);
    ui->comboBoxDiscipline->setEditText(QString());
    ui->comboBoxRate->setCurrentIndex(0);
    ui->comboBoxRate2->setCurrentIndex(0);
    ui->comboBoxRate3->setCurrentIndex(0);
    ui->comboBoxRate3->setEditText(QString());
    // The next subject is typed from its name on: name, Tab, mark, Enter.
    ui->comboBoxDiscipline->setFocus(Qt::OtherFocusReason);
    ui->comboBoxDiscipline->lineEdit()->selectAll();
}

void CertificateEditDialog::on_pushButtonAddDisp_clicked()
{
    // Without a record the new row would carry an id that belongs to none.
    if (!m_loaded)
        return;
    // Blanks only add nothing, but a name is stored exactly as typed.
    const QString name = ui->comboBoxDiscipline->lineEdit()->text();
    if (name.simplified().isEmpty())
        return;

    // The new row gets no mark editors until the table is read again. On
    // failure the inputs stay, so the user can try again.
    if (SubjectTableView::addRow(this, view, model,
            { { 1, zelId }, { nameColumn, name },
                { yearRateColumn, ui->comboBoxRate->currentText() },
                { finalRateColumn, ui->comboBoxRate2->currentText() },
                { gosRateColumn, ui->comboBoxRate3->lineEdit()->text() } },
            {})
        < 0)
        return;
    // Reached only after a successful insert. The buttons are then set for whichever row the view
    // has made current.
    resetInputs();
    onRowActivated(view->currentIndex());
}

void CertificateEditDialog::on_pushButtonDelete_clicked()
{
    // Brings the buttons in line with the current row before the removal is attempted; if it does
    // not happen, they stay that way and the table is not read again.
    onRowActivated(view->currentIndex());
    if (!SubjectTableView::removeCurrentRow(this, view, model))
        return;
    // Drops the blank line a QSqlTableModel may keep in place of a deleted row.
    selectModel();
    onRowActivated(QModelIndex());
}

void CertificateEditDialog::on_pushButtonDeleteAll_clicked()
{
    // Works on the database by table and record id, so the rows on screen change only with the
    // selection that follows.
    if (!SubjectTableView::removeAllRows(this, SubjectRows::CertificatesTable, zelId, m_loaded))
        return;
    selectModel();
    onRowActivated(QModelIndex());
}

void CertificateEditDialog::on_pushButtonUp_clicked()
{
    // The step is relative to the current row: -1 is one place up, 1 in the next handler one place
    // down.
    SubjectTableView::moveCurrentRow(
        view, model, -1, nameColumn, rateColumns(), ui->pushButtonUp, ui->pushButtonDown);
}

void CertificateEditDialog::on_pushButtonDown_clicked()
{
    SubjectTableView::moveCurrentRow(
        view, model, 1, nameColumn, rateColumns(), ui->pushButtonUp, ui->pushButtonDown);
}

void CertificateEditDialog::on_pushButtonSetFio_clicked()
{
    // The list holds either three names or, before a record is found, none; the test keeps at()
    // within its range.
    if (recordNames.size() < 3)
        return;
    // Copies the names unchanged, as a starting text to be put into the right case by hand.
    // Nothing is stored until saving.
    ui->lineEditFio_1->setText(recordNames.at(0));
    ui->lineEditFio_2->setText(recordNames.at(1));
    ui->lineEditFio_3->setText(recordNames.at(2));
}

void CertificateEditDialog::on_pushButtonSave_clicked()
{
    // Only the three names are written here. If that fails, edit mode and the typed names remain
    // for another try.
    if (!SubjectRows::saveDativeNames(zelId, ui->lineEditFio_1->text(), ui->lineEditFio_2->text(),
            ui->lineEditFio_3->text())) {
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить изменения."));
        return;
    }
    setEditMode(false);
}

void CertificateEditDialog::on_pushButtonEditForm_clicked()
{
    setEditMode(true);
}

void CertificateEditDialog::on_pushButtonCancel_clicked()
{
    // Bypasses close(), and name changes not yet saved are lost. The object lives until control
    // returns to the event loop.
    deleteLater();
}
