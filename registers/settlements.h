#pragma once
// The register «Расчеты с подотчетными лицами» for a period: every trip that started in it with
// its advance, what was spent, the employee's balance after it, the report's date and how many
// working days the report is late; the balance an employee brings from earlier trips, a totals
// line after each employee's trips and one for the whole period.
//
// The balances are the account of advances of store/advances.h: an employee's trips are one
// account, a trip's remainder covering another's overspending. A trip line shows the balance
// the employee has after it (what his advance report of that trip settles, less what was paid
// back or out for it); the employee's total shows his balance at the end of the period; the
// period's total shows the remainders of the employees and their overspendings, each summed
// apart, one employee's debt never netted against another's.
#include "platform/daycount.h"
#include "platform/money.h"
#include "platform/report/engine.h"
#include "store/work_calendar.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Tables;

struct SettlementLine
{
    // Carried: the balance the employee brings into the period from earlier trips.
    enum Kind { Carried, Trip, EmployeeTotal, GrandTotal } kind = Trip;
    QString fiokr;
    DayCount datn = 0;
    DayCount datk = 0;
    Money issued;  // issued from the cash desk
    Money settled; // paid back or paid out afterwards (remainder returned − overspending paid)
    Money spent;   // the reported sum
    // Trip: the employee's balance after the trip; Carried: before the period; EmployeeTotal:
    // at the end of the period; GrandTotal: remainder − overspend. Positive is owed by the
    // employee.
    Money balance;
    Money remainder;       // «Остаток»: the positive balance; GrandTotal: the employees' summed
    Money overspend;       // «Перерасход»: the negative balance, as a positive amount; GrandTotal: summed
    bool counted = true;   // Trip: false when it starts before advances are recorded (no balance)
    DayCount reported = 0; // the report's date; 0 when none
    int lateDays = 0;      // working days after the due date
    bool hasReport = false;
};

// «просрочен на N раб. дн.», or empty.
QString lateText(int days);

// Builds the lines for trips starting from `from` to `to` (both included), ordered by short name
// (code-page order) then start date, each employee's trips after his carried balance (when not
// zero) and before his total, the period's total last. `today` counts the lateness of missing
// reports. `recordedFrom`: the date from which advances are recorded (advancesRecordedFrom).
// `calendarNote`, when given, gets the note about the years whose production calendar is not
// known (empty when all are). The trips and payments of the archive of old trips that the
// accounts reach are read too; archive files that could not be read are added to
// `archiveProblems`.
QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today,
                                       std::optional<DayCount> recordedFrom, QString *calendarNote = nullptr,
                                       QStringList *archiveProblems = nullptr);
QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today,
                                       QString *calendarNote = nullptr, QStringList *archiveProblems = nullptr);

// The name of an employee's Carried line: "Иванов И.И. на 01.03.2024".
QString carriedLabel(const QString &fiokr, QDate from);
// The head's note on how the balances are formed, naming the date from which advances are recorded.
QString settlementsNote(std::optional<DayCount> recordedFrom);

// The values and the dataset of the register's template rep_podotch.
class SettlementRegister
{
public:
    SettlementRegister(QList<SettlementLine> lines, QDate from, QDate to, std::optional<DayCount> recordedFrom = {},
                       QString calendarNote = {});
    // The register of the tables for the period.
    SettlementRegister(Tables &tables, QDate from, QDate to, QDate today);
    std::optional<report::Value> rep_podotchGetValue(const QString &name) const;
    static QStringList valueNames();
    report::ValueProvider valueProvider();
    report::UserDataset dataset();
    static QString datasetName(); // "frUserDatasetPodotch"

    const QList<SettlementLine> &lines() const { return lines_; }
    QDate from() const { return from_; }
    QDate to() const { return to_; }
    std::optional<DayCount> recordedFrom() const { return recordedFrom_; }
    const QString &calendarNote() const { return calendarNote_; }
    // The archive files the register of the tables could not read (Russian, naming the file).
    const QStringList &archiveProblems() const { return archiveProblems_; }
    const SettlementLine *current() const;

private:
    QList<SettlementLine> lines_;
    QDate from_, to_;
    std::optional<DayCount> recordedFrom_;
    QString calendarNote_;
    QStringList archiveProblems_;
    qsizetype cursor_ = 0;
};

} // namespace trv
