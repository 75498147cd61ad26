#include "exchange/trip_search.h"

#include "platform/money.h"
#include "platform/text.h"
#include "store/trip_archive.h"

#include <QDate>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace trv {

bool TripFilter::isEmpty() const
{
    return employee.isEmpty() && place.isEmpty() && from == 0 && to == 0 && status == SumStatus::All &&
           nomk.trimmed().isEmpty();
}

namespace {

struct Fields
{
    int fiokr, punktorgp, punktorgk, punkts, orgs, datn, sum, nomk;
    explicit Fields(const MemTable &t)
        : fiokr(t.fieldIndex(u"fiokr"))
        , punktorgp(t.fieldIndex(u"punktorgp"))
        , punktorgk(t.fieldIndex(u"punktorgk"))
        , punkts(t.fieldIndex(u"punkts"))
        , orgs(t.fieldIndex(u"orgs"))
        , datn(t.fieldIndex(u"datn"))
        , sum(t.fieldIndex(u"sum"))
        , nomk(t.fieldIndex(u"nomk"))
    {
    }
};

// A part of a text looked for in the stored code page 1251 bytes, both sides folded to small
// letters by one table, so no row is decoded. Texts that lie back to back in the row are
// scanned in one pass for the first letters in either case (16 places at a time), and only at
// those places is the rest compared, inside the text the place belongs to.
class Needle
{
public:
    explicit Needle(const QString &part)
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const QString small = fromCp1251(QByteArrayView(&c, 1)).toLower();
            const int code = small.size() == 1 ? cp1251Code(small[0]) : -1;
            fold_[b] = quint8(code >= 0 ? code : b);
        }
        possible_ = isCp1251Representable(part);
        for (char c : toCp1251(part))
            bytes_.append(char(fold_[quint8(c)]));
        // The forms of the first letters (up to three) for the scan. Every letter of code
        // page 1251 has at most two forms; a byte with more ends the scanned head.
        for (qsizetype k = 0; k < std::min<qsizetype>(bytes_.size(), kHead); ++k) {
            QByteArray forms;
            for (int b = 0; b < 256; ++b)
                if (fold_[b] == quint8(bytes_[k]))
                    forms.append(char(b));
            if (forms.isEmpty() || forms.size() > 2)
                break;
            formA_[head_] = forms.front();
            formB_[head_] = forms.back();
            ++head_;
        }
    }
    bool empty() const { return bytes_.isEmpty(); }

    // Whether one of `texts` (views into one row, in row order) holds the part.
    bool inAny(const QByteArrayView *texts, int count) const
    {
        if (!possible_)
            return false;
        for (int i = 0; i < count;) {
            if (texts[i].isEmpty()) {
                ++i;
                continue;
            }
            // The run of texts that follow each other in memory: scanned as one.
            int j = i + 1;
            while (j < count && (texts[j].isEmpty() || texts[j].data() == texts[j - 1].data() + texts[j - 1].size()))
                ++j;
            if (scanRun(texts + i, j - i))
                return true;
            i = j;
        }
        return false;
    }

    bool in(QByteArrayView text) const { return inAny(&text, 1); }

