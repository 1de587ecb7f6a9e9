/*
 * Fills a dock with two property tables, one for the report page and one for the selected field,
 * and writes the user's changes straight into those objects. setReportPage and onFieldChanged
 * choose what is shown: they commit an open cell editor first, then switch tables through
 * onTypeChanged and load the values. Edits come back through the item, combo and check box
 * handlers, which store the value and announce it with pageUpdated or fieldUpdated. While values
 * are being loaded, isUpdating makes the combo, check box and field item handlers ignore the
 * changes. Fonts travel beside the cells: editedFont holds the real font and the cell shows just a
 * description, so editedFont must be current before the font cell changes.
 */
#include "structuredockwidget.h"

#include "abstractfield.h"
#include "edittablefielddialog.h"
#include "jsonread.h"
#include "lvlog.h"
#include "propertytable.h"
#include "qrfield.h"
#include "reportpage.h"
#include "reportwindow.h"
#include "tablefield.h"
#include "textfield.h"
#include "typednumber.h"
#include "ui_structuredockwidget.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>

namespace {

// The values are the row numbers of tblField. The labels array in createTblField and the shown
// matrix in updateTblField are indexed by them, so a row that is added or moved here has to be
// added or moved in both.
enum FieldRow {
    RowFont = 0,
    RowText = 1,
    RowX = 2,
    RowY = 3,
    RowWidth = 4,
    RowHeight = 5,
    RowHorAlign = 6,
    RowVertAlign = 7,
    RowWordWrap = 8,
    RowTableContent = 9,
    RowPreviewRows = 10,
    RowIndent = 11,
    RowLineHeight = 12,
    RowStroke = 13,
    FieldRowCount = 14
};

// Row numbers of tblDoc. RowDefaultFont has to stay 0, like RowFont in the other table:
// onTblDocItemChanged and the shared double-click handler test for a literal row 0.
enum PageRow {
    RowDefaultFont = 0,
    RowPageSize = 1,
    RowOrientation = 2,
    RowPrintBackground = 3,
    RowPagesCount = 4,
    PageRowCount = 5
};

// Leaves out Qt::ItemIsEditable, so a double click on such a cell opens no text editor. openEditor
// also relies on that flag to skip these cells.
constexpr Qt::ItemFlags kReadOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// Lengths as a template file holds them: a position anywhere on the stacked
// pages (arrow keys may move a field past the paper's edge), a size never
// below zero.
constexpr double kMaxMm = jsonread::maxLength;

// One decimal is for display alone. The model may hold a finer value, and closing an editor with
// unchanged text keeps it, because setting an equal text raises no itemChanged.
QString mmText(double value)
{
    return typednumber::show(value, 'f', 1);
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(kReadOnly);
    return item;
}

// The column count has to be set before the header items, since a QTableWidget ignores a header
// item for a column it does not have. The table takes ownership of the items it is given.
void prepareTable(QTableWidget *table, int rows)
{
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setDragDropOverwriteMode(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are addressed by their enum number throughout, so sorting would attach values to the
    // wrong property.
    table->setSortingEnabled(false);
    table->verticalHeader()->setVisible(false);
    table->clearContents();
    table->setColumnCount(2);
    table->setRowCount(rows);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(StructureDockWidget::tr("Свойство")));
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(StructureDockWidget::tr("Значение")));
}

// The editor a user has open in one of the table's editable cells, if any;
// the combo and check cells are permanent widgets and never count.
QWidget *openEditor(QTableWidget *table)
{
    // Asking each editable item for its index widget finds the open editor, because the view
    // registers an editor as the index widget of its cell. Rows whose value is a combo, check box
    // or button have no item in column 1 and are passed over.
    if (!table)
        return nullptr;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 1);
        if (item && (item->flags() & Qt::ItemIsEditable))
            if (QWidget *editor = table->indexWidget(table->model()->index(row, 1)))
                return editor;
    }
    return nullptr;
}

