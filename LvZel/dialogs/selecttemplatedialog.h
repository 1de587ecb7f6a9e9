#pragma once

#include <QDialog>

#include <memory>

class QListWidgetItem;
class QModelIndex;

namespace Ui {
class SelectTemplateDialog;
}

// The dialog through which the user starts a new record, empty or from a
// record template, and keeps the templates (create, edit, delete). In fill
// mode it picks the template the selected register records are filled from.
// It lists and deletes templates itself; every other choice goes out as a
// signal. Application-modal, deletes itself when closed.
class SelectTemplateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectTemplateDialog(QWidget *parent = nullptr);
    ~SelectTemplateDialog() override;

public slots:
    void fillListWidget();
    void setUpdateFromTemplateMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A new record from the template zelId, or an empty one for 0.
    void zelIdSelected(int zelId);
    void editTemplate(int zelId);
    void newTemplate();
    void templateForFillSelected(int zelId);

private slots:
    void on_listWidget_doubleClicked(const QModelIndex &index);
    void on_listWidget_currentRowChanged(int currentRow);
    void on_pushButtonCreateEmpty_clicked();
    void on_pushButtonCreateWithTemplate_clicked();
    void on_pushButtonNewTempl_clicked();
    void on_pushButtonEditTempl_clicked();
    void on_pushButtonDeleteTempl_clicked();

private:
    // The template the user chose: the current item, and only while it is
    // also selected.
    QListWidgetItem *chosenItem() const;
    void choose(QListWidgetItem *item);
    // What a double click on the item does: the dialog takes no more input
    // and the template is chosen.
    void chooseOnce(QListWidgetItem *item);

    std::unique_ptr<Ui::SelectTemplateDialog> form;
    bool updateFromTemplateMode = false;
};
