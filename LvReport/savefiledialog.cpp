/*
 * Runs a modal save dialog and turns the chosen name into the final path, asking the caller before
 * an existing file is taken; an empty string stands for giving up at any step.
 */
#include "savefiledialog.h"

#include <QFileDialog>
#include <QFileInfo>

QString askSaveFileName(QWidget *parent, const QString &title, const QString &proposed,
    const QString &filter, const QString &suffix,
    const std::function<bool(const QString &path)> &mayReplace)
{
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return QString();
    const QString path = withFileSuffix(chosen, suffix);
    // Without a callback an existing file counts as not to be replaced.
    if (QFileInfo::exists(path) && !(mayReplace && mayReplace(path)))
        return QString();
    return path;
}
