#pragma once

#include "lvreport_global.h"

#include <QDockWidget>
#include <QFont>
#include <QPointer>

class AbstractField;
class ReportPage;
class QCheckBox;
class QComboBox;
class QPushButton;
class QResizeEvent;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class StructureDockWidget;
}

// The designer's "Свойства" dock: a property/value table of either the page
// set or the field selected on the canvas. Every edit is written straight
// into the model and announced by fieldUpdated() or pageUpdated(), so the
// canvas redraws and the window marks the template as edited.
class LVREPORT_EXPORT StructureDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    enum StructureType { StructurePage = 1, StructureField = 2 };
    Q_ENUM(StructureType)

    explicit StructureDockWidget(QWidget *parent = nullptr);
    ~StructureDockWidget() override;

    // Shows page (not null, not owned) in the page table.
    void setReportPage(ReportPage *page);
    QSize sizeHint() const override;
    // The width at which both tables show their longest label beside a
    // value such as "105,25" or a font cell such as "Times New Roman, 12пт"
    // whole.
    int readableWidth() const;

    // The text "family, Nпт" of the resolved font, drawn in that family at
    // 8 points. False for a null item.
    bool setFontInfoToCell(QTableWidgetItem *item, QFont font);

    StructureType currentType() const { return structureType; }

    // Ends a cell edit still open in either table: the typed value reaches
    // the page or field (and is announced) before anything else happens.
    void commitOpenEditors();

signals:
    void fieldUpdated();
    void pageUpdated();

public slots:
    void onFieldChanged(AbstractField *field);
    void onTblFieldItemChanged(QTableWidgetItem *item);
    void onTblDocItemChanged(QTableWidgetItem *item);
    void onAlignCombosChanged();
    void onTypeChanged(StructureType structureType);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void resizeChildren();
    void onTblWidget_cellDoubleClicked(int row, int column);

private:
    void createTblDoc();
    void createPageControls();
    void createTblField();
    void updateTblField();
    // Tells the field's item and the window that field (may be null) was
    // edited here.
    void announceFieldEdit(AbstractField *field);
    // Puts a value into a cell of the field table without taking it as typed.
    void showText(QTableWidgetItem *item, const QString &text);
    void showNumber(QTableWidgetItem *item, double value);
    void createAlignCombos();

    void onPageComboChanged(QComboBox *combo);
    void onPrintBackgroundChanged();
    void onOptionCheckChanged(QCheckBox *box, int state);
    void onEditTableClicked();
    // The font the font dialog starts from: the page's default font for a
    // field that follows it.
    QFont initialDialogFont() const;

    quint16 preferredWidth = 400;
    Ui::StructureDockWidget *ui = nullptr;
    QTableWidget *tblField = nullptr;
    QTableWidget *tblDoc = nullptr;
    ReportPage *reportPage = nullptr;
    AbstractField *selectedField = nullptr;
    bool isUpdating = false;
    QFont editedFont;
    QPointer<QComboBox> vertAlignCombo;
    QPointer<QComboBox> horAlignCombo;
    QPointer<QComboBox> orientationCombo;
    QPointer<QCheckBox> printBackgroundCheck;
    QPointer<QCheckBox> wordWrapCheck;
    QPointer<QCheckBox> zOnEmptyCheck;
    QPointer<QPushButton> editTableButton;
    QPointer<QComboBox> pagesCountCombo;
    QPointer<QComboBox> pageSizeCombo;
    StructureType structureType = StructureField;
};