// Call this once the labels are in place: column 0 is measured from them, and the value column
// takes the width that is left.
void finishTable(QTableWidget *table)
{
    table->resizeColumnToContents(0);
    table->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

// The order matters: createPageControls puts its widgets into cells of tblDoc, and resizeChildren
// reads the geometry of the content widget that setupUi creates.
StructureDockWidget::StructureDockWidget(QWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui::StructureDockWidget)
{
    ui->setupUi(this);
    createTblDoc();
    createTblField();
    createPageControls();
    resizeChildren();
    connect(this, &QDockWidget::dockLocationChanged, this, &StructureDockWidget::resizeChildren);
}

StructureDockWidget::~StructureDockWidget()
{
    // Only the ui object needs an explicit delete; the tables and the cell widgets have a parent
    // widget that destroys them.
    delete ui;
}

QSize StructureDockWidget::sizeHint() const
{
    return QSize(preferredWidth, QDockWidget::sizeHint().height());
}

// Adds the widest label of both tables, the wider of two sample values and the fixed extras.
// Hidden rows count too, so the result does not depend on the kind of field selected. With a focus
// frame margin of 2 px, cellMargins is 2 * (2 + 1) + 1 + 4 = 11 px.
int StructureDockWidget::readableWidth() const
{
    // What a cell adds to its text: the delegate's margins and the grid.
    const int cellMargins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1 + 4;
    int labels = 0;
    for (QTableWidget *table : { tblField, tblDoc }) {
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < table->rowCount(); ++row)
            if (QTableWidgetItem *item = table->item(row, 0))
                labels = std::max(labels, metrics.horizontalAdvance(item->text()) + cellMargins);
    }
    // Matches the 8 pt size that setFontInfoToCell gives the font cell; if one changes, the other
    // has to follow or the measured sample no longer fits what is drawn.
    QFont fontCell(QStringLiteral("Times New Roman"));
    fontCell.setPointSize(8);
    const int values
        = std::max(QFontMetrics(tblField->font()).horizontalAdvance(QStringLiteral("105,25")),
              QFontMetrics(fontCell).horizontalAdvance(QStringLiteral("Times New Roman, 12пт")))
        + cellMargins;
    // The tables sit 5 px inside the dock on either side, framed, with room
    // for a vertical scroll bar on a low screen.
    return 10 + 2 * tblField->frameWidth() + labels + values
        + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// No layout manages the two tables, so each resize of the dock has to be passed on to them by
// hand.
void StructureDockWidget::resizeEvent(QResizeEvent *event)
{
    resizeChildren();
    QDockWidget::resizeEvent(event);
}

// The tables are children of the dock itself: they sit where the content
// widget begins, below the title bar.
void StructureDockWidget::resizeChildren()
{
    // Both tables get the same rectangle, as one is hidden while the other is shown. In a dock 300
    // px wide they start at x = 5 and are 290 px wide, which leaves 5 px on the right;
    // readableWidth counts the same 10 px.
    const QPoint topLeft(5, ui->dockWidgetContents->y());
    for (QTableWidget *table : { tblDoc, tblField }) {
        if (!table)
            continue;
        table->move(topLeft);
        table->resize(width() - 10, height() - 25);
    }
}

// Writes a half-typed value into its item at once, which raises itemChanged and runs the matching
// handler before this returns. Callers therefore have to call it before they replace
// selectedField, reportPage or structureType and before they set isUpdating; otherwise the value
// reaches the wrong object or is ignored.
void StructureDockWidget::commitOpenEditors()
{
    for (QTableWidget *table : { tblField, tblDoc }) {
        QWidget *editor = openEditor(table);
        if (!editor)
            continue;
        // What the delegate itself does when its editor loses the focus.
        QAbstractItemDelegate *delegate = table->itemDelegate();
        // Commit has to come before close, because closing releases the editor together with the
        // text in it.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---------------------------------------------------------------- page table

void StructureDockWidget::setReportPage(ReportPage *page)
{
    // The field being edited belongs to the page being replaced.
    commitOpenEditors();
    reportPage = page;
    // The field belongs to the page being replaced, which may be freed next.
    selectedField = nullptr;
    if (reportPage)
        editedFont = reportPage->defaultFont;
    // With no field selected any more, the dock goes back to the page table. This also runs for a
    // null page, where the controls just keep their last values.
    onTypeChanged(StructurePage);
}

// Switches between the tables. For a page it loads the values as well; for a field it sets only
// which rows are visible, and onFieldChanged fills them afterwards. It ends by clearing isUpdating
// whatever it was before, so a caller that goes on loading has to set the flag again.
void StructureDockWidget::onTypeChanged(StructureType type)
{
    // Hiding a table closes its editor; what was typed there must not meet
    // the guard below.
    commitOpenEditors();
    isUpdating = true;
    structureType = type;
    switch (type) {
    case StructurePage:
        if (reportPage) {
            editedFont = reportPage->defaultFont;
            if (printBackgroundCheck)
                printBackgroundCheck->setChecked(reportPage->printBackgroundImage);
            // Combos are matched by the stored enum or number, not by position. A value without an
            // entry gives -1 from findData and leaves the combo blank: a page count of 5, for
            // instance, as the list ends at 4.
            if (orientationCombo)
                orientationCombo->setCurrentIndex(
                    orientationCombo->findData(reportPage->orientation()));
            if (pagesCountCombo)
                pagesCountCombo->setCurrentIndex(
                    pagesCountCombo->findData(reportPage->pagesCount()));
            if (pageSizeCombo)
                pageSizeCombo->setCurrentIndex(pageSizeCombo->findData(reportPage->pageSize()));
            // The page table's item handler does not look at isUpdating: a
            // cell that really changes re-assigns the (equal) default font.
            setFontInfoToCell(tblDoc->item(RowDefaultFont, 1), reportPage->defaultFont);
        } else {
            LV_LOG << "reportPage == NULL";
        }
        tblField->hide();
        tblDoc->show();
        break;
    case StructureField:
        updateTblField();
        tblField->show();
        tblDoc->hide();
        break;
    }
    isUpdating = false;
}

// Sets the text and the font role in two steps, and each step that really changes something raises
// its own itemChanged. The item handlers may therefore run twice for one font. Returns false,
// after logging, when there is no item.
bool StructureDockWidget::setFontInfoToCell(QTableWidgetItem *item, QFont font)
{
    if (!item) {
        LV_LOG << "setFontInfoToCell: item == NULL";
        return false;
    }
    // What the window system gives, not what was asked for: "Times New Roman"
    // may well be drawn with another family.
    const QFontInfo info(font);
    item->setData(Qt::DisplayRole,
        info.family() + QLatin1String(", ") + QString::number(info.pointSize())
            + QStringLiteral("пт"));
    // The sample is drawn at 8 pt whatever the real size, so a 48 pt font does not outgrow its
    // row. Two fonts that differ only in size thus give the same font role, and only the text can
    // tell them apart.
    QFont cellFont = font;
    cellFont.setPointSize(8);
    item->setData(Qt::FontRole, cellFont);
    return true;
}

// Creates value items for the font row alone; createPageControls covers the other value cells with
// widgets. The signals are connected last so that filling the table does not run the handlers.
void StructureDockWidget::createTblDoc()
{
    tblDoc = new PropertyTable(this);
    tblDoc->setObjectName(QStringLiteral("tblDoc"));
    prepareTable(tblDoc, PageRowCount);
    tblDoc->setItem(RowDefaultFont, 0, readOnlyItem(tr("Шрифт по умолчанию   ")));
    auto *fontCell = readOnlyItem(QString());
    tblDoc->setItem(RowDefaultFont, 1, fontCell);
    setFontInfoToCell(fontCell, editedFont);
    tblDoc->setItem(RowPageSize, 0, readOnlyItem(tr("Размер бумаги")));
    tblDoc->setItem(RowOrientation, 0, readOnlyItem(tr("Ориентация")));
    tblDoc->setItem(RowPrintBackground, 0, readOnlyItem(tr("Печать фона")));
    tblDoc->setItem(RowPagesCount, 0, readOnlyItem(tr("Количество страниц")));
    finishTable(tblDoc);
    connect(tblDoc, &QTableWidget::itemChanged, this, &StructureDockWidget::onTblDocItemChanged);
    connect(tblDoc, &QTableWidget::cellDoubleClicked, this,
        &StructureDockWidget::onTblWidget_cellDoubleClicked);
}

void StructureDockWidget::createPageControls()
{
    // Each entry carries its enum value or number as item data, and the handlers read that data.
    // Entries can be reordered or translated without touching the handlers.
    auto makeCombo = [this](const char *name, const QList<QPair<QString, int>> &items) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        for (const auto &item : items)
            combo->addItem(item.first, item.second);
        return combo;
    };

    orientationCombo = makeCombo("orientationCombo",
        { { tr("Портретная"), QPrinter::Portrait }, { tr("Альбомная"), QPrinter::Landscape } });
    pagesCountCombo = makeCombo("pagesCountCombo",
        { { QStringLiteral("1"), 1 }, { QStringLiteral("2"), 2 }, { QStringLiteral("3"), 3 },
            { QStringLiteral("4"), 4 } });
    pageSizeCombo = makeCombo("pageSizeCombo",
        { { QStringLiteral("A5"), QPagedPaintDevice::A5 },
            { QStringLiteral("A4"), QPagedPaintDevice::A4 },
            { QStringLiteral("A3"), QPagedPaintDevice::A3 } });
    printBackgroundCheck = new QCheckBox(this);
    printBackgroundCheck->setObjectName(QStringLiteral("printBackgroundCheck"));

    // setCellWidget hands the widget to the table, which from then on places it in the cell and
    // owns it.
    tblDoc->setCellWidget(RowOrientation, 1, orientationCombo);
    tblDoc->setCellWidget(RowPagesCount, 1, pagesCountCombo);
    tblDoc->setCellWidget(RowPageSize, 1, pageSizeCombo);
    tblDoc->setCellWidget(RowPrintBackground, 1, printBackgroundCheck);

    // Connected after the entries are in: the first addItem on an empty combo moves its index from
    // -1 to 0 and would emit currentIndexChanged. The lambda passes the combo along so that one
    // handler can serve all three.
    for (QComboBox *combo :
        { orientationCombo.data(), pagesCountCombo.data(), pageSizeCombo.data() })
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, combo] { onPageComboChanged(combo); });
    connect(printBackgroundCheck, &QCheckBox::stateChanged, this,
        &StructureDockWidget::onPrintBackgroundChanged);
}

