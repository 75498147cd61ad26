#include "platform/numfmt.h"

#include <QLocale>

#include <cmath>

namespace trv {

NumberSeparators NumberSeparators::fromLocale(const QLocale &locale)
{
    NumberSeparators s;
    const QString d = locale.decimalPoint();
    const QString g = locale.groupSeparator();
    s.decimal = d.isEmpty() ? QChar(u'.') : d.at(0);
    s.group = g.isEmpty() ? QChar(u' ') : g.at(0);
    return s;
}

NumberSeparators NumberSeparators::system()
{
    return fromLocale(QLocale());
}

QString moneyText(Money value)
{
    NumberSeparators sep = NumberSeparators::system();
    sep.group = u' ';
    return formatMoney(value, u"#,##0.00", sep);
}

namespace {

struct Pattern
{
    QString intPart; // placeholders and literals before the point
    int minFrac = 0; // "0" after the point
    int maxFrac = 0; // "0" and "#" after the point
    bool hasPoint = false;
    bool thousands = false;
    QString prefix; // literals before the first placeholder
    QString suffix; // literals after the last placeholder
};

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

Pattern parsePattern(QStringView f)
{
    Pattern p;
    // Section before ';' only (negative sections are not used by the program).
    const qsizetype semi = f.indexOf(u';');
    if (semi >= 0)
        f = f.left(semi);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < f.size(); ++i)
        if (isPlaceholder(f[i]) || f[i] == u'.' || f[i] == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0) {
        p.prefix = f.toString();
        return p;
    }
    p.prefix = f.left(first).toString();
    p.suffix = f.mid(last + 1).toString();
    const QStringView body = f.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    QStringView ip = point >= 0 ? body.left(point) : body;
    const QStringView fp = point >= 0 ? body.mid(point + 1) : QStringView();
    p.hasPoint = point >= 0;
    for (QChar c : ip) {
        if (c == u',')
            p.thousands = true;
        else
            p.intPart.append(c);
    }
    for (QChar c : fp) {
        if (c == u'0') {
            ++p.maxFrac;
            p.minFrac = p.maxFrac;
        } else if (c == u'#') {
            ++p.maxFrac;
        }
    }
    return p;
}

// digits: the integer digits of the value (no sign), most significant first; frac: maxFrac digits.
QString render(const Pattern &p, bool negative, const QString &digits, QString frac, const NumberSeparators &sep)
{
    // Integer part: walk the pattern from the right, taking digits from the right.
    QString intOut;
    qsizetype di = digits.size() - 1;
    const QString &ip = p.intPart;
    // Count of placeholders from the right that must print (zeros).
    // Delphi prints every digit of the value; "0" places pad with zeros.
    QString pieces; // reversed
    int placeFromRight = 0;
    int totalPlaces = 0;
    for (QChar c : ip)
        if (isPlaceholder(c))
            ++totalPlaces;
    for (qsizetype i = ip.size() - 1; i >= 0; --i) {
        const QChar c = ip[i];
        if (isPlaceholder(c)) {
            ++placeFromRight;
            const bool lastPlace = placeFromRight == totalPlaces;
            if (di >= 0) {
                if (lastPlace) {
                    // the leftmost placeholder takes every remaining digit
                    for (; di >= 0; --di)
                        pieces.append(digits[di]);
                } else {
                    pieces.append(digits[di--]);
                }
            } else {
                // Significant zeros: a "0" at this place or anywhere to its left forces a digit.
                bool forced = false;
                for (qsizetype k = i; k >= 0; --k)
                    if (ip[k] == u'0')
                        forced = true;
                if (forced)
                    pieces.append(u'0');
                else
                    pieces.append(QChar(0)); // nothing at this place
            }
        } else {
            pieces.append(c);
        }
    }
    // Drop literals that stand left of the leftmost printed digit.
    QString rev;
    bool printedLeft = false;
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        const QChar c = pieces[i];
        if (c == QChar(0))
            continue;
        if (c.isDigit()) {
            printedLeft = true;
            rev.append(c);
        } else if (printedLeft) {
            rev.append(c);
        }
    }
    intOut = rev;
    if (p.thousands && !intOut.isEmpty()) {
        QString grouped;
        const qsizetype n = intOut.size();
        for (qsizetype i = 0; i < n; ++i) {
            grouped.append(intOut[i]);
            const qsizetype remaining = n - 1 - i;
            if (remaining > 0 && remaining % 3 == 0)
                grouped.append(sep.group);
        }
        intOut = grouped;
    }
    // Fraction: drop optional trailing zeros beyond minFrac.
    while (frac.size() > p.minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    QString out = p.prefix;
    if (negative)
        out.append(u'-');
    out.append(intOut);
    if (!frac.isEmpty())
        out.append(sep.decimal).append(frac);
    out.append(p.suffix);
    return out;
}

} // namespace

