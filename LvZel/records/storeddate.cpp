/*
 * Turns dates into the register's stored text and back, either strictly by one format or loosely
 * as ISO.
 */
#include "storeddate.h"

namespace StoredDate {

QString toText(const QDate &date)
{
    if (!date.isValid())
        return QString(QLatin1String(""));
    return date.toString(format());
}

QDate fromText(const QString &text)
{
    return QDate::fromString(text, format());
}

QDate fromLooseText(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace StoredDate
