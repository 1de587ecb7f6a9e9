#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

#include <memory>

class QSqlTableModel;
class QTableView;

namespace Ui {
class CertificateEditDialog;
}

// Edits a record's study certificate: its subjects with the year, final and
// state-exam results (rows of ZelCertificates, stored the moment they change)
// and the pupil's names in the dative case (stored by "Сохранить"). Works
// like the supplement dialog; a subject may be added twice and is stored as
// typed. Application-modal; deletes itself when closed.
class CertificateEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CertificateEditDialog(QWidget *parent = nullptr);
    ~CertificateEditDialog() override;

    // Binds the dialog to a record and loads it. An id that names no record
    // shows no rows and leaves editing off.
    void setDocument(int zelId);
    // For a record template: no names group, the title names the template.
    void setTemplateMode(bool templateMode);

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
    void on_pushButtonSetFio_clicked();

private:
    void initModel();
    void setEditMode(bool edit);
    // select() closes the mark editors; edit mode opens them again.
    void selectModel();
    void resetInputs();

    std::unique_ptr<Ui::CertificateEditDialog> ui;
    QSqlTableModel *model = nullptr;
    QTableView *view = nullptr;
    int zelId = 0;
    QStringList recordNames;
    bool m_loaded = false;
    bool m_editMode = false;
};
