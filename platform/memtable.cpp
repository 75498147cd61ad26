// The memory table: definitions, the cursor over the current index, search, editing and values.
#include "platform/memtable_p.h"

#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// From this many rows on, the order of rows given to replaceRows is checked on several cores.
constexpr size_t kCheckOnSeveralCoresFrom = size_t(1) << 16;

// A currency value as text: "1234.5", "-0.0001", "7" (a point, no trailing zeros).
QString moneyText(qint64 units)
{
    QString s = QString::number(double(units) / double(Money::kScale), 'f', 4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

} // namespace

MemTable::MemTable(QString componentName)
    : d(std::make_unique<Impl>())
{
    d->component = std::move(componentName);
}

MemTable::~MemTable() = default;

const QString &MemTable::componentName() const
{
    return d->component;
}

// ---- definitions

void MemTable::clearFieldDefs()
{
    d->defFields.clear();
}

void MemTable::addFieldDef(const QString &name, FieldType type, int size, bool required)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = type == FieldType::String ? std::clamp(size, 1, kMaxStringSize) : 0;
    f.required = required;
    Q_ASSERT(d->defFields.size() < kMaxFields);
    if (d->defFields.size() < kMaxFields)
        d->defFields.append(f);
}

void MemTable::clearIndexDefs()
{
    d->defIndexes.clear();
}

void MemTable::addIndexDef(const QString &name, const QString &fields, quint8 options)
{
    d->defIndexes.append(IndexDef{name, fields, quint8(options & (ixPrimary | ixUnique | ixCaseInsensitive))});
}

const QList<FieldDef> &MemTable::fieldDefs() const
{
    return d->fields.isEmpty() ? d->defFields : d->fields;
}

const QList<IndexDef> &MemTable::indexDefs() const
{
    return d->fields.isEmpty() ? d->defIndexes : d->indexDefs;
}

