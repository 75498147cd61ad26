#include "store/server_base.h"

#include "platform/atomic_file.h"

#include "platform/daycount.h"
#include "platform/money.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "store/trip_archive.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUuid>

#include <atomic>
#include <limits>
#include <numeric>
#include <thread>
#include <utility>

#include <cstring>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// Every table of the base, in the file-list order: the nine of trips and reference books, then
// the money side's (their tables came with the second version of the schema).
constexpr TableId kAll[kAllTableCount] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                                          TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                                          TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};
constexpr TableId kMoneySide[] = {TableId::Avans, TableId::Norm, TableId::Kalend};
// The archive of old trips (the yearly archive files of the file mode): the trips table's fields,
// one row per trip by its key; the third version of the schema brought it.
constexpr const char *kArchiveSql = "kom_arch";
// The payments of the archived trips (the yearly payments files of the file mode): the advances
// table's fields, one row per payment; the fourth version of the schema brought it.
constexpr const char *kAdvanceArchiveSql = "avans_arch";
// Above this many trips archived at once, the other copies read the base again instead of
// applying each trip's going.
constexpr qint64 kPrunedOneByOne = 2000;

// The lock every writing transaction takes first: commits follow one another, so the log's
// numbers are in commit order and a reader of a snapshot misses none.
constexpr const char *kLockSql = "SELECT pg_advisory_xact_lock(2929)";
// A transaction that replaces whole tables: the triggers log one entry for it (every copy reads
// everything again) instead of each row.
constexpr const char *kBulkSql = "SELECT set_config('trv.bulk', 'on', true)";
// A restore: the triggers' entry for it carries the restore mark in `after` (kRestoreMark).
constexpr const char *kRestoreSql = "SELECT set_config('trv.restore', 'on', true)";

// The whole base moved, read or replaced in one statement may take longer than the statement
// limit of the connection; the lock limit stays.
constexpr const char *kNoStatementLimitSql = "SET LOCAL statement_timeout = 0";

// What the log entry of a restore holds in `after` (the text of its jsonb).
const QString kRestoreMark = u"\"restore\""_s;

// The highest certificate number among the trips on the server: the numbers that are whole
// numbers (a number typed by hand may hold other text), as highestTripNumber reads them.
constexpr const char *kHighestNumberSql =
    "SELECT coalesce(max(btrim(nomk)::bigint), 0) FROM kom WHERE btrim(nomk) ~ '^[0-9]{1,9}$'";

// A log entry as a stamp keeps it: its time (microseconds) and a digest of what it holds. Two
// entries of one number (a log restored from a dump hands the numbers after the dump out again)
// differ in it.
constexpr const char *kEntrySql =
    "(extract(epoch FROM at) * 1000000)::bigint::text || ' ' || md5(concat_ws('|', tbl::text, op::text, client, "
    "by_role, coalesce(before::text, '-'), coalesce(after::text, '-')))";

const QList<FieldDef> &fieldsOf(TableId id)
{
    static const std::array<QList<FieldDef>, kAllTableCount> all = [] {
        std::array<QList<FieldDef>, kAllTableCount> a;
        for (TableId t : kAll) {
            MemTable m;
            Tables::defineTable(t, m);
            m.createTable();
            a[size_t(t)] = m.fieldDefs();
        }
        return a;
    }();
    return all[size_t(id)];
}

// The fields that identify a row on the server.
QStringList keyOf(TableId id)
{
    switch (id) {
    case TableId::Sotr:
        return {u"fiokr"_s};
    case TableId::Kom:
        return {u"datn"_s, u"fiokr"_s};
    case TableId::Punkt:
    case TableId::Org:
    case TableId::Tema:
    case TableId::Cel:
        return {u"naim"_s};
    case TableId::Prof:
        return {u"dolgn"_s};
    case TableId::Otdel:
        return {u"otdel"_s};
    case TableId::Avans:
        return {u"fiokr"_s, u"datn"_s, u"npl"_s};
    case TableId::Norm:
        return {u"punkt"_s, u"zagr"_s};
    case TableId::Kalend:
        return {u"data"_s};
    case TableId::Rash:
        break;
    }
    return {u"kod"_s};
}

int fieldNo(TableId id, const QString &name)
{
    const QList<FieldDef> &f = fieldsOf(id);
    for (int i = 0; i < f.size(); ++i)
        if (f[i].name == name)
            return i;
    return -1;
}

QString columnType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::String:
        return u"varchar(%1)"_s.arg(f.size);
    case FieldType::Smallint:
        return u"smallint"_s;
    case FieldType::DateTime:
        return u"double precision"_s;
    case FieldType::Currency:
        return u"bigint"_s;
    case FieldType::AutoInc:
    case FieldType::Integer:
        break;
    }
    return u"integer"_s;
}

QString columnList(TableId id)
{
    QStringList names;
    for (const FieldDef &f : fieldsOf(id))
        names << f.name;
    return names.join(u", "_s);
}

QByteArray sql(const QString &s)
{
    return s.toUtf8();
}

// "c1 = $k AND ..." for the key of a row (NULL keys as IS NULL), then every column's value by
// IS NOT DISTINCT FROM: the row is still what this copy loaded. Parameters from `first`.
QString rowMatch(TableId id, const QVariantList &row, QVariantList &params, int first)
{
    QStringList parts;
    int n = first;
    const QList<FieldDef> &f = fieldsOf(id);
    for (const QString &k : keyOf(id)) {
        const int i = fieldNo(id, k);
        const QVariant v = ServerBase::toParam(f[i].type, row.value(i));
        if (!v.isValid()) {
            parts << k + u" IS NULL"_s;
            continue;
        }
        parts << u"%1 = $%2"_s.arg(k).arg(n++);
        params << v;
    }
    QStringList cols;
    QStringList vals;
    for (int i = 0; i < f.size(); ++i) {
        cols << f[i].name;
        vals << u"$%1::%2"_s.arg(n++).arg(columnType(f[i]));
        params << ServerBase::toParam(f[i].type, row.value(i));
    }
    parts << u"(%1) IS NOT DISTINCT FROM (%2)"_s.arg(cols.join(u", "_s), vals.join(u", "_s));
    return parts.join(u" AND "_s);
}

QString keyWhere(TableId id, const QVariantList &row, QVariantList &params, int first)
{
    QStringList parts;
    int n = first;
    const QList<FieldDef> &f = fieldsOf(id);
    for (const QString &k : keyOf(id)) {
        const int i = fieldNo(id, k);
        const QVariant v = ServerBase::toParam(f[i].type, row.value(i));
        if (!v.isValid()) {
            parts << k + u" IS NULL"_s;
            continue;
        }
        parts << u"%1 = $%2"_s.arg(k).arg(n++);
        params << v;
    }
    return parts.join(u" AND "_s);
}

QVariantList rowOfJson(TableId id, const QString &json)
{
    QVariantList out;
    if (json.isEmpty())
        return out;
    const QJsonArray a = QJsonDocument::fromJson(json.toUtf8()).array();
    const QList<FieldDef> &f = fieldsOf(id);
    for (int i = 0; i < f.size(); ++i) {
        const QJsonValue v = a.at(i);
        out << ServerBase::fromText(f[i].type, v.toString(), v.isNull() || v.isUndefined());
    }
    return out;
}

QString unescapeCopy(const char *p, int n)
{
    QByteArray out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (p[i] != '\\' || i + 1 >= n) {
            out += p[i];
            continue;
        }
        const char c = p[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

// One row of COPY's text format into the table's own encoding (fields in table order).
class RowDecoder
{
public:
    explicit RowDecoder(const QList<FieldDef> &fields)
        : f_(fields)
        , texts_(size_t(fields.size()))
        , numbers_(size_t(fields.size()))
        , raw_(size_t(fields.size()))
    {
    }
    QByteArray operator()(const char *data, int size)
    {
        int end = size;
        if (end > 0 && data[end - 1] == '\n')
            --end;
        int field = 0;
        int start = 0;
        for (int i = 0; i <= end && field < f_.size(); ++i) {
            if (i < end && data[i] != '\t')
                continue;
            const int len = i - start;
            const size_t k = size_t(field);
            raw_[k] = {};
            const bool null = len == 0 || (len == 2 && data[start] == '\\' && data[start + 1] == 'N');
            if (!null) {
                const QByteArrayView v(data + start, len);
                switch (f_[field].type) {
                case FieldType::String:
                    texts_[k] = v.contains('\\') ? toCp1251(unescapeCopy(data + start, len)) : utf8ToCp1251(v);
                    raw_[k] = {texts_[k].constData(), int(texts_[k].size())};
                    break;
                case FieldType::DateTime: {
                    const double day = v.toDouble();
                    std::memcpy(&numbers_[k], &day, 8);
                    raw_[k] = {reinterpret_cast<const char *>(&numbers_[k]), 8};
                    break;
                }
                default:
                    numbers_[k] = v.toLongLong();
                    if (f_[field].type == FieldType::Smallint)
                        numbers_[k] = std::clamp<qint64>(numbers_[k], -32768, 32767);
                    raw_[k] = {reinterpret_cast<const char *>(&numbers_[k]), 8};
                }
            }
            ++field;
            start = i + 1;
        }
        return MemTable::encodeRaw(raw_.data(), int(raw_.size()));
    }
    // The last row's field `k`: whether it was null, its number (a date's day count), its text
    // in code page 1251.
    bool isNull(int k) const { return raw_[size_t(k)].data == nullptr; }
    double day(int k) const
    {
        double d = 0;
        std::memcpy(&d, &numbers_[size_t(k)], 8);
        return d;
    }
    const QByteArray &text(int k) const { return texts_[size_t(k)]; }

private:
    const QList<FieldDef> &f_;
    std::vector<QByteArray> texts_;
    std::vector<qint64> numbers_;
    std::vector<MemTable::RawField> raw_;
};

// The trips' rows with the key of their index "first" (start date, short name) beside them: the
// names as numbers into a list of the distinct names.
struct KeyedTrips
{
    std::vector<QByteArray> rows;
    std::vector<double> days; // -inf for no date
    std::vector<int> names;   // -1 for no name
    std::vector<QByteArray> distinct;
    QHash<QByteArray, int> numberOf;

    void add(QByteArray row, const RowDecoder &d, int datn, int fiokr)
    {
        rows.push_back(std::move(row));
        days.push_back(d.isNull(datn) ? -std::numeric_limits<double>::infinity() : d.day(datn));
        int name = -1;
        if (!d.isNull(fiokr)) {
            auto it = numberOf.constFind(d.text(fiokr));
            if (it == numberOf.constEnd()) {
                it = numberOf.insert(d.text(fiokr), int(distinct.size()));
                distinct.push_back(d.text(fiokr));
            }
            name = *it;
        }
        names.push_back(name);
    }
};

// Puts the trips in the order of their index "first" as the table compares it (a date by its
// number, no date first; a name under the user's locale, none first): the few thousand distinct
// names are ranked once under the locale, and the million rows are then sorted by numbers. The
// table still checks the order it is given (MemTable::replaceRows), so this spares it only the
// sort under the locale, which it would otherwise do row against row.
void orderTrips(std::vector<KeyedTrips> &parts, std::vector<QByteArray> &rows)
{
    QHash<QByteArray, int> global;
    std::vector<QByteArray> distinct;
    for (KeyedTrips &p : parts)
        for (const QByteArray &name : p.distinct)
            if (!global.contains(name)) {
                global.insert(name, int(distinct.size()));
                distinct.push_back(name);
            }
    std::vector<int> byName(distinct.size());
    {
        std::vector<QString> texts;
        texts.reserve(distinct.size());
        for (const QByteArray &name : distinct)
            texts.push_back(fromCp1251(name));
        std::vector<int> ranked(distinct.size());
        for (size_t i = 0; i < ranked.size(); ++i)
            ranked[i] = int(i);
        std::sort(ranked.begin(), ranked.end(),
                  [&](int a, int b) { return compareLocale(texts[size_t(a)], texts[size_t(b)]) < 0; });
        for (size_t r = 0; r < ranked.size(); ++r)
            byName[size_t(ranked[r])] = int(r);
    }
    size_t total = 0;
    for (const KeyedTrips &p : parts)
        total += p.rows.size();
    std::vector<double> days;
    std::vector<int> ranks;
    days.reserve(total);
    ranks.reserve(total);
    for (const KeyedTrips &p : parts)
        for (size_t i = 0; i < p.rows.size(); ++i) {
            days.push_back(p.days[i]);
            const int local = p.names[i];
            ranks.push_back(local < 0 ? -1 : byName[size_t(global.value(p.distinct[size_t(local)]))]);
        }
    std::vector<quint32> order(total);
    for (size_t i = 0; i < total; ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return days[a] != days[b] ? days[a] < days[b] : ranks[a] < ranks[b];
    });
    std::vector<QByteArray *> all;
    all.reserve(total);
    for (KeyedTrips &p : parts)
        for (QByteArray &r : p.rows)
            all.push_back(&r);
    rows.reserve(total);
    for (quint32 i : order)
        rows.push_back(std::move(*all[i]));
}

} // namespace

