#include "fieldtext.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {
int g_lineLayouts = 0;
// What the HTML parser makes of an opening tag, measured once per tag: the
// first line's indent and the height the document adds below its lines.
struct TagMetrics {
    double textIndent = 0;
    double extraHeight = 0;
    bool simple = false; // only the properties emulated below
};

double toFixed(double v)
{
    // The layout keeps positions in 1/64 pixel.
    return std::round(v * 64.0) / 64.0;
}

const TagMetrics &tagMetrics(const QString &openTag)
{
    static QHash<QString, TagMetrics> cache;
    auto it = cache.find(openTag);
    if (it != cache.end())
        return *it;
    TagMetrics m;
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setHtml(openTag + QLatin1String("x</p>"));
    probe.setTextWidth(1000);
    probe.size(); // lays the probe out
    const QTextBlock block = probe.begin();
    const QTextBlockFormat bf = block.blockFormat();
    m.textIndent = bf.textIndent();
    QMap<int, QVariant> props = bf.properties();
    props.remove(QTextFormat::BlockTopMargin);
    props.remove(QTextFormat::BlockBottomMargin);
    props.remove(QTextFormat::TextIndent);
    m.simple = props.isEmpty() && probe.blockCount() == 1
               && block.begin().fragment().charFormat().properties().isEmpty()
               && block.layout()->lineCount() == 1;
    if (m.simple)
        m.extraHeight = probe.size().height() - toFixed(block.layout()->lineAt(0).height());
    return *cache.insert(openTag, m);
}
} // namespace

FieldText::FieldText(const QString &openTag, const QString &rawContent, const QFont &font,
    Qt::Alignment alignment, bool wrapRequested, double width)
{
    const QString content = SafeTextDocument::boundedText(rawContent);
    const bool wordWrap = wrapRequested && SafeTextDocument::canWrap(font, width);
    const TagMetrics *tag = nullptr;
    if (!qEnvironmentVariableIsSet("LVREPORT_TEXT_DOCUMENT_ONLY") && !openTag.isEmpty() && SafeTextDocument::isPlainRun(content)
        && !content.isRightToLeft()) {
        tag = &tagMetrics(openTag);
        if (!tag->simple)
            tag = nullptr;
    }
    if (!tag) {
        layoutDocument(openTag, content, font, alignment, wordWrap, width);
        return;
    }

    // The document's block layout for one left-to-right block in a root
    // frame without margins: the alignment made absolute, the first line
    // indented, a line that does not fit widened to its natural width.
    Qt::Alignment align = alignment;
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (!(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight)))
        align |= Qt::AlignAbsolute;
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(align);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    m_layout.reset(new QTextLayout(content, font));
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    QTextLine line = m_layout->createLine();
    const double left = toFixed(tag->textIndent);
    const double available = toFixed(width) - left;
    bool single = line.isValid();
    if (single) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        if (line.textLength() != content.size())
            single = false; // wraps: more lines
        else if (toFixed(line.naturalTextWidth()) > available)
            line.setLineWidth(qMax<qreal>(line.naturalTextWidth(), available));
        line.setPosition(QPointF(left, 0));
        single = single && !m_layout->createLine().isValid();
    }
    m_layout->endLayout();
    if (!single) {
        m_layout.reset();
        layoutDocument(openTag, content, font, alignment, wordWrap, width);
        return;
    }
    ++g_lineLayouts;
    const double lineHeight = toFixed(line.height());
    m_documentHeight = lineHeight + tag->extraHeight;
    const QRectF box = m_layout->boundingRect();
    m_blocksHeight = box.height();
    // Glyphs may reach past their advances (an italic f): the line's box
    // widened by the font's largest overhangs holds them.
    const QFontMetricsF metrics(font);
    m_overhangBox = box.adjusted(std::min<qreal>(0, metrics.minLeftBearing()), 0,
        -std::min<qreal>(0, metrics.minRightBearing()), 0);
}

