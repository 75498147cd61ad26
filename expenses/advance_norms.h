#pragma once
// The per-diem norms of the office: the daily allowance within Russia and abroad, the lodging
// norm per night, whether a one-day trip within Russia gets a daily allowance, the share of the
// norm abroad for a one-day trip abroad and whether the day of crossing back into Russia is paid
// at the norm within Russia, exceptions by destination, and the date from which advances are
// recorded. Kept in the norms table; an empty table gives the defaults (700 and 2 500 rubles a
// day: the limits free of personal income tax; 50 % for a trip abroad with the return the same
// day; the day of return at the Russian norm).
#include "platform/daycount.h"
#include "platform/money.h"

#include <QList>
#include <QString>

namespace trv {

class Tables;
struct Tkom;

// The tax-free limits of the daily allowance, and the defaults of the norms.
constexpr Money kTaxFreeDailyRussia = Money::fromRubles(700);
constexpr Money kTaxFreeDailyAbroad = Money::fromRubles(2500);
// A trip abroad with the return the same day: this percentage of the norm abroad.
constexpr int kOneDayAbroadPercent = 50;

// The norm for one destination: it applies to a trip whose destinations include it.
struct NormException
{
    QString punkt; // an entry of the destinations book
    bool abroad = false;
    Money daily;   // allowance a day
    Money lodging; // lodging a night
    friend bool operator==(const NormException &, const NormException &) = default;
};

struct Norms
{
    Money dailyRussia = kTaxFreeDailyRussia;
    Money dailyAbroad = kTaxFreeDailyAbroad;
    Money lodgingRussia; // 0: no norm, the clerk types the amount
    Money lodgingAbroad;
    bool oneDayDaily = false;                       // a one-day trip within Russia gets the daily allowance
    int oneDayAbroadPercent = kOneDayAbroadPercent; // 0–100: a one-day trip abroad, of the norm abroad
    bool returnDayRussia = true;                    // the day of crossing back into Russia at the norm within Russia
    QList<NormException> exceptions;
    // The date from which advances are recorded (earlier trips are no debts); 0: not set, the
    // date of the first advance entered holds (store/advances.h).
    DayCount advancesFrom = 0;
    friend bool operator==(const Norms &, const Norms &) = default;
};

Norms readNorms(Tables &tables);
// Writes the norms into the table when they differ from what it holds, in one commit. Gives
// false when they are not stored: the commit was refused (the server away, another clerk's
// change, the journal's disk full: told through the commit failure handler, the table as it was)
// or the table is not open. The same norms as stored are no change and give true.
[[nodiscard]] bool writeNorms(Tables &tables, const Norms &norms);

// The norm a trip falls under: the exception of one of its destinations (the highest daily
// allowance when several match), else the general norm within Russia.
struct AppliedNorm
{
    bool abroad = false;
    Money daily;
    Money lodging;
    QString punkt; // the exception's destination; empty for the general norm
};
AppliedNorm normFor(const Norms &norms, const Tkom &trip);
// The same with the place chosen by the clerk (within Russia or abroad) when no exception applies.
AppliedNorm generalNorm(const Norms &norms, bool abroad);

// Whether `punkts` (the trip's destinations joined by ", ") holds the destination `punkt`.
bool tripGoesTo(const QString &punkts, const QString &punkt);

} // namespace trv
