#include "numbertext.h"

#include <QLocale>
#include <QVector>

#include <cmath>

namespace {

// One piece of a format of zeros: a digit placeholder, or literal text.
struct Piece
{
    bool digit = false;
    QString literal;
};

// The pieces of a format of zeros; false for any other code.
bool zeroFormatPieces(const QString &code, QVector<Piece> *pieces)
{
    // Characters a format shows without quotes.
    static const QString plain = QStringLiteral("$-+/():!^&'~{}<>= ");
    bool anyDigit = false;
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
            anyDigit = true;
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
            return false; // a decimal point, a section, a colour, a date part ...
        }
    }
    return anyDigit;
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

bool NumberText::isZeroFormat(const QString &code)
{
    QVector<Piece> pieces;
    return zeroFormatPieces(code, &pieces);
}

QString NumberText::shown(double value, const QString &code)
{
    QVector<Piece> pieces;
    if (code.isEmpty() || !std::isfinite(value) || !zeroFormatPieces(code, &pieces))
        return general(value);
    const double whole = std::round(std::fabs(value));
    QString digits = QString::number(whole, 'f', 0);
    int placeholders = 0;
    for (const Piece &p : pieces)
        placeholders += p.digit ? 1 : 0;
    if (digits.size() < placeholders)
        digits = QString(placeholders - digits.size(), QLatin1Char('0')) + digits;
    // The first placeholder takes the digits that the others leave over.
    QString text = value < 0 && whole > 0 ? QStringLiteral("-") : QString();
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
