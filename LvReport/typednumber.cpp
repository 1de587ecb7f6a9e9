#include "typednumber.h"

#include <QLocale>

#include <cmath>

namespace typednumber {

bool read(const QString &text, double min, double max, double *value)
{
    QString t = text.trimmed();
    // Either separator, whatever the locale: a Russian clerk types a comma,
    // a number copied from elsewhere has a point.
    t.replace(QLocale().decimalPoint(), QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // "inf", "nan" and overflowing exponents are no length.
    if (!ok || !std::isfinite(v) || v < min || v > max)
        return false;
    *value = v == 0 ? 0.0 : v; // no "-0" in the file
    return true;
}

QString show(double value, char format, int precision)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, format, precision);
}

} // namespace typednumber
