#include "sheetname.h"

namespace SheetName {

namespace {

const QChar Apostrophe = QLatin1Char('\'');

bool isForbidden(QChar c)
{
    switch (c.unicode()) {
    case '[':
    case ']':
    case ':':
    case '*':
    case '?':
    case '/':
    case '\\':
        return true;
    default:
        break;
    }
    // Control characters cannot be stored in the workbook's XML; unpaired
    // surrogates are no text at all.
    return c.category() == QChar::Other_Control || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF;
}

// Drops blanks and apostrophes at both ends until neither is left.
QString trimEnds(QString s)
{
    int from = 0;
    int to = s.size();
    while (from < to && (s.at(from).isSpace() || s.at(from) == Apostrophe))
        ++from;
    while (to > from && (s.at(to - 1).isSpace() || s.at(to - 1) == Apostrophe))
        --to;
    return s.mid(from, to - from);
}

// The first length characters of s, one fewer when that would split a
// surrogate pair.
QString cut(const QString &s, int length)
{
    if (s.size() <= length)
        return s;
    if (length > 0 && s.at(length - 1).isHighSurrogate())
        --length;
    return s.left(length);
}

} // namespace

QString fallbackName()
{
    return QStringLiteral("Лист");
}

QString sanitized(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            s += c;
            s += text.at(++i);
        } else if (c.isSpace()) {
            if (!s.endsWith(QLatin1Char(' ')))
                s += QLatin1Char(' ');
        } else if (c.isSurrogate() || isForbidden(c)) {
            s += QLatin1Char('_');
        } else {
            s += c;
        }
    }
    s = trimEnds(cut(trimEnds(s), MaxLength));
    return s.isEmpty() ? fallbackName() : s;
}

QString key(const QString &name)
{
    return name.toCaseFolded();
}

bool isValid(const QString &name)
{
    return !name.isEmpty() && name.size() <= MaxLength && sanitized(name) == name;
}

Registry::Registry(const QStringList &existing)
{
    for (const QString &name : existing)
        reserve(name);
}

void Registry::reserve(const QString &name)
{
    m_taken.insert(key(name));
}

bool Registry::isTaken(const QString &name) const
{
    // Spreadsheet programs keep this name for their change history.
    static const QString history = key(QStringLiteral("History"));
    const QString k = key(name);
    return k == history || m_taken.contains(k);
}

QString Registry::take(const QString &text)
{
    const QString base = sanitized(text);
    QString name = base;
    // Names are never given back, so the numbers tried for this base before
    // are still taken: go on from the last one (a class of namesakes would
    // otherwise cost a pass over all their numbers for each new sheet).
    int &next = m_nextNumber[key(base)];
    for (int n = qMax(2, next); isTaken(name); ++n) {
        next = n;
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        QString stem = trimEnds(cut(base, MaxLength - suffix.size()));
        if (stem.isEmpty())
            stem = fallbackName();
        name = stem + suffix;
    }
    reserve(name);
    return name;
}

QString unique(const QString &text, const QStringList &existing)
{
    Registry registry(existing);
    return registry.take(text);
}

} // namespace SheetName
