#pragma once

#include <QString>

// path with "." + suffix added unless it already ends so (in any letter case).
// The save-file question and the program's writers that name a file without
// asking (the spreadsheet exports) add a suffix by this one rule.
inline QString withFileSuffix(const QString &path, const QString &suffix)
{
    const QString ending = QLatin1Char('.') + suffix;
    return path.endsWith(ending, Qt::CaseInsensitive) ? path : path + ending;
}
