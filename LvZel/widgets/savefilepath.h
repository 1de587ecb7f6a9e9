#pragma once

#include <QString>

class QWidget;

// path with "." + suffix added unless it already ends so (in any letter case).
QString withFileSuffix(const QString &path, const QString &suffix);

// The save-file dialog with title, offering proposed, listing filter. A name
// typed without "." + suffix gets it, also one with a dot of its own ("Выпуск
// 11.А"); a file that the added suffix would hit is replaced only when the
// user says so. Empty when cancelled.
QString askSaveFilePath(QWidget *parent, const QString &title, const QString &proposed,
    const QString &filter, const QString &suffix);
