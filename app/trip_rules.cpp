#include "app/trip_rules.h"

#include "platform/daycount.h"
#include "platform/numfmt.h"
#include "platform/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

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

QStringList tripListPeriodTexts()
{
    return {u"на дату"_s, u"эта неделя"_s, u"этот месяц"_s, u"последние 30 дней"_s, u"период"_s};
}

namespace {

const char16_t *const kPeriodKeys[kTripListPeriodCount] = {u"day", u"week", u"month", u"30days", u"period"};

} // namespace

QString tripListPeriodKey(TripListPeriod period)
{
    return QString::fromUtf16(kPeriodKeys[int(period)]);
}

std::optional<TripListPeriod> tripListPeriodFromKey(const QString &key)
{
    const QString k = key.trimmed().toLower();
    for (int i = 0; i < kTripListPeriodCount; ++i)
        if (k == QStringView(kPeriodKeys[i]))
            return TripListPeriod(i);
    return std::nullopt;
}

DayRange tripListRange(TripListPeriod period, QDate listDate, QDate today, QDate typedFrom, QDate typedTo)
{
    switch (period) {
    case TripListPeriod::Day:
        break;
    case TripListPeriod::Week: {
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case TripListPeriod::Month: {
        const QDate first(today.year(), today.month(), 1);
        return {first, first.addDays(today.daysInMonth() - 1)};
    }
    case TripListPeriod::Last30Days:
        return {today.addDays(-29), today};
    case TripListPeriod::Typed:
        if (!typedFrom.isValid() || !typedTo.isValid())
            break;
        return typedFrom <= typedTo ? DayRange{typedFrom, typedTo} : DayRange{typedTo, typedFrom};
    }
    return {listDate, listDate};
}

QString tripListRangeText(const DayRange &range)
{
    if (range.from == range.to)
        return u"начинающиеся %1"_s.arg(shortDate(range.from));
    return u"начинающиеся с %1 по %2"_s.arg(shortDate(range.from), shortDate(range.to));
}

QString emptyTripListHint(TripListPeriod period, const DayRange &range)
{
    const QString find =
        u"Найти командировку по сотруднику, месту или номеру: «Командировки» → «Найти командировки...» (Ctrl+F)."_s;
    if (period == TripListPeriod::Day)
        return u"Командировок, начинающихся %1, нет.\n\nДругой день выберите в поле даты на панели инструментов, "
               u"неделю, месяц или иной период — в поле «Командировки» над списком. "_s.arg(shortDate(range.from)) +
               find;
    return u"Командировок, начинающихся с %1 по %2, нет.\n\nДругой период выберите в поле «Командировки» над "
           u"списком; один день — «на дату» там же и дата на панели инструментов. "_s.arg(shortDate(range.from),
                                                                                          shortDate(range.to)) +
           find;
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