// Casts the entry's number back to the enum of the setter that belongs to the combo. The
// isUpdating test stops values loaded by onTypeChanged from being stored again and announced as an
// edit.
void StructureDockWidget::onPageComboChanged(QComboBox *combo)
{
    if (!reportPage || isUpdating || !combo)
        return;
    const int value = combo->currentData().toInt();
    if (combo == orientationCombo)
        reportPage->setOrientation(QPrinter::Orientation(value));
    else if (combo == pagesCountCombo)
        reportPage->setPagesCount(value);
    else if (combo == pageSizeCombo)
        reportPage->setPageSize(QPagedPaintDevice::PageSize(value));
    emit pageUpdated();
}

void StructureDockWidget::onPrintBackgroundChanged()
{
    if (!reportPage || isUpdating || !printBackgroundCheck)
        return;
    reportPage->printBackgroundImage = printBackgroundCheck->isChecked();
    emit pageUpdated();
}

// Reacts to the font row only and does not parse the cell: the text names the resolved family, so
// the font is taken from editedFont. The table test comes before row(), which means nothing for an
// item outside a table.
void StructureDockWidget::onTblDocItemChanged(QTableWidgetItem *item)
{
    if (structureType != StructurePage || !item || !item->tableWidget() || item->row() != 0
        || !reportPage)
        return;
    reportPage->defaultFont = editedFont;
    emit pageUpdated();
}

