#include "registers/numbering.h"

#include "store/trip_archive.h"
#include "templates/templates.h"

#include <QMap>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

constexpr DayCount kMaxTripDays = 256;      // a trip lasts at most 255 days
constexpr DayCount kCertificateAhead = 366; // a certificate is dated at most a year before its trip

// One trip as the check sees it: its number, dates and where it is kept. The name is read only
// for the trips the check lists (`name` below), from the table when `liveRow` is set.
struct Entry
{
    QString nomk; // as stored
    QString fiokr;
    DayCount datn = 0;
    DayCount dat_kom = 0;
    bool archived = false;
    int liveRow = 0; // the row's position in the trips table's "first" order; 0: `fiokr` holds the name
};

int yearOfTrip(const Entry &t)
{
    return dateFromDayCount(wholeDay(t.dat_kom) != 0 ? t.dat_kom : t.datn).year();
}

// The value of a number made of digits only ("000123" is 123); nullopt for anything else and
// for numbers too long to be a certificate number.
std::optional<qint64> numberOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// The day a number was given: the certificate date, or the start date without one (as the
// journal files a trip).
DayCount givenOn(const Entry &t)
{
    return wholeDay(wholeDay(t.dat_kom) != 0 ? t.dat_kom : t.datn);
}

struct Given
{
    qint64 n = 0;
    DayCount day = 0;
    int year = 0;
    const Entry *trip = nullptr;
};

// One run of the numbering: the numbers handed out one after another from `start` until the
// counter was set back.
struct Run
{
    qint64 start = 0;
    qint64 lowest = 0, highest = 0;
    QMap<qint64, QList<const Given *>> byNumber;
    bool afterReset = false;  // it began below numbers given before it
    bool fromCounter = false; // it began at the configured start, above the numbers before it
    int firstYear = 0;        // the year its first number was given

    void add(const Given &g)
    {
        if (byNumber.isEmpty()) {
            lowest = highest = g.n;
            firstYear = g.year;
        }
        lowest = std::min(lowest, g.n);
        highest = std::max(highest, g.n);
        byNumber[g.n].append(&g);
    }
    // A number that goes on with the run: above all of it, or one of its own holes (numbers
    // are not always dated in the order they were given).
    bool takes(qint64 n) const { return n > highest || (n >= lowest && !byNumber.contains(n)); }
};

// The year the first of the trips with one number was given in.
int yearGiven(const QList<const Given *> &same)
{
    const Given *first = same.first();
    for (const Given *g : same)
        if (g->day < first->day)
            first = g;
    return first->year;
}

// The runs of the numbering, in the order the numbers were given. Where the counter was set back
// is not written down anywhere, so it is read from the numbers: a number that neither goes on
// with the run nor fills a hole of it starts a new run when the number given next does the same
// and is higher (the numbering starts over: 1, 2 after 250), or, given last, when it is 1 or the
// configured start. A number that starts over alone is a number given twice. The configured
// start `start` (the counter «Начинать с №»; 0 when unknown) belongs to the numbering of now:
// it begins a run where the numbers jump over it and none given later is below it, and it is
// the first number of the last run when no number below it is in that run, so that a deleted
// first number is found. The other runs begin at their lowest number.
QList<Run> runsOf(std::vector<Given> &given, int year, qint64 start)
{
    std::stable_sort(given.begin(), given.end(), [](const Given &a, const Given &b) {
        if (a.day != b.day)
            return a.day < b.day;
        return a.n < b.n;
    });
    // The lowest number from each place on: the configured start belongs to the numbering of
    // now, which no later number goes below.
    std::vector<qint64> lowestFrom(given.size() + 1, std::numeric_limits<qint64>::max());
    for (size_t k = given.size(); k-- > 0;)
        lowestFrom[k] = std::min(lowestFrom[k + 1], given[k].n);
    QList<Run> runs;
    for (size_t k = 0; k < given.size(); ++k) {
        const Given &g = given[k];
        if (runs.isEmpty()) {
            runs.append(Run{});
            runs.back().add(g);
            continue;
        }
        Run &cur = runs.back();
        if (start > 0 && cur.highest + 1 < start && start <= lowestFrom[k]) {
            Run r;
            r.fromCounter = true;
            r.add(g);
            runs.append(r);
            continue;
        }
        if (cur.takes(g.n)) {
            cur.add(g);
            continue;
        }
        bool over;
        if (k + 1 < given.size()) {
            const qint64 m = given[k + 1].n;
            over = m > g.n && !cur.takes(m);
        } else {
            over = g.n == 1 || g.n == start;
        }
        if (!over) {
            cur.add(g);
            continue;
        }
        Run r;
        r.afterReset = true;
        r.add(g);
        runs.append(r);
    }
    for (qsizetype i = 0; i < runs.size(); ++i) {
        Run &r = runs[i];
        r.start = r.fromCounter ? start : r.lowest;
        const bool last = i + 1 == runs.size();
        if (last && start > 0 && start < r.lowest && (r.afterReset || r.firstYear >= year))
            r.start = start;
    }
    return runs;
}

