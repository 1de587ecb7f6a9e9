#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

// The filter of the register as the filter panel sends it: an ordered list of
// (key, value) pairs. Keys: "dateFrom" and "dateTo" (QDate, always together),
// "fio" (QString), "classNumber" (QString), "isExcellent" (int 0 or 1). An
// absent key means no restriction of that kind.
typedef QList<QPair<QString, QVariant>> FilterListType;

Q_DECLARE_METATYPE(FilterListType)