private:
    bool matchAt(const char *p, const char *fieldEnd) const
    {
        const qsizetype n = bytes_.size();
        if (fieldEnd - p < n)
            return false;
        for (qsizetype k = 0; k < n; ++k)
            if (char(fold_[quint8(p[k])]) != bytes_[k])
                return false;
        return true;
    }

    // The texts of the run are back to back (empty ones aside): from the first one's start to
    // the last one's end.
    bool scanRun(const QByteArrayView *texts, int count) const
    {
        int last = count - 1;
        while (texts[last].isEmpty())
            --last;
        const char *begin = texts[0].data();
        const char *end = texts[last].data() + texts[last].size();
        int field = 0;
        auto fieldEnd = [&](const char *p) {
            while (texts[field].isEmpty() || p >= texts[field].data() + texts[field].size())
                ++field;
            return texts[field].data() + texts[field].size();
        };
        const char *p = begin;
#if defined(__SSE2__)
        // The first `head_` letters compared at 16 places at once; only where all of them
        // match is the rest compared.
        if (head_ > 0) {
            __m128i a[kHead], b[kHead];
            for (int k = 0; k < head_; ++k) {
                a[k] = _mm_set1_epi8(formA_[k]);
                b[k] = _mm_set1_epi8(formB_[k]);
            }
            // Without a branch per letter (a frequent first letter would make every block a
            // guess the processor loses), 32 places a round where the text is long enough.
            auto places = [&](const char *q) {
                __m128i all = _mm_set1_epi8(char(0xFF));
                for (int k = 0; k < head_; ++k) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + k));
                    all = _mm_and_si128(all, _mm_or_si128(_mm_cmpeq_epi8(v, a[k]), _mm_cmpeq_epi8(v, b[k])));
                }
                return unsigned(_mm_movemask_epi8(all));
            };
            for (; end - p >= 32 + head_ - 1; p += 32) {
                quint64 mask = places(p) | (quint64(places(p + 16)) << 16);
                while (mask) {
                    const char *at = p + __builtin_ctzll(mask);
                    if (matchAt(at, fieldEnd(at)))
                        return true;
                    mask &= mask - 1;
                }
            }
            for (; end - p >= 16 + head_ - 1; p += 16) {
                unsigned mask = places(p);
                while (mask) {
                    const char *at = p + __builtin_ctz(mask);
                    if (matchAt(at, fieldEnd(at)))
                        return true;
                    mask &= mask - 1;
                }
            }
        }
#endif
        const quint8 first = quint8(bytes_[0]);
        for (; p < end; ++p)
            if (fold_[quint8(*p)] == first && matchAt(p, fieldEnd(p)))
                return true;
        return false;
    }

    quint8 fold_[256];
    QByteArray bytes_;
    bool possible_ = true;
    static constexpr int kHead = 3;
    int head_ = 0;                               // how many leading letters the scan compares
    char formA_[kHead] = {}, formB_[kHead] = {}; // their forms
};

} // namespace

QList<Tkom> findTrips(MemTable &kbm_kom, const TripFilter &filter)
{
    QList<Tkom> found;
    if (!kbm_kom.isOpen())
        return found;
    const QString oldIndex = kbm_kom.indexName();
    const int oldRec = kbm_kom.recNo();
    kbm_kom.setIndexName(u"first"_s);
    const Fields f(kbm_kom);
    const int textFields[5] = {f.fiokr, f.punktorgp, f.punktorgk, f.punkts, f.orgs};
    const QString nomk = filter.nomk.trimmed();
    const QByteArray nomkBytes = toCp1251(nomk);
    const bool nomkPossible = isCp1251Representable(nomk);
    const Needle employee(filter.employee);
    const Needle place(filter.place);
    const DayCount from = filter.from != 0 ? wholeDay(filter.from) : 0;
    const DayCount to = filter.to != 0 ? wholeDay(filter.to) : 0;

    // The index starts with the start date: the period's first day is found, not walked to.
    if (from != 0)
        kbm_kom.findNearest({QVariant(from)});
    else
        kbm_kom.first();
    for (; !kbm_kom.eof(); kbm_kom.next()) {
        if (to != 0 && wholeDay(kbm_kom.asDateTime(f.datn)) > to)
            break;
        if (filter.status != SumStatus::All) {
            const bool hasSum = kbm_kom.asCurrency(f.sum) != Money();
            if (hasSum != (filter.status == SumStatus::WithSum))
                continue;
        }
        if (!nomk.isEmpty() && (!nomkPossible || kbm_kom.rawText(f.nomk).trimmed() != nomkBytes))
            continue;
        if (!employee.empty() || !place.empty()) {
            // The name and the four place texts of the row in one lookup.
            QByteArrayView texts[5];
            kbm_kom.rawTexts(textFields, 5, texts);
            if (!employee.empty() && !employee.in(texts[0]))
                continue;
            if (!place.empty() && !place.inAny(texts + 1, 4))
                continue;
        }
        found.append(TripFromRow(kbm_kom));
    }
    kbm_kom.setIndexName(oldIndex);
    if (oldRec > 0)
        kbm_kom.setRecNo(oldRec);
    else
        kbm_kom.first();
    return found;
}

