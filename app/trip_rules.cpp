#include "app/trip_rules.h"

#include "platform/daycount.h"
#include "platform/numfmt.h"
#include "platform/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

int compareTrips(const Tkom &a, const Tkom &b)
{
    const DayCount da = wholeDay(a.datn);
    const DayCount db = wholeDay(b.datn);
    if (da != db)
        return da < db ? -1 : 1;
    return compareCp1251(a.fiokr.str(), b.fiokr.str());
}

int compareTripsByColumn(const Tkom &a, const Tkom &b, int column)
{
    auto byValue = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int c = 0;
    switch (column) {
    case 0:
        c = compareCp1251(a.fiokr.str(), b.fiokr.str());
        break;
    case 1:
        c = byValue(wholeDay(a.datn), wholeDay(b.datn));
        break;
    case 2:
        c = byValue(wholeDay(a.datk), wholeDay(b.datk));
        break;
    case 3:
        c = compareLocale(a.punktorgp.str(), b.punktorgp.str());
        break;
    case 4:
        c = byValue(a.sum.units, b.sum.units);
        break;
    case 5:
        c = byValue(a.datot, b.datot);
        break;
    case 6: {
        bool okA = false;
        bool okB = false;
        const qint64 na = a.nomk.str().trimmed().toLongLong(&okA);
        const qint64 nb = b.nomk.str().trimmed().toLongLong(&okB);
        if (okA && okB)
            c = byValue(na, nb);
        else if (okA != okB)
            c = okA ? -1 : 1; // numbered trips before unnumbered ones and other texts
        else
            c = compareCp1251(a.nomk.str(), b.nomk.str());
        break;
    }
    default:
        break;
    }
    return c != 0 ? c : compareTrips(a, b);
}

int daysFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

namespace {

int heldDays(qint64 days)
{
    return int(std::clamp<qint64>(days, kMinTripDays, kMaxTripDays));
}

} // namespace

Period periodAfterDaysOrStart(const QString &daysText, QDate start)
{
    // The end follows the days as typed; the days field then shows the span, and holding it to
    // 1..31 moves the end once more: the net effect is the held days.
    const int days = heldDays(daysFromText(daysText));
    return Period{days, start.addDays(days - 1)};
}

Period periodAfterEndChosen(QDate start, QDate end)
{
    if (start > end)
        end = start;
    const int days = heldDays(start.daysTo(end) + 1);
    if (start.daysTo(end) + 1 != days)
        end = start.addDays(days - 1);
    return Period{days, end};
}

bool hasRequiredFields(const EditorValues &v)
{
    return !firstMissingField(v).has_value();
}

std::optional<EditorField> firstMissingField(const EditorValues &v)
{
    const std::pair<const QString *, EditorField> fields[] = {
        {&v.sotr, EditorField::Sotr},   {&v.tn, EditorField::Tn},    {&v.prof, EditorField::Prof},
        {&v.otdel, EditorField::Otdel}, {&v.cel, EditorField::Cel},  {&v.kom, EditorField::Kom},
        {&v.pr, EditorField::Pr},       {&v.tema, EditorField::Tema}};
    for (const auto &[text, field] : fields)
        if (text->trimmed().isEmpty())
            return field;
    return std::nullopt;
}

QString editorFieldCaption(EditorField field)
{
    switch (field) {
    case EditorField::Sotr:
        return u"Сотрудник"_s;
    case EditorField::Tn:
        return u"Таб. №"_s;
    case EditorField::Prof:
        return u"Наименование профессии (должности)"_s;
    case EditorField::Otdel:
        return u"Структурное подразделение"_s;
    case EditorField::Cel:
        return u"Цель командировки"_s;
    case EditorField::Kom:
        return u"В командировку"_s;
    case EditorField::Pr:
        return u"В приказ"_s;
    case EditorField::Tema:
        return u"Расходы отнести на тему"_s;
    }
    return QString();
}

QString missingFieldMessage(EditorField field)
{
    return u"Не вся требуемая информация занесена. Не заполнено поле «%1»."_s.arg(editorFieldCaption(field));
}

QString tripTitle(const Tkom &trip)
{
    QString t = trip.fiokr.str() + u", "_s + formatDate(dateFromDayCount(trip.datn), u"dd.mm.yyyy") + u" – "_s +
                formatDate(dateFromDayCount(trip.datk), u"dd.mm.yyyy");
    if (!trip.nomk.str().trimmed().isEmpty())
        t += u", № "_s + trip.nomk.str().trimmed();
    return t;
}

QString appendToWording(const QString &wording, const QString &place)
{
    if (wording.trimmed().isEmpty())
        return wording + place;
    return wording + u", "_s + place;
}

QString appendToPlaceList(const QString &list, const QString &place)
{
    if (list.isEmpty())
        return place;
    return list + u", "_s + place;
}

namespace {

void putEditorValues(Tkom &t, const EditorValues &v, const QString &temaCode)
{
    t.punktorgp = v.pr;
    t.punktorgk = v.kom;
    t.punkts = v.punkts;
    t.orgs = v.orgs;
    t.srok = quint8(heldDays(v.days));
    t.datn = toDayCount(v.start);
    t.datk = toDayCount(v.end);
    t.cel = v.cel;
    t.tema = temaCode;
}

} // namespace

Tkom newTrip(const EditorValues &v, const Tsotr &sotr, const QString &temaCode, Numbering numbering)
{
    Tkom t;
    t.fiokr = sotr.fiokr.str();
    t.otdel = sotr.otdel.str();
    putEditorValues(t, v, temaCode);
    t.sum = Money{};
    t.datot = 0;
    if (numbering.autoNum && numbering.next) {
        t.nomk = QString::number(*numbering.next);
        ++*numbering.next;
    }
    t.dat_kom = numbering.curDate ? toDayCount(numbering.today) : 0.0;
    return t;
}

Tkom correctedTrip(const Tkom &loaded, const EditorValues &v, const QString &temaCode)
{
    Tkom t = loaded;
    putEditorValues(t, v, temaCode);
    return t;
}

QStringList tripRowCells(const Tkom &trip)
{
    return {
        trip.fiokr.str(),
        shortDate(dateFromDayCount(trip.datn)),
        shortDate(dateFromDayCount(trip.datk)),
        trip.punktorgp.str(),
        !trip.sum.isZero() ? formatMoney(trip.sum, u"###0.00") : QString(),
        trip.datot != 0 ? shortDate(dateFromDayCount(trip.datot)) : QString(),
        trip.nomk.str(),
    };
}

bool allowsSelection(TripSelectionNeed need, int selected)
{
    switch (need) {
    case TripSelectionNeed::ExactlyOne:
        return selected == 1;
    case TripSelectionNeed::AtLeastOne:
        return selected >= 1;
    case TripSelectionNeed::None:
        break;
    }
    return true;
}

} // namespace trv
