#pragma once

#include <QHash>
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

    // The document "<openTag>content</p>" (line feeds as "<br>" with
    // wordWrap). Content without markup, entities or white space that HTML
    // would collapse is inserted as text into a paragraph with the formats
    // the HTML parser gives openTag: the same document, without parsing it
    // for every field of every page.
    void setParagraph(const QString &openTag, const QString &content, bool wordWrap)
    {
        if (!isPlainRun(content)) {
            QString html = openTag + content + QLatin1String("</p>");
            if (wordWrap)
                html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
            setSafeHtml(html);
            return;
        }
        // Formats by opening tag; the tags are few (styles of whole pixels).
        static QHash<QString, std::pair<QTextBlockFormat, QTextCharFormat>> formats;
        auto it = formats.find(openTag);
        if (it == formats.end()) {
            QTextDocument probe;
            probe.setHtml(openTag + QLatin1String("x</p>"));
            const QTextBlock block = probe.begin();
            it = formats.insert(openTag, {block.blockFormat(), block.begin().fragment().charFormat()});
        }
        clear();
        if (content.isEmpty() && openTag.isEmpty())
            return;
        QTextCursor cursor(this);
        cursor.setBlockFormat(it->first);
        cursor.setBlockCharFormat(it->second);
        cursor.insertText(content, it->second);
    }

    // Text that the HTML parser would take over unchanged as one run.
    static bool isPlainRun(const QString &text)
    {
        if (text.isEmpty())
            return true;
        if (text.front().isSpace() || text.back().isSpace())
            return false;
        QChar previous;
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            if (u == '<' || u == '>' || u == '&' || u < 0x20 || u == 0x2028 || u == 0x2029
                || u == 0x7f)
                return false;
            if (ch.isSpace() && (previous.isSpace() || u != ' '))
                return false;
            previous = ch;
        }
        return true;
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
