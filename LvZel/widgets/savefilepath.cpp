#include "savefilepath.h"

#include "messagebox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString withFileSuffix(const QString &path, const QString &suffix)
{
    const QString ending = QLatin1Char('.') + suffix;
    return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}

QString askSaveFilePath(QWidget *parent, const QString &title, const QString &proposed,
    const QString &filter, const QString &suffix)
{
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds it to a name without any dot, and asks before
    // replacing the file of that name.
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return QString();
    // A name with a dot of its own gets it here; the dialog asked about the
    // name as typed, so ask about the file it becomes.
    const QString path = withFileSuffix(chosen, suffix);
    if (path != chosen && QFileInfo::exists(path)
        && MessageBox::question(parent, title,
               QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                   .arg(QDir::toNativeSeparators(path)))
            != QMessageBox::Yes)
        return QString();
    return path;
}
