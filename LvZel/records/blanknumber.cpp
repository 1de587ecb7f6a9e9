#include "blanknumber.h"

#include "database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace BlankNumber {

namespace {

// Characters that show nothing: format characters (zero-width space and
// joiners, the word joiner, the byte-order mark, the soft hyphen, direction
// marks) and the no-break spaces that group digits.
bool invisible(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x00A0 || u == 0x2007 || u == 0x202F || c.category() == QChar::Other_Format;
}

bool fullWidthDigit(QChar c)
{
    return c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19;
}

} // namespace

QString key(const QString &number)
{
    const QString trimmed = number.trimmed();
    bool plain = true;
    for (const QChar c : trimmed)
        plain = plain && !invisible(c) && !fullWidthDigit(c);
    if (plain)
        return trimmed;
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (fullWidthDigit(c))
            out += QChar(ushort('0' + (c.unicode() - 0xFF10)));
        else if (!invisible(c))
            out += c;
    }
    // An invisible character may have stood between a blank and the text.
    return out.trimmed();
}

QSet<QString> registerKeys()
{
    QSet<QString> numbers;
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT zelNumber FROM ZelDocuments "
                                 "WHERE IFNULL(isTemplate, 0) <> 1 AND zelNumber IS NOT NULL"));
    if (!Database::exec(query))
        return numbers;
    while (query.next()) {
        const QString number = key(query.value(0).toString());
        if (!number.isEmpty())
            numbers.insert(number);
    }
    return numbers;
}

} // namespace BlankNumber
