/*
 * Tries the text as a serial number first, then against each pattern in turn.
 */
#include "writtendate.h"

QDate parseDate(const QString &text)
{
    bool isNumber = false;
    const int serial = text.trimmed().toInt(&isNumber, 10);
    // "45000" gives 1900-01-01 plus 44998 days, which is 2023-03-15.
    if (isNumber)
        return QDate(1900, 1, 1).addDays(qint64(serial) - 2);

    static const char *const patterns[]
        = { "dd-MM-yyyy", "dd/MM/yyyy", "dd.MM.yyyy", "yyyy-MM-dd", "yyyy.MM.dd", "yyyy/MM/dd" };
    for (const char *pattern : patterns) {
        const QDate date = QDate::fromString(text, QLatin1String(pattern));
        if (date.isValid())
            return date;
    }
    return QDate();
}
