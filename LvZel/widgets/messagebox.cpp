/*
 * Builds modal message boxes that share two rules: texts are shown as plain text, and a
 * NormalCursorScope covers exec() so that a wait cursor does not hang over the question. The
 * information, warning, critical and question calls go through show(), while askRetry() goes
 * through choose(), which sets its own button captions. Each call blocks until the box closes and
 * reports the button.
 */
#include "messagebox.h"

#include "busycursor.h"

#include <QCheckBox>
#include <QPushButton>

QString MessageBox::dontAskAgainText()
{
    return QStringLiteral("Больше не предупреждать");
}

QMessageBox::StandardButton MessageBox::show(QWidget *parent, QMessageBox::Icon icon,
                                             const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // By default QMessageBox guesses the format, and a text holding something like "<b>" would be
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    // NoButton leaves the choice of the default to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Must stay a named local: it has to live until exec() returns, and its destructor then brings
    // back the cursor that was set before.
    const NormalCursorScope normalCursor;
    return QMessageBox::StandardButton(box.exec());
}

// Close is also the escape button, so Esc or closing the window counts as a refusal and returns
// false.
bool MessageBox::askRetry(QWidget *parent, const QString &title, const QString &text)
{
    return choose(parent, QMessageBox::Critical, title, text,
               { { QMessageBox::Retry, QStringLiteral("Повторить") },
                   { QMessageBox::Close, QStringLiteral("Выход") } },
               QMessageBox::Retry, QMessageBox::Close)
        == QMessageBox::Retry;
}

QMessageBox::StandardButton MessageBox::choose(QWidget *parent, QMessageBox::Icon icon,
    const QString &title, const QString &text,
    const QList<QPair<QMessageBox::StandardButton, QString>> &buttons,
    QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton escapeButton)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The standard button brings its role and its return value; only the caption is replaced. This
    // comes before the default and escape buttons are set, because both are looked up among the
    // buttons already added, so both must be in the list.
    for (const auto &button : buttons)
        box.addButton(button.first)->setText(button.second);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeButton);
    // A box without a parent has no window to stay above and could open behind other windows.
    if (!parent)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const NormalCursorScope normalCursor;
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton MessageBox::information(QWidget *parent, const QString &title,
                                                    const QString &text)
{
    return show(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title,
                                                const QString &text)
{
    return show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::critical(QWidget *parent, const QString &title,
                                                 const QString &text)
{
    return show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton MessageBox::withDontAskAgain(QWidget *parent, QMessageBox::Icon icon,
                                                         const QString &title, const QString &text,
                                                         QMessageBox::StandardButtons buttons,
                                                         QMessageBox::StandardButton defaultButton,
                                                         bool *dontAskAgain)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The box is the parent and deletes the check box with itself.
    auto *check = new QCheckBox(dontAskAgainText(), &box);
    box.setCheckBox(check);
    // Ticking the box is the user's answer: unticking it again before the
    // box closes does not take it back.
    bool ticked = false;
    // The lambda writes to a local of this function, which is still alive while exec() handles the
    // clicks.
    QObject::connect(check, &QCheckBox::toggled, &box, [&ticked](bool on) {
        if (on)
            ticked = true;
    });
    const NormalCursorScope normalCursor;
    const auto result = QMessageBox::StandardButton(box.exec());
    // The pointer may be null. The answer is reported whichever button closed the box, so a caller
    // that wants it only after a certain button must check the result too.
    if (dontAskAgain)
        *dontAskAgain = ticked;
    return result;
}