int MemTable::fieldIndex(QStringView name) const
{
    const auto &f = d->fields;
    // Callers almost always spell the name as defined: an exact match first is cheap, and
    // the case-insensitive walk is the fallback. Reading a row looks up every field by name,
    // mostly in the order of the fields, so the walk starts after the field found last.
    const int n = int(f.size());
    for (int k = 0, i = d->lastField + 1; k < n; ++k, ++i) {
        if (i >= n)
            i = 0;
        if (QStringView(f[i].name) == name) {
            d->lastField = i;
            return i;
        }
    }
    for (int i = 0; i < f.size(); ++i)
        if (QStringView(f[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

quint64 MemTable::layoutStamp() const
{
    return d->layoutStamp;
}

const FieldDef *MemTable::findField(QStringView name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &d->fields[i];
}

void MemTable::createTable()
{
    const QList<FieldDef> f = d->defFields;
    const QList<IndexDef> ix = d->defIndexes;
    d->buildStructure(f, ix);
    d->clearRows();
    d->current = -1;
    d->active = true;
    d->state = State::Browse;
}

void MemTable::open()
{
    if (d->fields.isEmpty() && !d->defFields.isEmpty()) {
        createTable();
        return;
    }
    d->active = true;
    d->state = State::Browse;
    d->buffer.clear();
    d->pos = 0;
}

void MemTable::close()
{
    d->active = false;
    d->state = State::Inactive;
    d->buffer.clear();
    d->pos = 0;
}

bool MemTable::isOpen() const
{
    return d->active;
}

MemTable::State MemTable::state() const
{
    return d->state;
}

// ---- the current index

bool MemTable::setIndexName(const QString &name)
{
    int target = -1;
    if (!name.isEmpty()) {
        target = d->indexByName(name);
        if (target < 0)
            return false;
    }
    if (target == d->current)
        return true;
    const QByteArray *row = d->currentRow();
    const qint64 rowNo = row ? qint64(d->order()[size_t(d->pos)]) : -1;
    d->current = target;
    d->pos = rowNo >= 0 ? std::max<qsizetype>(0, d->positionInCurrent(quint32(rowNo))) : 0;
    return true;
}

QString MemTable::indexName() const
{
    return d->current < 0 ? QString() : d->indexDefs[d->current].name;
}

// ---- cursor

int MemTable::recordCount() const
{
    return int(d->count());
}

void MemTable::first()
{
    d->pos = 0;
}

void MemTable::next()
{
    if (d->pos < d->count())
        ++d->pos;
}

bool MemTable::eof() const
{
    return d->pos >= d->count();
}

int MemTable::recNo() const
{
    return eof() ? 0 : int(d->pos + 1);
}

bool MemTable::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > d->count())
        return false;
    d->pos = recNo - 1;
    return true;
}

// ---- search

namespace {

// Builds a key row: the index's first fields set from the key values, every other field null.
QByteArray keyRow(const IndexRt &ix, const QList<FieldDef> &fields, const QVariantList &key, int &keyFields)
{
    std::vector<Cell> cells(size_t(fields.size()));
    keyFields = int(std::min<qsizetype>(key.size(), ix.fields.size()));
    for (int k = 0; k < keyFields; ++k) {
        const int f = ix.fields[k];
        const QVariant &v = key[k];
        Cell &c = cells[size_t(f)];
        if (!v.isValid() || v.isNull())
            continue;
        switch (fields[f].type) {
        case FieldType::String:
            c.text = toCp1251(cutTo(v.toString(), fields[f].size));
            c.null = c.text.isEmpty();
            break;
        case FieldType::DateTime: {
            const double x = v.toDouble();
            c.null = !std::isfinite(x);
            c.num = doubleBits(x);
            break;
        }
        case FieldType::Currency:
            c.null = false;
            c.num = v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().units : v.toLongLong();
            break;
        default:
            c.null = false;
            c.num = v.toLongLong();
            break;
        }
    }
    return encodeRow(cells, fields);
}

} // namespace

bool MemTable::findKey(const QVariantList &key)
{
    if (d->current < 0 || key.isEmpty())
        return false;
    const IndexRt &ix = d->indexes[size_t(d->current)];
    int k = 0;
    const QByteArray probe = keyRow(ix, d->fields, key, k);
    const size_t p = d->lowerBound(ix, probe, k);
    if (p == ix.order.size() || compareRows(ix, d->fields, d->rows[ix.order[p]], probe, k) != 0)
        return false;
    d->pos = qsizetype(p);
    return true;
}

bool MemTable::findNearest(const QVariantList &key)
{
    if (d->current < 0)
        return false;
    const IndexRt &ix = d->indexes[size_t(d->current)];
    int k = 0;
    const QByteArray probe = keyRow(ix, d->fields, key, k);
    const size_t p = d->lowerBound(ix, probe, k);
    d->pos = qsizetype(p);
    return p != ix.order.size();
}

// ---- editing

namespace {

// The values of a stored row, as value() gives them.
QVariantList rowValues(const QByteArray &row, const QList<FieldDef> &fields)
{
    QVariantList out;
    out.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const Span s = fieldSpan(row, i);
        if (s.isNull()) {
            out.append(QVariant());
            continue;
        }
        switch (fields[i].type) {
        case FieldType::String:
            out.append(decodeText(s));
            break;
        case FieldType::DateTime:
            out.append(spanDouble(s));
            break;
        case FieldType::Currency:
            out.append(QVariant::fromValue(Money::fromUnits(spanNum(s))));
            break;
        default:
            out.append(QVariant(qint64(spanNum(s))));
        }
    }
    return out;
}

} // namespace

void MemTable::append()
{
    if (!d->active)
        return;
    if (d->editing() && !post())
        return;
    d->buffer.assign(size_t(d->fields.size()), Cell{});
    d->state = State::Insert;
}

void MemTable::edit()
{
    if (!d->active)
        return;
    if (d->editing() && !post())
        return;
    const QByteArray *row = d->currentRow();
    if (!row)
        return;
    d->editRow = d->order()[size_t(d->pos)];
    d->buffer = decodeRow(*row, d->fields);
    d->state = State::Edit;
}

PostResult MemTable::post()
{
    PostResult r;
    if (!d->editing()) {
        r.error = u"Нет изменяемой записи в таблице %1."_s.arg(d->component);
        return r;
    }
    std::vector<Cell> cells = d->buffer;
    const bool inserting = d->state == State::Insert;
    quint32 autoIncUsed = 0;
    for (int i = 0; i < d->fields.size(); ++i) {
        const FieldDef &f = d->fields[i];
        Cell &c = cells[size_t(i)];
        if (f.type == FieldType::AutoInc && inserting && c.null) {
            if (d->nextAutoInc >= kAutoIncLimit) {
                r.error =
                    u"В таблице %1 исчерпаны номера поля \"%2\". Запись не сохранена."_s.arg(d->component, f.name);
                return r;
            }
            c.null = false;
            c.num = d->nextAutoInc;
            autoIncUsed = d->nextAutoInc;
        }
        // The file holds numbers from 0 below the counter, and the counter below 2^31 - 1.
        if (f.type == FieldType::AutoInc && !c.null && (c.num < 0 || c.num >= qint64(kAutoIncLimit))) {
            r.error = u"Номер %1 в поле \"%2\" таблицы %3 вне допустимых пределов (от 0 до %4). Запись не сохранена."_s
                          .arg(c.num)
                          .arg(f.name, d->component)
                          .arg(kAutoIncLimit - 1);
            return r;
        }
        if (f.required && c.null) {
            r.error = u"Поле \"%1\" таблицы %2 должно иметь значение."_s.arg(f.name, d->component);
            return r;
        }
    }
    const QByteArray row = encodeRow(cells, d->fields);
    const quint32 self = inserting ? quint32(d->rows.size()) : d->editRow;
    const QByteArray before = inserting ? QByteArray() : d->rows[self];

    // A unique index refuses a key that another row already has; nothing is changed then.
    for (size_t x = 0; x < d->indexes.size(); ++x) {
        const IndexRt &ix = d->indexes[x];
        if (!ix.unique())
            continue;
        const int k = int(ix.fields.size());
        for (size_t p = d->lowerBound(ix, row, k);
             p < ix.order.size() && compareRows(ix, d->fields, d->rows[ix.order[p]], row, k) == 0; ++p) {
            if (inserting || ix.order[p] != self) {
                const QString name = d->indexDefs[int(x)].name;
                r.error =
                    u"В таблице %1 уже есть запись с ключом \"%2\" (уникальный индекс%3). Запись не сохранена."_s.arg(
                        d->component, d->keyText(ix, row), name.isEmpty() ? QString() : u" \"%1\""_s.arg(name));
                return r;
            }
        }
    }

    // A new row has the highest number: it goes after the rows of an equal key. An edited row
    // keeps its place in every index whose key it did not change, and otherwise moves to where
    // its key and number put it; each move is one erase and one insert.
    if (inserting) {
        d->rows.push_back(row);
        d->natural.push_back(self);
        for (auto &ix : d->indexes)
            ix.order.insert(d->upperBound(ix, row, int(ix.fields.size())), self);
    } else {
        for (auto &ix : d->indexes) {
            const int k = int(ix.fields.size());
            if (compareRows(ix, d->fields, d->rows[self], row, k) == 0)
                continue;
            const qsizetype p = d->positionIn(ix, self);
            if (p >= 0)
                ix.order.erase(size_t(p));
            ix.order.insert(d->placeIn(ix, row, self), self);
        }
        d->rows[self] = row;
    }
    if (inserting && autoIncUsed)
        ++d->nextAutoInc;
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].type == FieldType::AutoInc && !cells[size_t(i)].null) {
            const qint64 v = cells[size_t(i)].num;
            if (v >= qint64(d->nextAutoInc))
                d->nextAutoInc = quint32(v + 1);
        }
    d->buffer.clear();
    d->state = State::Browse;
    d->pos = std::max<qsizetype>(0, d->positionInCurrent(self));
    if (d->rowObserver)
        d->rowObserver(inserting ? QVariantList() : rowValues(before, d->fields), rowValues(row, d->fields));
    r.ok = true;
    return r;
}