// ---------------------------------------------------------------- field table

void StructureDockWidget::createTblField()
{
    tblField = new PropertyTable(this);
    tblField->setObjectName(QStringLiteral("tblField"));
    prepareTable(tblField, FieldRowCount);

    // Must follow the order of FieldRow. Too many entries fail to compile, but a missing one goes
    // unnoticed and leaves the last label empty.
    const QString labels[FieldRowCount] = {
        tr("Шрифт"),
        tr("Текст"),
        tr("X, мм"),
        tr("Y, мм"),
        tr("Ширина, мм"),
        tr("Высота, мм"),
        tr("Гориз. полож."),
        tr("Верт. полож."),
        tr("Перенос строк   "),
        tr("Сожержимое   "),
        tr("Количество строк на превью  "),
        tr("Отступ первой строки, мм"),
        tr("Межстрочный интервал, мм"),
        tr("Росчерк до конца поля "),
    };
    for (int row = 0; row < FieldRowCount; ++row) {
        tblField->setItem(row, 0, readOnlyItem(labels[row]));
        // Decides how a value is edited: the font through a dialog, so its item is read-only; text
        // and numbers in the cell, since a plain QTableWidgetItem is editable by default; the rest
        // through widgets set by createAlignCombos.
        switch (row) {
        case RowFont:
            tblField->setItem(row, 1, readOnlyItem(QString()));
            break;
        case RowText:
        case RowX:
        case RowY:
        case RowWidth:
        case RowHeight:
        case RowPreviewRows:
        case RowIndent:
        case RowLineHeight:
            tblField->setItem(row, 1, new QTableWidgetItem());
            break;
        default:
            break; // a widget cell
        }
    }
    // Needs tblField to exist, because the widgets go straight into its cells. The item signals
    // are connected further down, so building the table stores nothing.
    createAlignCombos();
    finishTable(tblField);
    connect(
        tblField, &QTableWidget::itemChanged, this, &StructureDockWidget::onTblFieldItemChanged);
    connect(tblField, &QTableWidget::cellDoubleClicked, this,
        &StructureDockWidget::onTblWidget_cellDoubleClicked);
}

