#pragma once

#include <QChar>

// The dates an exchange reads or writes by the thousand ("yyyy-MM-dd",
// "dd.MM.yyyy") are taken apart digit by digit: a format-driven QDate parse
// or format costs tens of microseconds a date. Char is char (UTF-8 bytes)
// or QChar.

inline int dateCodeUnit(QChar c)
{
    return c.unicode();
}

inline int dateCodeUnit(char c)
{
    return static_cast<unsigned char>(c);
}

// The number the ASCII digits s[from] ... s[from + count - 1] spell; -1 when
// one of them is no digit.
template <class Char> int digitRun(const Char *s, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const int c = dateCodeUnit(s[i]);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Whether the 10 characters at s have the form "yyyy-MM-dd" with ASCII
// digits; its numbers then go to year, month and day, whether or not they
// make a valid date.
template <class Char> bool isoDateFields(const Char *s, int *year, int *month, int *day)
{
    if (dateCodeUnit(s[4]) != '-' || dateCodeUnit(s[7]) != '-')
        return false;
    *year = digitRun(s, 0, 4);
    *month = digitRun(s, 5, 2);
    *day = digitRun(s, 8, 2);
    return *year >= 0 && *month >= 0 && *day >= 0;
}
