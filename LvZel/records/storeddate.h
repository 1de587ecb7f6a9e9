#pragma once

#include <QDate>
#include <QString>

// How the register keeps a date: as the text "yyyy-MM-dd" (an empty text
// for no date). Every writer of a date column goes through toText(), every
// reader through one of the two readings below, so the form is spelled here
// alone. datedigits.h reads the same form digit by digit where dates go by
// the thousand.
namespace StoredDate {

// The Qt date format of the stored form.
inline QLatin1String format()
{
    return QLatin1String("yyyy-MM-dd");
}

// The stored text of date; "" for an invalid date (a record without that
// date).
QString toText(const QDate &date);

// The date a stored text spells exactly in the stored form; invalid for any
// other text.
QDate fromText(const QString &text);

// The date of a stored text read as an ISO date: the stored form, and also
// what another program may have left in the column (other separators, a time
// after the date). Invalid when the text starts with no date.
QDate fromLooseText(const QString &text);

} // namespace StoredDate
