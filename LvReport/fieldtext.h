#pragma once

#include "lvreport_global.h"
#include "safetextdocument.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <memory>

class QPainter;

// The text of one field or table cell, laid out as the text document of
// "<openTag>content</p>" lays it out. A content that is one plain line
// (no markup, entities, collapsible white space or right-to-left text, and
// fitting the width when it may wrap) is laid out with one QTextLayout the
// way the document's layout places its single line; anything else goes
// through the text document itself. Exported for the tests only.
class LVREPORT_EXPORT FieldText
{
public:
    FieldText(const QString &openTag, const QString &content, const QFont &font,
              Qt::Alignment alignment, bool wordWrap, double width);

    // A layout of these inputs, kept for the process and shared: a batch
    // prints the same labels, subject names and marks on every record's
    // page. Bounded in number, and never torn down after the application's
    // fonts are gone.
    static std::shared_ptr<FieldText> shared(const QString &openTag, const QString &content,
        const QFont &font, Qt::Alignment alignment, bool wordWrap, double width);

    // Height of the laid-out document.
    double documentHeight() const { return m_documentHeight; }
    // Height of the union of the blocks' bounding rectangles.
    double blocksHeight() const { return m_blocksHeight; }
    // Draws at the painter's origin, clipped to clip; nothing when clip is
    // empty.
    void draw(QPainter &painter, const QRectF &clip);
    bool usesDocument() const { return bool(m_document); }

    // How many texts were laid out without a text document so far (a kept
    // layout counts again each time it is used for a further text).
    static int lineLayoutCount();
    // Counts this layout, kept from an earlier text, used for a further one.
    void noteReuse() const;

    // Set LVREPORT_TEXT_DOCUMENT_ONLY to lay out every text through the
    // text document (to compare both ways).
private:
    void layoutDocument(const QString &openTag, const QString &content, const QFont &font,
                        Qt::Alignment alignment, bool wordWrap, double width);

    std::unique_ptr<SafeTextDocument> m_document;
    std::unique_ptr<QTextLayout> m_layout;
    double m_documentHeight = 0;
    double m_blocksHeight = 0;
    // Whether the line layout's glyphs lie wholly inside clip.
    bool glyphsInside(const QRectF &clip);
    QRectF m_overhangBox; // the line's box widened by the font's overhangs
    bool m_reachKnown = false;
    QRectF m_reach; // the glyphs' outlines (null without glyphs), once asked for
};
