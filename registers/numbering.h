#pragma once
// The check of the certificate numbers given in a year: numbers skipped, numbers given to more
// than one trip, numbers that are not numbers, and trips with a certificate date and no number.
// A number is given on its trip's certificate date, or on the start date when there is none; a
// trip belongs to the year of that day. The numbering is followed across years, in runs from a
// start up to where the counter was set back (which is recorded nowhere, so it is read from the
// numbers themselves); a skipped number is found in the year the number after it was given.
// The trips table and the archive of old trips are read.
#include "platform/daycount.h"
#include "platform/report/report.h"
#include "store/tables.h"
#include "store/trip.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace trv {

struct NumberingRow
{
    enum Kind { Gap, Twice, NotNumber, NoNumber } kind = Gap;
    QString nomk;         // the number as stored; for a gap the numbers missing, "15" or "15–17"
    QString fiokr;        // empty for a gap
    DayCount datn = 0;    // 0 for a gap
    DayCount dat_kom = 0; // 0: none
    bool archived = false;
};

// "Пропущен номер", "Номер выдан дважды", "Номер не является числом", "Нет номера".
QString numberingKindText(NumberingRow::Kind kind);

struct NumberingCheck
{
    int year = 0;
    int trips = 0;                  // trips of the year
    int numbered = 0;               // of them with a number (any text)
    qint64 lowest = 0, highest = 0; // of the year's numbers that are numbers; 0 when none
    int gaps = 0;                   // numbers skipped (each number counted)
    int twice = 0;                  // numbers given to more than one trip of one run
    int notNumbers = 0;             // trips whose number is not a number
    int noNumber = 0;               // trips with a certificate date and no number
    QList<NumberingRow> rows;       // gaps by number, then numbers given twice, then the others by date
    QStringList problems;           // archive files that could not be read (Russian, naming the file)
};

// One trip as the check sees it.
struct NumberedTrip
{
    Tkom trip;
    bool archived = false;
};

// `trips` are the trips of every year at hand: the numbering runs on across years, so a number
// is missing only when no trip of any year holds it. `start` is the counter's configured start
// («Начинать с №»; 0 when not known).
NumberingCheck checkNumbering(const QList<NumberedTrip> &trips, int year, int start = 0);
// The trips of the trips table and of the archive files of the year and the years next to it.
NumberingCheck checkNumbering(Tables &tables, int year, int start = 0);

// The lines above the table of the report: what was checked, and what was found (or
// «Замечаний нет.»).
QString numberingTotalsText(const NumberingCheck &c);
QString numberingFindingsText(const NumberingCheck &c);

// The report "rep_nomer" over one check: its values and its dataset frUserDatasetNomer.
class NumberingReport
{
public:
    NumberingReport();
    NumberingReport(const NumberingReport &) = delete;
    NumberingReport &operator=(const NumberingReport &) = delete;

    report::Report rep_nomer;
    void setCheck(NumberingCheck check);
    const NumberingCheck &check() const { return check_; }
    std::optional<report::Value> rep_nomerGetValue(const QString &name) const;

private:
    NumberingCheck check_;
    int cursor_ = 0;
};

} // namespace trv
