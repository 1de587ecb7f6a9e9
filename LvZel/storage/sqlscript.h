#pragma once

#include <QString>
#include <QStringList>

// The embedded SQL scripts: read as UTF-8 and split on every ";" into
// statements. A script never holds ";" inside a statement.
class SqlScript
{
public:
    SqlScript() = delete;

    // The text of a resource (":/views.sql"), empty when it cannot be read.
    static QString load(const QString &resource);

    // Splits on ";" and trims each piece; with collapseWhitespace every run
    // of white space becomes one blank. Empty pieces are dropped.
    static QStringList split(const QString &text, bool collapseWhitespace);

    // load() then split().
    static QStringList statements(const QString &resource, bool collapseWhitespace);
};
