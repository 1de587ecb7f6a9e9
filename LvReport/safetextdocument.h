#pragma once

#include "lvreport_global.h"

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
// from the disk when no resource of that name is known. Inline pictures pass
// the checks of every template picture, within one budget of pixels for the
// whole document.
//
// What a field may carry is bounded, because a template may come from
// anywhere: Qt's HTML import takes time quadratic in the nesting depth, so
// deeper markup is drawn as plain text, and text past maxTextLength is cut.
class LVREPORT_EXPORT SafeTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

    // Characters of one field's or cell's text (markup included) that are
    // laid out: twenty pages of dense text, far more than any blank holds.
    static constexpr int maxTextLength = 100000;
    // Nested elements of one text; real markup nests a few levels.
    static constexpr int maxMarkupDepth = 256;

    // text cut to maxTextLength (logged when cut).
    static QString boundedText(const QString &text);
    // The deepest nesting of elements in html, counting up to limit + 1.
    static int markupDepth(const QString &html, int limit);
    // html without its tags: what is drawn when the markup is too deep.
    static QString withoutTags(const QString &html);
    // Whether text in font may wrap at width: a field narrower than an
    // average letter would put every letter on a line of its own, and laying
    // out thousands of such lines for a printer takes minutes. Such a field
    // shows one clipped line instead.
    static bool canWrap(const QFont &font, double width);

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
    void setParagraph(const QString &openTag, const QString &rawContent, bool wordWrap)
    {
        QString content = boundedText(rawContent);
        if (!isPlainRun(content)) {
            if (markupDepth(content, maxMarkupDepth) <= maxMarkupDepth) {
                QString html = openTag + content + QLatin1String("</p>");
                if (wordWrap)
                    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
                setSafeHtml(html);
                return;
            }
            content = withoutTags(content);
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
    QVariant loadResource(int type, const QUrl &name) override;

private:
    qint64 m_inlinePixels = 0;

    // Removes the pictures that will not be drawn.
    void removeForeignImages()
    {
        QVector<std::pair<int, int>> ranges;
        for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.isValid())
                    continue;
                const QTextCharFormat cf = f.charFormat();
                if (!cf.isImageFormat())
                    continue;
                // Inline pictures are loaded (and checked) here; one that
                // fails leaves no trace, not even Qt's broken-image icon.
                const QString name = cf.toImageFormat().name();
                if (!isInline(name) || resource(ImageResource, QUrl(name)).isNull())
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
