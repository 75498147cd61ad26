#pragma once
// The reported sum of a trip: reading the typed sum, writing it back for the dialog, and the
// closing steps that stamp the report date and write the trip (StoreReportedSum).
#include "platform/money.h"
#include "store/trip.h"

#include <QChar>
#include <QString>

#include <optional>

namespace trv {

class Messages;
class Tables;
class TripListView;

// The sum field's key rule: a typed "," becomes "."; digits and "." pass; anything else is
// dropped (nothing).
std::optional<QChar> sumFieldKey(QChar typed);
// The number field's key rule: digits pass, anything else is dropped.
bool numberFieldKey(QChar typed);

// The number field holds at most this many characters.
constexpr int kTripNumberFieldWidth = 4;

// The sum as the dialog shows it: the shortest decimal with "." and no grouping (1234.5, 1500,
// 0.0312); empty for 0.
QString reportedSumText(Money sum);

struct ParsedSum
{
    std::optional<Money> value;
    QString error; // Russian, names what was typed; set when value is empty
};

// Reads the sum field: a decimal number with "." as its mark (".5" and "5." read too),
// rounded to ten-thousandths of a ruble, halves to even. Anything else — two marks, a lone
// ".", a letter that came in by pasting, a sum too large to keep — gives the message instead.
ParsedSum parseReportedSum(const QString &text);

// The storing of the reported-sum dialog's fields: a trip with a sum gets the current moment as
// its report date, a trip without one loses it; the trip is written back (WriteTrip, code 3, its
// own start date as the key, which marks the trips table changed) and then the trip list's current
// row shows the record. Gives what WriteTrip gave: refused (the row gone, the commit refused), the
// record, its row and the table are as they were.
[[nodiscard]] bool StoreReportedSum(Tables &tables, Messages &messages, TripListView &tripList, Tkom &trip);

} // namespace trv