bool byDate(const NumberingRow &a, const NumberingRow &b)
{
    if (a.datn != b.datn)
        return a.datn < b.datn;
    return a.fiokr < b.fiokr;
}

} // namespace

QString numberingKindText(NumberingRow::Kind kind)
{
    switch (kind) {
    case NumberingRow::Gap:
        return u"Пропущен номер"_s;
    case NumberingRow::Twice:
        return u"Номер выдан дважды"_s;
    case NumberingRow::NotNumber:
        return u"Номер не является числом"_s;
    case NumberingRow::NoNumber:
        break;
    }
    return u"Нет номера при дате удостоверения"_s;
}

namespace {

// The check over `trips` (of every year at hand); `name` gives a listed trip's name.
template<class Name> NumberingCheck checkEntries(const std::vector<Entry> &trips, int year, int start, Name &&name)
{
    NumberingCheck c;
    c.year = year;
    QList<NumberingRow> others;
    auto rowOf = [&](NumberingRow::Kind kind, const Entry &t) {
        NumberingRow r;
        r.kind = kind;
        r.nomk = t.nomk;
        r.fiokr = name(t);
        r.datn = t.datn;
        r.dat_kom = t.dat_kom;
        r.archived = t.archived;
        return r;
    };
    // Every number that is a number, of every year read: the numbering runs on across years.
    std::vector<Given> given;
    given.reserve(size_t(trips.size()));
    for (const Entry &t : trips) {
        const int y = yearOfTrip(t);
        const QString nomk = t.nomk.trimmed();
        const std::optional<qint64> n = numberOf(nomk);
        if (n)
            given.push_back({*n, givenOn(t), y, &t});
        if (y != year)
            continue;
        ++c.trips;
        if (nomk.isEmpty()) {
            if (wholeDay(t.dat_kom) != 0) {
                ++c.noNumber;
                others.append(rowOf(NumberingRow::NoNumber, t));
            }
            continue;
        }
        ++c.numbered;
        if (n) {
            c.lowest = c.lowest == 0 && c.highest == 0 ? *n : std::min(c.lowest, *n);
            c.highest = std::max(c.highest, *n);
        } else {
            ++c.notNumbers;
            others.append(rowOf(NumberingRow::NotNumber, t));
        }
    }
    const QList<Run> runs = runsOf(given, year, start);

    // Numbers skipped, one row per stretch of them, in the year the number after them was given.
    for (const Run &run : runs) {
        qint64 expected = run.start;
        for (auto it = run.byNumber.cbegin(); it != run.byNumber.cend(); ++it) {
            if (it.key() > expected && yearGiven(it.value()) == year) {
                NumberingRow r;
                r.kind = NumberingRow::Gap;
                const qint64 a = expected, b = it.key() - 1;
                r.nomk = a == b ? QString::number(a) : u"%1–%2"_s.arg(a).arg(b);
                c.gaps = int(std::min<qint64>(qint64(c.gaps) + (b - a + 1), 1'000'000'000));
                c.rows.append(r);
            }
            expected = std::max(expected, it.key() + 1);
        }
    }
    // Numbers given twice within one run of the numbering, when one of them was given this year.
    for (const Run &run : runs) {
        for (auto it = run.byNumber.cbegin(); it != run.byNumber.cend(); ++it) {
            const QList<const Given *> &same = it.value();
            if (same.size() < 2 ||
                std::none_of(same.begin(), same.end(), [year](const Given *g) { return g->year == year; }))
                continue;
            ++c.twice;
            QList<NumberingRow> rows;
            for (const Given *g : same)
                rows.append(rowOf(NumberingRow::Twice, *g->trip));
            std::sort(rows.begin(), rows.end(), byDate);
            c.rows += rows;
        }
    }
    std::stable_sort(others.begin(), others.end(), [](const NumberingRow &a, const NumberingRow &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return byDate(a, b);
    });
    c.rows += others;
    return c;
}

} // namespace

NumberingCheck checkNumbering(const QList<NumberedTrip> &trips, int year, int start)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(trips.size()));
    for (const NumberedTrip &t : trips)
        entries.push_back({t.trip.nomk.str(), t.trip.fiokr.str(), t.trip.datn, t.trip.dat_kom, t.archived, 0});
    return checkEntries(entries, year, start, [](const Entry &e) { return e.fiokr; });
}

