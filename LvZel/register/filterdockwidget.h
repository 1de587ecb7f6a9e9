#pragma once

#include "filterdockwidgetabstract.h"

#include <memory>

namespace Ui {
class FilterDockWidget;
}

// The register's filter panel: name fragment, issue-date range (on/off),
// class fragment and the honours choice. Every user change sends the whole
// current filter through filtersChanged.
class FilterDockWidget : public FilterDockWidgetAbstract
{
    Q_OBJECT
public:
    explicit FilterDockWidget(QWidget *parent = nullptr);
    ~FilterDockWidget() override;

    FilterListType filterList() override;

public slots:
    void clearForms() override;

private slots:
    void on_checkBox_stateChanged(int arg1);
    void on_pushButtonApply_clicked();

private:
    std::unique_ptr<Ui::FilterDockWidget> ui;
};