// Hides the rows that do not apply to the kind of the selected field. type() gives 1 for text, 2
// for table and 3 for QR, and kind - 1 picks the column: a QR field reads column 2, keeps text, X,
// Y and width, and hides the other ten rows.
void StructureDockWidget::updateTblField()
{
    if (!selectedField)
        return;
    // Rows shown for a text field, a table field and a QR field.
    static const bool shown[FieldRowCount][3] = {
        { true, true, false }, // font
        { true, false, true }, // text
        { true, true, true }, // X
        { true, true, true }, // Y
        { true, false, true }, // width
        { true, false, false }, // height
        { true, true, false }, // horizontal position
        { true, true, false }, // vertical position
        { true, true, false }, // line wrap
        { false, true, false }, // table content
        { false, true, false }, // preview rows
        { true, false, false }, // indent
        { true, false, false }, // line spacing
        { true, true, false }, // stroke
    };
    const int kind = selectedField->type();
    // Keeps the column index within 0 to 2. For another kind the rows stay as they were for the
    // previous field.
    if (kind < 1 || kind > 3)
        return;
    for (int row = 0; row < FieldRowCount; ++row)
        tblField->setRowHidden(row, !shown[row][kind - 1]);
    tblField->resizeColumnToContents(0);
}

// Shows the given field, or the page table when it is null. selectedField may change only after
// the commit, and the table is switched before the cells are filled.
void StructureDockWidget::onFieldChanged(AbstractField *field)
{
    // A value typed for the field shown so far goes to that field.
    commitOpenEditors();
    selectedField = field;
    if (!field) {
        onTypeChanged(StructurePage);
        return;
    }
    editedFont = field->font;
    onTypeChanged(StructureField);
    // Has to be set after onTypeChanged, which leaves the flag false. Without it each setText
    // below would come back through onTblFieldItemChanged as if the user had typed it.
    isUpdating = true;

    auto cell = [this](int row) {
        QTableWidgetItem *item = tblField->item(row, 1);
        if (!item)
            LV_LOG << "no value cell in row" << row;
        return item;
    };

    if (QTableWidgetItem *item = cell(RowFont)) {
        // A field without its own font shows a fixed wording instead of a family name, drawn in
        // the page's default font so that the user still sees what will be used.
        if (field->usesDefaultFont()) {
            QFont shownFont = reportPage ? reportPage->defaultFont : QFont();
            shownFont.setPointSize(8);
            item->setData(Qt::DisplayRole, tr("По умолчанию"));
            item->setData(Qt::FontRole, shownFont);
        } else {
            setFontInfoToCell(item, editedFont);
        }
    }
    if (QTableWidgetItem *item = cell(RowText)) {
        // type() decides which cast is valid. A table field has no text to show here, so the cell
        // keeps the previous field's text in a row that updateTblField has hidden.
        if (field->type() == 1)
            item->setText(static_cast<TextField *>(field)->id);
        else if (field->type() == 3)
            item->setText(static_cast<QrField *>(field)->id);
    }
    if (QTableWidgetItem *item = cell(RowX))
        item->setText(mmText(field->x));
    if (QTableWidgetItem *item = cell(RowY))
        item->setText(mmText(field->y));
    if (QTableWidgetItem *item = cell(RowWidth))
        item->setText(mmText(field->width));
    if (QTableWidgetItem *item = cell(RowHeight))
        item->setText(mmText(field->height));
    if (QTableWidgetItem *item = cell(RowPreviewRows)) {
        if (field->type() == 2)
            item->setText(QString::number(static_cast<TableField *>(field)->previewRowCount));
    }
    if (field->type() == 1) {
        auto *text = static_cast<TextField *>(field);
        if (QTableWidgetItem *item = cell(RowIndent))
            item->setText(mmText(text->indent));
        if (QTableWidgetItem *item = cell(RowLineHeight))
            item->setText(mmText(text->lineHeight));
    }

    // alignFlags holds both directions in one number, and the masks separate them. Right plus
    // vertical centre is 0x02 | 0x80 = 0x82: the horizontal mask leaves 0x02 and the vertical mask
    // 0x80, each of which has an entry in its combo.
    if (horAlignCombo)
        horAlignCombo->setCurrentIndex(
            horAlignCombo->findData(field->alignFlags & Qt::AlignHorizontal_Mask));
    if (vertAlignCombo)
        vertAlignCombo->setCurrentIndex(
            vertAlignCombo->findData(field->alignFlags & Qt::AlignVertical_Mask));
    if (wordWrapCheck)
        wordWrapCheck->setChecked(field->wordWrap);
    if (zOnEmptyCheck)
        zOnEmptyCheck->setChecked(field->zOnEmpty);

    isUpdating = false;
}

