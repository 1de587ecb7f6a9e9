/*
 * Shows one record's subjects through a filtered table model and its additional information in a
 * text editor. The constructor leaves an empty table in view mode; setDocument() then looks the
 * record up, and m_loaded decides whether rows are shown and editing is allowed. Button handlers
 * change rows through SubjectTableView, read the model again where rows were removed, and finish
 * by refreshing the row buttons. Subject rows and the text are stored by separate paths, so saving
 * or cancelling affects only the text.
 */
#include "additionaleditdialog.h"
#include "ui_additionaleditdialog.h"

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

// Positions in the table's column order, the same as the headings in initModel(): 0 is ID, 1 is
// docID. A changed column order must be followed in all these places.
const int nameColumn = 2;
const int rateColumn = 3;

} // namespace

AdditionalEditDialog::AdditionalEditDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AdditionalEditDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Приложение к аттестату"));

    view = ui->tableView;
    connect(view, &QAbstractItemView::pressed, this, &AdditionalEditDialog::onRowActivated);
    connect(view, &QAbstractItemView::activated, this, &AdditionalEditDialog::onRowActivated);

    // Has to come before the next two calls: onRowActivated() reads the model's row count, and
    // setEditMode() may open editors on the view's rows.
    initModel();
    onRowActivated(QModelIndex());
    setEditMode(false);
    ui->pushButtonEditForm->setEnabled(false);

    ui->tabWidget->setTabText(0, QStringLiteral("Учебные предметы"));
    ui->tabWidget->setTabText(1, QStringLiteral("Дополнительные сведения"));
    fillComboWithKnownValues(KnownValues::SubjectNames, ui->comboBoxDiscipline, 0);
    // Checks the subject name while it is typed; the additional information
    // is a plain-text editor, which the checking leaves alone.
    installSpellChecking(this);
    // A wheel turned over the add form on the way to the table changes no
    // subject and no mark there.
    passWheelOn(ui->comboBoxDiscipline, true);
    passWheelOn(ui->comboBoxRate, true);

    restoreWindowGeometry(this);
    // Set last, so the dialog opens on the subjects whatever tab the form was saved with.
    ui->tabWidget->setCurrentIndex(0);
}

AdditionalEditDialog::~AdditionalEditDialog()
{
    // Saved here because "Cancel" deletes the dialog without closing it; the destructor is passed
    // on both ways out.
    saveWindowGeometry(this);
}

void AdditionalEditDialog::initModel()
{
    model = SubjectRows::tableModel(SubjectRows::DetailsTable);
    // Each changed cell goes to the database at once, so there are no pending row edits to submit
    // or revert.
    model->setEditStrategy(QSqlTableModel::OnFieldChange);
    // The shared model may still show another record's rows (or, new, the
    // whole table): show nothing until a record is bound.
    model->setFilter(SubjectRows::recordFilter(zelId, false));
    // Setting a filter on a model not yet selected reads nothing; this call runs the query.
    model->select();

    SubjectTableView::setUp(view, model,
        { QStringLiteral("ID"), QStringLiteral("docID"), QStringLiteral("Учебный предмет"),
            QStringLiteral("Оценка") });
    // The view does not take ownership of delegates, so it is given as their parent to have them
    // deleted with it.
    view->setItemDelegateForColumn(nameColumn, new LineEditItemDelegate(false, view));
    view->setItemDelegateForColumn(
        rateColumn, new ComboBoxRateItemDelegate(true, true, true, view));
    SubjectTableView::openEditors(view, { rateColumn });
}

void AdditionalEditDialog::setDocument(int zelId)
{
    this->zelId = zelId;
    QSqlRecord row;
    // The result is kept in m_loaded, which later guards adding rows, deleting all of them and the
    // table's filter.
    m_loaded = SubjectRows::documentRow(zelId, &row);
    if (m_loaded)
        ui->plainTextEdit->setPlainText(row.value(QStringLiteral("addInfo")).toString());
    // Without a record nothing may be edited: its rows would be another's.
    ui->pushButtonEditForm->setEnabled(m_loaded);
    updateData();
}

void AdditionalEditDialog::updateData()
{
    // With m_loaded false the filter matches no row, as in initModel(). The columns are measured
    // after the new rows have been read.
    model->setFilter(SubjectRows::recordFilter(zelId, m_loaded));
    selectModel();
    view->resizeColumnsToContents();
}

void AdditionalEditDialog::selectModel()
{
    model->select();
    if (m_editMode)
        SubjectTableView::openEditors(view, { rateColumn });
}

