#include "numbertext.h"

#include <QLocale>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace {

// One piece of a format of zeros: a digit placeholder, or literal text.
struct Piece
{
    bool digit = false;
    QString literal;
};

// The pieces of a section made of "0" placeholders and literal text alone
// (none, or no placeholder at all, included); false for any other section.
bool literalPieces(const QString &code, QVector<Piece> *pieces)
{
    // Characters a format shows without quotes.
    static const QString plain = QStringLiteral("$-+/():!^&'~{}<>= ");
    auto literal = [pieces](const QString &text) {
        if (!pieces->isEmpty() && !pieces->last().digit)
            pieces->last().literal += text;
        else
            pieces->append(Piece { false, text });
    };
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('0')) {
            pieces->append(Piece { true, QString() });
        } else if (c == QLatin1Char('"')) {
            const int end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                return false;
            literal(code.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= code.size())
                return false;
            literal(code.at(++i));
        } else if (plain.contains(c)) {
            literal(c);
        } else {
            return false; // a decimal point, a colour, a date part ...
        }
    }
    return true;
}

bool hasDigit(const QVector<Piece> &pieces)
{
    for (const Piece &p : pieces) {
        if (p.digit)
            return true;
    }
    return false;
}

// One section of a format code, without its colour, condition and locale.
struct Section
{
    QString body;
    bool known = true; // false: a bracket this reading does not know
    bool hasCondition = false;
    QString op; // "<", "<=", ">", ">=", "=", "<>"
    double operand = 0;

    bool holds(double value) const
    {
        if (op == QLatin1String("<"))
            return value < operand;
        if (op == QLatin1String("<="))
            return value <= operand;
        if (op == QLatin1String(">"))
            return value > operand;
        if (op == QLatin1String(">="))
            return value >= operand;
        if (op == QLatin1String("<>"))
            return value != operand;
        return value == operand;
    }
};

// The sections of a code, split at the semicolons outside quotes, escapes
// and brackets.
QStringList splitSections(const QString &code)
{
    QStringList out;
    QString current;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted || bracket) {
            quoted = quoted && c != QLatin1Char('"');
            bracket = bracket && c != QLatin1Char(']');
        } else if (c == QLatin1Char('\\') && i + 1 < code.size()) {
            current += c;
            current += code.at(++i);
            continue;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

Section parseSection(const QString &text)
{
    static const QStringList colours { QStringLiteral("black"), QStringLiteral("blue"),
        QStringLiteral("cyan"), QStringLiteral("green"), QStringLiteral("magenta"),
        QStringLiteral("red"), QStringLiteral("white"), QStringLiteral("yellow") };
    Section s;
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('[')) {
        const int end = text.indexOf(QLatin1Char(']'), i);
        if (end < 0) {
            s.known = false;
            return s;
        }
        const QString inner = text.mid(i + 1, end - i - 1).trimmed();
        const QString lower = inner.toLower();
        if (inner.startsWith(QLatin1Char('<')) || inner.startsWith(QLatin1Char('>'))
            || inner.startsWith(QLatin1Char('='))) {
            int opLength = 1;
            if (inner.startsWith(QLatin1String("<=")) || inner.startsWith(QLatin1String(">="))
                || inner.startsWith(QLatin1String("<>")))
                opLength = 2;
            bool ok = false;
            s.operand = inner.mid(opLength).trimmed().toDouble(&ok);
            s.op = inner.left(opLength);
            s.hasCondition = ok;
            s.known = s.known && ok;
        } else if (colours.contains(lower) || lower.startsWith(QLatin1String("color"))
            || lower.startsWith(QLatin1String("$-"))) {
            // A colour, or a locale that shows no currency sign: no text.
        } else {
            s.known = false; // a currency sign, elapsed time ...
        }
        i = end + 1;
    }
    s.body = text.mid(i);
    return s;
}