// Stores an edited cell in the selected field, then announces it. Refused input returns early: the
// cell gets the stored value back and no signal is emitted.
void StructureDockWidget::onTblFieldItemChanged(QTableWidgetItem *item)
{
    if (isUpdating || structureType != StructureField || !selectedField || !item)
        return;
    const int row = item->tableWidget() ? item->row() : -1;
    const QString text = item->data(Qt::DisplayRole).toString();
    AbstractField *field = selectedField;
    const int kind = field->type();

    switch (row) {
    case RowFont:
        // The cell holds only a description, so the font comes from editedFont, which the
        // double-click handler sets before it touches the cell.
        field->font = editedFont;
        break;
    case RowText:
        if (kind == 1)
            static_cast<TextField *>(field)->id = text;
        else if (kind == 3)
            static_cast<QrField *>(field)->id = text;
        break;
    case RowX:
    case RowY:
    case RowWidth:
    case RowHeight:
    case RowIndent:
    case RowLineHeight: {
        // Picks the member that the row stands for, so that one block can check and store all six
        // lengths. Indent and line height exist only in TextField; testing kind first keeps the
        // cast from being applied to another class.
        double *target = row == RowX        ? &field->x
            : row == RowY                   ? &field->y
            : row == RowWidth               ? &field->width
            : row == RowHeight              ? &field->height
            : kind == 1 && row == RowIndent ? &static_cast<TextField *>(field)->indent
            : kind == 1                     ? &static_cast<TextField *>(field)->lineHeight
                                            : nullptr;
        if (!target)
            break;
        // Positions may be negative, while the other lengths start at 0: -5 is within the limits
        // for X but not for the width.
        const double min = row == RowX || row == RowY ? -kMaxMm : 0.0;
        double value = 0;
        if (!typednumber::read(text, min, kMaxMm, &value)) {
            showNumber(item, *target);
            return; // no number for this cell: the field stays as it was
        }
        *target = value;
        if (row == RowIndent)
            LV_LOG << "indent" << value;
        if (row == RowWidth && kind == 3)
            field->height = field->width; // a QR code stays square
        // Replaces the typed text by the usual one-decimal form. The rounding stays in the cell,
        // because showNumber blocks the handler and the stored value is not read back from the
        // text.
        showNumber(item, value);
        break;
    }
    case RowPreviewRows:
        if (kind == 2) {
            auto *table = static_cast<TableField *>(field);
            // Read as a double so that fractions can be refused rather than cut off: 2.5 differs
            // from its floor of 2, and the old count is shown again. The upper limit of 255 is the
            // largest value quint8 can hold, so the conversion below cannot wrap.
            double count = 0;
            if (!typednumber::read(text, 0, 255, &count) || count != std::floor(count)) {
                showText(item, QString::number(table->previewRowCount));
                return;
            }
            table->previewRowCount = quint8(count);
            showText(item, QString::number(table->previewRowCount));
            // Done before the edit is announced, so that whoever redraws on the signal finds the
            // geometry for the new row count.
            table->calculateGeometry();
        }
        break;
    default:
        LV_LOG << "Unrecognized type of field property in row" << row;
        break;
    }
    announceFieldEdit(field);
}

