#include "store/trip.h"

#include "store/advances.h"

#include "platform/messages.h"

#include <QDate>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

const QString kFirst = u"first"_s;

// The fields a trip is written to, in table order.
const std::array<QString, 15> kTripFields = {
    u"fiokr"_s, u"otdel"_s, u"punktorgp"_s, u"punktorgk"_s, u"punkts"_s, u"orgs"_s, u"srok"_s,    u"datn"_s,
    u"datk"_s,  u"cel"_s,   u"tema"_s,      u"sum"_s,       u"datot"_s,  u"nomk"_s, u"dat_kom"_s,
};

void useFirstIndex(MemTable &t)
{
    if (t.indexName() != kFirst)
        t.setIndexName(kFirst);
}

bool hasEveryTripField(const MemTable &t)
{
    return std::all_of(kTripFields.begin(), kTripFields.end(),
                       [&t](const QString &name) { return t.fieldIndex(name) >= 0; });
}

// An older trips file has no dat_kom. Before the first write into it, the table takes the
// current layout with all its rows (the missing fields empty), so nothing the record holds is
// dropped; the file gets the new layout when the trips table is next saved. Gives the refusal
// when a row does not fit (the table is then left as it was).
QString upgradeTripsLayout(MemTable &t)
{
    MemTable current(t.componentName());
    Tables::defineTable(TableId::Kom, current);
    current.createTable();
    current.setIndexName(kFirst);
    for (t.first(); !t.eof(); t.next()) {
        current.append();
        for (int f = 0; f < current.fieldDefs().size(); ++f) {
            const int from = t.fieldIndex(current.fieldDefs().at(f).name);
            if (from < 0 || t.isNull(from))
                continue;
            switch (current.fieldDefs().at(f).type) {
            case FieldType::String:
                current.setString(f, t.asString(from));
                break;
            case FieldType::DateTime:
                current.setDateTime(f, t.asDateTime(from));
                break;
            case FieldType::Currency:
                current.setCurrency(f, t.asCurrency(from));
                break;
            default:
                current.setInteger(f, t.asInteger(from));
                break;
            }
        }
        if (const PostResult posted = current.post(); !posted)
            return posted.error;
    }
    t.copyFrom(current);
    t.setIndexName(kFirst);
    return {};
}

// Puts every field of the record into the edit buffer (append or edit in progress).
void putTrip(MemTable &t, const Tkom &trip)
{
    t.setString(u"fiokr", trip.fiokr);
    t.setString(u"otdel", trip.otdel);
    t.setString(u"punktorgp", trip.punktorgp);
    t.setString(u"punktorgk", trip.punktorgk);
    t.setString(u"punkts", trip.punkts); // cut to 100 by the field
    t.setString(u"orgs", trip.orgs);     // cut to 150 by the field
    t.setInteger(u"srok", trip.srok);
    t.setDateTime(u"datn", trip.datn);
    t.setDateTime(u"datk", trip.datk);
    t.setString(u"cel", trip.cel);
    t.setString(u"tema", trip.tema);
    t.setCurrency(u"sum", trip.sum);
    t.setDateTime(u"datot", trip.datot);
    t.setString(u"nomk", trip.nomk);
    t.setDateTime(u"dat_kom", trip.dat_kom);
}

// Posts the edit buffer; a refused post is cancelled and reported.
bool postOrReport(MemTable &t, Messages &messages)
{
    const PostResult posted = t.post();
    if (posted)
        return true;
    t.cancel();
    messages.error(posted.error.isEmpty() ? u"Запись не принята таблицей командировок"_s : posted.error);
    return false;
}

} // namespace

DayCount earliestCertificateDate()
{
    return toDayCount(QDate(2001, 1, 1));
}

namespace {

// The field numbers of the trips table, looked up once per layout of the table: the trip list
// reads every trip of a day through TripFromRow, and a name lookup per field per row was most
// of that cost. A field the table lacks (dat_kom in an older file) has number -1.
struct TripFieldNumbers
{
    const MemTable *table = nullptr;
    quint64 stamp = 0;
    int fiokr = -1, otdel = -1, punktorgp = -1, punktorgk = -1, punkts = -1, orgs = -1, srok = -1, datn = -1, datk = -1,
        cel = -1, tema = -1, sum = -1, datot = -1, nomk = -1, dat_kom = -1;

    void lookUp(const MemTable &t)
    {
        table = &t;
        stamp = t.layoutStamp();
        fiokr = t.fieldIndex(u"fiokr");
        otdel = t.fieldIndex(u"otdel");
        punktorgp = t.fieldIndex(u"punktorgp");
        punktorgk = t.fieldIndex(u"punktorgk");
        punkts = t.fieldIndex(u"punkts");
        orgs = t.fieldIndex(u"orgs");
        srok = t.fieldIndex(u"srok");
        datn = t.fieldIndex(u"datn");
        datk = t.fieldIndex(u"datk");
        cel = t.fieldIndex(u"cel");
        tema = t.fieldIndex(u"tema");
        sum = t.fieldIndex(u"sum");
        datot = t.fieldIndex(u"datot");
        nomk = t.fieldIndex(u"nomk");
        dat_kom = t.fieldIndex(u"dat_kom");
    }
};

const TripFieldNumbers &tripFieldNumbers(const MemTable &t)
{
    static TripFieldNumbers numbers;
    if (numbers.table != &t || numbers.stamp != t.layoutStamp())
        numbers.lookUp(t);
    return numbers;
}

QString textAt(const MemTable &t, int field)
{
    return field < 0 ? QString() : t.asString(field);
}

DayCount dateAt(const MemTable &t, int field)
{
    return field < 0 ? 0.0 : t.asDateTime(field);
}

} // namespace