NumberingCheck checkNumbering(Tables &tables, int year, int start)
{
    std::vector<Entry> entries;
    MemTable &kom = tables.kbm_kom;
    const QString keep = kom.indexName();
    const int oldRec = kom.recNo();
    // The trips of the year and of the years next to it (the numbering runs on across years),
    // reached through the start-date order. A trip belongs to the year of its certificate date,
    // given up to a year before its start or during the trip: the walk takes in that much more
    // on each side. Only the number and the dates are read; the name only of the trips the
    // check lists.
    const bool open = kom.isOpen() && kom.setIndexName(u"first"_s);
    if (open) {
        const int nomk = kom.fieldIndex(u"nomk"), datn = kom.fieldIndex(u"datn"), datKom = kom.fieldIndex(u"dat_kom");
        const DayCount from = toDayCount(QDate(year - 1, 1, 1)) - kMaxTripDays,
                       to = toDayCount(QDate(year + 2, 1, 1)) + kCertificateAhead;
        const DayCount earliest = earliestCertificateDate();
        for (kom.findNearest({QVariant(from)}); !kom.eof(); kom.next()) {
            Entry e;
            e.datn = kom.asDateTime(datn);
            if (e.datn >= to)
                break;
            // As a trip reads it: a certificate date before the earliest one possible is none.
            e.dat_kom = datKom >= 0 ? kom.asDateTime(datKom) : 0;
            if (e.dat_kom < earliest)
                e.dat_kom = 0;
            if (const int y = yearOfTrip(e); y < year - 1 || y > year + 1)
                continue;
            e.nomk = kom.asString(nomk);
            e.liveRow = kom.recNo();
            entries.push_back(std::move(e));
        }
    }
    QString unread;
    const QString archiveDir = tables.archiveBaseDir(&unread);
    ArchivedTrips archived = readArchivedTrips(kom, archiveDir, year - 1, year + 1);
    for (const Tkom &t : archived.trips)
        entries.push_back({t.nomk.str(), t.fiokr.str(), t.datn, t.dat_kom, true, 0});
    const int fiokr = kom.fieldIndex(u"fiokr");
    NumberingCheck c = checkEntries(entries, year, start, [&](const Entry &e) {
        if (e.liveRow <= 0 || fiokr < 0 || !kom.setRecNo(e.liveRow))
            return e.fiokr;
        return kom.asString(fiokr);
    });
    if (open) {
        kom.setIndexName(keep);
        if (oldRec > 0)
            kom.setRecNo(oldRec);
        else
            kom.first();
    }
    if (!unread.isEmpty())
        c.problems << unread;
    c.problems += archived.problems;
    return c;
}

QString numberingTotalsText(const NumberingCheck &c)
{
    QString t = u"Командировок за год: %1, из них с номером: %2."_s.arg(c.trips).arg(c.numbered);
    if (c.highest > 0 || c.lowest > 0)
        t += u" Номера с %1 по %2."_s.arg(c.lowest).arg(c.highest);
    return t;
}

QString numberingFindingsText(const NumberingCheck &c)
{
    QStringList parts;
    if (c.gaps)
        parts << u"пропущено номеров: %1"_s.arg(c.gaps);
    if (c.twice)
        parts << u"номеров, выданных дважды: %1"_s.arg(c.twice);
    if (c.notNumbers)
        parts << u"номеров не числом: %1"_s.arg(c.notNumbers);
    if (c.noNumber)
        parts << u"удостоверений с датой без номера: %1"_s.arg(c.noNumber);
    QString t = parts.isEmpty() ? u"Замечаний нет."_s : u"Замечания: "_s + parts.join(u"; "_s) + u'.';
    for (const QString &p : c.problems)
        t += u"\n"_s + p;
    return t;
}

NumberingReport::NumberingReport()
    : rep_nomer(u"rep_nomer"_s, templates::resourcePath(u"rep_nomer"_s))
{
    rep_nomer.setValueProvider([this](const QString &n) { return rep_nomerGetValue(n); });
    rep_nomer.setDataset(u"frUserDatasetNomer"_s, {[this] { cursor_ = 0; }, [this] { ++cursor_; },
                                                   [this] { return cursor_ >= check_.rows.size(); }});
}

void NumberingReport::setCheck(NumberingCheck check)
{
    check_ = std::move(check);
    cursor_ = 0;
}

std::optional<report::Value> NumberingReport::rep_nomerGetValue(const QString &name) const
{
    auto date = [](DayCount d) { return wholeDay(d) == 0 ? QString() : dateFromDayCount(d).toString(u"dd.MM.yyyy"_s); };
    if (name == u"god"_s)
        return QString::number(check_.year);
    if (name == u"itogi"_s)
        return numberingTotalsText(check_);
    if (name == u"zamech"_s)
        return numberingFindingsText(check_);
    if (cursor_ < 0 || cursor_ >= check_.rows.size())
        return std::nullopt;
    const NumberingRow &r = check_.rows[cursor_];
    if (name == u"n_pp"_s)
        return qint64(cursor_ + 1);
    if (name == u"vid"_s)
        return numberingKindText(r.kind);
    if (name == u"nomk"_s)
        return r.nomk;
    if (name == u"fio"_s)
        return r.fiokr;
    if (name == u"datn"_s)
        return date(r.datn);
    if (name == u"dat_kom"_s)
        return date(r.dat_kom);
    if (name == u"gde"_s)
        return r.kind == NumberingRow::Gap ? QString() : r.archived ? u"архив"_s : u"таблица"_s;
    return std::nullopt;
}

} // namespace trv
