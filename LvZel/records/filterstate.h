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
    // The same with the honours column already read as a number by
    // honoursFlag() (unused when isExcellent is negative).
    bool accepts(const QString &fio, const QString &classLabel, const QString &issueDateIso,
        int honours) const;

    // The honours column as accepts() compares it: the text trimmed, read as
    // an integer, 0 when it is none.
    static int honoursFlag(const QString &isExcellentText);
    // The same for the stored value itself: what honoursFlag() gives for its
    // text, without writing an integer out as text and reading it back.
    static int honoursFlag(const QVariant &isExcellent);

    bool operator==(const FilterState &other) const;
    bool operator!=(const FilterState &other) const { return !(*this == other); }
};
