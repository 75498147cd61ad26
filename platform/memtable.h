#pragma once
// An in-memory table: field and index definitions, rows, a current index with exact and
// nearest-key search, a cursor, an edit buffer, and one binary file per table.
//
// Rows are walked in the order of the current index. Text keys compare by compareLocale()
// (the user's locale, case-sensitive, distinct texts never equal); dates, integers and
// currency compare as values. A unique index refuses a duplicate key at post().
#include "platform/atomic_file.h"
#include "platform/daycount.h"
#include "platform/money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace trv {

enum class FieldType : quint8 {
    String = 1,   // text of at most `size` characters, code page 1251 in the file
    Smallint = 2, // 16-bit signed integer
    DateTime = 3, // day count since 30.12.1899, time as the fraction; a field never set reads 0
    Currency = 4, // Money, ten-thousandths of a ruble
    AutoInc = 5,  // 32-bit integer numbered by the table on append
    Integer = 6,  // 32-bit signed integer (older employees files have one)
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, String only (1..255)
    bool required = false;
    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

enum IndexOption : quint8 {
    ixNone = 0,
    ixPrimary = 1,
    ixUnique = 2,
    ixCaseInsensitive = 4,
};

struct IndexDef
{
    QString name;   // may be empty (an unnamed index)
    QString fields; // field names joined by ';', e.g. "datn;fiokr"
    quint8 options = ixNone;
    friend bool operator==(const IndexDef &, const IndexDef &) = default;
};

// What a save writes. The file format always holds definitions, index definitions and rows;
// the flags are kept so callers can say what they mean.
enum SaveFlag : int {
    mtfSaveData = 1,
    mtfSaveDef = 2,
    mtfSaveIndexDef = 4,
    mtfSaveBlobs = 8,
};
constexpr int mtfSaveAll = mtfSaveData | mtfSaveDef | mtfSaveIndexDef | mtfSaveBlobs;

struct LoadResult
{
    bool ok = false;
    QString error;      // Russian, names the file
    QString otherTable; // the file holds another table: the name it records
    explicit operator bool() const { return ok; }
};

// «Файл таблицы "<name>" поврежден или имеет неизвестный формат: <reason>. Таблица не загружена;
// файл оставлен без изменений.»: what loading says of a file it refuses.
QString damagedTableFileMessage(const QString &shownName, const QString &reason);

// The first bytes of a table file are enough to refuse what is no table file (a signature, a
// format, the length the file records): checked on the first kTableFileHeadSize bytes (or the
// whole file when shorter) of a file of `fileSize` bytes. Gives the reason, or an empty text.
constexpr int kTableFileHeadSize = 12;
QString tableFileHeadProblem(const QByteArray &head, quint64 fileSize);

struct PostResult
{
    bool ok = false;
    QString error; // Russian: a duplicate key of a unique index, or no edit in progress
    explicit operator bool() const { return ok; }
};

class MemTable
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit MemTable(QString componentName = QString());
    ~MemTable();
    MemTable(const MemTable &) = delete;
    MemTable &operator=(const MemTable &) = delete;

    const QString &componentName() const;

    // ---- definitions
    void clearFieldDefs();
    void addFieldDef(const QString &name, FieldType type, int size = 0, bool required = false);
    void clearIndexDefs();
    void addIndexDef(const QString &name, const QString &fields, quint8 options);
    const QList<FieldDef> &fieldDefs() const;
    const QList<IndexDef> &indexDefs() const;
    int fieldIndex(QStringView name) const; // -1 when the table has no such field
    const FieldDef *findField(QStringView name) const;
    // Changes whenever the table's field definitions change (create, load, copy), so a reader
    // may look its field numbers up once per layout.
    quint64 layoutStamp() const;

    // Empties the table and builds it from the definitions; the table is open afterwards.
    void createTable();
    void open();  // opens a table that has definitions (rows kept)
    void close(); // closes; rows and definitions are kept until the next load or create
    bool isOpen() const;
    State state() const;

    // ---- the current index
    bool setIndexName(const QString &name); // false when there is no index of that name
    QString indexName() const;              // empty: the order rows were appended in

    // ---- cursor (in the order of the current index)
    int recordCount() const;
    void first();
    void next();
    bool eof() const;  // past the last row (also for an empty table)
    int recNo() const; // 1-based position of the current row in the current order; 0 when none
    bool setRecNo(int recNo);

    // ---- search on the current index; key values in the index's field order:
    // QString for String, double (day count) for DateTime, qint64 for integer fields,
    // QVariant::fromValue(Money) or qint64 units for Currency. A shorter key matches a prefix
    // of the index fields.
    bool findKey(const QVariantList &key);     // exact; positions on the first match
    bool findNearest(const QVariantList &key); // first row whose key is not below; eof() when none