void MemTable::cancel()
{
    if (!d->editing())
        return;
    d->buffer.clear();
    d->state = State::Browse;
}

void MemTable::remove()
{
    if (!d->active)
        return;
    cancel();
    const QByteArray *row = d->currentRow();
    if (!row)
        return;
    const quint32 r = d->order()[size_t(d->pos)];
    for (auto &ix : d->indexes) {
        const qsizetype p = d->positionIn(ix, r);
        if (p >= 0)
            ix.order.erase(size_t(p));
    }
    const qsizetype np = d->positionInNatural(r);
    if (np >= 0)
        d->natural.erase(size_t(np));
    const QByteArray gone = d->rows[r];
    d->rows[r] = QByteArray();
    ++d->deletedCount;
    if (d->rowObserver)
        d->rowObserver(rowValues(gone, d->fields), QVariantList());
}

QByteArray MemTable::encodeRaw(const RawField *values, int count)
{
    std::vector<Span> spans(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        spans[size_t(i)] = Span{values[i].data, values[i].size};
    return encodeSpans(spans.data(), count);
}

PostResult MemTable::replaceRows(std::vector<QByteArray> rows)
{
    PostResult r;
    cancel();
    d->clearRows();
    d->rows = std::move(rows);
    const size_t n = d->rows.size();
    std::vector<quint32> all(n);
    for (size_t i = 0; i < n; ++i)
        all[i] = quint32(i);
    d->natural.assign(all.begin(), all.end());
    for (size_t x = 0; x < d->indexes.size(); ++x) {
        IndexRt &ix = d->indexes[x];
        const int k = int(ix.fields.size());
        auto duplicate = [&](const QByteArray &row) {
            const QString name = d->indexDefs[int(x)].name;
            r.error = u"В таблице %1 уже есть запись с ключом \"%2\" (уникальный индекс%3)."_s.arg(
                d->component, d->keyText(ix, row), name.isEmpty() ? QString() : u" \"%1\""_s.arg(name));
            d->clearRows();
            return r;
        };
        std::vector<quint32> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        // One pass checks the order and the uniqueness together (each comparison under the
        // locale is dear); only rows out of order are sorted, and checked for equal keys after.
        // The pass over many rows is shared by several cores, each taking a stretch of
        // neighbours; the first pair that is out of order or equal counts, as in one pass.
        // (A case-folding index compares in one: folding makes texts of its own per comparison.)
        const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 7);
        const size_t stretch = n >= kCheckOnSeveralCoresFrom && !ix.caseInsensitive() && cores > 1
                                   ? (n + cores - 1) / cores
                                   : std::max<size_t>(n, 1);
        std::vector<size_t> firstBreak((n + stretch - 1) / stretch, n);
        std::vector<bool> equalAt(firstBreak.size(), false);
        auto check = [&](size_t part) {
            const size_t from = std::max<size_t>(part * stretch, 1), to = std::min(n, (part + 1) * stretch);
            for (size_t i = from; i < to; ++i) {
                const int c = compareRows(ix, d->fields, d->rows[i - 1], d->rows[i], k);
                if ((c == 0 && ix.unique()) || c > 0) {
                    firstBreak[part] = i;
                    equalAt[part] = c == 0;
                    return;
                }
            }
        };
        if (firstBreak.size() > 1) {
            // The collator is made before the threads share it.
            compareLocale(u"а", u"б");
            std::vector<std::thread> parts;
            size_t p = 1;
            try {
                for (; p < firstBreak.size(); ++p)
                    parts.emplace_back(check, p);
            } catch (const std::system_error &) {
                // The stretches no thread took are checked here.
            }
            check(0);
            for (size_t q = p; q < firstBreak.size(); ++q)
                check(q);
            for (std::thread &t : parts)
                t.join();
        } else if (!firstBreak.empty()) {
            check(0);
        }
        bool sorted = true;
        for (size_t p = 0; p < firstBreak.size() && sorted; ++p) {
            if (firstBreak[p] == n)
                continue;
            if (equalAt[p])
                return duplicate(d->rows[firstBreak[p]]);
            sorted = false;
        }
        if (!sorted) {
            std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                return compareRows(ix, d->fields, d->rows[a], d->rows[b], k) < 0;
            });
            if (ix.unique())
                for (size_t i = 1; i < n; ++i)
                    if (compareRows(ix, d->fields, d->rows[order[i - 1]], d->rows[order[i]], k) == 0)
                        return duplicate(d->rows[order[i]]);
        }
        ix.order.assign(order.begin(), order.end());
    }
    for (int f = 0; f < d->fields.size(); ++f) {
        if (d->fields[f].type != FieldType::AutoInc)
            continue;
        for (const QByteArray &row : d->rows) {
            const Span s = fieldSpan(row, f);
            if (!s.isNull() && spanNum(s) >= qint64(d->nextAutoInc))
                d->nextAutoInc = quint32(std::min<qint64>(spanNum(s) + 1, kAutoIncLimit));
        }
    }
    d->active = true;
    d->state = State::Browse;
    d->pos = 0;
    r.ok = true;
    return r;
}

