#pragma once
// The advances of trips: the payments kept with a trip's key in the advances table (issued from
// the cash desk, the remainder paid back, the overspending paid out), the balance an employee
// carries from earlier trips, the settlement of an advance report, and the reading of a typed
// amount of money.
#include "platform/daycount.h"
#include "platform/money.h"
#include "store/fixed_text.h"
#include "store/trip.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Tables;

// What one payment is.
enum class AdvanceKind : quint8 {
    Issued = 0,   // «выдан из кассы»: the advance (or a part of it) given to the employee
    Returned = 1, // «остаток внесен»: the unspent remainder paid back into the cash desk
    PaidOut = 2,  // «перерасход выдан»: the overspending paid out to the employee
};
QString advanceKindName(AdvanceKind kind); // "Выдан аванс", "Остаток внесен", "Перерасход выдан"

// One row of the advances table.
struct Tavans
{
    FixedText<30> fiokr; // the trip's short name
    DayCount datn = 0;   // the trip's start date
    quint16 npl = 0;     // the payment's number within the trip, from 1
    AdvanceKind vid = AdvanceKind::Issued;
    Money sum;           // the amount, never negative
    DayCount datv = 0;   // the payment's date; 0 when not given
    FixedText<10> nomko; // the cash order's number; empty when not given

    friend bool operator==(const Tavans &, const Tavans &) = default;
};

// The largest amount of one payment, one estimate line or one norm: 999 999 999,99.
constexpr Money kMaxAdvanceAmount = Money::fromUnits(9'999'999'999'900);

struct ParsedAmount
{
    std::optional<Money> value;
    QString error; // Russian, names the field and what was typed; set when value is empty
};
// Reads an amount typed into a money field: digits with spaces between groups, "," or "." as
// the decimal mark, at most two decimals, from 0 to 999 999 999,99. Empty text is 0 when
// `emptyIsZero`, else refused. Negative, non-numeric, over-precise or too large input gives the
// message naming `what`.
ParsedAmount parseAmount(const QString &text, const QString &what, bool emptyIsZero = true);

// The payments of the trip (fiokr, datn), in number order.
QList<Tavans> tripAdvances(Tables &tables, const QString &fiokr, DayCount datn);
// Replaces every payment of the trip (fiokr, datn) with `payments` (numbered anew from 1) and
// marks the advances table changed when anything differs. False: the commit was refused (a
// shared base's server away or another clerk's change, the journal's disk full; told through the
// commit failure handler), and the payments are as they were.
[[nodiscard]] bool setTripAdvances(Tables &tables, const QString &fiokr, DayCount datn, const QList<Tavans> &payments);
// The same two without marking the table: the caller marks it after the trip's own change, so
// that on a shared base the trip and its payments are one commit. Give whether a row changed.
bool removeTripAdvanceRows(Tables &tables, const QString &fiokr, DayCount datn);
bool moveTripAdvanceRows(Tables &tables, const QString &fiokr, DayCount oldDatn, DayCount newDatn);

// Every payment of an employee (`fiokr` empty: of everyone) of the trips that started in
// fromYear..toYear, from the advances table and from the archive of old trips together
// (store/trip_archive.h; on a shared base, the server's archive), ordered by short name, start
// date and number. A trip's archived payments count only when the advances table holds none of
// its rows (it has the newer version). With `withTrips`, `archivedTrips` holds the archived trips
// of the employee (of everyone) of fromYear..toYear that the trips table does not hold, with
// payments or without: what an archived trip's spending is read from.
struct AdvanceRows
{
    QList<Tavans> rows;
    QList<Tkom> archivedTrips;
    QStringList problems; // archive files that could not be read (Russian, naming the file)
    // The archived trip (fiokr, datn) of archivedTrips; nullptr when there is none.
    const Tkom *archivedTrip(const QString &fiokr, DayCount datn) const;
};
AdvanceRows allAdvanceRows(Tables &tables, const QString &fiokr, int fromYear, int toYear, bool withTrips = true);
// The payments of the trip (fiokr, datn) in number order: the advances table's, or the archived
// ones when the table has none (a trip brought back into the trips table after it was archived).
QList<Tavans> tripAdvancesWithArchive(Tables &tables, const QString &fiokr, DayCount datn);

// The money of one trip by kind; `any` when the trip has at least one payment row.
struct TripAdvance
{
    Money issued;
    Money returned;
    Money paidOut;
    bool any = false;
    void add(const Tavans &row);
};
TripAdvance summarize(const QList<Tavans> &payments);

// The balance the trip leaves once its report `spent` is counted: what was received and not spent
// or paid back (positive: the employee still holds money), or the overspending not yet paid out
// (negative).
Money tripBalance(const TripAdvance &advance, Money spent);

