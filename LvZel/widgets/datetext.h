#pragma once

#include <QDate>
#include <QString>

// What a date field makes of the text a clerk types, decided on the text
// alone. The text is "dd.MM.yyyy": day and month of one or two digits, a
// four-digit year.

// The field's text after an edit. before: the text before it; after: the
// text with the typed or pasted characters in place; cursor: the cursor
// position in after. Removing characters is always taken as it stands.
// Anything else is taken as if its characters were typed one by one from
// an empty field: only digits and the separator ("." or the keypad's ",")
// are taken; a separator ends the day or the month being typed and never
// follows an empty section; a digit after a full day or month starts the
// next section. A text that cannot be typed so is refused (accepted false).
struct DateEdit
{
    bool accepted = false;
    QString text;
    int cursor = 0;
};
DateEdit editDateText(const QString &before, const QString &after, int cursor);

// The date a field's text stands for. Blank: the text is empty. Invalid: an
// incomplete text, a day or month that does not exist, or a date outside
// minimum..maximum. "ddMMyyyy" without separators is read too.
struct TypedDate
{
    enum State { Blank, Valid, Invalid };
    State state = Invalid;
    QDate date; // valid only in the Valid state
};
TypedDate parseDateText(const QString &text, const QDate &minimum, const QDate &maximum);

// The text a field shows for a date; empty for an invalid (blank) date.
QString dateFieldText(const QDate &date);
