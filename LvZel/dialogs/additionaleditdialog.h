#pragma once

#include <QDialog>
#include <QModelIndex>

#include <memory>

class QSqlTableModel;
class QTableView;

namespace Ui {
class AdditionalEditDialog;
}

// Edits a record's supplement: its subjects with their marks (rows of
// ZelDetails, stored the moment they change) and its additional information
// (stored by "Сохранить"). Opens in view mode; application-modal; deletes
// itself when closed.
class AdditionalEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdditionalEditDialog(QWidget *parent = nullptr);
    ~AdditionalEditDialog() override;

    // Binds the dialog to a record and loads it. An id that names no record
    // shows no rows and leaves editing off.
    void setDocument(int zelId);

public slots:
    void updateData();

private slots:
    void on_pushButtonAddDisp_clicked();
    void onRowActivated(QModelIndex index);
    void on_pushButtonDelete_clicked();
    void on_pushButtonSave_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonDeleteAll_clicked();
    void on_pushButtonEditForm_clicked();
    void on_pushButtonUp_clicked();
    void on_pushButtonDown_clicked();

private:
    void initModel();
    void setEditMode(bool edit);
    // select() closes the mark editors; edit mode opens them again.
    void selectModel();
    void resetInputs();

    std::unique_ptr<Ui::AdditionalEditDialog> ui;
    QSqlTableModel *model = nullptr;
    QTableView *view = nullptr;
    int zelId = 0;
    bool m_loaded = false;
    bool m_editMode = false;
};
