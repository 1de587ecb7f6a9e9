#pragma once

#include "lvreport_global.h"

#include <QDialog>

class QCloseEvent;
class QComboBox;
class TableField;

namespace Ui {
class EditTableFieldDialog;
}

// Creates a table field or edits one: its model name, its columns (header,
// width, data expression, alignment), heights, switches and breaks. The
// table changes only on Ok; the dialog deletes itself when it closes.
class LVREPORT_EXPORT EditTableFieldDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditTableFieldDialog(QWidget *parent = nullptr);
    ~EditTableFieldDialog() override;

    void setTableField(TableField *field);
    TableField *tableField() const { return m_field; }
    bool isCreateMode() const { return m_createMode; }
    void loadFromTableField();
    void saveToTableField();
    void loadSplits();
    void saveSplits();

    // Most columns the dialog offers for a new table.
    static constexpr int kMaxColumns = 20;

signals:
    void tableFieldModified();
    void tableFieldCreated(TableField *field);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_rowCountSpin_valueChanged(int count);
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_autoWidthCheckBox_stateChanged(int state);
    void on_headerIsVisibleCheckBox_stateChanged(int state);
    void on_pushButtonAddSplit_clicked();
    void on_pushButtonDeleteSplit_clicked();
    void on_tableSplit_cellClicked(int row, int column);

private:
    QComboBox *makeAlignCombo(const QString &defaultText);
    void finish();

    Ui::EditTableFieldDialog *ui;
    TableField *m_field = nullptr;
    bool m_createMode = true;
};
