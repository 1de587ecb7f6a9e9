#pragma once

#include "documentrow.h"
#include "reportlist.h"

#include <QDialog>

#include <memory>

class DateField;
class QDate;

namespace Ui {
class DocumentEditDialog;
}

// The dialog in which the user views, creates and edits one record of the
// register, or a record template (a row whose values prefill new records).
// It writes the record's ZelDocuments row only; the supplement, the study
// certificate and the FRDO data it opens store their own tables.
// Application-modal, deletes itself when closed.
class DocumentEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentEditDialog(QWidget *parent = nullptr);
    ~DocumentEditDialog() override;

    // Shows the stored record in view mode; 0 or less starts a new record in
    // edit mode.
    void setDocument(int docId);
    // Edits a template instead of a record: no names but the template's, no
    // blank number, registration number, birth date or printing.
    void setTemplateMode(bool on);
    // A new record in edit mode, prefilled from the template (0: empty). Its
    // first save also copies the template's subjects, study-certificate
    // rows, FRDO row and additional information.
    void createFromTemplate(int templateDocId);

    // The id of the record shown: above 0 once the row exists.
    int documentId() const { return docId; }

signals:
    void documentsUpdated();
    void documentPrint(
        ReportList::ReportType type, int sqlDocId, bool printBackground, bool showPreview);

private slots:
    void on_pushButtonSave_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonEdit_clicked();
    void on_pushButtonAdditonal_clicked();
    void on_pushButtonCertificate_clicked();
    void on_pushButtonFrdo_clicked();
    void on_pushButtonPrint_clicked();

private:
    void loadDocument(int docId);
    bool validateDocument();
    // The form's values as the record's row stores them.
    DocumentRow::Fields documentFields() const;
    void clearForm();
    void setEditMode(bool edit);
    void onDateEditIssueChanged(const QDate &date);
    void onLineEditFio1TextChanged(const QString &text);
    void onReportTypeSelected(ReportList::ReportType type, bool printBackground, bool showPreview);
    // Selects the stored class, adding it as an extra item when it is none
    // of the offered ones.
    void selectClassNumber(const QString &classNumber);
    QList<DateField *> dateEdits() const;

    std::unique_ptr<Ui::DocumentEditDialog> form;
    int docId = 0;
    int templateDocId = 0;
    bool templateMode = false;
    // The surname as it stood before the latest change, to tell a paste
    // (several characters at once) from typing.
    QString m_fio1Before;
};
