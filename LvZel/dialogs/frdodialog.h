#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QSqlRecord;

namespace Ui {
class FrdoDialog;
}

// Edits the data the federal register of education documents needs for one
// record and the record itself does not hold (one ZelFrdo row a record);
// auto-fill derives most of it from the record. Opens in view mode;
// application-modal; deletes itself when closed.
class FrdoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FrdoDialog(QWidget *parent = nullptr);
    ~FrdoDialog() override;

    // Binds the dialog to a record and loads its row. Editing stays off
    // unless the record exists.
    void setDocument(int zelId);
    // Makes sure the record has a ZelFrdo row.
    bool ensureFrdoRow();
    // Writes the form into the record's row.
    bool saveFrdo();
    void setEditMode(bool edit);

private slots:
    void on_pushButtonEdit_clicked();
    void on_pushButtonSave_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonAutoFill_clicked();
    void on_radioButtonStateDuplicate_toggled(bool checked);

private:
    void loadRow(const QSqlRecord &row);

    std::unique_ptr<Ui::FrdoDialog> ui;
    int zelId = 0;
    bool m_loaded = false;
};
