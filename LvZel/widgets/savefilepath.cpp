/*
 * Puts a replace question of its own behind askSaveFileName(): the callback receives a path, asks
 * about it and yields true for Yes alone.
 */
#include "savefilepath.h"

#include "messagebox.h"

#include <QDir>

QString askSaveFilePath(QWidget *parent, const QString &title, const QString &proposed,
    const QString &filter, const QString &suffix)
{
    // The callback captures by reference, so it is valid only while this call runs.
    return askSaveFileName(parent, title, proposed, filter, suffix, [&](const QString &path) {
        // "Нет" is the default: Enter alone must not replace a file.
        return MessageBox::question(parent, title,
                   QStringLiteral("Файл %1 уже существует.\nЗаменить его?")
                       .arg(QDir::toNativeSeparators(path)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    });
}