    // ---- editing
    void append(); // starts a new row in the edit buffer (fields null)
    void edit();   // copies the current row into the edit buffer
    PostResult post();
    void cancel();
    void remove(); // deletes the current row; the cursor moves to the row after it
    void pack();   // discards deleted rows and the change log
    void emptyTable();

    // ---- field values of the current row, or of the edit buffer while editing.
    bool isNull(int field) const;
    QString asString(int field) const;    // "" when null; numbers in decimal, dates as day count text
    qint64 asInteger(int field) const;    // 0 when null
    DayCount asDateTime(int field) const; // 0 when null
    Money asCurrency(int field) const;    // 0 when null
    QVariant value(int field) const;      // invalid QVariant when null
    // The stored bytes (code page 1251) of a text field of the current row, not decoded: for
    // scans over every row that must not build a text per row. Empty when null, while editing
    // and for other field types; valid until the table changes.
    QByteArrayView rawText(int field) const;
    // The same for several fields of the current row at once (one lookup of the row):
    // out[i] is rawText(fields[i]).
    void rawTexts(const int *fields, int count, QByteArrayView *out) const;

    void setString(int field, const QString &value); // cut to the field's size
    void setInteger(int field, qint64 value);
    void setDateTime(int field, DayCount value);
    void setCurrency(int field, Money value);
    void setNull(int field);

    // By name; an unknown name is a programming error (asserts in debug, ignored in release).
    QString asString(QStringView name) const { return asString(fieldIndex(name)); }
    qint64 asInteger(QStringView name) const { return asInteger(fieldIndex(name)); }
    DayCount asDateTime(QStringView name) const { return asDateTime(fieldIndex(name)); }
    Money asCurrency(QStringView name) const { return asCurrency(fieldIndex(name)); }
    bool isNull(QStringView name) const { return isNull(fieldIndex(name)); }
    void setString(QStringView name, const QString &v) { setString(fieldIndex(name), v); }
    void setInteger(QStringView name, qint64 v) { setInteger(fieldIndex(name), v); }
    void setDateTime(QStringView name, DayCount v) { setDateTime(fieldIndex(name), v); }
    void setCurrency(QStringView name, Money v) { setCurrency(fieldIndex(name), v); }

    // ---- watching row changes: after each successful post() and each remove(), the observer
    // gets what the row held and holds now, as value() of each field in field order (`before`
    // empty: appended; `after` empty: deleted). Loading, copying, packing and emptying are not
    // row changes.
    using RowObserver = std::function<void(const QVariantList &before, const QVariantList &after)>;
    void setRowObserver(RowObserver observer);

    // ---- bulk filling: every row replaced by `rows`, each made by encodeRaw() from the values in
    // the table's own terms (a text's code page 1251 bytes, 8 bytes for every number type; size 0
    // for null), in field order. The indexes are built once, sorted when the rows are not in
    // their order. A key that a unique index holds twice refuses the set: the table is empty then.
    struct RawField
    {
        const char *data = nullptr;
        int size = 0;
    };
    static QByteArray encodeRaw(const RawField *values, int count);
    PostResult replaceRows(std::vector<QByteArray> rows);

    // ---- copying: the structure and all rows of another table (open afterwards).
    void copyFrom(const MemTable &other);

    // ---- files. Loading trusts nothing: magic, every length and count, checksum; a refused
    // file leaves this table as it was. A file is read through a map, with no size limit but
    // the computer's memory. Saving goes through saveFileAtomically(). Messages name the file
    // by `shownName`, or by its path when that is empty.
    LoadResult loadFromFile(const QString &path, const QString &shownName = QString());
    // The same checks as loadFromFile() (head, layout, every row, unique keys, checksum), with
    // the same messages, made while the file streams through a window of a few MiB: the rows
    // are not kept. On success the table holds the file's structure and no rows. A file whose
    // unique keys cannot be judged in its stored order is loaded whole for the check.
    LoadResult checkFile(const QString &path, const QString &shownName = QString());
    SaveResult saveToFile(const QString &path, int flags = mtfSaveAll) const;
    QByteArray toBytes(int flags = mtfSaveAll) const;
    LoadResult loadFromBytes(const QByteArray &bytes, const QString &shownName);
    // `mapped`: the bytes are a read-only map of the file, whose pages may be let go once read.
    LoadResult loadFromMemory(const char *data, qint64 size, const QString &shownName, bool mapped = false);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace trv

Q_DECLARE_METATYPE(trv::Money)
