#include "expenses/amount_in_words.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

const std::array<QString, 9> &unitsMasculine()
{
    static const std::array<QString, 9> w = {u"один"_s,  u"два"_s,  u"три"_s,    u"четыре"_s, u"пять"_s,
                                             u"шесть"_s, u"семь"_s, u"восемь"_s, u"девять"_s};
    return w;
}

const std::array<QString, 9> &unitsFeminine()
{
    static const std::array<QString, 9> w = {u"одна"_s,  u"две"_s,  u"три"_s,    u"четыре"_s, u"пять"_s,
                                             u"шесть"_s, u"семь"_s, u"восемь"_s, u"девять"_s};
    return w;
}

const std::array<QString, 9> &teens()
{
    static const std::array<QString, 9> w = {u"одиннадцать"_s,  u"двенадцать"_s,   u"тринадцать"_s,
                                             u"четырнадцать"_s, u"пятнадцать"_s,   u"шестнадцать"_s,
                                             u"семнадцать"_s,   u"восемнадцать"_s, u"девятнадцать"_s};
    return w;
}

const std::array<QString, 8> &tens()
{
    static const std::array<QString, 8> w = {u"двадцать"_s,   u"тридцать"_s,  u"сорок"_s,       u"пятьдесят"_s,
                                             u"шестьдесят"_s, u"семьдесят"_s, u"восемьдесят"_s, u"девяносто"_s};
    return w;
}

const std::array<QString, 9> &hundreds()
{
    static const std::array<QString, 9> w = {u"сто"_s,      u"двести"_s,  u"триста"_s,    u"четыреста"_s, u"пятьсот"_s,
                                             u"шестьсот"_s, u"семьсот"_s, u"восемьсот"_s, u"девятьсот"_s};
    return w;
}

const QString &unitWord(int u, Gender gender)
{
    const auto &table = gender == Gender::Feminine ? unitsFeminine() : unitsMasculine();
    return table[size_t(u - 1)];
}

} // namespace

const QString &PluralForm(qint64 n, const QString &one, const QString &few, const QString &many)
{
    const qint64 r100 = n % 100;
    if (r100 >= 11 && r100 <= 19)
        return many;
    const qint64 d = n % 10;
    if (d == 1)
        return one;
    if (d >= 2 && d <= 4)
        return few;
    return many;
}

QString GroupToWords(int n, Gender gender)
{
    QString s;
    if (n < 1 || n > 999)
        return s;
    const int h = n / 100;
    const int r = n % 100;
    if (h >= 1) {
        s += hundreds()[size_t(h - 1)];
        if (r > 0)
            s += u' ';
    }
    const int t = r / 10;
    const int u = r % 10;
    if (t >= 2) {
        s += tens()[size_t(t - 2)];
        if (u > 0)
            s += u' ' + unitWord(u, gender);
    } else if (r >= 1 && r <= 9) {
        s += unitWord(r, gender);
    } else if (r == 10) {
        s += u"десять"_s;
    } else if (r >= 11) {
        s += teens()[size_t(r - 11)];
    }
    return s;
}

QString NumberToWords(qint64 n, Gender gender)
{
    if (n == 0)
        return u"ноль"_s;
    if (n < 0)
        return QString();
    // The groups of three digits from the highest; a thousand is feminine, the larger scales
    // masculine. A 64-bit number has at most seven groups.
    struct Scale
    {
        qint64 size;
        Gender gender;
        QString forms[3];
    };
    static const Scale scales[] = {
        {1'000'000'000'000'000'000LL, Gender::Masculine, {u"квинтиллион"_s, u"квинтиллиона"_s, u"квинтиллионов"_s}},
        {1'000'000'000'000'000LL, Gender::Masculine, {u"квадриллион"_s, u"квадриллиона"_s, u"квадриллионов"_s}},
        {1'000'000'000'000LL, Gender::Masculine, {u"триллион"_s, u"триллиона"_s, u"триллионов"_s}},
        {1'000'000'000LL, Gender::Masculine, {u"миллиард"_s, u"миллиарда"_s, u"миллиардов"_s}},
        {1'000'000LL, Gender::Masculine, {u"миллион"_s, u"миллиона"_s, u"миллионов"_s}},
        {1'000LL, Gender::Feminine, {u"тысяча"_s, u"тысячи"_s, u"тысяч"_s}},
    };
    QStringList parts;
    qint64 rest = n;
    for (const Scale &sc : scales) {
        const int g = int(rest / sc.size);
        rest %= sc.size;
        if (g > 0)
            parts << GroupToWords(g, sc.gender) + u' ' + PluralForm(g, sc.forms[0], sc.forms[1], sc.forms[2]);
    }
    if (rest > 0)
        parts << GroupToWords(int(rest), gender);
    return parts.join(u' ');
}

QString AmountInWords(qint64 rubles)
{
    return NumberToWords(rubles, Gender::Masculine);
}

} // namespace trv
