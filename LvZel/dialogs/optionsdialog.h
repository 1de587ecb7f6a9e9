#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class OptionsDialog;
}

// Edits the details of the organisation that issues the certificates (its
// names, region, locality and head), kept as named values in the database.
// A hint box at the bottom explains the field that has the focus.
// Application-modal; deletes itself when closed, saved or cancelled.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    // The hint for a widget: its own what's-this text or its nearest
    // parent's.
    static QString whatsThisOf(QWidget *widget);

signals:
    // After a successful save, before the dialog goes.
    void updateOptions();

private slots:
    void loadOptions();
    bool saveOptions();
    void onFocusChanged(QWidget *old, QWidget *now);
    void on_pushButtonSave_clicked();
    void on_pushButtonCancel_clicked();

private:
    std::unique_ptr<Ui::OptionsDialog> ui;
};
