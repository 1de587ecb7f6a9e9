#pragma once

#include "lvreport_global.h"

#include <QPointer>
#include <QWidget>

class AbstractField;
class MyGraphicsScene;
class MyGraphicsView;
class ReportPage;
class QResizeEvent;

namespace Ui {
class ProjectViewWidget;
}

// The designer's central widget: the canvas scene of one template and the
// view that shows it. The window builds a new one for every template it
// shows.
class LVREPORT_EXPORT ProjectViewWidget : public QWidget
{
    Q_OBJECT
public:
    ProjectViewWidget(ReportPage *page, QWidget *parent = nullptr);
    ~ProjectViewWidget() override;

    // Creates the item of a new field and selects it alone.
    void addField(AbstractField *field);
    // Redraws the view and refreshes every field item.
    void updateScene();

    QPointer<MyGraphicsScene> scene;
    QPointer<MyGraphicsView> view;

public slots:
    void setReportPage(ReportPage *rp);
    void on_zoomIn();
    void on_zoomOut();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void resizeChildren();

private:
    Ui::ProjectViewWidget *ui;
};