void MemTable::setRowObserver(RowObserver observer)
{
    d->rowObserver = std::move(observer);
}

void MemTable::pack()
{
    cancel();
    if (d->deletedCount == 0)
        return;
    std::vector<quint32> remap(d->rows.size(), 0);
    std::vector<QByteArray> kept;
    kept.reserve(d->natural.size());
    for (size_t i = 0; i < d->rows.size(); ++i) {
        if (d->rows[i].isNull())
            continue;
        remap[i] = quint32(kept.size());
        kept.push_back(std::move(d->rows[i]));
    }
    d->rows = std::move(kept);
    d->natural.renumber(remap);
    for (auto &ix : d->indexes)
        ix.order.renumber(remap);
    d->deletedCount = 0;
}

void MemTable::emptyTable()
{
    cancel();
    d->clearRows();
}

// ---- field values

bool MemTable::isNull(int field) const
{
    Q_ASSERT(field >= 0 && field < d->fields.size());
    if (field < 0 || field >= d->fields.size())
        return true;
    if (d->editing())
        return d->buffer[size_t(field)].null;
    const QByteArray *row = d->currentRow();
    return !row || fieldSpan(*row, field).isNull();
}

QByteArrayView MemTable::rawText(int field) const
{
    if (field < 0 || field >= d->fields.size() || d->editing() || d->fields[field].type != FieldType::String)
        return {};
    const QByteArray *row = d->currentRow();
    if (!row)
        return {};
    const Span s = fieldSpan(*row, field);
    return s.isNull() ? QByteArrayView() : QByteArrayView(s.p, s.len);
}

