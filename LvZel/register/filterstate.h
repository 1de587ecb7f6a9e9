#pragma once

#include "filterlisttype.h"

#include <QDate>
#include <QString>

// The matching rules of a register filter, as one plain value. The register's
// filter model and every spreadsheet export judge a record with accepts(), so
// the register and the exports always agree on which records pass.
struct FilterState
{
    QString fio;          // fragment of the full name; empty: any name
    QString classNumber;  // fragment of the class label; empty: any class
    QDate dateFrom;       // issue-date range; tested only when both ends are valid
    QDate dateTo;
    int isExcellent = -1; // required honours flag; negative: any

    // Reads the five members from a filter list by exact key; later entries
    // overwrite earlier ones, unknown keys are ignored, an empty list is neutral.
    static FilterState fromList(const FilterListType &list);

    // True when no member restricts anything.
    bool isNeutral() const;

    // fio: the full name; classLabel: the class label ("11-А"); issueDateIso:
    // the issue date as "yyyy-MM-dd"; isExcellentText: the honours column as
    // text (not a number counts as 0).
    bool accepts(const QString &fio, const QString &classLabel, const QString &issueDateIso,
                 const QString &isExcellentText) const;

    bool operator==(const FilterState &other) const;
    bool operator!=(const FilterState &other) const { return !(*this == other); }
};