namespace {

// A connection of a stream of its own, read only, in the snapshot another transaction exported.
bool openInSnapshot(PgConnection &c, const PgParams &params, const QByteArray &snapshot)
{
    const QByteArray set = "SET TRANSACTION SNAPSHOT '" + snapshot + "'";
    return c.open(params) && c.execOk("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") && c.execOk(set.constData());
}

// The trips' pages that stream `s` of `streams` reads (the last one to the table's end).
QString pageRange(qint64 blocks, int s, int streams)
{
    QString range = u"ctid >= '(%1,0)'::tid"_s.arg(blocks * s / streams);
    if (s + 1 < streams)
        range += u" AND ctid < '(%1,0)'::tid"_s.arg(blocks * (s + 1) / streams);
    return range;
}

} // namespace

bool ServerBase::exportTripsSnapshot(int streams, QByteArray &name, qint64 &blocks)
{
    PgResult snapshot = conn_.exec("SELECT pg_export_snapshot()");
    PgResult pages = conn_.exec("SELECT pg_relation_size('kom') / current_setting('block_size')::bigint");
    if (!snapshot || !pages)
        return false;
    // The snapshot's name and the page numbers go into the statements' text (SET TRANSACTION
    // SNAPSHOT and COPY take no parameters): the name comes from the server and is held to its
    // shape, the numbers are this program's own.
    name = snapshot.bytes(0, 0);
    static const QRegularExpression shape(u"^[0-9A-F]{1,16}(-[0-9A-F]{1,16}){1,2}$"_s);
    blocks = pages.integer(0, 0);
    return shape.match(QString::fromLatin1(name)).hasMatch() && blocks >= streams * 64;
}

bool ServerBase::copyTripsInParallel(std::vector<QByteArray> &rows)
{
    // Every stream reads a range of the table's pages in this transaction's snapshot, so the
    // trips are one consistent set; then they are put in the order of their index (orderTrips).
    // Eight streams hand a million trips over in about two thirds of the time four take; when the
    // server refuses the connections, the trips come in one stream.
    constexpr int kStreams = 8;
    QByteArray name;
    qint64 blocks = 0;
    if (!exportTripsSnapshot(kStreams, name, blocks))
        return false;
    std::vector<KeyedTrips> parts(static_cast<size_t>(kStreams));
    std::atomic<bool> failed{false};
    std::vector<std::thread> streams;
    const QList<FieldDef> &f = fieldsOf(TableId::Kom);
    const int datn = fieldNo(TableId::Kom, u"datn"_s);
    const int fiokr = fieldNo(TableId::Kom, u"fiokr"_s);
    for (int s = 0; s < kStreams; ++s) {
        streams.emplace_back([&, s] {
            PgConnection c;
            if (!openInSnapshot(c, params_, name)) {
                failed = true;
                return;
            }
            const QString range = pageRange(blocks, s, kStreams);
            const QString copy = u"COPY (SELECT %1 FROM kom WHERE %2) TO STDOUT"_s.arg(columnList(TableId::Kom), range);
            RowDecoder decode(f);
            KeyedTrips &out = parts[size_t(s)];
            if (!c.copyOut(sql(copy).constData(),
                           [&](const char *data, int size) { out.add(decode(data, size), decode, datn, fiokr); }))
                failed = true;
            c.execOk("COMMIT");
        });
    }
    for (std::thread &t : streams)
        t.join();
    if (failed)
        return false;
    orderTrips(parts, rows);
    return true;
}

ServerBase::ServerBase(const PgParams &params)
    : params_(params)
    , client_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ServerBase::~ServerBase() = default;

const char *ServerBase::sqlName(TableId id)
{
    switch (id) {
    case TableId::Sotr:
        return "sotr";
    case TableId::Kom:
        return "kom";
    case TableId::Punkt:
        return "punkt";
    case TableId::Org:
        return "org";
    case TableId::Tema:
        return "tema";
    case TableId::Cel:
        return "cel";
    case TableId::Prof:
        return "prof";
    case TableId::Otdel:
        return "otdel";
    case TableId::Avans:
        return "avans";
    case TableId::Norm:
        return "norm";
    case TableId::Kalend:
        return "kalend";
    case TableId::Rash:
        break;
    }
    return "rash";
}

QVariant ServerBase::toParam(FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case FieldType::String: {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::DateTime:
        return QVariant(QString::fromLatin1(QByteArray::number(value.toDouble(), 'g', 17)));
    case FieldType::Currency:
        if (value.userType() == qMetaTypeId<Money>())
            return QVariant(QString::number(value.value<Money>().units));
        return QVariant(QString::number(value.toLongLong()));
    default:
        return QVariant(QString::number(value.toLongLong()));
    }
}

QVariant ServerBase::fromText(FieldType type, const QString &text, bool isNull)
{
    if (isNull)
        return {};
    switch (type) {
    case FieldType::String:
        return text.isEmpty() ? QVariant() : QVariant(text);
    case FieldType::DateTime:
        return QVariant(text.toDouble());
    case FieldType::Currency:
        return QVariant::fromValue(Money::fromUnits(text.toLongLong()));
    default:
        return QVariant(text.toLongLong());
    }
}

bool ServerBase::isOpen() const
{
    return conn_.isOpen();
}

QString ServerBase::cause() const
{
    if (conn_.lostConnection())
        return u"связь с сервером базы данных потеряна"_s;
    const QString &state = conn_.errorState();
    const auto seconds = [](int ms) { return QString::number((ms + 999) / 1000); };
    if (state == u"53100"_s)
        return u"на диске сервера базы данных не осталось места; обратитесь к администратору сервера"_s;
    if (state == u"53200"_s)
        return u"серверу базы данных не хватает памяти; обратитесь к администратору сервера"_s;
    if (state == u"53300"_s)
        return u"к серверу базы данных подключено больше пользователей, чем он допускает"_s;
    if (isBusy())
        return state == u"55P03"_s
                   ? u"база данных занята — нужные данные заблокированы другим пользователем или администратором дольше %1 с"_s
                         .arg(seconds(params_.lockTimeoutMs))
                   : u"база данных занята — сервер не выполнил запрос за %1 с (или запрос отменил администратор)"_s.arg(
                         seconds(params_.statementTimeoutMs));
    if (state == u"42501"_s)
        return u"у пользователя \"%1\" нет права на это действие"_s.arg(params_.user);
    return u"ответ сервера: "_s + conn_.error();
}

bool ServerBase::isBusy() const
{
    const QString &state = conn_.errorState();
    return !conn_.lostConnection() && (state == u"55P03"_s || state == u"57014"_s);
}

QString ServerBase::failure(const QString &what)
{
    if (conn_.lostConnection())
        return u"Сервер базы данных недоступен: связь с ним потеряна. %1"_s.arg(what);
    QString c = cause();
    c[0] = c[0].toUpper();
    return u"%1 %2."_s.arg(what, c);
}

std::optional<QString> ServerBase::open()
{
    if (!conn_.open(params_))
        return conn_.error();
    if (auto e = createSchema()) {
        conn_.close();
        return e;
    }
    // This copy's mark on the log entries the server's triggers write for its changes.
    if (!conn_.execOk("SELECT set_config('trv.client', $1, false)", {client_}))
        return failure(u"Не удалось начать работу с базой данных на сервере."_s);
    if (auto e = readRights()) {
        conn_.close();
        return e;
    }
    if (!conn_.execOk("LISTEN trv_changes"))
        return failure(u"Не удалось подписаться на изменения других пользователей."_s);
    return std::nullopt;
}

namespace {

// The statements that create one table: its fields, the row version and who changed it last,
// and its key unique. The money side's keys may hold an empty text (the general norms have no
// destination), which the server keeps as NULL: their index counts NULL as one value.
QStringList tableDdl(TableId id)
{
    QStringList cols;
    for (const FieldDef &f : fieldsOf(id))
        cols << f.name + u' ' + columnType(f);
    cols << u"rv bigint NOT NULL DEFAULT 1"_s << u"changed_by text NOT NULL DEFAULT current_user"_s
         << u"changed_at timestamptz NOT NULL DEFAULT now()"_s;
    const QString name = QString::fromLatin1(ServerBase::sqlName(id));
    if (int(id) < kTableCount)
        return {u"CREATE TABLE %1 (%2, UNIQUE (%3))"_s.arg(name, cols.join(u", "_s), keyOf(id).join(u", "_s))};
    QStringList key;
    for (const QString &k : keyOf(id))
        key << (fieldsOf(id)[fieldNo(id, k)].type == FieldType::String ? u"(coalesce(%1, ''))"_s.arg(k) : k);
    return {u"CREATE TABLE %1 (%2)"_s.arg(name, cols.join(u", "_s)),
            u"CREATE UNIQUE INDEX %1_key ON %1 (%2)"_s.arg(name, key.join(u", "_s))};
}

QStringList archiveDdl()
{
    QStringList cols;
    for (const FieldDef &f : fieldsOf(TableId::Kom))
        cols << f.name + u' ' + columnType(f);
    cols << u"archived_by text NOT NULL DEFAULT current_user"_s << u"archived_at timestamptz NOT NULL DEFAULT now()"_s;
    return {u"CREATE TABLE %1 (%2, UNIQUE (%3))"_s.arg(QString::fromLatin1(kArchiveSql), cols.join(u", "_s),
                                                       keyOf(TableId::Kom).join(u", "_s))};
}

QStringList advanceArchiveDdl()
{
    QStringList cols;
    for (const FieldDef &f : fieldsOf(TableId::Avans))
        cols << f.name + u' ' + columnType(f);
    cols << u"archived_by text NOT NULL DEFAULT current_user"_s << u"archived_at timestamptz NOT NULL DEFAULT now()"_s;
    const QString name = QString::fromLatin1(kAdvanceArchiveSql);
    return {u"CREATE TABLE %1 (%2)"_s.arg(name, cols.join(u", "_s)),
            u"CREATE UNIQUE INDEX %1_key ON %1 ((coalesce(fiokr, '')), datn, npl)"_s.arg(name)};
}

// The values of a row as the log keeps them (a JSON array in field order: a text field as its
// text, others as their number's text, NULL as null), made by the server.
QString logArray(TableId id, const QString &alias)
{
    QStringList parts;
    for (const FieldDef &f : fieldsOf(id))
        parts << (f.type == FieldType::String ? QString(alias + f.name) : QString(alias + f.name + u"::text"_s));
    return u"jsonb_build_array(%1)"_s.arg(parts.join(u", "_s));
}

// The statements of the fifth version: the server itself keeps the log and the row versions.
// Each table gets a row trigger that writes the row's change to trv_log (the row before and
// after as the log keeps them, the server role of the session, this copy's mark from the
// session's setting "trv.client", empty for a change made outside the program), a trigger that
// raises the row version and says who changed the row, and a statement trigger that wakes the
// other copies. A transaction that replaces whole tables (a move, a restore, a large retention)
// sets "trv.bulk": its rows are not logged one by one, and one entry tells the copies to read
// everything again (as a TRUNCATE does); a restore, which also sets "trv.restore", has that entry
// carry the restore mark in `after`, so that the other clerks are told who restored the base.
// The functions that write the log run with their owner's rights: the clerks' roles only read
// the log.
QStringList triggerDdl()
{
    QStringList ddl;
    ddl << uR"(CREATE OR REPLACE FUNCTION trv_row_version() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  NEW.rv := OLD.rv + 1;
  NEW.changed_by := session_user;
  NEW.changed_at := now();
  RETURN NEW;
END $f$)"_s;
    ddl << uR"(CREATE OR REPLACE FUNCTION trv_log_statement() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $f$
BEGIN
  IF (TG_OP = 'TRUNCATE' OR current_setting('trv.bulk', true) = 'on')
     AND current_setting('trv.reloaded', true) IS DISTINCT FROM 'on' THEN
    INSERT INTO trv_log (tbl, op, client, by_role, after)
      VALUES (0, 'R', coalesce(current_setting('trv.client', true), ''), session_user,
              CASE WHEN current_setting('trv.restore', true) = 'on' THEN '"restore"'::jsonb END);
    PERFORM set_config('trv.reloaded', 'on', true);
  END IF;
  PERFORM pg_notify('trv_changes', 'L');
  RETURN NULL;
END $f$)"_s;
    for (TableId id : kAll) {
        const QString name = QString::fromLatin1(ServerBase::sqlName(id));
        ddl << uR"(CREATE OR REPLACE FUNCTION trv_log_%1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $f$
DECLARE b jsonb; a jsonb;
BEGIN
  IF TG_OP <> 'INSERT' THEN b := %3; END IF;
  IF TG_OP <> 'DELETE' THEN a := %4; END IF;
  INSERT INTO trv_log (tbl, op, client, by_role, before, after)
    VALUES (%2, substr(TG_OP, 1, 1)::"char", coalesce(current_setting('trv.client', true), ''), session_user, b, a);
  RETURN NULL;
END $f$)"_s.arg(name)
                   .arg(int(id))
                   .arg(logArray(id, u"OLD."_s), logArray(id, u"NEW."_s));
        ddl << u"ALTER TABLE %1 ALTER COLUMN changed_by SET DEFAULT session_user"_s.arg(name);
        ddl << u"DROP TRIGGER IF EXISTS trv_rv ON %1"_s.arg(name)
            << u"CREATE TRIGGER trv_rv BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION trv_row_version()"_s.arg(name);
        ddl << u"DROP TRIGGER IF EXISTS trv_log_row ON %1"_s.arg(name)
            << u"CREATE TRIGGER trv_log_row AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW WHEN (current_setting('trv.bulk', true) IS DISTINCT FROM 'on') EXECUTE FUNCTION trv_log_%1()"_s
                   .arg(name);
        ddl << u"DROP TRIGGER IF EXISTS trv_log_statement ON %1"_s.arg(name)
            << u"CREATE TRIGGER trv_log_statement AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION trv_log_statement()"_s
                   .arg(name);
    }
    // A clerk's role reads the log; only the functions above write it.
    ddl << u"REVOKE ALL ON trv_log FROM PUBLIC"_s;
    return ddl;
}

} // namespace