// ---- The account of advances (account 71) of one employee
//
// The one rule of what an employee owes or is owed, used by the advance report, the register of
// settlements and the payments dialog. Every trip of the employee that starts on or after the date
// from which advances are recorded counts, with payments or without: what was issued for it, less
// what its report spent, less the remainder paid back, plus the overspending paid out (tripBalance).
// A trip that starts before that date is no debt either way: advances were not recorded then.

// One trip of the employee: its start date and its reported sum (0 while no report is in).
struct AccountTrip
{
    DayCount datn = 0;
    Money spent;
};

// One trip in the account, with the balance carried into it and the balance it leaves.
struct AccountStep
{
    DayCount datn = 0; // the whole day the trip starts
    Money spent;
    TripAdvance advance;
    bool counted = false; // false: the trip starts before advances are recorded
    Money before;         // positive: the employee holds money; negative: he is owed
    Money after;          // before + tripBalance(advance, spent) when counted, else before
};

// The employee's account trip by trip, in start-date order. `trips` are the employee's trips and
// `payments` the payment rows of the employee's trips, each in any order and from any reader (the
// tables, an archive); a payment whose trip is not among `trips` counts as a trip with no report.
// `recordedFrom` is the date from which advances are recorded; without one (no advance was ever
// entered and none is set) nothing counts.
QList<AccountStep> advanceAccount(const QList<AccountTrip> &trips, const QList<Tavans> &payments,
                                  std::optional<DayCount> recordedFrom);
// The balance carried into the trip starting `datn`: what the steps before that day leave.
Money balanceBefore(const QList<AccountStep> &account, DayCount datn);

// The date from which advances are recorded, a setting of the norms book. The norms table keeps it
// as a row of its own: zagr = kNormRowAdvancesFrom and the date in the destination field as
// "ГГГГ-ММ-ДД" (an older program reads the row as the norm of a destination no trip goes to).
constexpr int kNormRowAdvancesFrom = 2;
QString advancesFromText(DayCount day);
std::optional<DayCount> advancesFromOfText(const QString &text); // nullopt: not such a date
struct StoredAdvancesFrom
{
    std::optional<DayCount> day; // nullopt: not set (or not readable)
    QString problem;             // Russian, set when the row is there but its date is unreadable
};
StoredAdvancesFrom storedAdvancesFrom(Tables &tables);
// The start date of the earliest trip that has a payment row, in the advances table or in the
// archive; nullopt when there is none.
std::optional<DayCount> firstAdvanceDay(Tables &tables);
// The setting, else the date of the first advance entered.
std::optional<DayCount> advancesRecordedFrom(Tables &tables);

// The employee's payment rows, in start-date order: those of the advances table and the archived
// ones (allAdvanceRows). Archive files that could not be read are added to `problems`.
QList<Tavans> employeeAdvances(Tables &tables, const QString &fiokr, QStringList *problems = nullptr);
// The employee's trips starting from `from` and before `before`, in start-date order: those of
// the trips table and the archived ones with their reported sums.
QList<AccountTrip> employeeTrips(Tables &tables, const QString &fiokr, DayCount from, DayCount before,
                                 QStringList *problems = nullptr);

// The balance the employee carries into the trip starting `datn`, by the rule above over the
// trips and payment rows of the tables and of the archive of old trips: a close that archives
// trips leaves it as it was.
Money previousBalance(Tables &tables, const QString &fiokr, DayCount datn);

// Every trip's money in one walk of the advances table, or of given rows (allAdvanceRows), for
// the register.
class AdvanceIndex
{
public:
    explicit AdvanceIndex(Tables &tables);
    explicit AdvanceIndex(const QList<Tavans> &rows);
    const TripAdvance *find(const QString &fiokr, DayCount datn) const;
    // The employee's payment rows, in start-date order.
    QList<Tavans> rows(const QString &fiokr) const { return rows_.value(fiokr); }

private:
    QHash<QString, QHash<qint64, TripAdvance>> byEmployee_;
    QHash<QString, QList<Tavans>> rows_;
};

// The question before a trip is deleted: "Удаляется запись. Вы уверены?", and for a trip with
// payments one that names the advance, which goes with the trip.
QString deleteTripQuestion(const TripAdvance &advance);

// The settlement block of the advance report: the previous advance split into its remainder or
// overspending, what was received for this trip, what was spent, and the difference.
struct Settlement
{
    bool filled = false; // false: no advance and no balance carried; the block stays empty
    Money prevRemainder; // «Предыдущий аванс — остаток»
    Money prevOverspend; // «Предыдущий аванс — перерасход»
    Money received;      // «Получен аванс 1. из кассы» and «Итого получено»
    Money spent;         // «Израсходовано»
    Money remainder;     // «Остаток»: to be paid back
    Money overspend;     // «Перерасход»: to be paid out
};
Settlement settle(Money previous, const TripAdvance &advance, Money spent);

} // namespace trv
