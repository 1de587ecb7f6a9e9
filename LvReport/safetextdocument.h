#pragma once

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

// A text document for printing field contents: it loads no resource but
// inline "data:" URLs, so markup in a value cannot pull a file into a print.
class SafeTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (name.scheme() == QLatin1String("data"))
            return QTextDocument::loadResource(type, name);
        return QVariant();
    }
};