void MemTable::rawTexts(const int *fields, int count, QByteArrayView *out) const
{
    const QByteArray *row = d->editing() ? nullptr : d->currentRow();
    for (int i = 0; i < count; ++i) {
        const int f = fields[i];
        out[i] = QByteArrayView();
        if (!row || f < 0 || f >= d->fields.size() || d->fields[f].type != FieldType::String)
            continue;
        const Span s = fieldSpan(*row, f);
        if (!s.isNull())
            out[i] = QByteArrayView(s.p, s.len);
    }
}

QString MemTable::asString(int field) const
{
    // Browsing a text field: decode straight from the row's bytes, without a copy.
    if (field >= 0 && field < d->fields.size() && !d->editing() && d->fields[field].type == FieldType::String) {
        const QByteArray *row = d->currentRow();
        if (!row)
            return QString();
        const Span s = fieldSpan(*row, field);
        return s.isNull() ? QString() : fromCp1251(QByteArrayView(s.p, s.len));
    }
    Cell c;
    if (!d->readCell(field, c))
        return QString();
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text);
    case FieldType::DateTime:
        return QString::number(bitsDouble(c.num), 'g', 15);
    case FieldType::Currency:
        return moneyText(c.num);
    default:
        return QString::number(c.num);
    }
}

qint64 MemTable::asInteger(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return 0;
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text).trimmed().toLongLong();
    case FieldType::DateTime:
        return qint64(std::trunc(bitsDouble(c.num)));
    case FieldType::Currency:
        return c.num / Money::kScale;
    default:
        return c.num;
    }
}

DayCount MemTable::asDateTime(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return 0;
    switch (d->fields[field].type) {
    case FieldType::DateTime:
        return bitsDouble(c.num);
    case FieldType::String:
        return fromCp1251(c.text).trimmed().toDouble();
    case FieldType::Currency:
        return double(c.num) / double(Money::kScale);
    default:
        return double(c.num);
    }
}

