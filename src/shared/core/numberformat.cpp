/*
 * Writes a number by a display pattern in one pass over its parts. The pattern is cut into prefix,
 * digit body and suffix, and the body at its point. The rounded value is cut the same way, its
 * whole digits are placed from right to left, and the fraction, sign and surrounding text are
 * added last.
 */
#include "shared/core/numberformat.h"

#include <QLocale>

#include <cmath>

namespace {

bool isPlace(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

} // namespace

QString FormatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (isPlace(pattern[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    // A pattern without digit places is returned as it stands, and the value is not shown.
    if (first < 0)
        return pattern;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString wholePattern = point < 0 ? body : body.left(point);
    const QString fractionPattern = point < 0 ? QString() : body.mid(point + 1);

    int minDecimals = 0, maxDecimals = 0;
    for (QChar c : fractionPattern)
        if (isPlace(c)) {
            ++maxDecimals;
            // The last '0' sets the minimum: "0.0#" gives 1 and 2 decimals, so 1.5 stays "1.5" and
            // 2 becomes "2.0".
            if (c == QLatin1Char('0'))
                minDecimals = maxDecimals;
        }
    // Rounded through the decimal text of the value, half away from zero.
    const double scale = std::pow(10.0, maxDecimals);
    // The sign is taken off here and put back at the end, so -2.5 rounds to 3 as 2.5 does.
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    QString digits = QLocale::c().toString(rounded, 'f', maxDecimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString fraction = maxDecimals > 0 ? digits.section(QLatin1Char('.'), 1) : QString();
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole == QLatin1String("0"))
        whole.clear(); // written only where the pattern asks for it

    // The whole part from the right: digits into places, separators between digits.
    QString out;
    qsizetype next = whole.size() - 1; // the next digit to place
    // While zeros remain to the left, '#' places are filled as well: "0 ###" writes 5 as "0 005".
    int zerosLeft = int(wholePattern.count(QLatin1Char('0')));
    QString pending; // separators waiting for a digit to their left
    for (qsizetype i = wholePattern.size() - 1; i >= 0; --i) {
        const QChar c = wholePattern[i];
        if (!isPlace(c)) {
            pending.prepend(c);
            continue;
        }
        if (next < 0 && zerosLeft == 0)
            break;
        // Separators wait until a digit follows on their left: "# ### ##0" writes 1234 as "1 234"
        // and 5 as "5".
        out.prepend(pending);
        pending.clear();
        if (c == QLatin1Char('0'))
            --zerosLeft;
        out.prepend(next >= 0 ? whole[next--] : QLatin1Char('0'));
    }
    // Digits beyond the pattern go in front: "0" writes 123 as "123".
    if (next >= 0)
        out.prepend(whole.left(next + 1));
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    if (out.isEmpty())
        return QString();
    bool nonZero = false;
    // A value rounded to zero gets no minus: -0.001 with "0.00" gives "0.00".
    for (QChar c : std::as_const(out))
        nonZero = nonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    const bool negative = value < 0 && nonZero;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}
