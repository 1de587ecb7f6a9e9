#pragma once

#include "filterlisttype.h"

#include <QDockWidget>

// The filter panel's base: owns the signal through which every change of the
// filter goes out, and asks for a fixed width beside the register table.
class FilterDockWidgetAbstract : public QDockWidget
{
    Q_OBJECT
public:
    explicit FilterDockWidgetAbstract(QWidget *parent = nullptr);
    ~FilterDockWidgetAbstract() override;

    QSize sizeHint() const override;

    // The filter the form shows now.
    virtual FilterListType filterList() = 0;

signals:
    void filtersChanged(FilterListType filterList);

protected slots:
    // Sends the current filter list.
    virtual void apply();
    // Puts the form back to its neutral state (and sends the neutral list).
    virtual void clearForms() = 0;

protected:
    quint16 preferredWidth = 400;
};
