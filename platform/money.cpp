#include "platform/money.h"

#include <cmath>
#include <limits>

namespace trv {

qint64 roundHalfEven(double x)
{
    // A value beyond the range of the count saturates instead of wrapping (converting such a
    // double to an integer is undefined); not-a-number counts as nothing.
    if (std::isnan(x))
        return 0;
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (x >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (x < -kLimit)
        return std::numeric_limits<qint64>::min();
    const double r = std::nearbyint(x); // the default rounding mode is to nearest, ties to even
    if (r >= kLimit)
        return std::numeric_limits<qint64>::max();
    return qint64(r);
}

Money Money::fromDouble(double rubles)
{
    // Scale exactly where the decimal text allows it: 0.1 * 10000 would be 999.9999...
    const double scaled = rubles * double(Money::kScale);
    const double nearestTenth = std::round(scaled * 1e6) / 1e6;
    return Money{roundHalfEven(nearestTenth)};
}

qint64 Money::kopecks() const
{
    const qint64 frac = units % Money::kScale; // keeps the sign of units
    // frac / 100, halves to even
    const qint64 q = frac / 100;
    const qint64 r = frac % 100;
    qint64 k = q;
    if (r > 50 || (r == 50 && (q % 2) != 0))
        k = q + 1;
    else if (r < -50 || (r == -50 && (q % 2) != 0))
        k = q - 1;
    return k;
}

std::optional<Money> parseMoney(const QString &input)
{
    QString t = input.trimmed();
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        i = 1;
    }
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool anyDigit = false;
    bool point = false;
    int roundDigit = -1;
    bool stickyAfter = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u',' || c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        const int d = c.unicode() - '0';
        anyDigit = true;
        if (!point) {
            if (whole > (std::numeric_limits<qint64>::max() / Money::kScale - 9) / 10)
                return std::nullopt;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        } else if (d != 0) {
            stickyAfter = true;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    qint64 units = whole * Money::kScale + frac;
    if (roundDigit > 5 || (roundDigit == 5 && (stickyAfter || (units % 2) != 0)))
        ++units;
    return Money{negative ? -units : units};
}

} // namespace trv
