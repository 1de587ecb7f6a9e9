#pragma once

#include "lvreport_global.h"

#include <QDockWidget>
#include <QMetaObject>

class ReportPage;
class QResizeEvent;

namespace Ui {
class DataManagerDockWidget;
}

// The designer's list of what a template can refer to: every report variable
// as "$V{name}" and every column of every table model as "$D{model.column}",
// each with a sample value. Rows are dragged onto fields of the canvas.
class LVREPORT_EXPORT DataManagerDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit DataManagerDockWidget(QWidget *parent = nullptr);
    ~DataManagerDockWidget() override;

    // Lists page (not owned) and follows its dataUpdated().
    void setReportPage(ReportPage *page);
    QSize sizeHint() const override;

public slots:
    void updateTable();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void resizeChildren();

private:
    quint16 preferredWidth = 400;
    Ui::DataManagerDockWidget *ui = nullptr;
    ReportPage *reportPage = nullptr;
    // A page given earlier must not rebuild the list of the current one.
    QMetaObject::Connection m_pageConnection;
};
