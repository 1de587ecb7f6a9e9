/*
 * Bounds and filters what one field's text can put into a printed document. The paragraph setter
 * first cuts the text, then measures its nesting and either hands it to the HTML import or strips
 * its tags. After an import, the image clean-up asks for each inline picture, which brings control
 * to the resource loader here; an invalid result makes the clean-up remove that picture. The
 * loader keeps a running pixel total in the document, and nothing here resets it when new content
 * is set.
 */
#include "safetextdocument.h"

#include "lvlog.h"
#include "picturecheck.h"

#include <QFontMetricsF>
#include <QImage>

QString SafeTextDocument::boundedText(const QString &text)
{
    if (text.size() <= maxTextLength)
        return text;
    LV_LOG << "field text of" << text.size() << "characters cut to" << maxTextLength;
    return text.left(maxTextLength);
}

// Scans tags without building a tree: an opening tag adds a level, a closing one takes one away,
// whatever their names. For "<p><b>x</b><br></p>" the depth runs 1, 2, 1, stays 1 at the void br,
// then 0, and the result is 2. An element left unclosed keeps its level to the end.
int SafeTextDocument::markupDepth(const QString &html, int limit)
{
    // Elements without content never open a level.
    static const QStringList voidElements = { QStringLiteral("br"), QStringLiteral("img"),
        QStringLiteral("hr"), QStringLiteral("meta"), QStringLiteral("input"),
        QStringLiteral("col"), QStringLiteral("area"), QStringLiteral("base"),
        QStringLiteral("link"), QStringLiteral("param"), QStringLiteral("wbr"),
        QStringLiteral("source"), QStringLiteral("track"), QStringLiteral("embed") };
    int depth = 0;
    int deepest = 0;
    const int n = html.size();
    for (int i = 0; i < n; ++i) {
        if (html.at(i) != QLatin1Char('<'))
            continue;
        const int close = html.indexOf(QLatin1Char('>'), i + 1);
        if (close < 0)
            break;
        const QStringRef tag = html.midRef(i + 1, close - i - 1);
        i = close;
        if (tag.isEmpty() || tag.at(0) == QLatin1Char('!') || tag.at(0) == QLatin1Char('?'))
            continue;
        if (tag.at(0) == QLatin1Char('/')) {
            // A stray closing tag must not push the depth below zero, or it would hide a level
            // opened later.
            depth = qMax(0, depth - 1);
            continue;
        }
        if (tag.endsWith(QLatin1Char('/')))
            continue;
        int nameEnd = 0;
        while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        if (voidElements.contains(tag.left(nameEnd).toString().toLower()))
            continue;
        deepest = qMax(deepest, ++depth);
        // Callers only compare with the limit, so the rest of a long text need not be scanned.
        if (deepest > limit)
            return deepest;
    }
    return deepest;
}

QString SafeTextDocument::withoutTags(const QString &html)
{
    LV_LOG << "field markup nests deeper than" << maxMarkupDepth << "levels: drawn as plain text";
    QString out;
    out.reserve(html.size());
    bool inTag = false;
    for (const QChar ch : html) {
        // A "<" that is never closed drops everything after it, while a ">" outside a tag is kept.
        if (ch == QLatin1Char('<'))
            inTag = true;
        else if (ch == QLatin1Char('>') && inTag)
            inTag = false;
        else if (!inTag)
            out += ch;
    }
    return out;
}

namespace {
// The bytes of a "data:" URL: "data:[type][;base64],payload", the payload
// percent-encoded or Base64. False when the URL has no comma.
bool dataUrlPayload(const QUrl &url, QByteArray &payload)
{
    QByteArray text = QByteArray::fromPercentEncoding(url.toEncoded());
    const int comma = text.indexOf(',');
    if (comma < 0)
        return false;
    const QByteArray header = text.left(comma).trimmed().toLower();
    payload = text.mid(comma + 1);
    if (header.endsWith(";base64"))
        payload = QByteArray::fromBase64(payload);
    return true;
}
} // namespace

QVariant SafeTextDocument::loadResource(int type, const QUrl &name)
{
    if (!isInline(name.toString()))
        return QVariant();
    // Qt's own loader would decode an inline picture unchecked.
    if (type != QTextDocument::ImageResource)
        return QTextDocument::loadResource(type, name);
    QByteArray payload;
    if (!dataUrlPayload(name, payload))
        return QVariant();
    const QImage image
        = picturecheck::fromData(payload, QByteArray(), QStringLiteral("inline picture"));
    if (image.isNull())
        return QVariant();
    // Each picture passes on its own; together they share the same budget.
    const qint64 pixels = qint64(image.width()) * image.height();
    // A refused picture adds nothing to the total, so a smaller one after it can still fit.
    if (m_inlinePixels + pixels > picturecheck::maxPixels) {
        LV_LOG << "inline picture refused: the field's pictures exceed" << picturecheck::maxPixels
               << "pixels";
        return QVariant();
    }
    m_inlinePixels += pixels;
    // Storing the image lets later requests for the same URL find it without coming back here, so
    // a repeated picture is decoded and counted once.
    addResource(type, name, image);
    return image;
}

bool SafeTextDocument::canWrap(const QFont &font, double width)
{
    return width >= QFontMetricsF(font).averageCharWidth();
}
