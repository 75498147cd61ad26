#include "store/trip.h"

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

QString text(const MemTable &t, const QString &name)
{
    const int f = t.fieldIndex(name);
    return f < 0 ? QString() : t.asString(f);
}

DayCount date(const MemTable &t, const QString &name)
{
    const int f = t.fieldIndex(name);
    return f < 0 ? 0.0 : t.asDateTime(f);
}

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

Tkom TripFromRow(const MemTable &kbm_kom)
{
    const MemTable &t = kbm_kom;
    Tkom trip;
    trip.fiokr = text(t, u"fiokr"_s);
    trip.otdel = text(t, u"otdel"_s);
    trip.punktorgp = text(t, u"punktorgp"_s);
    trip.punktorgk = text(t, u"punktorgk"_s);
    trip.punkts = text(t, u"punkts"_s);
    trip.orgs = text(t, u"orgs"_s);
    const int srok = t.fieldIndex(u"srok");
    // The record holds 0..255 days; a stored value outside that range is held at the bound
    // rather than wrapped.
    trip.srok = srok < 0 ? 0 : quint8(std::clamp<qint64>(t.asInteger(srok), 0, 255));
    trip.datn = date(t, u"datn"_s);
    trip.datk = date(t, u"datk"_s);
    trip.cel = text(t, u"cel"_s);
    trip.tema = text(t, u"tema"_s);
    const int sum = t.fieldIndex(u"sum");
    trip.sum = (sum < 0 || t.isNull(sum)) ? Money{} : t.asCurrency(sum);
    trip.datot = date(t, u"datot"_s);
    trip.nomk = text(t, u"nomk"_s);
    const DayCount datKom = date(t, u"dat_kom"_s); // 0 when the field is absent
    trip.dat_kom = datKom < earliestCertificateDate() ? 0.0 : datKom;
    return trip;
}

bool WriteTrip(Tables &tables, Messages &messages, int code, Tkom &trip, DayCount oldDatn)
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
    tables.MarkTableChanged(TableId::Kom);
    return true;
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
