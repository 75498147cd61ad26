#pragma once
// The advance estimate of a trip: the daily allowance for the days of the trip, lodging for its
// nights, travel and other costs typed by the clerk; the total is the advance to issue. Its
// printed one-page form «Расчет аванса на командировку» (component rep_raschet).
#include "expenses/advance_norms.h"
#include "platform/money.h"
#include "platform/report/engine.h"
#include "settings/settings.h"
#include "store/trip.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Tables;

struct AdvanceEstimate
{
    AppliedNorm norm;
    int days = 0;           // days of the daily allowance, the day of return among them
    int nights = 0;         // nights of lodging
    int dailyPercent = 100; // of the norm a day: a one-day trip abroad gets the norms' share
    int returnDays = 0;     // of `days`, those at the norm within Russia (the day of crossing back)
    Money returnDaily;      // that norm
    Money daily;            // each line as it stands (computed, then as the clerk changed it)
    Money lodging;
    Money travel;
    Money other;

    Money total() const { return daily + lodging + travel + other; }
    // The allowance a day at the trip's norm (its share for a one-day trip abroad), to the kopeck.
    Money dailyRate() const;
    // The days at the trip's norm.
    int normDays() const { return days - returnDays; }
    // The part of the daily allowance above the tax-free limit (taxable), 0 when within it.
    Money taxableDaily() const;
};

// The estimate computed from the norms: days = srok (none for a one-day trip within Russia
// unless the norms pay it), nights = srok − 1; travel and other costs 0. Abroad a one-day trip
// gets the norms' share of the norm abroad, and a longer one, when the norms say so, its last day
// (the day of crossing back into Russia) at the general norm within Russia.
AdvanceEstimate estimateAdvance(const Norms &norms, const Tkom &trip);
// The same with the general norm of the place the clerk chose.
AdvanceEstimate estimateAdvance(const Norms &norms, const Tkom &trip, bool abroad);
// The computed lines again after the norm or the counts changed; travel and other stay.
void recompute(AdvanceEstimate &e, const Norms &norms, const Tkom &trip);

// An amount times a count, capped at the largest amount of a line.
Money timesCount(Money rate, int count);

// Amounts in the estimate: two decimals, "," and a space between groups ("15 000,00").
QString estimateAmountText(Money m);
// "Пятнадцать тысяч руб. 00 коп."
QString amountInWordsWithKopecks(Money m);

// The values of rep_raschet for one trip and its estimate.
class AdvanceEstimateReport
{
public:
    AdvanceEstimateReport(const AdvanceEstimate &estimate, const Tkom &trip, Tables &tables, const Settings &settings);
    std::optional<report::Value> rep_raschetGetValue(const QString &name) const;
    static QStringList valueNames();
    report::ValueProvider valueProvider();

    const AdvanceEstimate &estimate() const { return estimate_; }
    const Tkom &trip() const { return trip_; }
    const Settings &settings() const { return settings_; }
    const QString &fio() const { return fio_; }
    const QString &tabn() const { return tabn_; }
    const QString &dolgn() const { return dolgn_; }
    // The last day to hand in the advance report (the third working day after the trip's end).
    QDate reportDue() const { return reportDue_; }

private:
    AdvanceEstimate estimate_;
    Tkom trip_;
    const Settings &settings_;
    QString fio_;
    QString tabn_;
    QString dolgn_;
    QDate reportDue_;
};

} // namespace trv
