/*
 * Builds and maintains the canvas of one report page. Page rectangles come first, since the
 * background pixmaps are their children and are scaled to their size; the field items are added on
 * top. When the page changes, onPageUpdated() goes through the same order again. Qt's selection
 * changes are turned into selectedFieldChanged, and selectedItem keeps the item that onMoveField()
 * shifts.
 */
#include "mygraphicsscene.h"

#include "abstractfield.h"
#include "fieldgraphicsitem.h"
#include "lvlog.h"
#include "reportpage.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPixmap>
#include <QPrinter>

namespace {
// A pixmap narrower or lower than this is not shown as a background.
constexpr double kMinBackgroundMm = 10.0;
constexpr double kBackgroundOpacity = 0.5;
} // namespace

MyGraphicsScene::MyGraphicsScene(ReportPage *page, QWidget *parent)
    : QGraphicsScene(parent)
{
    setReportPage(page);
}

MyGraphicsScene::~MyGraphicsScene()
{
    // The items go while this is still a MyGraphicsScene, and without
    // announcing selection changes to anybody on the way.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &MyGraphicsScene::onSelectionChanged);
    blockSignals(true);
    // These pointers are dropped before clear() deletes the items behind them.
    selectedItem = nullptr;
    m_items.clear();
    m_pages.clear();
    m_background = nullptr;
    m_background2 = nullptr;
    clear();
}

void MyGraphicsScene::createPages()
{
    if (!m_page)
        return;
    // At least one page, even for a count of 0: setReportPage() takes m_pages.at(0) without
    // asking.
    const int n = std::max(1, m_page->pagesCount());
    const QRect pageRect = m_page->printer()->pageRect(QPrinter::DevicePixel).toRect();
    const double x = pageRect.x();
    const double y = pageRect.y();
    const double w = pageRect.width();
    const double h = pageRect.height();

    while (m_pages.size() > n) {
        QGraphicsRectItem *last = m_pages.takeLast();
        // A background is a child of its page rectangle and is deleted with it, so the pointer has
        // to be cleared first.
        if (m_background2 && m_background2->parentItem() == last)
            m_background2 = nullptr;
        if (m_background && m_background->parentItem() == last)
            m_background = nullptr;
        // removeItem() hands the ownership back, hence the delete.
        removeItem(last);
        delete last;
        update(QRectF());
    }
    while (m_pages.size() < n) {
        auto *rectItem = new QGraphicsRectItem();
        rectItem->setBrush(QBrush(Qt::white));
        rectItem->setZValue(kPageZ);
        addItem(rectItem);
        m_pages << rectItem;
    }
    for (int k = 0; k < m_pages.size(); ++k) {
        // Old rectangles are set anew too, as the page size may have changed. With h = 1000 and no
        // spacing the third page sits at 2000 and the scene is 3000 high.
        m_pages[k]->setRect(x, y, w, h);
        m_pages[k]->setPos(0, k * (h + m_pageSpacing));
    }
    setSceneRect(x, y, w, (h + m_pageSpacing) * n);
}

QGraphicsPixmapItem *MyGraphicsScene::makeBackground(QGraphicsRectItem *pageRect)
{
    // As a child, the pixmap moves with its page and stays below the fields through the page's Z
    // value.
    auto *item = new QGraphicsPixmapItem(pageRect);
    item->setPos(pageRect->rect().topLeft());
    return item;
}

void MyGraphicsScene::setReportPage(ReportPage *page)
{
    m_page = page;
    if (!m_page)
        return;
    createPages();
    m_background = makeBackground(m_pages.at(0));
    if (m_pages.size() >= 2)
        m_background2 = makeBackground(m_pages.at(1));
    setBackgroundBrush(QBrush(Qt::transparent));
    // Setting a page again must not connect twice, or each selection change would be announced
    // twice.
    connect(this, &QGraphicsScene::selectionChanged, this, &MyGraphicsScene::onSelectionChanged,
        Qt::UniqueConnection);
    setBackgroundPixmap(&m_page->backgroundImage);
    setBackgroundPixmap2(&m_page->backgroundImage2);

    m_items.clear();
    for (AbstractField *field : qAsConst(m_page->fields)) {
        if (!field)
            continue;
        // The item listens to fieldChanged from here on, so a change signalled during the
        // calculation below reaches it.
        addField(field);
        field->calculateGeometry();
    }
    update();
}

