/*
 * Lays a table model out as a grid and paints it row by row over one or more areas of the page.
 * calculateGeometry() turns the bound model, or the column expressions in preview, into cell
 * texts, column widths, row heights and an overflow flag, with lengths kept unscaled. paint()
 * multiplies them by the scale, and first lays out again when the mode changed or
 * geometryCalculated was cleared, as reading does. Both walk the rows by the same rule for moving
 * to the next area. Layouts made while measuring wrapped rows are kept for painting, and the
 * page's budgets limit both passes.
 */
#include "tablefield.h"

#include "jsonread.h"
#include "reportpage.h"
#include "fieldtext.h"
#include "safetextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFontMetrics>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <memory>

namespace {
// Lengths and scales below this count as zero: a scale not yet set, an area without a limit, a
// continuation without a position.
constexpr double kEpsilon = 0.000001;
const QString kOpener = QStringLiteral("$D{");
// The first letter is left off, so the word is found after a capital or a small one. The space in
// the broken form gives wrapping a place to break, and the broken form no longer matches this one.
const QString kMarkWord = QStringLiteral("довлетворительно");
const QString kMarkWordBroken = QStringLiteral("довлетво- рительно");
} // namespace

TableField::TableField() = default;

TableField::~TableField() = default;

// Lists read from a file may be shorter than their counts: a missing entry
// reads as 0 or empty.
double TableField::columnWidth(int column) const
{
    return actualColumnsWidth.value(column, 0.0);
}

// Entry k of maxSplitHeight limits area k, while entry k of splitX and splitY places area k + 1;
// area 0 is the field's own rectangle. Past the end of a list the value is 0, which the callers
// take as no limit or no position.
double TableField::splitValue(const QVector<double> &list, int k) const
{
    return list.value(k, 0.0);
}

QString TableField::columnText(const QVector<QString> &list, int column) const
{
    return list.value(column);
}

int TableField::columnAlign(int column) const
{
    return columnsAlign.value(column, 0);
}

void TableField::setModelName(const QString &name)
{
    mModelName = name;
    getModel();
}

bool TableField::getModel()
{
    if (!page)
        return false;
    QAbstractItemModel *m = page->getModel(mModelName);
    // model is a QPointer, so a model deleted since the last call reads as null here.
    if (m != model.data()) {
        // Another model: its cells and layout must be made anew.
        modelData.clear();
        geometryCalculated = false;
    }
    model = m;
    columnIndex.clear();
    if (!m)
        return false;
    const int columns = m->columnCount();
    // insert() replaces an earlier entry: of two columns with the same header text, the later one
    // is found.
    for (int c = 0; c < columns; ++c)
        columnIndex.insert(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), c);
    return true;
}

QString TableField::getModelCell(const QString &column, int row) const
{
    if (!model)
        return QString();
    const auto it = columnIndex.constFind(column);
    if (it == columnIndex.constEnd())
        return QString();
    return model->index(row, it.value()).data(Qt::DisplayRole).toString();
}

// Replaces each "$D{model.column}" of this field's model by the cell of that row, then lets the
// page fill in its variables. For a model "m" whose column a holds 5, "$D{m.a} / $D{m.b}" has its
// first dot at 4 and its brace at 6; characters 0 to 6 become "5" and the search goes on from
// position 1. In preview the text comes back unchanged.
QString TableField::replaceFromModel(const QString &text, int row)
{
    if (!replaceExpressions)
        return text;
    const QString wanted = ReportPage::normalizedName(mModelName);
    QString result = text;
    int pos = 0;
    for (;;) {
        // The next "$D{" whose model part names this field's model.
        int open = -1;
        int nameEnd = -1;
        for (int from = pos; (open = result.indexOf(kOpener, from)) >= 0; from = open + kOpener.size()) {
            // Without a dot after this opener there is none after a later one either, so the
            // search ends.
            const int dot = result.indexOf(QLatin1Char('.'), open + kOpener.size());
            if (dot < 0) {
                open = -1;
                break;
            }
            const QString modelPart = result.mid(open + kOpener.size(), dot - open - kOpener.size());
            // A brace before the dot means the dot belongs to later text: in "$D{x} 1.5" the part
            // would be "x} 1". Such openers, and those naming another model, are skipped and stay
            // in the text.
            if (!modelPart.contains(QLatin1Char('}'))
                && ReportPage::normalizedName(modelPart) == wanted) {
                nameEnd = dot + 1;
                break;
            }
        }
        if (open < 0)
            return page ? page->replaceFromVariables(result, true) : result;
        const int close = result.indexOf(QLatin1Char('}'), nameEnd);
        // An expression that is never closed ends the work here: what was replaced so far is kept,
        // and page variables are not filled in.
        if (close < 0)
            return result;
        const QString column = result.mid(nameEnd, close - nameEnd);
        // The value joins text that is laid out as rich text, so markup characters coming from the
        // model are escaped first.
        const QString value = ReportPage::escapeMarkup(getModelCell(column, row));
        result.replace(open, close - open + 1, value);
        // Go on after the inserted value: a value is never searched again.
        pos = open + value.size();
    }
}