QString formatMoney(Money value, QStringView format, const NumberSeparators &sep)
{
    const Pattern p = parsePattern(format);
    // Round the ten-thousandths to maxFrac digits, halves away from zero as FormatFloat does.
    qint64 u = value.units;
    const bool negative = u < 0;
    quint64 a = negative ? quint64(-(u + 1)) + 1 : quint64(u);
    const int keep = std::min(p.maxFrac, 4);
    quint64 div = 1;
    for (int i = keep; i < 4; ++i)
        div *= 10;
    quint64 scaled = (a + div / 2) / div; // value × 10^keep
    quint64 scaleKeep = 1;
    for (int i = 0; i < keep; ++i)
        scaleKeep *= 10;
    const quint64 whole = scaled / scaleKeep;
    const quint64 fracv = scaled % scaleKeep;
    QString frac;
    if (keep > 0)
        frac = QStringLiteral("%1").arg(fracv, keep, 10, QChar(u'0'));
    for (int i = keep; i < p.maxFrac; ++i)
        frac.append(u'0');
    const bool isZero = whole == 0 && fracv == 0;
    return render(p, negative && !isZero, whole == 0 ? QString() : QString::number(whole), frac, sep);
}

namespace {

// Rounds a decimal digit string half away from zero to its first `keep` digits; gives the
// kept digits and whether a carry ran out of the front (9.99 -> 10.0).
bool roundDigitsHalfUp(QString &digits, qsizetype keep)
{
    if (keep >= digits.size())
        return false;
    const bool up = digits[keep].unicode() >= '5';
    digits.truncate(keep);
    if (!up)
        return false;
    for (qsizetype i = keep - 1; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return false;
        }
    }
    return true;
}

} // namespace

QString formatFloat(double value, QStringView format, const NumberSeparators &sep)
{
    if (!std::isfinite(value))
        return QString();
    const Pattern p = parsePattern(format);
    const int keep = std::min(p.maxFrac, 18);
    const bool negative = std::signbit(value) && value != 0.0;
    const double a = std::fabs(value);
    // The value as the 15 significant decimal digits a double holds, then rounded halves away
    // from zero on that decimal text, as FormatFloat does: 2.675 shows as 2.68 although the
    // nearest double is a hair below it.
    QString ip;
    QString frac;
    if (a != 0.0) {
        const QString e = QString::number(a, 'e', 14); // d.dddddddddddddde[+-]XX
        const qsizetype ePos = e.indexOf(u'e');
        QString digits = e.left(1) + e.mid(2, ePos - 2);
        const int exp10 = e.mid(ePos + 1).toInt(); // value = d.ddd × 10^exp10
        const int intDigits = exp10 + 1;           // digits before the point (may be <= 0)
        if (intDigits > 0) {
            while (digits.size() < intDigits)
                digits.append(u'0');
            ip = digits.left(intDigits);
            frac = digits.mid(intDigits);
        } else {
            frac = QString(-intDigits, u'0') + digits;
        }
        QString all = ip + frac;
        const bool carry = roundDigitsHalfUp(all, ip.size() + std::min<qsizetype>(keep, frac.size()));
        if (carry)
            all.prepend(u'1');
        const qsizetype intLen = ip.size() + (carry ? 1 : 0);
        ip = all.left(intLen);
        frac = all.mid(intLen);
        while (!ip.isEmpty() && ip.startsWith(u'0'))
            ip.remove(0, 1);
    }
    while (frac.size() < p.maxFrac)
        frac.append(u'0');
    bool allZero = ip.isEmpty();
    for (QChar c : frac)
        if (c != u'0')
            allZero = false;
    return render(p, negative && !allZero, ip, frac, sep);
}

QString formatInteger(qint64 value, QStringView format, const NumberSeparators &sep)
{
    const Pattern p = parsePattern(format);
    const bool negative = value < 0;
    const quint64 a = negative ? quint64(-(value + 1)) + 1 : quint64(value);
    return render(p, negative, a == 0 ? QString() : QString::number(a), QString(p.maxFrac, u'0'), sep);
}

QString formatDate(QDate date, QStringView format)
{
    if (!date.isValid())
        return QString();
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c.toLower())
            ++run;
        const QChar lc = c.toLower();
        if (lc == u'd') {
            out += run >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0')) : QString::number(date.day());
        } else if (lc == u'm') {
            out +=
                run >= 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0')) : QString::number(date.month());
        } else if (lc == u'y') {
            if (run >= 3)
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            else
                out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QChar(u'0'));
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString shortDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString countText(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 tens = (n < 0 ? -n : n) % 100;
    const qint64 last = tens % 10;
    const QString &noun = tens >= 11 && tens <= 14 ? many : last == 1 ? one : last >= 2 && last <= 4 ? few : many;
    return QString::number(n) + u' ' + noun;
}

QString fileSizeText(qint64 bytes, const NumberSeparators &sep)
{
    constexpr qint64 kb = 1024;
    if (bytes < kb)
        return QString::number(bytes) + QStringLiteral(" байт");
    if (bytes < kb * kb)
        return QString::number((bytes + kb / 2) / kb) + QStringLiteral(" КБ");
    const double mb = double(bytes) / double(kb * kb);
    return formatFloat(mb, mb < 100 ? u"0.0" : u"0", sep) + QStringLiteral(" МБ");
}

} // namespace trv