FieldGraphicsItem *MyGraphicsScene::addField(AbstractField *field)
{
    // field must not be null: it is dereferenced here, and setReportPage() skips null entries
    // beforehand.
    auto *item = new FieldGraphicsItem(*field, nullptr);
    addItem(item);
    m_items << item;
    update();
    return item;
}

void MyGraphicsScene::removeFieldItem(FieldGraphicsItem *item)
{
    if (!item)
        return;
    // The list and selectedItem let go of the item first, so that neither points to it once the
    // caller deletes it.
    m_items.removeAll(item);
    if (selectedItem == item)
        selectedItem = nullptr;
    removeItem(item);
}

void MyGraphicsScene::showBackground(
    QGraphicsPixmapItem *item, QGraphicsRectItem *target, QPixmap *pixmap)
{
    if (!item || !target || !pixmap || pixmap->isNull())
        return;
    if (pixmap->widthMM() < kMinBackgroundMm || pixmap->heightMM() < kMinBackgroundMm)
        return;
    const QSizeF size = target->rect().size();
    // Stretched to fill the whole page rectangle, without keeping the proportions.
    item->setPixmap(pixmap->scaled(
        int(size.width()), int(size.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    item->setOpacity(kBackgroundOpacity);
}

void MyGraphicsScene::setBackgroundPixmap(QPixmap *pixmap)
{
    // value(0) gives null while there are no pages, and showBackground() then does nothing.
    showBackground(m_background, m_pages.value(0), pixmap);
}

void MyGraphicsScene::setBackgroundPixmap2(QPixmap *pixmap)
{
    if (m_pages.size() < 2 || !m_background2)
        return;
    showBackground(m_background2, m_pages.at(1), pixmap);
}

void MyGraphicsScene::updateAllItems()
{
    for (FieldGraphicsItem *item : qAsConst(m_items))
        item->onFieldUpdated();
}

void MyGraphicsScene::onPageUpdated()
{
    for (FieldGraphicsItem *item : qAsConst(m_items)) {
        if (!item->field()) {
            LV_LOG << "pfield == NULL";
            continue;
        }
        if (item->field()->usesDefaultFont())
            item->onFieldUpdated();
    }
    createPages();
    if (m_background2 && m_pages.size() < 2)
        m_background2 = nullptr; // went with the page 2 rectangle
    // A second page may have just appeared; its background needs the rectangle as parent and so
    // can only be made after createPages().
    if (!m_background2 && m_pages.size() >= 2)
        m_background2 = makeBackground(m_pages.at(1));
    if (m_page) {
        // Set again even if the image is the same, because it has to be scaled to the current page
        // size.
        setBackgroundPixmap(&m_page->backgroundImage);
        setBackgroundPixmap2(&m_page->backgroundImage2);
    }
}

void MyGraphicsScene::onSelectionChanged()
{
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty()) {
        // Sent before selectedItem is cleared, so a listener still finds the previous item there;
        // for a new selection the pointer is set first.
        emit selectedFieldChanged(nullptr);
        selectedItem = nullptr;
        return;
    }
    // With several items selected only the last in the list is announced.
    auto *item = dynamic_cast<FieldGraphicsItem *>(selected.last());
    if (!item)
        return;
    selectedItem = item;
    emit selectedFieldChanged(item->field());
}

void MyGraphicsScene::onMoveField(Qt::ArrowType direction)
{
    if (!selectedItem || !selectedItem->field())
        return;
    AbstractField *field = selectedItem->field();
    switch (direction) {
    case Qt::UpArrow:
        // Steps are 1 mm in the field's own units, and y grows downwards. At 3.78 units per mm the
        // item shifts by 3.78 scene units.
        field->y -= 1.0;
        break;
    case Qt::DownArrow:
        field->y += 1.0;
        break;
    case Qt::LeftArrow:
        field->x -= 1.0;
        break;
    case Qt::RightArrow:
        field->x += 1.0;
        break;
    default:
        break;
    }
    emit selectedFieldChanged(field);
    // The field's coordinates were changed directly, so the item has to be told to take them over.
    selectedItem->onFieldUpdated();
}
