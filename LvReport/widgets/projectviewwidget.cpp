/*
 * Builds the scene and the view for one page and passes the window's commands on to them: zooming
 * goes to the view, new fields and page changes go to the scene. Both are held in guarded pointers
 * that turn null when their object is deleted, so the commands test them before use. The view is a
 * child of this widget, while the scene is freed by the destructor.
 */
#include "projectviewwidget.h"
#include "ui_projectviewwidget.h"

#include "canvasgeometry.h"
#include "fieldgraphicsitem.h"
#include "mygraphicsscene.h"
#include "mygraphicsview.h"

#include <QResizeEvent>

ProjectViewWidget::ProjectViewWidget(ReportPage *page, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProjectViewWidget)
{
    ui->setupUi(this);
    setAcceptDrops(true);

    view = new MyGraphicsView(this);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setRenderHint(QPainter::Antialiasing, true);
    view->setCacheMode(QGraphicsView::CacheBackground);
    view->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);

    // The null parent leaves the scene to this widget; setScene() does not take ownership.
    scene = new MyGraphicsScene(page, nullptr);
    view->setScene(scene);
    resizeChildren();
}

ProjectViewWidget::~ProjectViewWidget()
{
    // The scene has no parent; it goes with the view that shows it, before
    // the page its items point into can go.
    if (view)
        view->setScene(nullptr);
    delete scene.data();
    delete ui;
}

void ProjectViewWidget::addField(AbstractField *field)
{
    if (!scene)
        return;
    scene->clearSelection();
    FieldGraphicsItem *item = scene->addField(field);
    item->setSelected(true);
}

void ProjectViewWidget::updateScene()
{
    if (view) {
        view->update();
        view->repaint();
    }
    if (scene)
        scene->updateAllItems();
}

void ProjectViewWidget::setReportPage(ReportPage *rp)
{
    if (view)
        view->setAttribute(Qt::WA_MouseTracking, true);
    if (scene)
        scene->setReportPage(rp);
}

void ProjectViewWidget::on_zoomIn()
{
    if (view)
        view->myScale(canvas::kZoomInStep);
}

void ProjectViewWidget::on_zoomOut()
{
    if (view)
        view->myScale(canvas::kZoomOutStep);
}

void ProjectViewWidget::resizeChildren()
{
    // The view stays 10 pixels smaller each way: a widget of 800 x 600 gives it 790 x 590.
    if (view)
        view->resize(width() - 10, height() - 10);
}

void ProjectViewWidget::resizeEvent(QResizeEvent *event)
{
    resizeChildren();
    QWidget::resizeEvent(event);
}