// itemChanged arrives while setText is still running, so the flag is enough to keep the handler
// out. The previous value is restored, not just cleared, which lets this be called from code that
// is itself loading values.
void StructureDockWidget::showText(QTableWidgetItem *item, const QString &text)
{
    const bool wasUpdating = isUpdating;
    isUpdating = true; // shown, not typed
    item->setText(text);
    isUpdating = wasUpdating;
}

void StructureDockWidget::showNumber(QTableWidgetItem *item, double value)
{
    showText(item, mmText(value));
}

// Call this after the model has been changed, as listeners may read the field at once. A null
// field is allowed: only the dock's own fieldUpdated goes out then.
void StructureDockWidget::announceFieldEdit(AbstractField *field)
{
    // Through the field's own signal, so that its item redraws also while
    // the scene has another one selected.
    if (field)
        emit field->fieldChanged();
    emit fieldUpdated();
}

// ---------------------------------------------------------------- widget cells

void StructureDockWidget::createAlignCombos()
{
    auto makeCombo = [this](const char *name, const QList<QPair<QString, int>> &items) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(name));
        for (const auto &item : items)
            combo->addItem(item.first, item.second);
        // Both combos use the same slot, because a change in either direction means building
        // alignFlags anew from the two of them.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StructureDockWidget::onAlignCombosChanged);
        return combo;
    };
    vertAlignCombo = makeCombo("vertAlignCombo",
        { { tr("Сверху"), Qt::AlignTop }, { tr("По центру"), Qt::AlignVCenter },
            { tr("Снизу"), Qt::AlignBottom } });
    horAlignCombo = makeCombo("horAlignCombo",
        { { tr("Слева"), Qt::AlignLeft }, { tr("По центру"), Qt::AlignHCenter },
            { tr("Справа"), Qt::AlignRight } });
    wordWrapCheck = new QCheckBox(this);
    wordWrapCheck->setObjectName(QStringLiteral("wordWrapCheck"));
    zOnEmptyCheck = new QCheckBox(this);
    zOnEmptyCheck->setObjectName(QStringLiteral("zOnEmptyCheck"));
    editTableButton = new QPushButton(tr("Редактировать"), this);
    editTableButton->setObjectName(QStringLiteral("editTableButton"));

    // Local pointers that the lambdas can capture by value. onOptionCheckChanged compares them
    // with the members to learn which box was toggled.
    QCheckBox *wrap = wordWrapCheck;
    QCheckBox *stroke = zOnEmptyCheck;
    connect(wrap, &QCheckBox::stateChanged, this,
        [this, wrap](int state) { onOptionCheckChanged(wrap, state); });
    connect(stroke, &QCheckBox::stateChanged, this,
        [this, stroke](int state) { onOptionCheckChanged(stroke, state); });
    connect(editTableButton, &QPushButton::clicked, this, &StructureDockWidget::onEditTableClicked);

    // These cells get a widget but no item, so tblField->item(row, 1) is null for them; code that
    // walks the value column has to allow for that.
    tblField->setCellWidget(RowHorAlign, 1, horAlignCombo);
    tblField->setCellWidget(RowVertAlign, 1, vertAlignCombo);
    tblField->setCellWidget(RowWordWrap, 1, wordWrapCheck);
    tblField->setCellWidget(RowTableContent, 1, editTableButton);
    tblField->setCellWidget(RowStroke, 1, zOnEmptyCheck);
}

