/*
 * Replaces each UTF-16 surrogate that lacks its partner with U+FFFD, keeping the length, and
 * applies the same to variants that hold a string.
 */
#include "wellformedtext.h"

QString wellFormedText(const QString &text, int *replaced)
{
    int count = 0;
    QString out;
    const int n = text.size();
    const QChar *c = text.constData();
    for (int i = 0; i < n; ++i) {
        if (!c[i].isSurrogate())
            continue;
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
            ++i; // a pair: one character beyond 16 bits
            continue;
        }
        // The copy is made at the first lone surrogate; c still reads the untouched text.
        if (out.isNull())
            out = text;
        out[i] = QChar(QChar::ReplacementCharacter);
        ++count;
    }
    if (replaced)
        *replaced = count;
    return count == 0 ? text : out;
}

QVariant wellFormedValue(const QVariant &value)
{
    if (value.type() != QVariant::String)
        return value;
    int replaced = 0;
    const QString text = wellFormedText(value.toString(), &replaced);
    // An unchanged value goes back as it came, so a null string stays null.
    return replaced == 0 ? value : QVariant(text);
}