std::optional<QString> ServerBase::createSchema()
{
    PgResult has = conn_.exec("SELECT to_regclass('trv_schema') IS NOT NULL");
    if (!has)
        return failure(u"Не удалось прочитать схему базы данных на сервере."_s);
    if (has.text(0, 0) == u"t"_s) {
        PgResult v = conn_.exec("SELECT max(version) FROM trv_schema");
        if (!v)
            return failure(u"Не удалось прочитать версию схемы базы данных на сервере."_s);
        const qint64 version = v.integer(0, 0);
        if (version > kSchemaVersion)
            return u"База данных \"%1\" на сервере создана более новой версией программы (версия схемы %2; эта программа работает с версией %3). Обновите программу на этом компьютере."_s
                .arg(params_.dbname)
                .arg(version)
                .arg(kSchemaVersion);
        if (version < kSchemaVersion)
            return upgradeSchema();
        return std::nullopt;
    }
    // A fresh database: everything in one transaction, so a failure leaves nothing half-made.
    QStringList ddl;
    ddl << u"CREATE TABLE trv_schema (version integer NOT NULL)"_s;
    ddl << u"CREATE TABLE trv_settings (key text PRIMARY KEY, value text NOT NULL)"_s;
    ddl << u"CREATE TABLE trv_log (id bigserial PRIMARY KEY, tbl smallint NOT NULL, op \"char\" NOT NULL, client text NOT NULL, by_role text NOT NULL DEFAULT current_user, at timestamptz NOT NULL DEFAULT now(), before jsonb, after jsonb)"_s;
    for (TableId id : kAll)
        ddl << tableDdl(id);
    ddl << archiveDdl() << advanceArchiveDdl() << triggerDdl();
    if (!conn_.execOk("BEGIN"))
        return failure(u"Не удалось создать таблицы на сервере."_s);
    for (const QString &s : ddl) {
        if (!conn_.execOk(sql(s).constData())) {
            const QString e = failure(u"Не удалось создать таблицы на сервере."_s);
            conn_.execOk("ROLLBACK");
            return e;
        }
    }
    const bool ok = conn_.execOk("INSERT INTO trv_schema (version) VALUES ($1)", {kSchemaVersion}) &&
                    conn_.execOk("INSERT INTO trv_settings (key, value) VALUES ('num', '1'), ('srok', '730'), "
                                 "('pname', ''), ('dolgn', ''), ('fio', '')") &&
                    conn_.execOk("COMMIT");
    if (!ok) {
        const QString e = failure(u"Не удалось создать таблицы на сервере."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::upgradeSchema()
{
    // Version 1 held the nine tables; version 2 adds the money side's, empty; version 3 the
    // archive of old trips; version 4 the archived payments. One transaction under the writers' lock, the version read
    // again inside it: of two copies upgrading at once the second finds the work done.
    auto refused = [&](const QString &why) {
        const QString e =
            u"Базу данных \"%1\" на сервере не удалось перевести на версию схемы %2 (таблицы авансов, норм, производственного календаря, архива командировок и архива авансов): %3 Один раз запустите программу от роли с правом создавать таблицы (CREATE) или обратитесь к администратору базы данных; база данных не изменена."_s
                .arg(params_.dbname)
                .arg(kSchemaVersion)
                .arg(why);
        conn_.execOk("ROLLBACK");
        return e;
    };
    if (!conn_.execOk("BEGIN") || !conn_.execOk(kLockSql))
        return refused(conn_.error());
    PgResult v = conn_.exec("SELECT max(version) FROM trv_schema");
    if (!v)
        return refused(conn_.error());
    const qint64 version = v.integer(0, 0);
    if (version >= kSchemaVersion) {
        conn_.execOk("ROLLBACK");
        return std::nullopt;
    }
    QStringList ddl;
    if (version < 2)
        for (TableId id : kMoneySide)
            ddl << tableDdl(id);
    if (version < 3)
        ddl << archiveDdl();
    if (version < 4)
        ddl << advanceArchiveDdl();
    if (version < 5)
        ddl << triggerDdl();
    for (const QString &s : ddl)
        if (!conn_.execOk(sql(s).constData()))
            return refused(conn_.error());
    if (!conn_.execOk("INSERT INTO trv_schema (version) VALUES ($1)", {kSchemaVersion}) || !conn_.execOk("COMMIT"))
        return refused(conn_.error());
    return std::nullopt;
}

std::optional<QString> ServerBase::rowCounts(QList<qint64> &counts)
{
    counts.clear();
    for (TableId id : kAll) {
        PgResult r = conn_.exec(sql(u"SELECT count(*) FROM %1"_s.arg(QString::fromLatin1(sqlName(id)))).constData());
        if (!r)
            return failure(u"Не удалось прочитать таблицы на сервере."_s);
        counts << r.integer(0, 0);
    }
    return std::nullopt;
}

namespace {

// Every row of `t` (the layout of `id`) in COPY's text format.
QByteArray copyData(MemTable &t, TableId id)
{
    const QList<FieldDef> &f = fieldsOf(id);
    QList<int> at;
    for (const FieldDef &d : f)
        at << t.fieldIndex(d.name);
    QByteArray data;
    const QString keep = t.indexName();
    for (t.first(); !t.eof(); t.next()) {
        for (int i = 0; i < f.size(); ++i) {
            if (i)
                data += '\t';
            PgConnection::appendCopyValue(data,
                                          at[i] < 0 ? QVariant() : ServerBase::toParam(f[i].type, t.value(at[i])));
        }
        data += '\n';
    }
    t.setIndexName(keep);
    return data;
}

} // namespace

std::optional<QString> ServerBase::copyArchiveIn(const QString &baseDir)
{
    // One archive table: every yearly file's rows in one COPY, then its row count checked.
    auto copyYears = [&](const char *table, TableId id, const QString &component, const QList<int> &years, auto load,
                         const QString &what) -> std::optional<QString> {
        qint64 total = 0;
        QByteArray data;
        for (int year : years) {
            MemTable arch(component);
            if (std::optional<QString> e = load(baseDir, year, arch))
                return *e;
            data += copyData(arch, id);
            total += arch.recordCount();
        }
        if (total == 0)
            return std::nullopt;
        const QString copy = u"COPY %1 (%2) FROM STDIN"_s.arg(QString::fromLatin1(table), columnList(id));
        if (!conn_.copyIn(sql(copy).constData(), data))
            return failure(u"Не удалось записать %1 на сервер."_s.arg(what));
        PgResult n = conn_.exec(sql(u"SELECT count(*) FROM %1"_s.arg(QString::fromLatin1(table))).constData());
        if (!n)
            return failure(u"Не удалось проверить %1 на сервере."_s.arg(what));
        if (n.integer(0, 0) != total) {
            QString shown = what;
            shown[0] = shown[0].toUpper();
            return u"%1: на сервер записано строк %2 из %3. Перенос отменен."_s.arg(shown)
                .arg(n.integer(0, 0))
                .arg(total);
        }
        return std::nullopt;
    };
    if (std::optional<QString> e = copyYears(kArchiveSql, TableId::Kom, u"kbm_kom"_s, tripArchiveYears(baseDir),
                                             loadTripArchive, u"архив командировок"_s))
        return e;
    // The payments of the archived trips, from their own yearly files.
    return copyYears(kAdvanceArchiveSql, TableId::Avans, u"kbm_avans"_s, advanceArchiveYears(baseDir),
                     loadAdvanceArchive, u"архив авансов"_s);
}

std::optional<QString> ServerBase::copyTablesIn(Tables &source)
{
    for (TableId id : kAll) {
        MemTable &t = source.table(id);
        const QByteArray data = copyData(t, id);
        const QString copy = u"COPY %1 (%2) FROM STDIN"_s.arg(QString::fromLatin1(sqlName(id)), columnList(id));
        if (!conn_.copyIn(sql(copy).constData(), data))
            return failure(u"Не удалось записать таблицу \"%1\" на сервер."_s.arg(Tables::fileName(id)));
        PgResult n = conn_.exec(sql(u"SELECT count(*) FROM %1"_s.arg(QString::fromLatin1(sqlName(id)))).constData());
        if (!n)
            return failure(u"Не удалось проверить таблицу \"%1\" на сервере."_s.arg(Tables::fileName(id)));
        if (n.integer(0, 0) != t.recordCount())
            return u"Таблица \"%1\": на сервер записано строк %2 из %3. Перенос отменен."_s.arg(Tables::fileName(id))
                .arg(n.integer(0, 0))
                .arg(t.recordCount());
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::moveIn(Tables &source, int counter)
{
    if (!conn_.execOk("BEGIN ISOLATION LEVEL SERIALIZABLE") || !conn_.execOk(kNoStatementLimitSql) ||
        !conn_.execOk(kLockSql) || !conn_.execOk(kBulkSql))
        return failure(u"Не удалось начать перенос базы на сервер."_s);
    QList<qint64> counts;
    if (auto e = rowCounts(counts)) {
        conn_.execOk("ROLLBACK");
        return e;
    }
    qint64 total = 0;
    for (qint64 n : counts)
        total += n;
    if (total > 0) {
        conn_.execOk("ROLLBACK");
        return u"База данных \"%1\" на сервере не пуста (строк в таблицах: %2). Перенос возможен только в пустую базу данных; ничего не изменено."_s
            .arg(params_.dbname)
            .arg(total);
    }
    PgResult archived = conn_.exec(sql(u"SELECT (SELECT count(*) FROM %1) + (SELECT count(*) FROM %2)"_s.arg(
                                           QString::fromLatin1(kArchiveSql), QString::fromLatin1(kAdvanceArchiveSql)))
                                       .constData());
    if (!archived || archived.integer(0, 0) > 0) {
        const QString e =
            archived
                ? u"База данных \"%1\" на сервере не пуста (в архиве командировок строк: %2). Перенос возможен только в пустую базу данных; ничего не изменено."_s
                      .arg(params_.dbname)
                      .arg(archived.integer(0, 0))
                : failure(u"Не удалось прочитать архив командировок на сервере."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    if (auto e = copyTablesIn(source)) {
        conn_.execOk("ROLLBACK");
        return e;
    }
    if (auto e = copyArchiveIn(source.BaseDir())) {
        conn_.execOk("ROLLBACK");
        return *e + u" Перенос отменен; на сервере ничего не изменено."_s;
    }
    // The counter comes with the base: the next trip takes no number a moved trip has.
    PgResult highest = conn_.exec(kHighestNumberSql);
    if (!highest || !conn_.execOk("UPDATE trv_settings SET value = GREATEST($1::bigint, $2::bigint + 1)::text "
                                  "WHERE key = 'num'",
                                  {counter, highest ? highest.integer(0, 0) : 0})) {
        const QString e =
            failure(u"Счетчик номеров не перенесен на сервер. Перенос отменен; на сервере ничего не изменено."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    if (!conn_.execOk("COMMIT")) {
        const QString e = failure(u"Перенос базы на сервер не завершен; на сервере ничего не изменено."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::replaceAll(Tables &source)
{
    // The triggers' one entry says it is a restore, so that the other clerks are told who
    // replaced the base.
    if (!conn_.execOk("BEGIN") || !conn_.execOk(kNoStatementLimitSql) || !conn_.execOk(kLockSql) ||
        !conn_.execOk(kBulkSql) || !conn_.execOk(kRestoreSql))
        return failure(u"Не удалось начать восстановление базы на сервере."_s);
    QList<const char *> names;
    for (TableId id : kAll)
        names << sqlName(id);
    names << kArchiveSql << kAdvanceArchiveSql;
    for (const char *name : names) {
        if (!conn_.execOk(sql(u"DELETE FROM %1"_s.arg(QString::fromLatin1(name))).constData())) {
            const QString e = failure(u"Не удалось заменить таблицы на сервере; ничего не изменено."_s);
            conn_.execOk("ROLLBACK");
            return e;
        }
    }
    if (auto e = copyTablesIn(source)) {
        conn_.execOk("ROLLBACK");
        return e;
    }
    if (auto e = copyArchiveIn(source.BaseDir())) {
        conn_.execOk("ROLLBACK");
        return e;
    }
    // The triggers wrote one entry that has every copy read everything again (this one's mark
    // on it: this copy holds what it wrote).
    PgResult id = conn_.exec("SELECT coalesce(max(id), 0) FROM trv_log");
    if (!id || !conn_.execOk("COMMIT")) {
        const QString e = failure(u"Восстановление базы на сервере не завершено; ничего не изменено."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    lastSeen_ = id.integer(0, 0);
    return std::nullopt;
}

std::optional<QString> ServerBase::loadAll(Tables &into, bool follow, MemTable *archive, MemTable *advanceArchive)
{
    // One snapshot for every table and the log's position.
    if (!conn_.execOk("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") || !conn_.execOk(kNoStatementLimitSql))
        return failure(u"Не удалось прочитать базу данных с сервера."_s);
    PgResult seen = conn_.exec("SELECT coalesce(max(id), 0) FROM trv_log");
    // Read again after this copy lost its server: a restore another clerk made meanwhile is told.
    PgResult restored;
    const bool anyMissed = seen && follow && lastSeen_ > 0 && seen.integer(0, 0) > lastSeen_;
    if (anyMissed)
        restored = conn_.exec("SELECT by_role, to_char(at, 'DD.MM.YYYY HH24:MI') FROM trv_log WHERE id > $1 AND "
                              "op = 'R' AND after::text = $2 AND client <> $3 ORDER BY id DESC LIMIT 1",
                              {lastSeen_, kRestoreMark, client_});
    if (!seen || (anyMissed && !restored)) {
        const QString e = failure(u"Не удалось прочитать базу данных с сервера."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    for (TableId id : kAll) {
        MemTable &t = into.table(id);
        Tables::defineTable(id, t);
        t.createTable();
        t.setIndexName(u"first"_s);
        t.open();
        const QList<FieldDef> &f = fieldsOf(id);
        QString problem;
        // In the order the rows lie on the server (for a moved base, the order of its files): the
        // indexes here compare under the user's locale, which the server's collation need not
        // share, so they are built here in any case, at once when the rows already follow them.
        const QString copy = u"COPY %1 (%2) TO STDOUT"_s.arg(QString::fromLatin1(sqlName(id)), columnList(id));
        // Each row goes straight into the table's own encoding, and the indexes are built once.
        // The trips, by far the largest table, come in parallel streams when they can, and are
        // put in their index's order here, where ranking their few distinct names is cheap.
        std::vector<QByteArray> rows;
        bool ok = id == TableId::Kom && copyTripsInParallel(rows);
        if (!ok) {
            rows.clear();
            RowDecoder decode(f);
            ok = conn_.copyOut(sql(copy).constData(),
                               [&](const char *data, int size) { rows.push_back(decode(data, size)); });
        }
        if (ok) {
            const PostResult p = t.replaceRows(std::move(rows));
            if (!p)
                problem = p.error;
            t.setIndexName(u"first"_s);
        }
        t.first();
        if (!ok) {
            const QString e = failure(u"Не удалось прочитать таблицу \"%1\" с сервера."_s.arg(Tables::fileName(id)));
            conn_.execOk("ROLLBACK");
            return e;
        }
        if (!problem.isEmpty()) {
            conn_.execOk("ROLLBACK");
            return u"Таблица \"%1\" на сервере содержит строку, которую программа не принимает: %2"_s.arg(
                Tables::fileName(id), problem);
        }
    }
    if (archive) {
        if (std::optional<QString> e = readArchive(*archive)) {
            conn_.execOk("ROLLBACK");
            return e;
        }
    }
    if (advanceArchive) {
        if (std::optional<QString> e = readAdvanceArchive(*advanceArchive)) {
            conn_.execOk("ROLLBACK");
            return e;
        }
    }
    conn_.execOk("COMMIT");
    if (follow)
        lastSeen_ = seen.integer(0, 0);
    if (restored.rows() > 0)
        restoreSeen_ = {restored.text(0, 0), restored.text(0, 1)};
    return std::nullopt;
}

std::optional<QString> ServerBase::readArchive(MemTable &t)
{
    Tables::defineTable(TableId::Kom, t);
    t.createTable();
    t.setIndexName(u"first"_s);
    t.open();
    std::vector<QByteArray> rows;
    RowDecoder decode(fieldsOf(TableId::Kom));
    const QString copy = u"COPY %1 (%2) TO STDOUT"_s.arg(QString::fromLatin1(kArchiveSql), columnList(TableId::Kom));
    if (!conn_.copyOut(sql(copy).constData(), [&](const char *data, int size) { rows.push_back(decode(data, size)); }))
        return failure(u"Не удалось прочитать архив командировок с сервера."_s);
    const PostResult p = t.replaceRows(std::move(rows));
    t.setIndexName(u"first"_s);
    t.first();
    if (!p)
        return u"Архив командировок на сервере содержит строку, которую программа не принимает: %1"_s.arg(p.error);
    return std::nullopt;
}

std::optional<QString> ServerBase::readAdvanceArchive(MemTable &t)
{
    Tables::defineTable(TableId::Avans, t);
    t.createTable();
    t.setIndexName(u"first"_s);
    t.open();
    std::vector<QByteArray> rows;
    RowDecoder decode(fieldsOf(TableId::Avans));
    const QString copy =
        u"COPY %1 (%2) TO STDOUT"_s.arg(QString::fromLatin1(kAdvanceArchiveSql), columnList(TableId::Avans));
    if (!conn_.copyOut(sql(copy).constData(), [&](const char *data, int size) { rows.push_back(decode(data, size)); }))
        return failure(u"Не удалось прочитать архив авансов с сервера."_s);
    const PostResult p = t.replaceRows(std::move(rows));
    t.setIndexName(u"first"_s);
    t.first();
    if (!p)
        return u"Архив авансов на сервере содержит строку, которую программа не принимает: %1"_s.arg(p.error);
    return std::nullopt;
}

std::optional<QString> ServerBase::archiveStamp(QString &stamp)
{
    PgResult r = conn_.exec(
        sql(u"SELECT (SELECT count(*)::text || ' ' || coalesce(max(archived_at)::text, '') FROM %1) || ' ' || (SELECT count(*)::text || ' ' || coalesce(max(archived_at)::text, '') FROM %2)"_s
                .arg(QString::fromLatin1(kArchiveSql), QString::fromLatin1(kAdvanceArchiveSql)))
            .constData());
    if (!r)
        return failure(u"Не удалось прочитать архив командировок с сервера."_s);
    stamp = r.text(0, 0);
    return std::nullopt;
}

std::optional<QString> ServerBase::exportArchive(const QString &baseDir)
{
    MemTable t(u"kbm_kom"_s);
    MemTable payments(u"kbm_avans"_s);
    if (!conn_.execOk("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return failure(u"Не удалось прочитать архив командировок с сервера."_s);
    std::optional<QString> e = readArchive(t);
    if (!e)
        e = readAdvanceArchive(payments);
    conn_.execOk(e ? "ROLLBACK" : "COMMIT");
    if (e)
        return e;
    for (int year : tripArchiveYears(baseDir))
        if (!QFile::remove(tripArchivePath(baseDir, year)))
            return u"Не удалось обновить файл \"%1\"."_s.arg(QDir::toNativeSeparators(tripArchivePath(baseDir, year)));
    for (int year : advanceArchiveYears(baseDir))
        if (!QFile::remove(advanceArchivePath(baseDir, year)))
            return u"Не удалось обновить файл \"%1\"."_s.arg(
                QDir::toNativeSeparators(advanceArchivePath(baseDir, year)));
    const TripArchiveOutcome a = archiveTripsBefore(t, std::numeric_limits<DayCount>::max(), baseDir);
    if (!a.problems.isEmpty())
        return a.problems.join(u"\n"_s);
    if (const QStringList p = writeAdvanceArchive(payments, baseDir); !p.isEmpty())
        return p.join(u"\n"_s);
    return std::nullopt;
}

std::optional<QString> ServerBase::pruneTrips(DayCount cutoff, qint64 &moved)
{
    moved = 0;
    // Into the archive first, then out of the table, in one transaction: a trip is in one of
    // the two whatever happens. A trip archived before (the same key) takes the newer version.
    const QList<FieldDef> &f = fieldsOf(TableId::Kom);
    QStringList sets;
    for (const FieldDef &d : f)
        sets << u"%1 = excluded.%1"_s.arg(d.name);
    sets << u"archived_by = current_user"_s << u"archived_at = now()"_s;
    const QString cols = columnList(TableId::Kom);
    const QString archive =
        u"INSERT INTO %1 (%2) SELECT %2 FROM kom WHERE datn < $1 ON CONFLICT (%3) DO UPDATE SET %4"_s.arg(
            QString::fromLatin1(kArchiveSql), cols, keyOf(TableId::Kom).join(u", "_s), sets.join(u", "_s));
    // The advances of the trips that went: older than the cutoff, their trip no longer in the
    // table (as the file mode prunes them).
    const QString orphans =
        u"a.datn < $1 AND NOT EXISTS (SELECT 1 FROM kom k WHERE k.datn = a.datn AND k.fiokr = a.fiokr)"_s;
    const QVariantList at{toParam(FieldType::DateTime, cutoff)};
    auto fail = [&] {
        const QString e = failure(u"Старые командировки не перенесены в архив на сервере; ничего не изменено."_s);
        conn_.execOk("ROLLBACK");
        return e;
    };
    if (!conn_.execOk("BEGIN") || !conn_.execOk(kNoStatementLimitSql) || !conn_.execOk(kLockSql))
        return fail();
    PgResult n = conn_.exec(sql(archive).constData(), at);
    if (!n && n.sqlState() == u"42501"_s && !conn_.lostConnection()) {
        // A role that may not change the trips (one that only reads) leaves the retention to
        // the clerks who may.
        conn_.execOk("ROLLBACK");
        return std::nullopt;
    }
    if (!n)
        return fail();
    moved = n.affected();
    if (moved == 0) {
        conn_.execOk("ROLLBACK");
        return std::nullopt;
    }
    // The triggers log each trip's and payment's going with no mark of this copy, so that it
    // follows them as well; above kPrunedOneByOne, one entry has every copy read everything.
    if (!conn_.execOk("SELECT set_config('trv.client', '', true)") ||
        (moved > kPrunedOneByOne && !conn_.execOk(kBulkSql)))
        return fail();
    // The archived payments of the trips whose payments are here give way to these; then every
    // payment older than the cutoff goes into the archive (no trip older than it is left in the
    // table). A trip without payments here keeps what the archive holds of it.
    const QString replaced =
        u"DELETE FROM %1 x WHERE x.datn < $1 AND EXISTS (SELECT 1 FROM avans a WHERE a.datn = x.datn AND a.fiokr = x.fiokr)"_s
            .arg(QString::fromLatin1(kAdvanceArchiveSql));
    const QString keepPayments = u"INSERT INTO %1 (%2) SELECT %2 FROM avans WHERE datn < $1"_s.arg(
        QString::fromLatin1(kAdvanceArchiveSql), columnList(TableId::Avans));
    if (!conn_.execOk(sql(replaced).constData(), at))
        return fail();
    if (!conn_.execOk("DELETE FROM kom WHERE datn < $1", at))
        return fail();
    if (!conn_.execOk(sql(keepPayments).constData(), at))
        return fail();
    if (!conn_.execOk(sql(u"DELETE FROM avans a WHERE %1"_s.arg(orphans)).constData(), at))
        return fail();
    if (!conn_.execOk("COMMIT")) {
        moved = 0;
        return fail();
    }
    return std::nullopt;
}

namespace {

// A field as a clerk knows it, for what another clerk changed.
QString fieldLabel(TableId id, const QString &name)
{
    static const QHash<QString, QString> common = {{u"fiokr"_s, u"сотрудник"_s},
                                                   {u"otdel"_s, u"подразделение"_s},
                                                   {u"punktorgp"_s, u"место командирования в приказе"_s},
                                                   {u"punktorgk"_s, u"место командирования в удостоверении"_s},
                                                   {u"punkts"_s, u"пункты назначения"_s},
                                                   {u"orgs"_s, u"организации"_s},
                                                   {u"srok"_s, u"срок"_s},
                                                   {u"datn"_s, u"дата начала"_s},
                                                   {u"datk"_s, u"дата окончания"_s},
                                                   {u"cel"_s, u"цель"_s},
                                                   {u"tema"_s, u"тема"_s},
                                                   {u"sum"_s, u"сумма"_s},
                                                   {u"datot"_s, u"дата отчета"_s},
                                                   {u"nomk"_s, u"номер удостоверения"_s},
                                                   {u"dat_kom"_s, u"дата удостоверения"_s},
                                                   {u"fio"_s, u"фамилия, имя, отчество"_s},
                                                   {u"tabn"_s, u"табельный номер"_s},
                                                   {u"dolgn"_s, u"должность"_s},
                                                   {u"naim"_s, u"наименование"_s},
                                                   {u"kod"_s, u"код"_s},
                                                   {u"npl"_s, u"номер выплаты"_s},
                                                   {u"vid"_s, u"вид"_s},
                                                   {u"datv"_s, u"дата выплаты"_s},
                                                   {u"nomko"_s, u"номер кассового ордера"_s},
                                                   {u"punkt"_s, u"пункт назначения"_s},
                                                   {u"zagr"_s, u"за границей"_s},
                                                   {u"sut"_s, u"суточные"_s},
                                                   {u"kvart"_s, u"квартирные"_s},
                                                   {u"odnodn"_s, u"однодневная"_s},
                                                   {u"data"_s, u"дата"_s},
                                                   {u"prim"_s, u"примечание"_s}};
    if (id == TableId::Sotr && name == u"fiokr"_s)
        return u"фамилия и инициалы"_s;
    if (id == TableId::Kom && name == u"sum"_s)
        return u"подотчетная сумма"_s;
    return common.value(name, name);
}

QString valueText(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull() || (type == FieldType::String && v.toString().isEmpty()))
        return u"(пусто)"_s;
    switch (type) {
    case FieldType::DateTime:
        return dateFromDayCount(v.toDouble()).toString(u"dd.MM.yyyy"_s);
    case FieldType::Currency: {
        const Money m = v.userType() == qMetaTypeId<Money>() ? v.value<Money>() : Money::fromUnits(v.toLongLong());
        return moneyText(m);
    }
    case FieldType::String:
        return u"«"_s + v.toString() + u"»"_s;
    default:
        return v.toString();
    }
}

// "цель: «Наладка» → «Приемка»; срок: 2 → 5": the fields in which `now` differs from `loaded`.
QString changesText(TableId id, const QVariantList &loaded, const QVariantList &now)
{
    QStringList parts;
    const QList<FieldDef> &f = fieldsOf(id);
    for (int i = 0; i < f.size(); ++i) {
        const QVariant a = ServerBase::toParam(f[i].type, loaded.value(i));
        const QVariant b = ServerBase::toParam(f[i].type, now.value(i));
        if (a == b)
            continue;
        parts << u"%1: %2 → %3"_s.arg(fieldLabel(id, f[i].name), valueText(f[i].type, loaded.value(i)),
                                      valueText(f[i].type, now.value(i)));
    }
    return parts.join(u"; "_s);
}

// The group role whose duty a change is: the money side's tables and a trip's reported sum and
// its date are the accounts'; the rest the personnel side's.
const char *dutyOfChange(const RowChange &c)
{
    if (c.table == TableId::Avans || c.table == TableId::Norm || c.table == TableId::Kalend || c.table == TableId::Rash)
        return kBuhRole;
    if (c.table == TableId::Kom && !c.before.isEmpty() && !c.after.isEmpty()) {
        const int sum = fieldNo(TableId::Kom, u"sum"_s);
        const int datot = fieldNo(TableId::Kom, u"datot"_s);
        bool other = false;
        const QList<FieldDef> &f = fieldsOf(TableId::Kom);
        for (int i = 0; i < f.size(); ++i)
            if (i != sum && i != datot &&
                ServerBase::toParam(f[i].type, c.before.value(i)) != ServerBase::toParam(f[i].type, c.after.value(i)))
                other = true;
        if (!other)
            return kBuhRole;
    }
    return kKadryRole;
}

// "командировку сотрудника ..." as "командировки сотрудника ...": the object of "изменять данные".
QString describeOf(const QString &what)
{
    static const QList<std::pair<QString, QString>> forms = {
        {u"командировку "_s, u"командировки "_s},
        {u"сотрудника "_s, u"сотрудника "_s},
        {u"пункт назначения "_s, u"пункта назначения "_s},
        {u"организацию "_s, u"организации "_s},
        {u"тему "_s, u"темы "_s},
        {u"цель командировки "_s, u"цели командировки "_s},
        {u"профессию "_s, u"профессии "_s},
        {u"подразделение "_s, u"подразделения "_s},
        {u"выплаты "_s, u"выплаты "_s},
        {u"нормы "_s, u"норм "_s},
        {u"производственный календарь"_s, u"производственного календаря"_s},
        {u"типовой расход "_s, u"типового расхода "_s}};
    for (const auto &[from, to] : forms)
        if (what.startsWith(from))
            return to + what.mid(from.size());
    return what;
}

} // namespace

QString ServerBase::describe(TableId id, const QVariantList &row) const
{
    auto text = [&](const char *field) { return row.value(fieldNo(id, QString::fromLatin1(field))).toString(); };
    switch (id) {
    case TableId::Kom: {
        const QDate d = dateFromDayCount(row.value(fieldNo(id, u"datn"_s)).toDouble());
        return u"командировку сотрудника %1 с %2"_s.arg(text("fiokr"), d.toString(u"dd.MM.yyyy"_s));
    }
    case TableId::Sotr:
        return u"сотрудника %1"_s.arg(text("fiokr"));
    case TableId::Punkt:
        return u"пункт назначения \"%1\""_s.arg(text("naim"));
    case TableId::Org:
        return u"организацию \"%1\""_s.arg(text("naim"));
    case TableId::Tema:
        return u"тему \"%1\""_s.arg(text("naim"));
    case TableId::Cel:
        return u"цель командировки \"%1\""_s.arg(text("naim"));
    case TableId::Prof:
        return u"профессию \"%1\""_s.arg(text("dolgn"));
    case TableId::Otdel:
        return u"подразделение \"%1\""_s.arg(text("otdel"));
    case TableId::Avans: {
        const QDate d = dateFromDayCount(row.value(fieldNo(id, u"datn"_s)).toDouble());
        return u"выплаты по командировке сотрудника %1 с %2"_s.arg(text("fiokr"), d.toString(u"dd.MM.yyyy"_s));
    }
    case TableId::Norm:
        return u"нормы возмещения расходов"_s;
    case TableId::Kalend:
        return u"производственный календарь"_s;
    case TableId::Rash:
        break;
    }
    return u"типовой расход \"%1\""_s.arg(text("naim"));
}

QString ServerBase::conflictMessage(const RowChange &c, bool inserting, bool keyOnly)
{
    const QVariantList &row = inserting ? c.after : c.before;
    const QString what = describe(c.table, row);
    const QString tail =
        u" Ваше изменение не сохранено; данные обновлены с сервера, введенные значения остались в окне."_s;
    QVariantList params;
    const QString where = keyWhere(c.table, row, params, 1);
    PgResult who =
        conn_.exec(sql(u"SELECT changed_by, to_char(changed_at, 'DD.MM.YYYY HH24:MI'), %1 FROM %2 WHERE %3"_s.arg(
                           columnList(c.table), QString::fromLatin1(sqlName(c.table)), where))
                       .constData(),
                   params);
    if (who && who.rows() > 0) {
        QString changed;
        if (!inserting && !keyOnly) {
            // What the other clerk changed: the row now against the one this copy loaded.
            QVariantList now;
            const QList<FieldDef> &f = fieldsOf(c.table);
            for (int i = 0; i < f.size(); ++i)
                now << fromText(f[i].type, who.text(0, i + 2), who.isNull(0, i + 2));
            const QString text = changesText(c.table, c.before, now);
            if (!text.isEmpty())
                changed = u" Изменено: "_s + text + u'.';
        }
        return u"Пользователь \"%1\" тем временем %2 %3 (%4)."_s.arg(
                   who.text(0, 0), inserting ? u"уже добавил"_s : u"изменил"_s, what, who.text(0, 1)) +
               changed + tail;
    }
    if (!inserting) {
        // The row is gone: the log tells who deleted it or moved it to another key (a rename).
        QStringList parts;
        QVariantList p2{int(c.table)};
        int n = 2;
        const QList<FieldDef> &f = fieldsOf(c.table);
        for (const QString &k : keyOf(c.table)) {
            const int i = fieldNo(c.table, k);
            parts << u"before->>%1 = $%2"_s.arg(i).arg(n++);
            p2 << toParam(f[i].type, row.value(i));
        }
        PgResult del = conn_.exec(
            sql(u"SELECT by_role, to_char(at, 'DD.MM.YYYY HH24:MI'), op, after::text FROM trv_log WHERE tbl = $1 AND op IN ('D', 'U') AND %1 ORDER BY id DESC LIMIT 1"_s
                    .arg(parts.join(u" AND "_s)))
                .constData(),
            p2);
        if (del && del.rows() > 0 && del.text(0, 2) == u"D"_s)
            return u"Пользователь \"%1\" тем временем удалил %2 (%3)."_s.arg(del.text(0, 0), what, del.text(0, 1)) +
                   tail;
        if (del && del.rows() > 0) {
            // A change of the key (a rename) names the new one among what was changed.
            const QVariantList after = rowOfJson(c.table, del.text(0, 3));
            QVariantList loaded = c.before;
            if (keyOnly && !after.isEmpty()) {
                // Only the key is known of the row this copy had: the rest is taken as it is now.
                loaded = after;
                for (const QString &k : keyOf(c.table))
                    loaded[fieldNo(c.table, k)] = c.before.value(fieldNo(c.table, k));
            }
            const QString text = after.isEmpty() ? QString() : changesText(c.table, loaded, after);
            return u"Пользователь \"%1\" тем временем изменил %2 (%3)."_s.arg(del.text(0, 0), what, del.text(0, 1)) +
                   (text.isEmpty() ? QString() : u" Изменено: "_s + text + u'.') + tail;
        }
        return u"Другой пользователь тем временем изменил или удалил %1."_s.arg(what) + tail;
    }
    return u"Другой пользователь тем временем изменил %1."_s.arg(what) + tail;
}

ServerBase::CommitOutcome ServerBase::commit(const QList<RowChange> &changes, bool takeNumber)
{
    CommitOutcome out;
    auto fail = [&](const QString &message) {
        out.lost = conn_.lostConnection();
        if (!out.lost)
            conn_.execOk("ROLLBACK");
        out.message = message;
        return out;
    };
    const RowChange *current = nullptr;
    auto statementFailure = [&](const PgResult &r) {
        if (conn_.lostConnection())
            return fail(
                u"Сервер базы данных недоступен: связь с ним потеряна. Изменение не сохранено; программа подключится к серверу снова, когда он станет доступен."_s);
        if (isBusy())
            return fail(
                u"Изменение не сохранено: %1. Введенные значения остались в окне; сохраните их еще раз немного позже."_s
                    .arg(cause()));
        if (r.sqlState() == u"42501"_s) {
            // Said in the clerk's words: what could not be changed and whose duty it is.
            if (!current)
                return fail(
                    u"У пользователя \"%1\" нет права изменять данные на сервере. Изменение не сохранено; введенные значения остались в окне. Права выдает администратор базы данных."_s
                        .arg(params_.user));
            const RowChange &c = *current;
            const QString what = describe(c.table, c.before.isEmpty() ? c.after : c.before);
            const bool money = dutyOfChange(c) == kBuhRole;
            return fail(
                u"У пользователя \"%1\" нет права изменять данные %2: это обязанность %3. Изменение не сохранено; введенные значения остались в окне. Права выдает администратор базы данных."_s
                    .arg(params_.user, describeOf(what),
                         money ? u"бухгалтерии (роль trv_buh)"_s : u"отдела кадров (роль trv_kadry)"_s));
        }
        return fail(u"Изменение не сохранено: %1."_s.arg(cause()));
    };
    if (!conn_.isOpen())
        return fail(
            u"Нет соединения с сервером базы данных. Изменение не сохранено; программа подключится к серверу снова, когда он станет доступен."_s);
    PgResult begin = conn_.exec("BEGIN");
    if (!begin)
        return statementFailure(begin);
    PgResult lock = conn_.exec(kLockSql);
    if (!lock)
        return statementFailure(lock);
    for (RowChange c : changes) {
        current = &c;
        const QString table = QString::fromLatin1(sqlName(c.table));
        const QList<FieldDef> &f = fieldsOf(c.table);
        if (c.before.isEmpty()) {
            if (takeNumber && c.table == TableId::Kom) {
                PgResult n = conn_.exec("UPDATE trv_settings SET value = (value::bigint + 1)::text WHERE key = 'num' "
                                        "RETURNING value::bigint - 1");
                if (!n)
                    return statementFailure(n);
                out.number = n.integer(0, 0);
                c.after[fieldNo(TableId::Kom, u"nomk"_s)] = QString::number(out.number);
            }
            QStringList vals;
            QVariantList params;
            for (int i = 0; i < f.size(); ++i) {
                vals << u"$%1"_s.arg(i + 1);
                params << toParam(f[i].type, c.after.value(i));
            }
            PgResult r =
                conn_.exec(sql(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columnList(c.table), vals.join(u", "_s)))
                               .constData(),
                           params);
            if (!r) {
                if (r.sqlState() == u"23505"_s) {
                    conn_.execOk("ROLLBACK");
                    out.message = conflictMessage(c, true);
                    return out;
                }
                return statementFailure(r);
            }
        } else {
            QVariantList params;
            QString statement;
            if (c.after.isEmpty()) {
                statement = u"DELETE FROM %1 WHERE %2"_s.arg(table, rowMatch(c.table, c.before, params, 1));
            } else {
                // Only the fields that changed: a clerk's role may have the right to change some
                // fields of a table alone (the trip's reported sum and its date). The row version
                // and who changed it are the server's triggers' to set.
                QStringList sets;
                for (int i = 0; i < f.size(); ++i) {
                    const QVariant was = toParam(f[i].type, c.before.value(i));
                    const QVariant now = toParam(f[i].type, c.after.value(i));
                    if (was.isValid() == now.isValid() && was.toString() == now.toString())
                        continue;
                    params << now;
                    sets << u"%1 = $%2"_s.arg(f[i].name).arg(params.size());
                }
                if (sets.isEmpty())
                    continue;
                statement = u"UPDATE %1 SET %2 WHERE %3"_s.arg(
                    table, sets.join(u", "_s), rowMatch(c.table, c.before, params, int(params.size()) + 1));
            }
            PgResult r = conn_.exec(sql(statement).constData(), params);
            if (!r) {
                if (r.sqlState() == u"23505"_s) {
                    conn_.execOk("ROLLBACK");
                    out.message = conflictMessage(RowChange{c.table, {}, c.after}, true);
                    return out;
                }
                return statementFailure(r);
            }
            if (r.affected() != 1) {
                conn_.execOk("ROLLBACK");
                out.message = conflictMessage(c, false);
                return out;
            }
        }
    }
    current = nullptr;
    // The server's triggers have written the log (under the writers' lock, so its last entry is
    // this transaction's) and the notification.
    PgResult log = conn_.exec("SELECT coalesce(max(id), 0) FROM trv_log");
    if (!log)
        return statementFailure(log);
    out.logId = log.integer(0, 0);
    PgResult done = conn_.exec("COMMIT");
    if (!done) {
        // The commit's answer did not come back: whether the server has it is not known here,
        // so it is not reported saved. The reload after reconnecting shows what the server holds.
        out.lost = conn_.lostConnection();
        out.message =
            u"Сервер базы данных не подтвердил сохранение: %1. Изменение не считается сохраненным; после подключения данные будут прочитаны с сервера заново."_s
                .arg(cause());
        return out;
    }
    out.ok = true;
    return out;
}

std::optional<QString> ServerBase::takeRestoreNotice()
{
    if (!restoreSeen_)
        return std::nullopt;
    const auto [by, at] = *std::exchange(restoreSeen_, std::nullopt);
    return u"Пользователь \"%1\" восстановил базу данных из резервной копии (%2). Данные прочитаны с сервера заново; введенные, но еще не сохраненные значения остались в окне — проверьте их перед сохранением."_s
        .arg(by, at);
}

bool ServerBase::takeNotifications()
{
    return !conn_.takeNotifications().isEmpty();
}

std::optional<QString> ServerBase::readLog(qint64 after, bool skipOwn, QList<RemoteChange> &out, qint64 &last)
{
    PgResult r = conn_.exec("SELECT id, tbl, op, client, before::text, after::text, by_role, "
                            "to_char(at, 'DD.MM.YYYY HH24:MI') FROM trv_log WHERE id > $1 ORDER BY id",
                            {after});
    if (!r)
        return failure(u"Не удалось прочитать изменения других пользователей."_s);
    for (int i = 0; i < r.rows(); ++i) {
        last = std::max(last, r.integer(i, 0));
        if (skipOwn && r.text(i, 3) == client_)
            continue;
        const int tbl = int(r.integer(i, 1));
        if (tbl < 0 || tbl >= kAllTableCount)
            continue;
        RemoteChange c;
        c.table = TableId(tbl);
        if (r.text(i, 2) == u"R"_s) {
            c.reloadAll = true;
            if (r.text(i, 5) == kRestoreMark)
                restoreSeen_ = {r.text(i, 6), r.text(i, 7)};
        } else {
            c.before = rowOfJson(c.table, r.text(i, 4));
            c.after = rowOfJson(c.table, r.text(i, 5));
        }
        out.append(c);
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::fetchChanges(QList<RemoteChange> &out)
{
    return readLog(lastSeen_, true, out, lastSeen_);
}

std::optional<QString> ServerBase::identity(QString &out)
{
    PgResult r = conn_.exec("SELECT system_identifier::text, current_database() FROM pg_control_system()");
    if (!r || r.rows() != 1)
        return failure(u"Не удалось прочитать, какая это база данных."_s);
    out = u"%1|%2|%3|%4|%5"_s.arg(r.text(0, 0), r.text(0, 1), params_.host, params_.port).arg(kSchemaVersion);
    return std::nullopt;
}

bool ServerBase::stampTripsInParallel(qint64 &count, qint64 &version)
{
    // As copyTripsInParallel reads the trips: ranges of pages in this transaction's snapshot,
    // each counted by a connection of its own.
    constexpr int kStreams = 8;
    QByteArray name;
    qint64 blocks = 0;
    if (!exportTripsSnapshot(kStreams, name, blocks))
        return false;
    std::vector<qint64> counts(kStreams, 0), versions(kStreams, 0);
    std::atomic<bool> failed{false};
    std::vector<std::thread> streams;
    for (int s = 0; s < kStreams; ++s) {
        streams.emplace_back([&, s] {
            PgConnection c;
            if (!openInSnapshot(c, params_, name)) {
                failed = true;
                return;
            }
            const QString range = pageRange(blocks, s, kStreams);
            PgResult r =
                c.exec(sql(u"SELECT count(*), coalesce(max(rv), 0) FROM kom WHERE %1"_s.arg(range)).constData());
            if (!r || r.rows() != 1) {
                failed = true;
            } else {
                counts[size_t(s)] = r.integer(0, 0);
                versions[size_t(s)] = r.integer(0, 1);
            }
            c.execOk("COMMIT");
        });
    }
    for (std::thread &t : streams)
        t.join();
    if (failed)
        return false;
    count = std::accumulate(counts.begin(), counts.end(), qint64(0));
    version = *std::max_element(versions.begin(), versions.end());
    return true;
}

std::optional<QString> ServerBase::readStamp(ServerStamp &out)
{
    // The trips, by far the largest table, are counted in parallel streams when they can be;
    // the rest in one statement.
    qint64 tripCount = 0;
    qint64 tripVersion = 0;
    const bool tripsCounted = stampTripsInParallel(tripCount, tripVersion);
    QStringList parts;
    for (TableId id : kAll)
        if (id != TableId::Kom || !tripsCounted)
            parts << u"SELECT %1, count(*), coalesce(max(rv), 0) FROM %2"_s.arg(int(id)).arg(
                QString::fromLatin1(sqlName(id)));
    PgResult last = conn_.exec(
        sql(u"SELECT id, %1 FROM trv_log ORDER BY id DESC LIMIT 1"_s.arg(QString::fromLatin1(kEntrySql))).constData());
    PgResult r = conn_.exec(sql(parts.join(u" UNION ALL "_s)).constData());
    if (!last || !r || r.rows() != int(parts.size()))
        return failure(u"Не удалось прочитать таблицы на сервере."_s);
    out.position = last.rows() > 0 ? last.integer(0, 0) : 0;
    out.entry = last.rows() > 0 ? last.text(0, 1) : QString();
    out.counts = QList<qint64>(kAllTableCount, -1);
    out.versions = QList<qint64>(kAllTableCount, -1);
    if (tripsCounted) {
        out.counts[int(TableId::Kom)] = tripCount;
        out.versions[int(TableId::Kom)] = tripVersion;
    }
    for (int i = 0; i < r.rows(); ++i) {
        const qint64 t = r.integer(i, 0);
        if (t < 0 || t >= kAllTableCount)
            return failure(u"Не удалось прочитать таблицы на сервере."_s);
        out.counts[t] = r.integer(i, 1);
        out.versions[t] = r.integer(i, 2);
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::stampNow(ServerStamp &out)
{
    if (!conn_.execOk("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return failure(u"Не удалось прочитать таблицы на сервере."_s);
    std::optional<QString> e = readStamp(out);
    conn_.execOk(e ? "ROLLBACK" : "COMMIT");
    return e;
}

std::optional<QString> ServerBase::catchUp(const ServerStamp &from, CatchUp &out)
{
    out = CatchUp{};
    const qint64 position = from.position;
    if (!conn_.execOk("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return failure(u"Не удалось прочитать базу данных с сервера."_s);
    auto end = [&](std::optional<QString> e) {
        conn_.execOk(e ? "ROLLBACK" : "COMMIT");
        return e;
    };
    if (auto e = readStamp(out.now))
        return end(e);
    // The log is never cut by the program; an administrator may cut its oldest entries. It still
    // reaches back when the entry of the position is there (at position 0, the first of all).
    PgResult first = conn_.exec("SELECT min(id) FROM trv_log");
    if (!first)
        return end(failure(u"Не удалось прочитать изменения других пользователей."_s));
    const bool empty = first.isNull(0, 0);
    const qint64 oldest = empty ? 0 : first.integer(0, 0);
    if (out.now.position < position)
        return end(std::nullopt); // another log than the one the copy was taken from
    out.reaches = position == 0 ? (empty || oldest == 1) : (!empty && oldest <= position);
    if (out.reaches && position > 0) {
        // The copy's last entry is still there as it was: the log is the one the copy followed,
        // not one restored from a dump that handed the same numbers out again meanwhile.
        PgResult entry = conn_.exec(
            sql(u"SELECT %1 FROM trv_log WHERE id = $1"_s.arg(QString::fromLatin1(kEntrySql))).constData(), {position});
        if (!entry)
            return end(failure(u"Не удалось прочитать изменения других пользователей."_s));
        out.reaches = entry.rows() == 1 && !from.entry.isEmpty() && entry.text(0, 0) == from.entry;
    }
    if (!out.reaches || out.now.position == position)
        return end(std::nullopt);
    qint64 last = position;
    if (auto e = readLog(position, false, out.changes, last))
        return end(e);
    for (const RemoteChange &c : out.changes)
        out.reload = out.reload || c.reloadAll;
    return end(std::nullopt);
}

std::optional<QString> ServerBase::readShared(SharedSettings &out)
{
    PgResult r = conn_.exec("SELECT key, value FROM trv_settings");
    if (!r)
        return failure(u"Не удалось прочитать общие настройки с сервера."_s);
    for (int i = 0; i < r.rows(); ++i) {
        const QString k = r.text(i, 0);
        const QString v = r.text(i, 1);
        bool ok = false;
        if (k == u"num"_s) {
            const int n = v.toInt(&ok);
            if (ok)
                out.num = n;
        } else if (k == u"srok"_s) {
            const int n = v.toInt(&ok);
            if (ok)
                out.srok = n;
        } else if (k == u"pname"_s) {
            out.pname = v;
        } else if (k == u"dolgn"_s) {
            out.dolgn = v;
        } else if (k == u"fio"_s) {
            out.fio = v;
        }
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::writeShared(const SharedSettings &values)
{
    const char *upsert = "INSERT INTO trv_settings (key, value) VALUES ($1, $2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
    // The counter only goes up from here: a dialog opened before other clerks took numbers must
    // not set it back and hand a number out twice.
    const char *raise = "UPDATE trv_settings SET value = GREATEST(value::bigint, $1::bigint)::text WHERE key = 'num'";
    const bool ok = conn_.execOk("BEGIN") && conn_.execOk(raise, {values.num}) &&
                    conn_.execOk(upsert, {u"srok"_s, QString::number(values.srok)}) &&
                    conn_.execOk(upsert, {u"pname"_s, values.pname}) &&
                    conn_.execOk(upsert, {u"dolgn"_s, values.dolgn}) && conn_.execOk(upsert, {u"fio"_s, values.fio}) &&
                    conn_.execOk("COMMIT");
    if (!ok) {
        const QString e = failure(u"Общие настройки не сохранены на сервере."_s);
        conn_.execOk("ROLLBACK");
        return e;
    }
    return std::nullopt;
}

std::optional<QString> ServerBase::raiseCounterPastTrips(int &num)
{
    // Under the writers' lock: no trip takes a number between the reading and the raising.
    auto fail = [&] {
        const QString e = failure(u"Не удалось проверить счетчик номеров на сервере."_s);
        conn_.execOk("ROLLBACK");
        return e;
    };
    if (!conn_.execOk("BEGIN") || !conn_.execOk(kLockSql))
        return fail();
    PgResult highest = conn_.exec(kHighestNumberSql);
    if (!highest)
        return fail();
    PgResult r = conn_.exec("UPDATE trv_settings SET value = GREATEST(value::bigint, $1::bigint + 1)::text "
                            "WHERE key = 'num'",
                            {highest.integer(0, 0)});
    if (!r && r.sqlState() == u"42501"_s && !conn_.lostConnection()) {
        // A role that only reads numbers no trip.
        conn_.execOk("ROLLBACK");
        SharedSettings s;
        if (auto e = readShared(s))
            return e;
        num = s.num;
        return std::nullopt;
    }
    if (!r)
        return fail();
    PgResult now = conn_.exec("SELECT value::bigint FROM trv_settings WHERE key = 'num'");
    if (!now || now.rows() != 1 || !conn_.execOk("COMMIT"))
        return fail();
    num = int(std::min<qint64>(now.integer(0, 0), std::numeric_limits<int>::max()));
    return std::nullopt;
}

QString ServerRights::dutyText() const
{
    if (kadry() && buh())
        return u"кадры и бухгалтерия"_s;
    if (kadry())
        return u"кадры"_s;
    if (buh())
        return u"бухгалтерия"_s;
    return u"просмотр"_s;
}

std::optional<QString> ServerBase::readRights()
{
    QStringList names;
    for (TableId id : kAll)
        names << QString::fromLatin1(sqlName(id));
    PgResult r = conn_.exec("SELECT t, has_table_privilege(t, 'INSERT') FROM unnest($1::text[]) AS t",
                            {u"{%1}"_s.arg(names.join(u','))});
    PgResult k =
        conn_.exec("SELECT has_column_privilege('kom', 'fiokr', 'UPDATE') AND has_table_privilege('kom', 'INSERT'), "
                   "has_column_privilege('kom', 'sum', 'UPDATE') AND has_column_privilege('kom', 'datot', 'UPDATE'), "
                   "has_table_privilege('trv_settings', 'UPDATE')");
    if (!r || !k || r.rows() != int(names.size()) || k.rows() != 1)
        return failure(u"Не удалось прочитать права пользователя на сервере."_s);
    ServerRights rights;
    for (int i = 0; i < r.rows(); ++i)
        rights.add[int(kAll[i])] = r.text(i, 1) == u"t"_s;
    rights.tripFields = k.text(0, 0) == u"t"_s;
    rights.tripMoney = k.text(0, 1) == u"t"_s;
    rights.settings = k.text(0, 2) == u"t"_s;
    rights_ = rights;
    return std::nullopt;
}

namespace {

// The rights of the duties, as GRANT statements on this program's tables (the group roles'
// names are fixed, quoted as identifiers all the same).
QStringList grantDdl(const QString &kadry, const QString &buh, const QString &view)
{
    const QString all = u"%1, %2, %3"_s.arg(kadry, buh, view);
    QStringList tables;
    for (TableId id : kAll)
        tables << QString::fromLatin1(ServerBase::sqlName(id));
    tables << QString::fromLatin1(kArchiveSql) << QString::fromLatin1(kAdvanceArchiveSql) << u"trv_log"_s
           << u"trv_schema"_s << u"trv_settings"_s;
    QStringList ddl;
    for (const QString &t : tables)
        ddl << u"REVOKE ALL ON %1 FROM %2"_s.arg(t, all) << u"GRANT SELECT ON %1 TO %2"_s.arg(t, all);
    // The personnel side: the reference books, the trips but their reported sum and its date,
    // and, as a trip goes or its key changes, its payments' going and their key; the retention's
    // archive; the shared settings (the certificate counter above all).
    for (TableId id :
         {TableId::Sotr, TableId::Punkt, TableId::Org, TableId::Tema, TableId::Cel, TableId::Prof, TableId::Otdel})
        ddl << u"GRANT INSERT, UPDATE, DELETE ON %1 TO %2"_s.arg(QString::fromLatin1(ServerBase::sqlName(id)), kadry);
    QStringList tripFields;
    for (const FieldDef &f : fieldsOf(TableId::Kom))
        if (f.name != u"sum"_s && f.name != u"datot"_s)
            tripFields << f.name;
    ddl << u"GRANT INSERT, DELETE ON kom TO %1"_s.arg(kadry)
        << u"GRANT UPDATE (%1) ON kom TO %2"_s.arg(tripFields.join(u", "_s), kadry)
        << u"GRANT DELETE, UPDATE (fiokr, datn) ON avans TO %1"_s.arg(kadry)
        << u"GRANT INSERT, UPDATE, DELETE ON %1, %2 TO %3"_s.arg(QString::fromLatin1(kArchiveSql),
                                                                 QString::fromLatin1(kAdvanceArchiveSql), kadry)
        << u"GRANT INSERT, UPDATE ON trv_settings TO %1"_s.arg(kadry);
    // The money side: payments, norms, the calendar, the typical expenses, a trip's reported sum.
    for (TableId id : kMoneySide)
        ddl << u"GRANT INSERT, UPDATE, DELETE ON %1 TO %2"_s.arg(QString::fromLatin1(ServerBase::sqlName(id)), buh);
    ddl << u"GRANT INSERT, UPDATE, DELETE ON rash TO %1"_s.arg(buh)
        << u"GRANT UPDATE (sum, datot) ON kom TO %1"_s.arg(buh);
    return ddl;
}

} // namespace

std::optional<QString> ServerBase::fingerprint(QString &out)
{
    // Everything the set-up makes: the tables and their rights (whole and by field), the
    // triggers, the functions, the group roles, the database's rights and the schema version.
    PgResult r = conn_.exec(
        "SELECT concat_ws(' | ', "
        "(SELECT string_agg(c.relname || '=' || coalesce(c.relacl::text, ''), ',' ORDER BY c.relname) FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'), "
        "(SELECT string_agg(a.attrelid::regclass::text || '.' || a.attname || '=' || a.attacl::text, ',' "
        "ORDER BY a.attrelid::regclass::text, a.attname) FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND a.attacl IS NOT NULL), "
        "(SELECT string_agg(t.tgrelid::regclass::text || '.' || t.tgname || '.' || md5(pg_get_triggerdef(t.oid)), ',' "
        "ORDER BY t.tgrelid::regclass::text, t.tgname) FROM pg_trigger t WHERE NOT t.tgisinternal), "
        "(SELECT string_agg(p.proname || '=' || md5(p.prosrc) || p.prosecdef::text, ',' ORDER BY p.proname) FROM "
        "pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public'), "
        "(SELECT string_agg(rolname || ':' || rolcanlogin::text, ',' ORDER BY rolname) FROM pg_roles "
        "WHERE rolname IN ('trv_kadry', 'trv_buh', 'trv_view')), "
        "(SELECT coalesce(datacl::text, '') FROM pg_database WHERE datname = current_database()), "
        "CASE WHEN to_regclass('trv_schema') IS NOT NULL THEN (xpath('/row/v/text()', "
        "query_to_xml('SELECT max(version) AS v FROM trv_schema', false, false, '')))[1]::text END)");
    if (!r || r.rows() != 1)
        return failure(u"Не удалось прочитать схему базы данных на сервере."_s);
    out = r.text(0, 0);
    return std::nullopt;
}

std::optional<QString> ServerBase::setUp(QStringList &report, bool &changed)
{
    report.clear();
    changed = false;
    if (!conn_.open(params_))
        return conn_.error();
    PgResult may = conn_.exec("SELECT current_user, rolsuper OR rolcreaterole, "
                              "has_database_privilege(current_database(), 'CREATE'), "
                              "has_schema_privilege('public', 'CREATE') FROM pg_roles WHERE rolname = current_user");
    if (!may || may.rows() != 1)
        return failure(u"Не удалось прочитать права роли на сервере."_s);
    const QString role = may.text(0, 0);
    if (may.text(0, 1) != u"t"_s)
        return u"Роль \"%1\" не может создавать роли (нет атрибута CREATEROLE), а настройке сервера нужно создать групповые роли trv_kadry, trv_buh и trv_view. Запустите команду от роли администратора (например, postgres) или выдайте роли право: ALTER ROLE %1 CREATEROLE; На сервере ничего не изменено."_s
            .arg(role);
    if (may.text(0, 3) != u"t"_s)
        return u"Роль \"%1\" не может создавать таблицы в базе данных \"%2\" (нет права CREATE на схему public). Запустите команду от владельца базы данных или выдайте право: GRANT CREATE ON SCHEMA public TO %1; На сервере ничего не изменено."_s
            .arg(role, params_.dbname);
    QString before;
    if (auto e = fingerprint(before))
        return e;
    PgResult had = conn_.exec("SELECT CASE WHEN to_regclass('trv_schema') IS NULL THEN 0 ELSE 1 END");
    qint64 oldVersion = 0;
    if (had && had.text(0, 0) == u"1"_s) {
        PgResult v = conn_.exec("SELECT coalesce(max(version), 0) FROM trv_schema");
        if (v)
            oldVersion = v.integer(0, 0);
    }
    if (auto e = createSchema())
        return e;
    if (oldVersion == 0)
        report
            << u"Созданы таблицы программы (схема базы данных версии %1) с журналом изменений, который ведет сам сервер."_s
                   .arg(kSchemaVersion);
    else if (oldVersion < kSchemaVersion)
        report << u"Схема базы данных переведена с версии %1 на версию %2 (журнал изменений ведет сам сервер)."_s
                      .arg(oldVersion)
                      .arg(kSchemaVersion);
    // The roles and the rights in one transaction: a refusal leaves the rights as they were.
    auto refused = [&](const QString &what) {
        QString e;
        if (conn_.lostConnection())
            e = failure(what);
        else
            e = u"%1 Ответ сервера: %2 Права на сервере не изменены."_s.arg(what, conn_.error());
        conn_.execOk("ROLLBACK");
        return e;
    };
    if (!conn_.execOk("BEGIN"))
        return refused(u"Не удалось начать настройку ролей."_s);
    QStringList quoted;
    QStringList made;
    for (const char *name : {kKadryRole, kBuhRole, kViewRole}) {
        const QString n = QString::fromLatin1(name);
        const QString q = conn_.identifier(n);
        quoted << q;
        PgResult has = conn_.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {n});
        if (!has)
            return refused(u"Не удалось прочитать роли на сервере."_s);
        if (has.rows() == 0) {
            if (!conn_.execOk(sql(u"CREATE ROLE %1 NOLOGIN"_s.arg(q)).constData()))
                return refused(u"Не удалось создать роль \"%1\"."_s.arg(n));
            made << n;
        }
    }
    for (const QString &s : grantDdl(quoted[0], quoted[1], quoted[2]))
        if (!conn_.execOk(sql(s).constData()))
            return refused(
                u"Не удалось выдать права на таблицы (выдавать их может владелец таблиц или администратор)."_s);
    // The database's own name goes in as an identifier quoted by the server.
    if (!conn_.execOk("DO $d$ BEGIN EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO trv_kadry, trv_buh, "
                      "trv_view', current_database()); END $d$"))
        return refused(u"Не удалось выдать право подключаться к базе данных."_s);
    QString after;
    if (auto e = fingerprint(after)) {
        conn_.execOk("ROLLBACK");
        return e;
    }
    if (!conn_.execOk("COMMIT"))
        return refused(u"Настройка ролей не завершена."_s);
    if (!made.isEmpty())
        report << u"Созданы групповые роли: %1."_s.arg(made.join(u", "_s));
    if (after != before && made.isEmpty() && oldVersion == kSchemaVersion)
        report << u"Права групповых ролей на таблицы приведены к тем, что нужны программе."_s;
    else if (after != before)
        report
            << u"Выданы права: trv_kadry — справочники, командировки, приказы и их документы; trv_buh — нормы, производственный календарь, авансы и выплаты, отчетные суммы, типовые расходы, авансовый отчет; trv_view — чтение и печать всего. Каждая роль читает все таблицы."_s;
    changed = after != before;
    return std::nullopt;
}

QString setupServerCommand(const QString &connection, bool &ok)
{
    ok = false;
    PgParams params;
    QString why;
    if (!PgConnection::parseConnectionString(connection, params, why))
        return u"Строка подключения не разобрана: %1\nПример: trv --setup-server \"host=сервер dbname=trv user=postgres\""_s
            .arg(why);
    ServerBase server(params);
    QStringList report;
    bool changed = false;
    if (auto e = server.setUp(report, changed))
        return u"Сервер не настроен.\n%1"_s.arg(*e);
    ok = true;
    const QString db = params.dbname.isEmpty() ? params.user : params.dbname;
    QString text;
    if (!changed)
        text =
            u"Ничего не изменено: база данных \"%1\" уже настроена (схема версии %2, групповые роли trv_kadry, trv_buh и trv_view и их права на месте).\n"_s
                .arg(db)
                .arg(ServerBase::kSchemaVersion);
    else
        text = u"База данных \"%1\" настроена:\n"_s.arg(db) + u"  "_s + report.join(u"\n  "_s) + u'\n';
    text += uR"(
Что сделать дальше:
1. Для каждого сотрудника создайте роль для входа в одной из групп (или в двух), например:
     CREATE ROLE ivanova LOGIN PASSWORD 'пароль' IN ROLE trv_buh;     -- бухгалтерия
     CREATE ROLE petrova LOGIN PASSWORD 'пароль' IN ROLE trv_kadry;   -- кадры
     CREATE ROLE sidorov LOGIN PASSWORD 'пароль' IN ROLE trv_view;    -- только просмотр и печать
   Сотруднику обеих служб: IN ROLE trv_kadry, trv_buh.
2. Пароли сервер проверяет по файлу pg_hba.conf; строка для сети офиса, например:
     host  %1  +trv_kadry,+trv_buh,+trv_view  192.168.1.0/24  scram-sha-256
   (password_encryption = scram-sha-256 в postgresql.conf; после правки: SELECT pg_reload_conf();)
3. Чтобы программа не спрашивала пароль, на компьютере сотрудника в файле ~/.pgpass (права 0600):
     сервер:5432:%1:ivanova:пароль
4. В программе: «Сервис» → «Настройка параметров» → «Общая база на сервере» — адрес сервера, база "%1", пользователь.
)"_s.arg(db);
    return text;
}

int highestTripNumber(MemTable &trips)
{
    const int nomk = trips.fieldIndex(u"nomk");
    if (nomk < 0 || !trips.isOpen())
        return 0;
    static const QRegularExpression whole(u"^[0-9]{1,9}$"_s);
    qint64 highest = 0;
    const QString keep = trips.indexName();
    for (trips.first(); !trips.eof(); trips.next()) {
        const QString n = trips.asString(nomk).trimmed();
        if (whole.match(n).hasMatch())
            highest = std::max(highest, n.toLongLong());
    }
    trips.setIndexName(keep);
    trips.first();
    return int(std::min<qint64>(highest, std::numeric_limits<int>::max() - 1));
}

std::optional<QString> moveBaseToServer(const QString &baseDir, ServerBase &server, int counter)
{
    Tables source(baseDir);
    for (TableId id : kAll) {
        if (int(id) >= kTableCount && !QFileInfo::exists(source.filePath(id)) &&
            !QFileInfo(source.filePath(id)).isSymLink()) {
            // A base from before the money side: its tables go over empty.
            MemTable &t = source.table(id);
            Tables::defineTable(id, t);
            t.createTable();
            t.open();
            continue;
        }
        if (!QFileInfo::exists(source.filePath(id)))
            return u"В папке \"%1\" нет файла таблицы \"%2\". Перенос отменен; на сервере ничего не изменено."_s.arg(
                QDir::toNativeSeparators(source.BaseDir()), Tables::fileName(id));
        if (std::optional<QString> e = source.LoadTable(id))
            return *e + u" Перенос отменен; на сервере ничего не изменено."_s;
    }
    return server.moveIn(source, counter);
}

std::optional<QString> exportBaseToFolder(ServerBase &server, const QString &folder, int *counter)
{
    if (!makePrivateFolder(folder))
        return u"Не удалось создать папку \"%1\"."_s.arg(QDir::toNativeSeparators(folder));
    Tables out(folder);
    QStringList present;
    for (TableId id : kAll)
        if (QFileInfo::exists(out.filePath(id)) || QFileInfo(out.filePath(id)).isSymLink())
            present << u'"' + Tables::fileName(id) + u'"';
    for (int year : tripArchiveYears(folder))
        present << u'"' + tripArchiveFolderName() + u'/' + tripArchiveFileName(year) + u'"';
    for (int year : advanceArchiveYears(folder))
        present << u'"' + tripArchiveFolderName() + u'/' + advanceArchiveFileName(year) + u'"';
    if (!present.isEmpty())
        return u"В папке \"%1\" уже есть файлы таблиц (%2). Выберите пустую папку: существующие файлы не перезаписываются."_s
            .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), present.join(u", "_s));
    MemTable archive(u"kbm_kom"_s);
    MemTable payments(u"kbm_avans"_s);
    if (std::optional<QString> e = server.loadAll(out, false, &archive, &payments))
        return e;
    if (counter) {
        SharedSettings shared;
        if (std::optional<QString> e = server.readShared(shared))
            return e;
        *counter = std::max(shared.num, highestTripNumber(out.kbm_kom) + 1);
    }
    // Every trip goes out, whatever its age: the retention is not applied to a copy.
    constexpr int kKeepAll = 1 << 28;
    for (TableId id : kAll)
        if (std::optional<QString> e = out.SaveTable(id, kKeepAll))
            return *e;
    // The archive of old trips as the file mode keeps it: a file per year in "Архив".
    const TripArchiveOutcome a = archiveTripsBefore(archive, std::numeric_limits<DayCount>::max(), folder);
    if (!a.problems.isEmpty())
        return a.problems.join(u"\n"_s);
    if (const QStringList p = writeAdvanceArchive(payments, folder); !p.isEmpty())
        return p.join(u"\n"_s);
    return std::nullopt;
}

} // namespace trv