QList<Tkom> findArchivedTrips(MemTable &kbm_kom, const QString &baseDir, const TripFilter &filter,
                              QStringList *problems)
{
    QList<Tkom> found;
    const int fromYear = filter.from != 0 ? dateFromDayCount(filter.from).year() : 0;
    const int toYear = filter.to != 0 ? dateFromDayCount(filter.to).year() : 9999;
    const QString oldIndex = kbm_kom.indexName();
    const int oldRec = kbm_kom.recNo();
    const bool table = kbm_kom.isOpen() && kbm_kom.setIndexName(u"first"_s);
    for (int year : tripArchiveYears(baseDir)) {
        if (year < fromYear || year > toYear)
            continue;
        MemTable arch(u"kbm_kom"_s);
        if (std::optional<QString> problem = loadTripArchive(baseDir, year, arch)) {
            if (problems)
                problems->append(*problem);
            continue;
        }
        for (Tkom &t : findTrips(arch, filter)) {
            // A trip left in both by an interrupted save: the table's version is the one.
            if (table && kbm_kom.findKey({t.datn, t.fiokr.str()}))
                continue;
            found.append(std::move(t));
        }
    }
    if (table) {
        kbm_kom.setIndexName(oldIndex);
        if (oldRec > 0)
            kbm_kom.setRecNo(oldRec);
        else
            kbm_kom.first();
    }
    return found;
}

namespace {

QList<ExportColumn> tripColumns(bool withStart)
{
    QList<ExportColumn> c{{u"Фамилия, И.О."_s, CellKind::Text}};
    if (withStart)
        c.append({u"Дата начала"_s, CellKind::Date});
    c.append({{u"Дата окончания"_s, CellKind::Date},
              {u"Место командирования"_s, CellKind::Text},
              {u"Сумма"_s, CellKind::Money},
              {u"Дата отч."_s, CellKind::Date},
              {u"№ командир."_s, CellKind::Text}});
    return c;
}

QList<QVariant> tripRow(const Tkom &t, bool withStart)
{
    QList<QVariant> r{QString(t.fiokr)};
    if (withStart)
        r.append(t.datn);
    r.append(t.datk);
    r.append(QString(t.punktorgp));
    r.append(t.sum == Money() ? QVariant() : QVariant(t.sum.toDouble()));
    r.append(wholeDay(t.datot));
    r.append(QString(t.nomk));
    return r;
}

} // namespace

ExportTable foundTripsTable(const QList<Tkom> &trips, const QString &title)
{
    ExportTable t;
    t.title = title;
    t.sheetName = u"Командировки"_s;
    t.columns = tripColumns(true);
    t.rows.reserve(trips.size());
    for (const Tkom &k : trips)
        t.rows.append(tripRow(k, true));
    return t;
}

ExportTable tripListTable(const QList<Tkom> &trips, DayCount day)
{
    return tripListTable(trips, day, day);
}

ExportTable tripListTable(const QList<Tkom> &trips, DayCount from, DayCount to)
{
    auto text = [](DayCount d) { return dateFromDayCount(d).toString(u"dd.MM.yyyy"_s); };
    if (wholeDay(from) == wholeDay(to))
        return foundTripsTable(trips, u"Командировки, начинающиеся %1"_s.arg(text(from)));
    return foundTripsTable(trips, u"Командировки, начинающиеся с %1 по %2"_s.arg(text(from), text(to)));
}

} // namespace trv