void AdditionalEditDialog::setEditMode(bool edit)
{
    // Set before any editors are opened, since selectModel() relies on it to decide whether to
    // open them again.
    m_editMode = edit;
    ui->widgetView->setEnabled(edit);
    ui->groupBoxNewDiscp->setEnabled(edit);
    ui->plainTextEdit->setEnabled(edit);
    if (edit)
        SubjectTableView::openEditors(view, { rateColumn });
    else
        ui->comboBoxDiscipline->setEditText(QString());
    // The two buttons replace each other: "Edit" shows in view mode, "Save" in edit mode.
    ui->pushButtonEditForm->setVisible(!edit);
    ui->pushButtonSave->setVisible(edit);
}

void AdditionalEditDialog::onRowActivated(QModelIndex index)
{
    // The index only tells whether a row was chosen; the row number comes from the view's current
    // index. Passing QModelIndex() therefore resets the buttons to the state for no chosen row,
    // even if the view still has a current one.
    SubjectTableView::showRowButtons(
        SubjectRows::rowButtons(index.isValid(), view->currentIndex().row(), model->rowCount()),
        ui->pushButtonDelete, ui->pushButtonUp, ui->pushButtonDown);
}

void AdditionalEditDialog::resetInputs()
{
    // Choosing item 0 can put its text into the edit line, so the text is cleared after it, not
    // before.
    ui->comboBoxDiscipline->setCurrentIndex(0);
    ui->comboBoxDiscipline->setEditText(QString());
    ui->comboBoxRate->setCurrentIndex(0);
    // The next subject is typed from its name on: name, Tab, mark, Enter.
    ui->comboBoxDiscipline->setFocus(Qt::OtherFocusReason);
    ui->comboBoxDiscipline->lineEdit()->selectAll();
}

void AdditionalEditDialog::on_pushButtonAddDisp_clicked()
{
    if (!m_loaded)
        return;
    // Trims the name and joins inner runs of blanks, so "  Родной   язык " becomes "Родной язык".
    // The same form is counted for duplicates and stored.
    const QString name = ui->comboBoxDiscipline->lineEdit()->text().simplified();
    if (name.isEmpty())
        return;

    if (SubjectRows::detailNameCount(name, zelId) > 0) {
        const auto answer = MessageBox::show(this, QMessageBox::NoIcon, QStringLiteral("Внимание!"),
            QStringLiteral("Данный учебный предмет уже есть в списке предметов.\nПродолжить?"),
            QMessageBox::Yes | QMessageBox::No);
        // Closing the question without an answer counts as "No": nothing is added and the typed
        // name is dropped.
        if (answer != QMessageBox::Yes) {
            resetInputs();
            return;
        }
    }

    // On failure the inputs stay, so the user can try again.
    if (SubjectTableView::addRow(this, view, model,
            { { 1, zelId }, { nameColumn, name }, { rateColumn, ui->comboBoxRate->currentText() } },
            { rateColumn })
        < 0)
        return;
    resetInputs();
    onRowActivated(view->currentIndex());
}

void AdditionalEditDialog::on_pushButtonDelete_clicked()
{
    onRowActivated(view->currentIndex());
    if (!SubjectTableView::removeCurrentRow(this, view, model))
        return;
    // A QSqlTableModel can keep a deleted row as a blank line until it is selected again. The
    // selection also closes the mark editors, so selectModel() is used instead of model->select().
    selectModel();
    onRowActivated(QModelIndex());
}

void AdditionalEditDialog::on_pushButtonDeleteAll_clicked()
{
    // The deletion is given the table and record id, not this model, so the model has to be read
    // again to show the result.
    if (!SubjectTableView::removeAllRows(this, SubjectRows::DetailsTable, zelId, m_loaded))
        return;
    selectModel();
    onRowActivated(QModelIndex());
}

void AdditionalEditDialog::on_pushButtonUp_clicked()
{
    // -1 moves the row one place up, 1 one place down.
    SubjectTableView::moveCurrentRow(
        view, model, -1, nameColumn, { rateColumn }, ui->pushButtonUp, ui->pushButtonDown);
}

void AdditionalEditDialog::on_pushButtonDown_clicked()
{
    SubjectTableView::moveCurrentRow(
        view, model, 1, nameColumn, { rateColumn }, ui->pushButtonUp, ui->pushButtonDown);
}

void AdditionalEditDialog::on_pushButtonSave_clicked()
{
    // On failure the dialog stays in edit mode with the text intact, so saving can be repeated.
    if (!SubjectRows::saveAddInfo(zelId, ui->plainTextEdit->toPlainText())) {
        MessageBox::warning(
            this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить изменения."));
        return;
    }
    setEditMode(false);
}

void AdditionalEditDialog::on_pushButtonEditForm_clicked()
{
    setEditMode(true);
}

void AdditionalEditDialog::on_pushButtonCancel_clicked()
{
    // Deletion waits for the event loop, so the click handler finishes first. Unsaved text is
    // dropped without a question.
    deleteLater();
}
