#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class PreferencesDialog;
}

// The program's preferences: the date display of printed dates, the order of
// the value lists, the proxy, spell checking with the user's word list, the
// data directory and the restore of the factory templates. Application-modal,
// deletes itself when closed. Nothing is written before "Сохранить", except
// by the data directory buttons, which act at once and may end the program.
class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    // Validates a chosen directory, creating it on request, and tests that
    // it is writable. Tells the user why it refuses.
    bool checkDataDirectory(const QString &path);
    // Stores path as the data directory and ends the program; with ask,
    // first confirms and validates. Returns false when it stopped or the
    // setting could not be written.
    bool setDataPath(const QString &path, bool ask);
    // Copies (or moves) the data directory's files to the chosen directory,
    // then stores it and ends the program.
    void copyOrMoveData(bool move);

    // The directory the program uses now, and the one the field names.
    QString currentDataDirectory() const { return m_currentDataDirectory; }
    QString chosenDataDirectory() const;

signals:
    void updateOptions();

protected:
    // Enter adds the word in the word field and does nothing in the data
    // directory field; elsewhere it presses "Сохранить".
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void saveOptions();
    void loadOptions();
    void on_pushButtonSave_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonAddWord_clicked();
    void on_pushButtonBrowse_clicked();
    void on_pushButtonCopyData_clicked();
    void on_pushButtonMoveData_clicked();
    void on_pushButtonSetDataPath_clicked();
    void on_pushButtonRestoreReports_clicked();

private:
    bool writeDataPath(const QString &path);
    void endProgram(const QString &text);

    Ui::PreferencesDialog *ui;
    // Copy of the installation's scramble key; empty when it is missing.
    QString m_passwordKey;
    // Whether the last writeDataPath() also left the note naming the folder.
    bool m_relocationNoted = false;
    // The stored password could not be read (no key, or another key's).
    bool m_storedPasswordUnread = false;
    QString m_currentDataDirectory;
};
