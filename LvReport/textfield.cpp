/*
 * Paints one block of rich text inside a fixed rectangle, with page variables filled in, and can
 * strike out the space left below it. paint() skips fields off the page, takes its share of the
 * page's budget, gets a shared layout and places it by the alignment flags. The stored lengths are
 * unscaled and multiplied by the scale while painting.
 */
#include "textfield.h"

#include "fieldtext.h"
#include "jsonread.h"
#include "reportpage.h"
#include "safetextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QJsonObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextOption>

#include <algorithm>
#include <cmath>

TextField::TextField() = default;

TextField::~TextField() = default;

// The size is the declared one, so there is nothing to measure.
void TextField::calculateGeometry()
{
    geometryCalculated = true;
}

QString TextField::paragraphOpenTag(int lineHeightPx, int indentPx)
{
    // A line height of 0 means the font's own spacing, so no rule for it is written.
    if (lineHeightPx != 0)
        return QStringLiteral("<p style=\"line-height:%1px; text-indent: %2px;\">")
            .arg(lineHeightPx)
            .arg(indentPx);
    return QStringLiteral("<p style=\"text-indent: %1px;\">").arg(indentPx);
}

QString TextField::paragraphHtml(const QString &content, int lineHeightPx, int indentPx,
                                 bool wrapLines)
{
    // The content is appended as it stands: it may hold "%" signs.
    QString html = paragraphOpenTag(lineHeightPx, indentPx) + content + QLatin1String("</p>");
    // HTML would show a newline as a space; the tag keeps the line break.
    if (wrapLines)
        html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

void TextField::paint(QPainter &painter, double scale, double yOffset)
{
    scale = effectiveScale(scale);
    QRectF rect(x * scale, y * scale - yOffset, width * scale, height * scale);
    if (rect.top() + rect.height() <= 0)
        return; // on an earlier page

    QFont f = getFont();
    const int pixelSize = pixelSizeFor(f, scale);
    f.setPixelSize(std::max(1, pixelSize));
    f.setHintingPreference(QFont::PreferNoHinting);

    const int lineHeightPx = std::max(0, int(scale * lineHeight));
    const int indentPx = std::max(0, int(scale * indent));

    // Everything below is drawn inside this rectangle (the text is clipped
    // to it).
    QRectF drawn = rect;
    if (lineHeightPx != 0) {
        // Shifts the top by the difference between the font size and the line height, keeping the
        // bottom edge. A font of 40 pixels with lines of 60 gives 40 - 48 = -8: the text starts 8
        // higher and the height grows by 8.
        const double d = pixelSize - lineHeightPx / 1.25;
        drawn.translate(0, d);
        drawn.setHeight(drawn.height() - d);
    }
    // Substituted also for a field left out below: the page records every
    // variable its fields name.
    QString content
        = (page && page->replaceExpressions()) ? page->replaceFromVariables(id, true) : id;
    if (outsidePrintedPage(painter, drawn))
        return; // on a later page
    if (page) {
        // The field takes one of the page's fields and one of its cells; its
        // text is cut where the page's characters run out.
        LayoutBudget &budget = page->paintBudget();
        if (!budget.enter(*page, this, painter.device(), yOffset))
            return; // the page has laid out as many fields as it may
        const int wanted = std::min(content.size(), SafeTextDocument::maxTextLength);
        // With no cell left the text becomes empty, but painting goes on, so the Z below may still
        // be drawn.
        content.truncate(budget.takeCell() ? budget.takeCharacters(wanted) : 0);
    }

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Labels, dates and the school's names repeat from page to page.
    const std::shared_ptr<FieldText> shared
        = FieldText::shared(paragraphOpenTag(lineHeightPx, indentPx), content, f,
            Qt::Alignment(alignFlags), wordWrap, rect.width());
    FieldText &text = *shared;

    rect = drawn;
    painter.translate(rect.topLeft());

    int contentHeight = lineHeightPx > pixelSize ? int(text.documentHeight()) : int(text.blocksHeight());

    if (alignFlags & Qt::AlignVCenter) {
        const int d = int((rect.height() - contentHeight) * 0.5);
        // Text higher than the rectangle is not moved up, so its beginning stays visible.
        if (d > 0) {
            painter.translate(0, d);
            // From here contentHeight is the lower edge of the text, measured from the top of the
            // rectangle. A text of 40 centred in 100 moves by 30 and ends at 70, where the Z below
            // begins after its margin.
            contentHeight += d;
        }
    } else if (alignFlags & Qt::AlignBottom) {
        const int d = int(rect.height() - contentHeight);
        if (d > 0) {
            painter.translate(0, d);
            contentHeight += d;
        }
    }

    text.draw(painter, QRectF(0, 0, rect.width(), rect.height()));
    painter.restore();

    if (zOnEmpty) {
        painter.save();
        // restore() dropped the shift made for the alignment, so the Z is placed from the top of
        // the rectangle again.
        painter.translate(rect.topLeft());
        painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const double m = 2 * scale;
        const double top = contentHeight + m;
        const double right = rect.width() - m;
        const double bottom = rect.height() - m;
        // A rectangle filled by its text, or too narrow for both margins, gets no Z.
        if (right > m && bottom > top) {
            painter.drawLine(QPointF(m, top), QPointF(right, top));
            painter.drawLine(QPointF(right, top), QPointF(m, bottom));
            painter.drawLine(QPointF(m, bottom), QPointF(right, bottom));
        }
        painter.restore();
    }
}

void TextField::writeDataToStream(QDataStream &stream) const
{
    AbstractField::writeDataToStream(stream);
    // Only the text follows the common part; indent and lineHeight are stored by writeJson().
    stream << id;
}

void TextField::readDataFromStream(QDataStream &stream)
{
    AbstractField::readDataFromStream(stream);
    stream >> id;
}

void TextField::readJson(const QJsonObject &json)
{
    AbstractField::readJson(json);
    id = jsonread::toString(json.value(QLatin1String("id")));
    // A missing key leaves the present value as it is, here and for lineHeight.
    if (json.contains(QLatin1String("indent")))
        indent = jsonread::toLength(json.value(QLatin1String("indent")));
    if (json.contains(QLatin1String("lineHeight")))
        lineHeight = jsonread::toLength(json.value(QLatin1String("lineHeight")));
}

void TextField::writeJson(QJsonObject &json) const
{
    AbstractField::writeJson(json);
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("indent"), indent);
    json.insert(QLatin1String("lineHeight"), lineHeight);
}
