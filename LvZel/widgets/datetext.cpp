/*
 * Turns raw edits into well-formed date text and text into dates, with no state between calls.
 * editDateText() rebuilds the text one character at a time and may pass unfinished text;
 * parseDateText() then decides whether it is a real date in range.
 */
#include "datetext.h"

#include <QRegularExpression>

namespace {

// ASCII digits only; QChar::isDigit() would also take digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// after is before with one run of characters removed.
bool isRemoval(const QString &before, const QString &after)
{
    // "05.06.2026" cut to "05.2026" shares the first 3 characters, and the remaining "2026" equals
    // the end of the old text, so it is a removal.
    if (after.size() >= before.size())
        return false;
    int common = 0;
    while (common < after.size() && after.at(common) == before.at(common))
        ++common;
    return after.mid(common) == before.right(after.size() - common);
}

} // namespace

// Typing "0506" gives "05.06": the third digit finds the day full and puts in the dot. A ninth
// digit finds the year full and the edit is refused.
DateEdit editDateText(const QString &before, const QString &after, int cursor)
{
    DateEdit edit;
    if (isRemoval(before, after)) {
        edit.accepted = true;
        edit.text = after;
        edit.cursor = cursor;
        return edit;
    }
    // Sections: 0 day, 1 month, 2 year.
    int section = 0;
    int digits = 0;
    QString text;
    int mapped = -1;
    for (int i = 0; i < after.size(); ++i) {
        if (i == cursor)
            mapped = text.size();
        const QChar c = after.at(i);
        if (isDigit(c)) {
            const int full = section < 2 ? 2 : 4;
            if (digits == full) {
                if (section == 2)
                    return edit;
                text += QLatin1Char('.');
                ++section;
                digits = 0;
            }
            text += c;
            ++digits;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (digits == 0 || section == 2)
                return edit;
            text += QLatin1Char('.');
            ++section;
            digits = 0;
        } else {
            return edit;
        }
    }
    edit.accepted = true;
    edit.text = text;
    // A cursor at the very end is never met in the loop, so it goes to the end of the new text,
    // past any dots put in.
    edit.cursor = mapped < 0 ? text.size() : mapped;
    return edit;
}

TypedDate parseDateText(const QString &text, const QDate &minimum, const QDate &maximum)
{
    TypedDate typed;
    if (text.isEmpty()) {
        typed.state = TypedDate::Blank;
        return typed;
    }
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression plain(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        match = plain.match(text);
    if (!match.hasMatch())
        return typed;
    // QDate rejects impossible days such as 31.02, so the patterns need only check the digit
    // counts.
    const QDate date(
        match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid() || date < minimum || date > maximum)
        return typed;
    typed.state = TypedDate::Valid;
    typed.date = date;
    return typed;
}

QString dateFieldText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
