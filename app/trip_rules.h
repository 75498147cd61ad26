#pragma once
// The rules of the trip editor and the trip list, without widgets: the trip order, the
// period rule, the required fields, the place wordings, building a new trip and correcting a
// loaded one, the texts of a trip-list row, and which trip commands a selection allows.
#include "refbooks/employee.h"
#include "store/trip.h"
#include "store/trip_order.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

// ---- the period: end = start + days - 1, 1 <= days <= 31

constexpr int kMinTripDays = 1;
constexpr int kMaxTripDays = 31;

struct Period
{
    int days = 1;
    QDate end;
    friend bool operator==(const Period &, const Period &) = default;
};

// The days field as a number: text that is not a number reads as 1.
int daysFromText(const QString &text);
// The days field or the start date changed: the days held to 1..31, end = start + days - 1.
Period periodAfterDaysOrStart(const QString &daysText, QDate start);
// The end date's calendar closed: an end before the start becomes the start; the days are the
// span held to 1..31, and a span longer than 31 days pulls the end back to start + 30.
Period periodAfterEndChosen(QDate start, QDate end);

// ---- the editor's values

struct EditorValues
{
    QString sotr;   // Edit_sotr: full name
    QString tn;     // Edit_tn: personnel number
    QString prof;   // Edit_prof
    QString otdel;  // Edit_otdel
    QString pr;     // Edit_pr: the order wording
    QString kom;    // Edit_kom: the certificate wording
    QString punkts; // destinations put into the order wording
    QString orgs;   // organisations put into the order wording
    int days = 1;   // SE1
    QDate start;    // DTP1
    QDate end;      // DTP2
    QString cel;    // CB3
    QString tema;   // CB4 (the topic's name or free text)
};

// The eight fields that must hold text (blanks around it do not count), in the order they
// are checked: Edit_sotr, Edit_tn, Edit_prof, Edit_otdel, CB3, Edit_kom, Edit_pr, CB4.
bool hasRequiredFields(const EditorValues &v);

// The fields of that check, in its order.
enum class EditorField { Sotr, Tn, Prof, Otdel, Cel, Kom, Pr, Tema };
// The first of them that is empty; nullopt when all hold text.
std::optional<EditorField> firstMissingField(const EditorValues &v);
// The field's caption on the screen: "Цель командировки", "В приказ".
QString editorFieldCaption(EditorField field);
// "Не вся требуемая информация занесена" with the empty field named after it.
QString missingFieldMessage(EditorField field);

// The trip as a question names it: "Иванов И.И., 16.03.2024 – 17.03.2024, № 41" (no number
// when it has none).
QString tripTitle(const Tkom &trip);

// A place put into a wording: ", " first when the wording holds more than blanks.
QString appendToWording(const QString &wording, const QString &place);
// A place added to a place list: ", " first when the list is not empty.
QString appendToPlaceList(const QString &list, const QString &place);

// Numbering of new trips (the settings "auto", "num" and "cur_date").
struct Numbering
{
    bool autoNum = false; // a new trip takes the next number
    int *next = nullptr;  // the next number, raised when one is taken
    bool curDate = false; // the certificate is dated today
    QDate today;
};

// A new trip for the employee `sotr` from the editor's values; `temaCode` is the topic as it is
// stored (TopicCode of the topic text). Takes a number when numbering is on and raises it.
Tkom newTrip(const EditorValues &v, const Tsotr &sotr, const QString &temaCode, Numbering numbering);
// The loaded trip with the editor's values put in: wordings, place lists, days, dates, purpose
// and topic. The employee, the reported sum and its date, the number and the certificate date
// stay as they were.
Tkom correctedTrip(const Tkom &loaded, const EditorValues &v, const QString &temaCode);

// ---- the trip list's rows

// The seven cells of a trip's row: short name, start, end (short date format), the order
// wording, the sum ("###0.00", empty when 0), the report date (empty when 0), the number.
QStringList tripRowCells(const Tkom &trip);

// The order of a column the clerk sorts by: compareTripsByColumn (store/trip_order.h).

// ---- which trips the list shows

// The choice above the trip list: the trips starting on the list date (the toolbar's date), or
// those starting in a period.
enum class TripListPeriod { Day, Week, Month, Last30Days, Typed };
constexpr int kTripListPeriodCount = 5;

// The choice's texts, in the order of TripListPeriod.
QStringList tripListPeriodTexts();
// How a choice is kept in trv.ini: "day", "week", "month", "30days", "period"; a text that is
// none of them reads as nothing.
QString tripListPeriodKey(TripListPeriod period);
std::optional<TripListPeriod> tripListPeriodFromKey(const QString &key);

// Start days, both included.
struct DayRange
{
    QDate from;
    QDate to;
    bool contains(DayCount day) const { return day >= toDayCount(from) && day <= toDayCount(to); }
    friend bool operator==(const DayRange &, const DayRange &) = default;
};
// The start days a choice shows: the list date; Monday to Sunday of today's week; the first to
// the last day of today's month; today and the 29 days before it; the typed dates (the earlier
// of the two first).
DayRange tripListRange(TripListPeriod period, QDate listDate, QDate today, QDate typedFrom, QDate typedTo);
// What the list shows, after the choice: "начинающиеся 16.03.2024", "начинающиеся с 11.03.2024
// по 17.03.2024".
QString tripListRangeText(const DayRange &range);
// The advice of an empty list while the base has trips: which days it shows and how to see
// others.
QString emptyTripListHint(TripListPeriod period, const DayRange &range);

// ---- which trip commands the selection allows

enum class TripSelectionNeed {
    None,       // always available
    ExactlyOne, // commands on one trip: correcting, deleting, a certificate, a reported sum
    AtLeastOne, // commands on the selection: the order, printing
};
// Available with `selected` rows selected.
bool allowsSelection(TripSelectionNeed need, int selected);

} // namespace trv
