#pragma once

#include "filesuffix.h"
#include "lvreport_global.h"

#include <QString>

#include <functional>

class QWidget;

// The save-file dialog with title, offering proposed, listing filter. A name
// typed without "." + suffix gets it, also one with a dot of its own ("Выпуск
// 11.А"). When a file stands under the final name, mayReplace(final name)
// decides whether it is replaced; nothing else asks. Empty when cancelled or
// not to be replaced.
//
// The suffix is added here, never by the dialog: a desktop's own dialog
// (a platform theme) returns before Qt adds a default suffix, so its replace
// question would be about a name that is not the one written. Its question
// is switched off for the same reason, for both kinds of dialog alike.
LVREPORT_EXPORT QString askSaveFileName(QWidget *parent, const QString &title,
    const QString &proposed, const QString &filter, const QString &suffix,
    const std::function<bool(const QString &path)> &mayReplace);
