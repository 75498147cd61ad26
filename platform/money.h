#pragma once
// Money: a fixed-point value counting ten-thousandths of a ruble, never a double.
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace trv {

struct Money
{
    qint64 units = 0; // 1/10000 of a ruble

    static constexpr qint64 kScale = 10000;

    static constexpr Money fromUnits(qint64 u) { return Money{u}; }
    static constexpr Money fromRubles(qint64 rubles) { return Money{rubles * kScale}; }
    // A typed or computed amount: ×10000, rounded to the nearest whole number, halves to even.
    static Money fromDouble(double rubles);
    double toDouble() const { return double(units) / double(kScale); }

    // Whole rubles, cut toward zero.
    qint64 wholeRubles() const { return units / kScale; }
    // Kopecks: the fractional ruble part ×100, rounded halves to even (0..100 in magnitude).
    qint64 kopecks() const;

    bool isZero() const { return units == 0; }

    friend constexpr Money operator+(Money a, Money b) { return Money{a.units + b.units}; }
    friend constexpr Money operator-(Money a, Money b) { return Money{a.units - b.units}; }
    Money &operator+=(Money b)
    {
        units += b.units;
        return *this;
    }
    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;
};

// Rounds x to the nearest whole number, halves to even (banker's rounding). Values beyond
// the 64-bit range give the nearest limit; not-a-number gives 0.
qint64 roundHalfEven(double x);

// Parses a typed amount ("1234,5", "1 234.50", "-7"); either "," or "." as the decimal point,
// spaces between digit groups allowed. Gives nothing for text that is not a number.
std::optional<Money> parseMoney(const QString &text);

} // namespace trv
