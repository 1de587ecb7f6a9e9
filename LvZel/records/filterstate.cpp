/*
 * Turns the filter panel's list into one value and tests records against it. Criteria combine with
 * AND, and an unset one is skipped. The overload taking text reads the honours flag and hands over
 * to the numeric one, which does all the comparing.
 */
#include "filterstate.h"

#include "storeddate.h"

#include <QVariant>

#include <limits>

FilterState FilterState::fromList(const FilterListType &list)
{
    // The flag starts at -1, so only an entry for it restricts; an entry that is no number
    // converts to 0 and then demands records without honours.
    FilterState state;
    for (const auto &entry : list) {
        if (entry.first == QLatin1String("fio"))
            state.fio = entry.second.toString();
        else if (entry.first == QLatin1String("classNumber"))
            state.classNumber = entry.second.toString();
        else if (entry.first == QLatin1String("dateFrom"))
            state.dateFrom = entry.second.toDate();
        else if (entry.first == QLatin1String("dateTo"))
            state.dateTo = entry.second.toDate();
        else if (entry.first == QLatin1String("isExcellent"))
            state.isExcellent = entry.second.toInt();
    }
    return state;
}

bool FilterState::isNeutral() const
{
    // Must agree with accepts(): a range with one valid end restricts nothing in either.
    // ExportRecordSet skips accepts() for a neutral state.
    return fio.isEmpty() && classNumber.isEmpty() && !(dateFrom.isValid() && dateTo.isValid())
        && isExcellent < 0;
}

int FilterState::honoursFlag(const QString &isExcellentText)
{
    return isExcellentText.trimmed().toInt();
}

int FilterState::honoursFlag(const QVariant &isExcellent)
{
    // The register stores the flag as an integer: its text is its digits,
    // which read back as the same number as long as it fits an int.
    switch (isExcellent.userType()) {
    case QMetaType::Int:
        return isExcellent.toInt();
    case QMetaType::LongLong: {
        const qlonglong value = isExcellent.toLongLong();
        // An overflowing text reads as 0 too; a bare cast could turn 4294967297 into 1.
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
            ? int(value)
            : 0;
    }
    default:
        return honoursFlag(isExcellent.toString());
    }
}

bool FilterState::accepts(const QString &fioText, const QString &classLabel,
                          const QString &issueDateIso, const QString &isExcellentText) const
{
    // The 0 is never compared, since a negative isExcellent skips that test.
    return accepts(
        fioText, classLabel, issueDateIso, isExcellent >= 0 ? honoursFlag(isExcellentText) : 0);
}

bool FilterState::accepts(const QString &fioText, const QString &classLabel,
    const QString &issueDateIso, int honours) const
{
    if (!fio.isEmpty() && !fioText.contains(fio, Qt::CaseInsensitive))
        return false;
    // A fragment matches anywhere: "1" accepts "11-А" as well as "1-Б".
    if (!classNumber.isEmpty() && !classLabel.contains(classNumber, Qt::CaseInsensitive))
        return false;
    if (dateFrom.isValid() && dateTo.isValid()) {
        // An unreadable date is invalid, and an invalid date is earlier than
        // every valid one: such a record never lies inside a range.
        const QDate issued = StoredDate::fromLooseText(issueDateIso);
        // Both ends are inclusive, and a range whose start lies after its end accepts nothing.
        if (!issued.isValid() || issued < dateFrom || issued > dateTo)
            return false;
    }
    if (isExcellent >= 0 && honours != isExcellent)
        return false;
    return true;
}

bool FilterState::operator==(const FilterState &other) const
{
    return fio == other.fio && classNumber == other.classNumber && dateFrom == other.dateFrom
        && dateTo == other.dateTo && isExcellent == other.isExcellent;
}
