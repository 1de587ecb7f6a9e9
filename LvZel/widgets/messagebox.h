#pragma once

#include <QMessageBox>
#include <QString>

// The one place the program raises message boxes. Every box shows its text
// as plain text (user data may look like markup) and runs modally; tests
// answer the real boxes with the modal answerer. storage/ and records/
// cannot reach it: what they find, the start-up (startup/) or the window
// that called them tells the user.
class MessageBox
{
public:
    MessageBox() = delete;

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title,
                                                   const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title,
                                               const QString &text);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title,
                                                const QString &text);
    static QMessageBox::StandardButton question(
        QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A box with the check box "Больше не предупреждать"; *dontAskAgain is
    // set when the box was ticked at any time while it was open.
    static QMessageBox::StandardButton withDontAskAgain(
        QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
        bool *dontAskAgain);

    // Any box: icon, title, text, buttons and default button as given.
    static QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton
                                            = QMessageBox::NoButton);

    // A critical box with the buttons "Повторить" (the default) and
    // "Выход" (also Escape); true for "Повторить". Without a parent it stays
    // above the splash screen.
    static bool askRetry(QWidget *parent, const QString &title, const QString &text);

    // A box whose buttons carry texts of their own, in the order given;
    // defaultButton takes Enter, escapeButton Escape. Without a parent it
    // stays above the splash screen.
    static QMessageBox::StandardButton choose(QWidget *parent, QMessageBox::Icon icon,
        const QString &title, const QString &text,
        const QList<QPair<QMessageBox::StandardButton, QString>> &buttons,
        QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton);

    static QString dontAskAgainText();
};