void StructureDockWidget::onAlignCombosChanged()
{
    if (isUpdating || !vertAlignCombo || !horAlignCombo || !selectedField)
        return;
    // A blank combo counts as 0, meaning no flag for that direction. With the horizontal combo
    // blank and the vertical one at the bottom entry, the result is 0x40 alone.
    auto part = [](QComboBox *combo) {
        return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
    };
    // Only the two chosen positions remain; any other bit is dropped.
    selectedField->alignFlags = quint16(part(vertAlignCombo) | part(horAlignCombo));
    announceFieldEdit(selectedField);
}

// The state is a Qt::CheckState, where unchecked is 0, so any value above 0 counts as on. Values
// loaded by onFieldChanged are stopped by isUpdating.
void StructureDockWidget::onOptionCheckChanged(QCheckBox *box, int state)
{
    if (isUpdating || !box || !selectedField)
        return;
    if (box == wordWrapCheck)
        selectedField->wordWrap = state > 0;
    else if (box == zOnEmptyCheck)
        selectedField->zOnEmpty = state > 0;
    announceFieldEdit(selectedField);
}

// The dialog is shown without blocking, so the user can select another field while it is open. The
// table field is therefore fixed at the moment of the click, and is null if the selection is not a
// table field.
void StructureDockWidget::onEditTableClicked()
{
    auto *dialog = new EditTableFieldDialog(nullptr);
    TableField *table = selectedField && selectedField->type() == 2
        ? static_cast<TableField *>(selectedField)
        : nullptr;
    dialog->setTableField(table);
    // Becomes null by itself if the field is deleted while the dialog is open. announceFieldEdit
    // then skips the field's signal instead of using a dangling pointer.
    const QPointer<AbstractField> edited = table;
    connect(dialog, &EditTableFieldDialog::tableFieldModified, this, [this, edited] {
        announceFieldEdit(edited);
        if (ReportWindow *window = ReportWindow::instance())
            window->setEdited();
    });
    dialog->show();
}

// ---------------------------------------------------------------- font dialog

QFont StructureDockWidget::initialDialogFont() const
{
    // A selected field is asked directly whether it follows the page; otherwise a
    // default-constructed editedFont counts as no choice yet. In both cases the dialog starts from
    // the page's default font, or from editedFont when there is no page.
    const bool followsPage = structureType == StructureField && selectedField
        ? selectedField->usesDefaultFont()
        : editedFont == QFont();
    if (followsPage && reportPage)
        return reportPage->defaultFont;
    return editedFont;
}

// Serves both tables, since the font sits in row 0, column 1 of each; structureType tells which of
// them is meant. Cancelling the dialog leaves everything unchanged.
void StructureDockWidget::onTblWidget_cellDoubleClicked(int row, int column)
{
    if (row != 0 || column != 1)
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(
        &ok, initialDialogFont(), this, QString(), QFontDialog::FontDialogOptions());
    if (!ok)
        return;
    // Has to be set before setFontInfoToCell runs below: that call can raise itemChanged, and the
    // item handlers copy editedFont into the field or page.
    editedFont = chosen;

    // The font goes into the model here: the cell shows only the resolved
    // family and whole points, so a change below that (12 -> 12.25 pt) would
    // raise no item change and never reach the template.
    if (structureType == StructureField) {
        QTableWidgetItem *item = tblField->item(RowFont, 1);
        // The cell's state before the update shows whether it raised itemChanged. If text or font
        // role differs afterwards, onTblFieldItemChanged has already announced the edit; if both
        // are equal, it is announced here.
        const QVariant textBefore = item ? item->data(Qt::DisplayRole) : QVariant();
        const QVariant fontBefore = item ? item->data(Qt::FontRole) : QVariant();
        if (selectedField)
            selectedField->font = editedFont;
        setFontInfoToCell(item, editedFont);
        // The cell raised no change, so nobody has redrawn the field yet.
        if (selectedField && item && item->data(Qt::DisplayRole) == textBefore
            && item->data(Qt::FontRole) == fontBefore)
            announceFieldEdit(selectedField);
    } else {
        if (reportPage)
            reportPage->defaultFont = editedFont;
        setFontInfoToCell(tblDoc->item(RowDefaultFont, 1), editedFont);
    }
    // Sent for a field's font as well as the page's. For the page it also covers a font change too
    // small to alter the cell, when onTblDocItemChanged does not run.
    emit pageUpdated();
}
