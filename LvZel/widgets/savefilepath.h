#pragma once

#include "savefiledialog.h"

#include <QString>

class QWidget;

// The program's save-file dialog (askSaveFileName): the question before a
// file is replaced is the program's own box, about the name the file gets.
QString askSaveFilePath(QWidget *parent, const QString &title, const QString &proposed,
    const QString &filter, const QString &suffix);