// The section value falls in, -1 when none; *withoutSign tells that it is
// the negative section of a code without conditions, which shows the number
// without its sign.
int sectionOf(const QVector<Section> &sections, double value, bool *withoutSign)
{
    *withoutSign = false;
    const int n = qMin(sections.size(), 3); // a fourth section is for texts
    const bool conditions = sections.at(0).hasCondition || (n > 1 && sections.at(1).hasCondition);
    if (!conditions) {
        if (n == 1 || (value > 0) || (value == 0 && n == 2))
            return 0;
        if (value == 0)
            return 2;
        *withoutSign = true;
        return 1;
    }
    if (sections.at(0).hasCondition && sections.at(0).holds(value))
        return 0;
    if (n > 1 && sections.at(1).hasCondition && sections.at(1).holds(value))
        return 1;
    if (n == 2 && !sections.at(1).hasCondition)
        return 1;
    return n == 3 ? 2 : -1;
}

// The section of code value is shown by, with the pieces of its body; false
// when it is no section of zeros or literal text.
bool shownSection(
    double value, const QString &code, QVector<Piece> *pieces, bool *withoutSign, bool *general)
{
    *general = false;
    QVector<Section> sections;
    for (const QString &text : splitSections(code))
        sections << parseSection(text);
    const int index = sectionOf(sections, value, withoutSign);
    if (index < 0 || !sections.at(index).known)
        return false;
    const QString &body = sections.at(index).body;
    if (body.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
        *general = true;
        return true;
    }
    return literalPieces(body, pieces);
}

// The digits of a number as a spreadsheet shows it whole: rounded to its 15
// significant digits first, zeros after them.
QString wholeDigits(double magnitude)
{
    const double rounded = std::round(QString::number(magnitude, 'g', 15).toDouble());
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString NumberText::general(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Spreadsheet programs keep 15 significant digits.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    if (rounded == 0)
        return QStringLiteral("0");
    return QString::number(rounded, 'f', QLocale::FloatingPointShortest);
}

bool NumberText::isFiniteShown(double value)
{
    return std::isfinite(value) && std::isfinite(QString::number(value, 'g', 15).toDouble());
}

bool NumberText::isZeroFormat(double value, const QString &code)
{
    QVector<Piece> pieces;
    bool withoutSign = false, general = false;
    return !code.isEmpty() && shownSection(value, code, &pieces, &withoutSign, &general) && !general
        && hasDigit(pieces);
}

QString NumberText::shown(double value, const QString &code)
{
    QVector<Piece> pieces;
    bool withoutSign = false, general = false;
    if (code.isEmpty() || !std::isfinite(value)
        || !shownSection(value, code, &pieces, &withoutSign, &general))
        return NumberText::general(value);
    if (general)
        return NumberText::general(withoutSign ? std::fabs(value) : value);
    QString digits = wholeDigits(std::fabs(value));
    int placeholders = 0;
    for (const Piece &p : pieces)
        placeholders += p.digit ? 1 : 0;
    if (placeholders == 0) {
        // Literal text alone, such as a word for zero.
        QString text;
        for (const Piece &p : pieces)
            text += p.literal;
        return text;
    }
    if (digits.size() < placeholders)
        digits = QString(placeholders - digits.size(), QLatin1Char('0')) + digits;
    // The first placeholder takes the digits that the others leave over.
    QString text = !withoutSign && value < 0 && digits.count(QLatin1Char('0')) < digits.size()
        ? QStringLiteral("-")
        : QString();
    int next = 0;
    bool first = true;
    for (const Piece &p : pieces) {
        if (!p.digit) {
            text += p.literal;
            continue;
        }
        const int take = first ? digits.size() - placeholders + 1 : 1;
        text += digits.mid(next, take);
        next += take;
        first = false;
    }
    return text;
}

QString NumberText::builtInFormat(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/??");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return QString();
    }
}

QString NumberText::withoutGeneral(const QString &code)
{
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : code;
}
