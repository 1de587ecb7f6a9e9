/*
 * Loads SQL text from a resource and cuts it into single statements; an unreadable resource is
 * logged and ends as an empty list.
 */
#include "sqlscript.h"

#include "lvlog.h"

#include <QFile>

QString SqlScript::load(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        LV_LOG << "cannot read script" << resource << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QStringList SqlScript::split(const QString &text, bool collapseWhitespace)
{
    QStringList result;
    // "A; ;B;" gives four pieces, of which A and B remain.
    const QStringList pieces = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        // simplified() also shortens runs of blanks inside quoted SQL text.
        const QString statement = collapseWhitespace ? piece.simplified() : piece.trimmed();
        if (!statement.isEmpty())
            result << statement;
    }
    return result;
}

QStringList SqlScript::statements(const QString &resource, bool collapseWhitespace)
{
    return split(load(resource), collapseWhitespace);
}