// Where the widened box passes the clip (by the 1/64 pixel a width is
// rounded to, or by overhangs no glyph of this text has), the glyphs
// themselves decide. The font engine's box of a glyph is its outline's box
// rounded outwards to whole pixels: a clip that holds every glyph's box cuts
// nothing of any outline.
bool FieldText::glyphsInside(const QRectF &clip)
{
    if (clip.contains(m_overhangBox))
        return true;
    if (!m_reachKnown) {
        m_reachKnown = true;
        const QList<QGlyphRun> runs = m_layout->glyphRuns();
        for (const QGlyphRun &run : runs) {
            const QRawFont font = run.rawFont();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
                m_reach |= font.boundingRect(glyphs.at(i)).translated(positions.at(i));
        }
    }
    return m_reach.isNull() || clip.contains(m_reach);
}

std::shared_ptr<FieldText> FieldText::shared(const QString &openTag, const QString &content,
    const QFont &font, Qt::Alignment alignment, bool wordWrap, double width)
{
    // The font's key leaves out some of what it lays out by (spacing,
    // hinting): a kept layout serves only an equal font.
    struct Kept
    {
        QFont font;
        std::shared_ptr<FieldText> layout;
    };
    static auto *layouts = new QHash<QString, Kept>;
    constexpr int maxLayouts = 2048;
    QString key = font.key();
    key += QLatin1Char('|') + QString::number(int(alignment)) + QLatin1Char('|')
        + QString::number(width, 'g', 17) + QLatin1Char(wordWrap ? 'w' : 'n')
        + QLatin1Char(qEnvironmentVariableIsSet("LVREPORT_TEXT_DOCUMENT_ONLY") ? 'd' : 'l')
        + QLatin1Char('|') + openTag + QLatin1Char('|') + content;
    const auto it = layouts->find(key);
    if (it != layouts->end() && it->font == font) {
        it->layout->noteReuse();
        return it->layout;
    }
    if (layouts->size() >= maxLayouts)
        layouts->clear();
    auto layout = std::make_shared<FieldText>(openTag, content, font, alignment, wordWrap, width);
    layouts->insert(key, Kept { font, layout });
    return layout;
}

int FieldText::lineLayoutCount()
{
    return g_lineLayouts;
}

void FieldText::noteReuse() const
{
    if (!m_document)
        ++g_lineLayouts;
}

void FieldText::layoutDocument(const QString &openTag, const QString &content, const QFont &font,
                               Qt::Alignment alignment, bool wordWrap, double width)
{
    m_document.reset(new SafeTextDocument);
    m_document->setDefaultFont(font);
    QTextOption option = m_document->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_document->setDefaultTextOption(option);
    m_document->setParagraph(openTag, content, wordWrap);
    m_document->setDocumentMargin(0);
    m_document->setTextWidth(width);
    m_documentHeight = m_document->size().height();
    QRectF united;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    for (QTextBlock b = m_document->begin(); b.isValid(); b = b.next())
        united = united.united(layout->blockBoundingRect(b));
    m_blocksHeight = united.height();
}

void FieldText::draw(QPainter &painter, const QRectF &clip)
{
    // An empty rectangle shows nothing (QTextDocument::drawContents would
    // take it as "no clip" and draw the whole text).
    if (!(clip.width() > 0) || !(clip.height() > 0))
        return;
    if (m_document) {
        m_document->drawContents(&painter, clip);
        return;
    }
    // As QTextDocument::drawContents: clipped, in the palette's text colour.
    // A clip that cuts nothing is left out: in a PDF every clip costs a
    // graphics state of its own.
    static const QColor textColour =
        QAbstractTextDocumentLayout::PaintContext().palette.color(QPalette::Text);
    const bool cuts = painter.hasClipping() || !glyphsInside(clip);
    const bool recolour = painter.pen().color() != textColour;
    if (cuts || recolour) {
        painter.save();
        if (cuts)
            painter.setClipRect(clip);
        if (recolour)
            painter.setPen(textColour);
    }
    m_layout->draw(&painter, QPointF(0, 0), QVector<QTextLayout::FormatRange>(), clip);
    if (cuts || recolour)
        painter.restore();
}