Money MemTable::asCurrency(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return Money{};
    switch (d->fields[field].type) {
    case FieldType::Currency:
        return Money::fromUnits(c.num);
    case FieldType::String:
        return parseMoney(fromCp1251(c.text)).value_or(Money{});
    case FieldType::DateTime:
        return Money::fromDouble(bitsDouble(c.num));
    default:
        return Money::fromRubles(c.num);
    }
}

QVariant MemTable::value(int field) const
{
    Cell c;
    if (!d->readCell(field, c))
        return QVariant();
    switch (d->fields[field].type) {
    case FieldType::String:
        return fromCp1251(c.text);
    case FieldType::DateTime:
        return bitsDouble(c.num);
    case FieldType::Currency:
        return QVariant::fromValue(Money::fromUnits(c.num));
    default:
        return QVariant(qint64(c.num));
    }
}

namespace {

qint64 fitInteger(FieldType t, qint64 v)
{
    if (t == FieldType::Smallint)
        return std::clamp<qint64>(v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    if (t == FieldType::Integer || t == FieldType::AutoInc)
        return std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return v;
}

} // namespace

void MemTable::setString(int field, const QString &value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldDef &f = d->fields[field];
    const QString t = f.type == FieldType::String ? value : value.trimmed();
    if (t.isEmpty()) {
        *c = Cell{};
        return;
    }
    switch (f.type) {
    case FieldType::String:
        c->text = toCp1251(cutTo(value, f.size));
        c->null = false;
        return;
    case FieldType::DateTime: {
        bool ok = false;
        const double x = QString(t).replace(u',', u'.').toDouble(&ok);
        if (ok && std::isfinite(x))
            setDateTime(field, x);
        return;
    }
    case FieldType::Currency:
        if (const auto m = parseMoney(t))
            setCurrency(field, *m);
        return;
    default: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            setInteger(field, v);
        return;
    }
    }
}

void MemTable::setInteger(int field, qint64 value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    switch (t) {
    case FieldType::String:
        setString(field, QString::number(value));
        return;
    case FieldType::DateTime:
        setDateTime(field, double(value));
        return;
    case FieldType::Currency:
        setCurrency(field, Money::fromRubles(value));
        return;
    default:
        c->null = false;
        c->num = fitInteger(t, value);
        return;
    }
}

void MemTable::setDateTime(int field, DayCount value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    if (!std::isfinite(value)) {
        *c = Cell{};
        return;
    }
    switch (t) {
    case FieldType::DateTime:
        c->null = false;
        c->num = doubleBits(value);
        return;
    case FieldType::String:
        setString(field, QString::number(value, 'g', 15));
        return;
    case FieldType::Currency:
        setCurrency(field, Money::fromDouble(value));
        return;
    default:
        setInteger(field, qint64(std::trunc(std::clamp(value, -9.0e15, 9.0e15))));
        return;
    }
}

void MemTable::setCurrency(int field, Money value)
{
    Cell *c = d->writableCell(field);
    if (!c)
        return;
    const FieldType t = d->fields[field].type;
    switch (t) {
    case FieldType::Currency:
        c->null = false;
        c->num = value.units;
        return;
    case FieldType::String:
        setString(field, moneyText(value.units));
        return;
    case FieldType::DateTime:
        setDateTime(field, value.toDouble());
        return;
    default:
        setInteger(field, value.wholeRubles());
        return;
    }
}

void MemTable::setNull(int field)
{
    if (Cell *c = d->writableCell(field))
        *c = Cell{};
}

// ---- copying

void MemTable::copyFrom(const MemTable &other)
{
    if (&other == this)
        return;
    const Impl &o = *other.d;
    d->fields = o.fields;
    d->layoutStamp = Impl::nextLayoutStamp();
    d->indexDefs = o.indexDefs;
    d->defFields = o.fields;
    d->defIndexes = o.indexDefs;
    d->indexes = o.indexes;
    d->rows = o.rows;
    d->blocks = o.blocks;
    d->natural = o.natural;
    d->deletedCount = o.deletedCount;
    d->nextAutoInc = o.nextAutoInc;
    d->recordedName = o.component.isEmpty() ? o.recordedName : o.component;
    d->current = o.current;
    d->buffer.clear();
    d->active = true;
    d->state = State::Browse;
    pack();
    d->pos = 0;
}

} // namespace trv
