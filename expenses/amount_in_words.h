#pragma once
// Whole numbers in Russian words, nominative case, as accounting forms state amounts: the gender
// of "один/одна" and "два/две", the three plural forms of "тысяча", "миллион", "миллиард" and the
// larger scales. No currency name and no kopecks: the form prints those beside the words.
#include <QString>
#include <QtGlobal>

namespace trv {

enum class Gender { Masculine, Feminine };

// One of the three forms by the number: 1, 21, 101 → one; 2–4, 22–24 → few; 0, 5–20, 25–30 → many.
const QString &PluralForm(qint64 n, const QString &one, const QString &few, const QString &many);

// 1 ≤ n ≤ 999 in words; the gender chooses the units of the last two digits.
QString GroupToWords(int n, Gender gender);

// n in words: "ноль" for 0; each group of three digits with its scale (квинтиллионы, квадриллионы,
// триллионы, миллиарды, миллионы, тысячи — thousands feminine), the last group in `gender`:
// 2 000 408 469 is "два миллиарда четыреста восемь тысяч четыреста шестьдесят девять".
// A negative number gives empty text.
QString NumberToWords(qint64 n, Gender gender);

// An amount of rubles in words: NumberToWords with the gender of "рубль".
QString AmountInWords(qint64 rubles);

} // namespace trv
