/*
 * Reads the form through the derived panel's filterList() and sends the result out as one signal.
 */
#include "filterdockwidgetabstract.h"

FilterDockWidgetAbstract::FilterDockWidgetAbstract(QWidget *parent)
    : QDockWidget(parent, Qt::WindowFlags())
{
    // Queued connections can carry the list only once its type is registered.
    qRegisterMetaType<FilterListType>("FilterListType");
    preferredWidth = 400;
}

FilterDockWidgetAbstract::~FilterDockWidgetAbstract() = default;

QSize FilterDockWidgetAbstract::sizeHint() const
{
    return QSize(preferredWidth, QDockWidget::sizeHint().height());
}

void FilterDockWidgetAbstract::apply()
{
    emit filtersChanged(filterList());
}
