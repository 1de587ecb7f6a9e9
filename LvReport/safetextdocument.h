#pragma once

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <utility>

// A text document for printing field contents. It loads no resource but
// inline "data:" URLs, so markup in a template or value cannot pull a file
// into a print: QTextDocument would otherwise read an <img> source straight
// from the disk when no resource of that name is known.
class SafeTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

    void setSafeHtml(const QString &html)
    {
        setHtml(html);
        removeForeignImages();
    }

    static bool isInline(const QString &name)
    {
        return QUrl(name).scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (isInline(name.toString()))
            return QTextDocument::loadResource(type, name);
        return QVariant();
    }

private:
    void removeForeignImages()
    {
        QVector<std::pair<int, int>> ranges;
        for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid())
                    continue;
                const QTextCharFormat cf = f.charFormat();
                if (cf.isImageFormat() && !isInline(cf.toImageFormat().name()))
                    ranges.append({f.position(), f.length()});
            }
        }
        std::reverse(ranges.begin(), ranges.end());
        for (const auto &r : qAsConst(ranges)) {
            QTextCursor cursor(this);
            cursor.setPosition(r.first);
            cursor.setPosition(r.first + r.second, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
};
