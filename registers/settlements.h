#pragma once
// The register «Расчеты с подотчетными лицами» for a period: every trip that started in it with
// its advance, what was spent, the balance, the report's date and how many working days the
// report is late; a totals line after each employee's trips and one for the whole period.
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
    enum Kind { Trip, EmployeeTotal, GrandTotal } kind = Trip;
    QString fiokr;
    DayCount datn = 0;
    DayCount datk = 0;
    Money issued;          // issued from the cash desk
    Money settled;         // paid back or paid out afterwards (remainder returned − overspending paid)
    Money spent;           // the reported sum
    Money balance;         // issued − spent − returned + paid out: positive is owed by the employee
    DayCount reported = 0; // the report's date; 0 when none
    int lateDays = 0;      // working days after the due date
    bool hasReport = false;
};

// «просрочен на N раб. дн.», or empty.
QString lateText(int days);

// Builds the lines for trips starting from `from` to `to` (both included), ordered by short name
// (code-page order) then start date, with the totals. `today` counts the lateness of missing
// reports. `calendarNote`, when given, gets the note about the years whose production calendar
// is not known (empty when all are).
QList<SettlementLine> buildSettlements(Tables &tables, QDate from, QDate to, QDate today,
                                       QString *calendarNote = nullptr);

// The values and the dataset of the register's template rep_podotch.
class SettlementRegister
{
public:
    SettlementRegister(QList<SettlementLine> lines, QDate from, QDate to, QString calendarNote = {});
    std::optional<report::Value> rep_podotchGetValue(const QString &name) const;
    static QStringList valueNames();
    report::ValueProvider valueProvider();
    report::UserDataset dataset();
    static QString datasetName(); // "frUserDatasetPodotch"

    const QList<SettlementLine> &lines() const { return lines_; }
    QDate from() const { return from_; }
    QDate to() const { return to_; }
    const QString &calendarNote() const { return calendarNote_; }
    const SettlementLine *current() const;

private:
    QList<SettlementLine> lines_;
    QDate from_, to_;
    QString calendarNote_;
    qsizetype cursor_ = 0;
};

} // namespace trv
