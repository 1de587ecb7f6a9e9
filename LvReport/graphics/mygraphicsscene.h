#pragma once

#include "lvreport_global.h"

#include <QGraphicsScene>
#include <QList>
#include <QVector>

class AbstractField;
class FieldGraphicsItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QPixmap;
class ReportPage;

// The canvas of one template: a white rectangle per printed page, stacked
// without a gap, the backgrounds of pages 1 and 2 half-transparent on them,
// and one item per field above them. One scene unit is one device pixel of
// the page's printer.
class LVREPORT_EXPORT MyGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit MyGraphicsScene(ReportPage *page, QWidget *parent = nullptr);
    ~MyGraphicsScene() override;

    void setReportPage(ReportPage *page);
    ReportPage *reportPage() const { return m_page; }
    // Makes the page rectangles match the page's count, size and orientation.
    void createPages();
    FieldGraphicsItem *addField(AbstractField *field);
    void setBackgroundPixmap(QPixmap *pixmap);
    void setBackgroundPixmap2(QPixmap *pixmap);

    const QList<FieldGraphicsItem *> &fieldItems() const { return m_items; }
    const QVector<QGraphicsRectItem *> &pageRects() const { return m_pages; }
    QGraphicsPixmapItem *backgroundItem() const { return m_background; }
    QGraphicsPixmapItem *backgroundItem2() const { return m_background2; }
    // Takes item out of the scene and the item list; the caller owns it then.
    void removeFieldItem(FieldGraphicsItem *item);

    // The field item last announced as selected.
    FieldGraphicsItem *selectedItem = nullptr;

    // Stacking: pages (and their backgrounds) below every field, also pages
    // added after the fields.
    static constexpr double kPageZ = -1.0;
    static constexpr double kFieldZ = 0.0;

signals:
    void selectedFieldChanged(AbstractField *field);

public slots:
    void onPageUpdated();
    void onMoveField(Qt::ArrowType direction);
    void updateAllItems();

private slots:
    void onSelectionChanged();

private:
    void showBackground(QGraphicsPixmapItem *item, QGraphicsRectItem *target, QPixmap *pixmap);
    QGraphicsPixmapItem *makeBackground(QGraphicsRectItem *pageRect);

    QList<FieldGraphicsItem *> m_items;
    ReportPage *m_page = nullptr;
    QVector<QGraphicsRectItem *> m_pages;
    QGraphicsPixmapItem *m_background = nullptr;
    QGraphicsPixmapItem *m_background2 = nullptr;
    double m_pageSpacing = 0.0;
};