// Makes the cell texts for the current mode, so replaceExpressions must be set before the call. In
// preview there are previewRowCount rows, each holding the column expressions as they stand; a
// field without a model gets no rows when expressions are replaced.
void TableField::fillModelData()
{
    const int rows = replaceExpressions ? (model ? model->rowCount() : 0) : previewRowCount;
    modelData.clear();
    modelData.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QString> cells;
        cells.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            cells << replaceFromModel(columnText(columnIds, c), r);
        modelData << cells;
    }
}

// The field's font in pixels at the current scale, so scale must be set first and measured widths
// must be divided by it again. The size is at least 1, since QFont does not accept a pixel size of
// 0; hinting is off so that glyph widths follow the scale evenly.
QFont TableField::measuringFont() const
{
    QFont f = getFont();
    f.setPixelSize(std::max(1, pixelSizeFor(f, scale)));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The order of steps matters: the scale is needed for measuring, the widths for wrapping the
// cells, the cell texts for the row heights, and the heights for the totals and the walk over the
// areas.
void TableField::calculateGeometry()
{
    if (page && page->replaceExpressions() != replaceExpressions) {
        replaceExpressions = page->replaceExpressions();
        fillModelData();
    }
    // A scale kept from an earlier layout or painting stays in use. One near zero must be
    // replaced, as measured lengths are divided by it below.
    if (scale < kEpsilon)
        scale = effectiveScale(scale, true);
    LayoutBudget *budget = page ? &page->layoutBudget() : nullptr;
    if (budget)
        budget->enter(*page, this); // counted; a table's cells bound its own layout

    // The declared list may be shorter than columnCount. The copy gets exactly columnCount
    // entries, so the code below can index it by column.
    if (!autoWidth) {
        actualColumnsWidth.resize(columnCount);
        for (int c = 0; c < columnCount; ++c)
            actualColumnsWidth[c] = columnsWidth.value(c, 0.0);
    }
    actualHeaderHeight = headerIsVisible ? headerHeight : 0.0;

    const QFont font = measuringFont();
    const QFontMetrics metrics(font);

    // Widens column c to hold text, never narrows it. The pixel width is brought back to unscaled
    // length with 2 units of room: 96 pixels at scale 4 give 24 + 2 = 26, which replaces a width
    // of 10. With a budget only the granted characters are measured, and none granted leaves the
    // width alone.
    auto raise = [&](int c, const QString &text) {
        const int wanted = std::min(text.size(), SafeTextDocument::maxTextLength);
        const int measured = budget ? budget->takeCharacters(wanted) : text.size();
        if (measured == 0)
            return;
        const double w = metrics.horizontalAdvance(text.left(measured)) / scale + 2.0;
        if (w > actualColumnsWidth[c])
            actualColumnsWidth[c] = w;
    };

    if (autoWidth) {
        // Header names are measured even when the header is hidden, so hiding it does not change
        // the widths.
        actualColumnsWidth = QVector<double>(columnCount, minColumnWidth);
        for (int c = 0; c < columnCount; ++c)
            raise(c, columnText(headerNames, c));
    }

    rowCount = replaceExpressions ? (model ? model->rowCount() : 0) : previewRowCount;
    if (autoWidth) {
        if (replaceExpressions) {
            if (modelData.size() != rowCount)
                fillModelData();
            for (int r = 0; r < rowCount && r < modelData.size(); ++r)
                for (int c = 0; c < columnCount && c < modelData[r].size(); ++c)
                    raise(c, modelData[r][c]);
        } else {
            // In preview each row shows the same expression, so measuring it once for a column is
            // enough.
            for (int c = 0; c < columnCount; ++c)
                raise(c, columnText(columnIds, c));
        }
    }
    // updateRowsHeight() reads modelData, so it must match rowCount by now. After automatic widths
    // from the model it usually does, and nothing is filled twice.
    if (modelData.size() != rowCount)
        fillModelData();

    {
        // What a second line adds depends on the font and wrapping alone;
        // measured once for each, not for every page of a batch.
        static QHash<QString, double> lineSteps;
        const QString key = getFont().key() + (wordWrap ? QLatin1Char('w') : QLatin1Char('n'));
        auto it = lineSteps.constFind(key);
        if (it == lineSteps.constEnd()) {
            const Qt::Alignment leftTop = Qt::AlignLeft | Qt::AlignTop;
            // The two documents differ by one line alone, so whatever else adds to their height
            // drops out of the difference.
            std::unique_ptr<QTextDocument> two(makeTextDoc(QStringLiteral("Щ\nЩ"), 100, leftTop));
            std::unique_ptr<QTextDocument> one(makeTextDoc(QStringLiteral("Щ"), 100, leftTop));
            it = lineSteps.insert(key, two->size().height() - one->size().height());
        }
        // Half a line step as an unscaled length: a step of 20 at scale 4 gives 20 / 8 = 2.5.
        // paintHeaderCell() multiplies it by the scale again.
        cellPadding = it.value() / (2 * scale);
    }

    updateRowsHeight(metrics);

    totalWidth = 0.0;
    for (double w : qAsConst(actualColumnsWidth))
        totalWidth += w;
    totalHeight = actualHeaderHeight;
    for (double h : qAsConst(rowsHeight))
        totalHeight += h;
    width = totalWidth;
    // A table with further areas takes only its first area as its own height; the other areas lie
    // at splitX and splitY.
    height = splitsCount > 0 ? splitValue(maxSplitHeight, 0) : totalHeight;

    dataOverflow = false;
    int k = 0;
    double used = actualHeaderHeight;
    // Deals the rows out to the areas without drawing. With a header of 20, rows of 30, limits 100
    // and 50, two splits and one stored position, rows 0 and 1 bring used to 80. Row 2 would reach
    // 110, so it opens area 1 and used becomes 30. Row 3 would reach 60, no second position is
    // stored, and dataOverflow is set.
    for (int r = 0; r < rowCount && r < rowsHeight.size(); ++r) {
        const double limit = splitValue(maxSplitHeight, k);
        if (k < splitsCount && limit > kEpsilon && used + rowsHeight[r] >= limit) {
            if (splitValue(splitX, k) < kEpsilon && splitValue(splitY, k) < kEpsilon) {
                dataOverflow = true;
                break;
            }
            // The row enters the new area without a second check: one higher than that area still
            // moves on by one area only, and rows are never divided.
            ++k;
            used = 0.0;
        }
        used += rowsHeight[r];
    }

    if (!geometryCalculated) {
        // Set before the signal, so a slot that paints or measures this field finds the geometry
        // done and does not start another round of signals.
        geometryCalculated = true;
        emit fieldChanged();
    }
    geometryCalculated = true;
}

// Sets each row to the height of its highest wrapped cell. Heights start from rowHeight when the
// geometry was cleared or the row count changed; otherwise the earlier heights stay as the lower
// bound.
void TableField::updateRowsHeight(const QFontMetrics &metrics)
{
    if (!geometryCalculated || rowsHeight.size() != rowCount)
        rowsHeight = QVector<double>(rowCount, rowHeight);
    m_laidOutCells.clear();
    // Without wrapping the rows keep the heights set above and the grid of kept layouts stays
    // empty, so laidOutCell() uses its spare cell for painting.
    if (!wordWrap)
        return;
    // The product is taken in size_t, so a large row count times up to 255 columns does not
    // overflow an int.
    m_laidOutCells.resize(size_t(std::max(0, rowCount)) * columnCount);
    const QFont cellFont = getFont();
    // Rows past the page's budget keep their base height unmeasured.
    LayoutBudget *budget = page ? &page->layoutBudget() : nullptr;
    for (int r = 0; r < rowCount && !(budget && budget->cellsSpent()); ++r) {
        bool allEmpty = true;
        for (int c = 0; c < columnCount; ++c) {
            if (r >= modelData.size() || c >= modelData[r].size())
                continue;
            if (budget && !budget->takeCell())
                break;
            // A reference on purpose: the bounded text, and the broken word below, are written
            // back to modelData, from which paintCell() takes the text of a model row.
            QString &s = modelData[r][c];
            s = SafeTextDocument::boundedText(s);
            if (!s.isEmpty())
                allEmpty = false;
            const QString measured = budget ? s.left(budget->takeCharacters(s.size())) : s;
            const int w = int((columnWidth(c) - 1) * scale);
            // The word gets its break only when the measured text comes out wider than the column.
            // Both sides are in pixels, since metrics belongs to the scaled font.
            if (s.contains(kMarkWord)
                && metrics.boundingRect(QRect(0, 0, w, 1800), flags(0), measured).width()
                    > columnWidth(c) * scale)
                s.replace(kMarkWord, kMarkWordBroken);
            // Laid out as the cell paints it (the same height as the cell's
            // text document) and kept for painting.
            const FieldText *layout = laidOutCell(r, c, measured,
                cellFont, flags(quint16(columnAlign(c))), columnWidth(c) * scale);
            // Back to unscaled length. With a rowHeight of 8 at scale 4, cells 60 and 40 pixels
            // high give 15 and 10, and the row becomes 15.
            rowsHeight[r] = std::max(rowsHeight[r], layout->documentHeight() / scale);
        }
        // A row whose cells are all empty or missing shrinks below the base height: a rowHeight of
        // 10 gives 7.
        if (allEmpty || columnCount == 0)
            rowsHeight[r] = 0.7 * rowHeight;
    }
}

void TableField::paint(QPainter &painter, double scale_, double yOffset)
{
    // Stored before any layout below: calculateGeometry() keeps a scale that is already set and
    // measures with it.
    scale = effectiveScale(scale_, true);
    const bool mode = page ? page->replaceExpressions() : false;
    if (mode != replaceExpressions || !geometryCalculated) {
        // Taken over here first, so calculateGeometry() sees no change of mode and does not fill
        // the cells a second time.
        replaceExpressions = mode;
        fillModelData();
        calculateGeometry();
    }

    // Asked before painter.save(), so returning here leaves nothing to restore.
    if (page && !page->paintBudget().enter(*page, this, painter.device(), yOffset))
        return; // the page has laid out as many fields as it may

    painter.save();
    painter.setFont(measuringFont());
    // Dotted outlines mark the cells of a table without borders on screen; on a printer the cell
    // methods leave them out.
    painter.setPen(QPen(QBrush(Qt::black), 1, drawBorders ? Qt::SolidLine : Qt::DotLine));

    QPointF p(x * scale, y * scale - yOffset);
    p = paintHeader(painter, p);
    // Counted in device pixels, hence the limit times scale below. Otherwise the rule for moving
    // on must stay the same as in calculateGeometry(), or dataOverflow would not agree with the
    // rows cut here.
    double used = headerIsVisible ? actualHeaderHeight * scale : 0.0;
    int k = 0;
    for (int r = 0; r < rowCount && r < rowsHeight.size(); ++r) {
        if (page && page->paintBudget().cellsSpent())
            break; // the page's budget is spent: the rest is left out
        const double limit = splitValue(maxSplitHeight, k);
        if (k < splitsCount && limit > kEpsilon && used + rowsHeight[r] * scale >= limit * scale) {
            if (splitValue(splitX, k) < kEpsilon && splitValue(splitY, k) < kEpsilon)
                break; // cut: no further area
            // The rows go on at the top of the next area; the header is not repeated there.
            p = QPointF(splitValue(splitX, k) * scale, splitValue(splitY, k) * scale - yOffset);
            ++k;
            used = 0.0;
        }
        p = paintRow(painter, r, p);
        used += rowsHeight[r] * scale;
    }

    // Strikes out the unused rest of the area the rows ended in, then each further area, with a Z.
    // A table without splits gets none, as the count of areas is then 0.
    if (zOnEmpty && k < maxSplitHeight.size() && maxSplitHeight[k] > kEpsilon) {
        painter.setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Areas without a stored limit draw nothing: the count from the file
        // need not be walked beyond the list.
        const int areas = std::min(splitsCount, int(maxSplitHeight.size()));
        for (; k < areas; ++k) {
            const double left = p.x() + 2 * scale;
            const double top = p.y() + 2 * scale;
            const double right = p.x() + (width - 2) * scale;
            // The bottom is measured from the top of the area, not from the last row. At scale 1,
            // with y 50, no offset, a limit of 100 and rows ending at 90, the Z runs from 92 to 50
            // + 98 = 148. Less than 4 units of free height draws nothing.
            const double edge = k == 0 ? y * scale - yOffset : splitValue(splitY, k - 1) * scale - yOffset;
            const double limit = splitValue(maxSplitHeight, k);
            const double bottom = edge + (limit - 2) * scale;
            if (right > left && limit > kEpsilon && bottom > top) {
                painter.drawLine(QPointF(left, top), QPointF(right, top));
                painter.drawLine(QPointF(right, top), QPointF(left, bottom));
                painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
            }
            // Areas after the one the rows ended in are empty from their own top.
            p = QPointF(splitValue(splitX, k) * scale, splitValue(splitY, k) * scale - yOffset);
        }
    }
    painter.restore();
}

QPointF TableField::paintHeader(QPainter &painter, QPointF start)
{
    QPointF at = start;
    for (int c = 0; c < columnCount; ++c)
        at = paintHeaderCell(painter, c, at);
    // A hidden header has height 0, so the rows then begin at start itself.
    return QPointF(start.x(), start.y() + actualHeaderHeight * scale);
}

QPointF TableField::paintHeaderCell(QPainter &painter, int column, QPointF at)
{
    if (!headerIsVisible)
        return at;
    const QRectF cell(at, QSizeF(columnWidth(column) * scale, actualHeaderHeight * scale));
    // A cell that is not drawn still moves the point on by its width, so later columns keep their
    // places. The test stands before the budget, so cells off the page use none of it.
    if (outsidePrintedPage(painter, cell))
        return QPointF(at.x() + cell.width(), at.y());
    QString text = columnText(headerNames, column);
    if (page && !takeFromBudget(text))
        return QPointF(at.x() + cell.width(), at.y());
    if (drawBorders || !painterIsPrinter(painter))
        painter.drawRect(cell);
    const double d = cellPadding * scale;
    const QRectF textRect = cell.adjusted(d, d, -d, 0);
    // The column gives the horizontal alignment and the field's own flags the vertical one.
    const int textFlags = flags(quint16(columnAlign(column))) | (flags(0) & Qt::AlignVertical_Mask);
    painter.drawText(textRect, textFlags, text);
    return QPointF(at.x() + cell.width(), at.y());
}

QPointF TableField::paintRow(QPainter &painter, int row, QPointF start)
{
    QPointF at = start;
    for (int c = 0; c < columnCount; ++c)
        at = paintCell(painter, row, c, at);
    return QPointF(start.x(), start.y() + rowsHeight.value(row, 0.0) * scale);
}

QPointF TableField::paintCell(QPainter &painter, int row, int column, QPointF at)
{
    const QRectF cell(at, QSizeF(columnWidth(column) * scale, rowsHeight.value(row, 0.0) * scale));
    if (outsidePrintedPage(painter, cell))
        return QPointF(at.x() + cell.width(), at.y());
    // Preview draws the column expressions themselves; a model row or cell that is missing draws
    // as empty text.
    QString text = replaceExpressions
        ? (row < modelData.size() ? modelData[row].value(column) : QString())
        : columnText(columnIds, column);
    if (page && !takeFromBudget(text))
        return QPointF(at.x() + cell.width(), at.y());
    // Only the placement changes below (the text restores what it changes):
    // putting the transform back spares saving the whole painter state for
    // every cell.
    const QTransform placed = painter.worldTransform();
    if (drawBorders || !painterIsPrinter(painter))
        painter.drawRect(cell);
    // The same font, flags and product of width and scale as in updateRowsHeight(), so an
    // unchanged text finds the layout kept from measuring.
    FieldText *doc = laidOutCell(
        row, column, text, getFont(), flags(quint16(columnAlign(column))), cell.width());
    const double docHeight = doc->documentHeight();
    const int f0 = flags(0);
    double offset = 0.0;
    if (f0 & Qt::AlignVCenter)
        offset = (cell.height() - docHeight) / 2;
    else if (f0 & Qt::AlignBottom)
        offset = cell.height() - docHeight;
    // Text higher than its cell starts at the cell's top: a document of 60 centred in 40 would
    // begin at -10 and lose its first lines. One of 20 begins at 10.
    offset = std::max(0.0, offset);
    painter.translate(cell.topLeft() + QPointF(0, offset));
    doc->draw(painter, QRectF(0, 0, cell.width(), cell.height()));
    painter.setWorldTransform(placed);
    return QPointF(at.x() + cell.width(), at.y());
}

// A cell of the page's paint budget, its text cut where the characters run
// out; false when the cells are spent.
bool TableField::takeFromBudget(QString &text) const
{
    // page is not tested here; callers check it first.
    LayoutBudget &budget = page->paintBudget();
    if (!budget.takeCell())
        return false;
    // Past its own bound a text is cut anyway: only that much is asked for.
    text.truncate(budget.takeCharacters(std::min(text.size(), SafeTextDocument::maxTextLength)));
    // Also true when no characters were left: the cell is then drawn with empty text.
    return true;
}

// Subject names and marks repeat from record to record: a batch lays each
// distinct cell out once.
std::shared_ptr<FieldText> TableField::cellText(
    const QString &text, const QFont &cellFont, int align, double cellWidth) const
{
    return FieldText::shared(
        cellOpenTag(text), text, cellFont, Qt::Alignment(align), wordWrap, cellWidth);
}

// Returns the kept layout of a cell, or makes it. The grid is row-major: with 3 columns, row 2 and
// column 1 use entry 7. The field keeps ownership, and the pointer holds only until that entry is
// replaced or the grid is cleared.
FieldText *TableField::laidOutCell(
    int row, int column, const QString &text, const QFont &cellFont, int align, double cellWidth)
{
    const size_t i = size_t(row) * columnCount + column;
    if (row >= 0 && column >= 0 && column < columnCount && i < m_laidOutCells.size()) {
        LaidOutCell &cell = m_laidOutCells[i];
        // Widths are compared exactly: another scale gives another width, and so a new layout.
        if (cell.layout && cell.wrap == wordWrap && cell.align == align && cell.width == cellWidth
            && cell.text == text && cell.font == cellFont)
            return cell.layout.get();
        // Not measured yet, or something changed since: lay it out anew.
        cell = LaidOutCell { text, cellFont, align, wordWrap, cellWidth,
            cellText(text, cellFont, align, cellWidth) };
        return cell.layout.get();
    }
    // For cells outside the grid, which is each cell when wrapping is off. The next such cell
    // releases this field's hold on the layout, so the pointer must be used before then.
    m_spareCell = cellText(text, cellFont, align, cellWidth);
    return m_spareCell.get();
}

// "<p>text</p>", with white space kept when the text begins with it; an
// empty text gives an empty document.
QString TableField::cellOpenTag(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return text.at(0).isSpace() ? QStringLiteral("<p style=\"white-space: pre-wrap;\">")
                                : QStringLiteral("<p>");
}

QTextDocument *TableField::makeTextDoc(const QString &text, double docWidth, Qt::Alignment align) const
{
    auto *doc = new SafeTextDocument;
    doc->setDefaultFont(getFont());
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(align);
    // setParagraph() gets the same decision as the text option, so the text and its wrap mode
    // agree.
    const bool wrap = wordWrap && SafeTextDocument::canWrap(doc->defaultFont(), docWidth);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setParagraph(cellOpenTag(text), text, wrap);
    // QTextDocument has a margin by default, which would add to the measured height.
    doc->setDocumentMargin(0);
    doc->setTextWidth(docWidth);
    return doc;
}

// The order of values is the format, and readDataFromStream() must follow it exactly. Column
// alignments and the split lists are not part of what is written here; writeJson() stores them.
void TableField::writeDataToStream(QDataStream &stream) const
{
    AbstractField::writeDataToStream(stream);
    stream << headerIsVisible << autoWidth << columnCount << previewRowCount << headerHeight
           << rowHeight << columnsWidth << headerNames << columnIds << mModelName << drawBorders;
}

void TableField::readDataFromStream(QDataStream &stream)
{
    AbstractField::readDataFromStream(stream);
    stream >> headerIsVisible >> autoWidth >> columnCount >> previewRowCount >> headerHeight
        >> rowHeight >> columnsWidth >> headerNames >> columnIds >> mModelName >> drawBorders;
    headerHeight = jsonread::boundedLength(headerHeight);
    rowHeight = jsonread::boundedLength(rowHeight);
    for (double &w : columnsWidth)
        w = jsonread::boundedLength(w);
    // The values read above bring no alignments: entries already there stay, and missing ones
    // become 0.
    while (columnsAlign.size() < columnCount)
        columnsAlign << 0;
    // Makes the next paint() lay the table out anew. The model name is only stored here;
    // getModel() binds the model.
    geometryCalculated = false;
}

void TableField::readJson(const QJsonObject &json)
{
    using namespace jsonread;
    AbstractField::readJson(json);
    headerIsVisible = toBool(json.value(QLatin1String("headerIsVisible")));
    autoWidth = toBool(json.value(QLatin1String("autoWidth")));
    columnCount = toUnsigned<quint8>(json.value(QLatin1String("columnCount")));
    previewRowCount = toUnsigned<quint8>(json.value(QLatin1String("previewRowCount")));
    headerHeight = toLength(json.value(QLatin1String("headerHeight")));
    rowHeight = toLength(json.value(QLatin1String("rowHeight")));
    mModelName = toString(json.value(QLatin1String("mModelName")));
    drawBorders = toBool(json.value(QLatin1String("drawBorders")));
    columnsWidth = toLengthList(json.value(QLatin1String("columnsWidth")));
    headerNames = toStringList(json.value(QLatin1String("headerNames")));
    columnIds = toStringList(json.value(QLatin1String("columnIds")));
    // Cleared first, since the entries are appended and the field may hold a list already.
    columnsAlign.clear();
    const QJsonArray aligns = json.value(QLatin1String("columnsAlign")).toArray();
    for (const QJsonValue &v : aligns)
        columnsAlign << toUnsigned<quint8>(v);
    while (columnsAlign.size() < columnCount)
        columnsAlign << 0;
    // The count may exceed the lists that follow; splitValue() gives 0 for the missing entries, so
    // they read as areas without limit or position.
    splitsCount = toInt(json.value(QLatin1String("splitsCount")));
    maxSplitHeight = toLengthList(json.value(QLatin1String("maxSplitHeight")));
    splitX = toLengthList(json.value(QLatin1String("splitX")));
    splitY = toLengthList(json.value(QLatin1String("splitY")));
    geometryCalculated = false;
}

// The keys must match those in readJson(). Run-time results such as actualColumnsWidth and
// rowsHeight are left out, as calculateGeometry() makes them again.
void TableField::writeJson(QJsonObject &json) const
{
    using namespace jsonread;
    AbstractField::writeJson(json);
    json.insert(QLatin1String("headerIsVisible"), headerIsVisible);
    json.insert(QLatin1String("autoWidth"), autoWidth);
    json.insert(QLatin1String("columnCount"), int(columnCount));
    json.insert(QLatin1String("previewRowCount"), int(previewRowCount));
    json.insert(QLatin1String("headerHeight"), headerHeight);
    json.insert(QLatin1String("rowHeight"), rowHeight);
    json.insert(QLatin1String("mModelName"), mModelName);
    json.insert(QLatin1String("drawBorders"), drawBorders);
    json.insert(QLatin1String("columnsWidth"), toArray(columnsWidth));
    json.insert(QLatin1String("headerNames"), toArray(headerNames));
    json.insert(QLatin1String("columnIds"), toArray(columnIds));
    QJsonArray aligns;
    for (quint8 a : columnsAlign)
        aligns.append(int(a));
    json.insert(QLatin1String("columnsAlign"), aligns);
    json.insert(QLatin1String("splitsCount"), splitsCount);
    json.insert(QLatin1String("maxSplitHeight"), toArray(maxSplitHeight));
    json.insert(QLatin1String("splitX"), toArray(splitX));
    json.insert(QLatin1String("splitY"), toArray(splitY));
}
