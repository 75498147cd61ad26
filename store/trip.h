#pragma once
// The trip record Tkom, its reading from a row of the trips table, the trips-table writer,
// the key lookup and the translations between topic names and topic codes.
#include "platform/daycount.h"
#include "platform/memtable.h"
#include "platform/money.h"
#include "store/fixed_text.h"
#include "store/tables.h"

#include <QString>

namespace trv {

class Messages;

// One trip in memory. Bounded texts keep at most their width (cut where copied in); punkts
// and orgs are unbounded here and cut to the table's 100 and 150 characters when written.
struct Tkom
{
    FixedText<30> fiokr;      // employee's short name; second part of the key
    FixedText<50> otdel;      // department at the time the trip was entered
    FixedText<250> punktorgp; // destinations and organisations as worded for the order
    FixedText<250> punktorgk; // the same as worded for the travel certificate
    QString punkts;           // destinations of the order wording, joined by ", "
    QString orgs;             // organisations of the order wording, joined by ", "
    quint8 srok = 0;          // days of the trip
    DayCount datn = 0;        // start date (whole day); first part of the key
    DayCount datk = 0;        // end date (whole day)
    FixedText<200> cel;       // purpose
    FixedText<40> tema;       // topic code, or the topic's name when it has no code
    Money sum;                // reported sum; 0 when none
    DayCount datot = 0;       // when the reported sum was entered (with time); 0 when none
    FixedText<6> nomk;        // trip number for the travel certificate; empty when none
    DayCount dat_kom = 0;     // date of the travel certificate; 0 when none

    friend bool operator==(const Tkom &, const Tkom &) = default;
};

// Operation codes of WriteTrip.
enum class WriteTripCode { Append = 1, Update = 3 };
constexpr WriteTripCode kWriteTripAppend = WriteTripCode::Append;
constexpr WriteTripCode kWriteTripUpdate = WriteTripCode::Update;

// Certificate dates before this day (1 January 2001) read as "not set".
DayCount earliestCertificateDate();

// A new record from the current row of the trips table. A table without the field dat_kom
// (an older trips file) gives dat_kom 0; so does a stored date before 1 January 2001.
// An empty sum gives 0.
Tkom TripFromRow(const MemTable &kbm_kom);

// Writes a record into tables.kbm_kom. code 1 appends it; code 3 updates the row whose key is
// (oldDatn, trip.fiokr) with every field of the record, so the key may move. On success the
// trips table is marked changed and true is returned. A vanished row shows "Отсутствует
// корректируемая запись для " + short name; a key that another trip already has (refused by
// the unique index) is reported too; in both cases nothing is changed or marked and false is
// returned. So is a refused commit (another clerk changed the trip meanwhile, the server away,
// the journal's disk full: told through the tables' commit failure handler): the tables are as
// they were and `trip` keeps what the caller gave.
[[nodiscard]] bool WriteTrip(Tables &tables, Messages &messages, WriteTripCode code, Tkom &trip, DayCount oldDatn);

// The position (1 or more) of the trip (datn, fiokr) in the index "first", with kbm_kom
// positioned on it; -1 when there is no such trip.
int FindTrip(Tables &tables, const QString &fiokr, DayCount datn);

// The code of the topic named exactly `text` when it has one; otherwise `text` itself.
QString TopicCode(Tables &tables, const QString &text);
// The name of the first topic (in name order) whose code equals `code` exactly; "" when none.
QString TopicName(Tables &tables, const QString &code);

} // namespace trv