Tkom TripFromRow(const MemTable &kbm_kom)
{
    const MemTable &t = kbm_kom;
    const TripFieldNumbers &f = tripFieldNumbers(t);
    Tkom trip;
    trip.fiokr = textAt(t, f.fiokr);
    trip.otdel = textAt(t, f.otdel);
    trip.punktorgp = textAt(t, f.punktorgp);
    trip.punktorgk = textAt(t, f.punktorgk);
    trip.punkts = textAt(t, f.punkts);
    trip.orgs = textAt(t, f.orgs);
    // The record holds 0..255 days; a stored value outside that range is held at the bound
    // rather than wrapped.
    trip.srok = f.srok < 0 ? 0 : quint8(std::clamp<qint64>(t.asInteger(f.srok), 0, 255));
    trip.datn = dateAt(t, f.datn);
    trip.datk = dateAt(t, f.datk);
    trip.cel = textAt(t, f.cel);
    trip.tema = textAt(t, f.tema);
    trip.sum = (f.sum < 0 || t.isNull(f.sum)) ? Money{} : t.asCurrency(f.sum);
    trip.datot = dateAt(t, f.datot);
    trip.nomk = textAt(t, f.nomk);
    static const DayCount earliest = earliestCertificateDate();
    const DayCount datKom = dateAt(t, f.dat_kom); // 0 when the field is absent
    trip.dat_kom = datKom < earliest ? 0.0 : datKom;
    return trip;
}

namespace {

bool writeTrip(Tables &tables, Messages &messages, WriteTripCode code, Tkom &trip, DayCount oldDatn)
{
    MemTable &t = tables.kbm_kom;
    if (code != kWriteTripAppend && code != kWriteTripUpdate)
        return false;
    if (!hasEveryTripField(t)) {
        if (const QString refused = upgradeTripsLayout(t); !refused.isEmpty()) {
            messages.error(u"Таблица командировок не переведена на новый формат: "_s + refused);
            return false;
        }
    }
    useFirstIndex(t);

    if (code == kWriteTripAppend) {
        t.append();
    } else {
        if (!t.findKey({QVariant(oldDatn), QVariant(trip.fiokr.str())})) {
            messages.error(u"Отсутствует корректируемая запись для "_s + trip.fiokr);
            return false;
        }
        t.edit();
    }
    putTrip(t, trip);
    if (!postOrReport(t, messages))
        return false;
    // The advances are kept by the trip's key: they follow a corrected start date, in the same
    // change as the trip.
    const bool advancesMoved = code == kWriteTripUpdate && moveTripAdvanceRows(tables, trip.fiokr, oldDatn, trip.datn);
    // This commits the trip with its moved advances (on a shared base in one transaction, on a
    // base in files into the journal); a refusal has been told through the tables' commit
    // failure handler and the tables are as they were.
    if (!tables.MarkTableChanged(TableId::Kom))
        return false;
    if (tables.takenNumber() > 0)
        trip.nomk = QString::number(tables.takenNumber());
    // The moved advances went with the trip's commit; this only flags their table.
    return !advancesMoved || tables.MarkTableChanged(TableId::Avans);
}

} // namespace

bool WriteTrip(Tables &tables, Messages &messages, WriteTripCode code, Tkom &trip, DayCount oldDatn)
{
    const bool written = writeTrip(tables, messages, code, trip, oldDatn);
    // A trip refused before its commit takes no number from the shared counter with the next one.
    if (!written)
        tables.takeNumberInNextCommit(false);
    return written;
}

int FindTrip(Tables &tables, const QString &fiokr, DayCount datn)
{
    MemTable &t = tables.kbm_kom;
    useFirstIndex(t);
    if (!t.findKey({QVariant(datn), QVariant(fiokr)}))
        return -1;
    return t.recNo();
}

QString TopicCode(Tables &tables, const QString &text)
{
    MemTable &t = tables.kbm_tema;
    useFirstIndex(t);
    if (t.findKey({QVariant(text)})) {
        const QString kod = t.asString(u"kod");
        if (!kod.isEmpty())
            return kod;
    }
    return text;
}

QString TopicName(Tables &tables, const QString &code)
{
    MemTable &t = tables.kbm_tema;
    useFirstIndex(t);
    const int kod = t.fieldIndex(u"kod");
    const int naim = t.fieldIndex(u"naim");
    if (kod < 0 || naim < 0)
        return {};
    for (t.first(); !t.eof(); t.next()) {
        if (t.asString(kod) == code)
            return t.asString(naim);
    }
    return {};
}

} // namespace trv
