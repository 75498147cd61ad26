#include "store/commit_journal.h"

#include "platform/atomic_file.h"
#include "platform/money.h"
#include "platform/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <libdeflate.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

constexpr char kHeadMark[4] = {'T', 'R', 'V', 'J'};
constexpr char kRecordMark[4] = {'T', 'R', 'V', 'R'};
constexpr char kFoldMark[4] = {'T', 'R', 'V', 'F'};
constexpr quint32 kVersion = 1;
constexpr int kHeadSize = 8 + kAllTableCount * 12;
constexpr int kRecordHeadSize = 12;
// A commit is a few rows; a body larger than this is no record the program wrote.
constexpr quint32 kMaxBody = 64u << 20;

enum Tag : quint8 { Null = 0, Text = 1, Int = 2, Real = 3, Amount = 4 };

bool &failNextSync()
{
    static bool f = false;
    return f;
}

quint32 crcOf(const QByteArray &b)
{
    return quint32(libdeflate_crc32(0, b.constData(), size_t(b.size())));
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putU64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void putRow(QByteArray &out, const QVariantList &row)
{
    putU32(out, quint32(row.size()));
    for (const QVariant &v : row) {
        if (!v.isValid() || v.isNull()) {
            out.append(char(Null));
        } else if (v.userType() == qMetaTypeId<Money>()) {
            out.append(char(Amount));
            putU64(out, quint64(v.value<Money>().units));
        } else if (v.userType() == QMetaType::QString) {
            const QByteArray t = v.toString().toUtf8();
            out.append(char(Text));
            putU32(out, quint32(t.size()));
            out.append(t);
        } else if (v.userType() == QMetaType::Double) {
            double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            out.append(char(Real));
            putU64(out, bits);
        } else {
            out.append(char(Int));
            putU64(out, quint64(v.toLongLong()));
        }
    }
}

// A reader over a body that refuses to run past its end.
class Cursor
{
public:
    explicit Cursor(QByteArrayView b)
        : b_(b)
    {
    }
    bool u8(quint8 &v)
    {
        if (at_ + 1 > b_.size())
            return false;
        v = quint8(b_[at_++]);
        return true;
    }
    bool u32(quint32 &v)
    {
        if (at_ + 4 > b_.size())
            return false;
        v = qFromLittleEndian<quint32>(b_.data() + at_);
        at_ += 4;
        return true;
    }
    bool u64(quint64 &v)
    {
        if (at_ + 8 > b_.size())
            return false;
        v = qFromLittleEndian<quint64>(b_.data() + at_);
        at_ += 8;
        return true;
    }
    bool bytes(quint32 n, QByteArrayView &v)
    {
        if (qsizetype(n) > b_.size() - at_)
            return false;
        v = b_.sliced(at_, n);
        at_ += n;
        return true;
    }
    bool atEnd() const { return at_ == b_.size(); }

private:
    QByteArrayView b_;
    qsizetype at_ = 0;
};

bool getRow(Cursor &c, QVariantList &row)
{
    quint32 n = 0;
    if (!c.u32(n) || n > 1000)
        return false;
    row.reserve(int(n));
    for (quint32 i = 0; i < n; ++i) {
        quint8 tag = 0;
        if (!c.u8(tag))
            return false;
        quint64 x = 0;
        switch (tag) {
        case Null:
            row.append(QVariant());
            break;
        case Text: {
            quint32 len = 0;
            QByteArrayView t;
            if (!c.u32(len) || !c.bytes(len, t))
                return false;
            row.append(QString::fromUtf8(t));
            break;
        }
        case Int:
            if (!c.u64(x))
                return false;
            row.append(QVariant(qint64(x)));
            break;
        case Real: {
            if (!c.u64(x))
                return false;
            double d;
            std::memcpy(&d, &x, 8);
            row.append(d);
            break;
        }
        case Amount:
            if (!c.u64(x))
                return false;
            row.append(QVariant::fromValue(Money::fromUnits(qint64(x))));
            break;
        default:
            return false;
        }
    }
    return true;
}

// The body of a record as one commit; false when it is no commit of this program.
bool parseBody(QByteArrayView body, JournalCommit &out)
{
    Cursor c(body);
    quint32 n = 0;
    if (!c.u32(n) || n > 10'000'000)
        return false;
    for (quint32 i = 0; i < n; ++i) {
        quint8 table = 0;
        quint8 kind = 0;
        if (!c.u8(table) || table >= kAllTableCount || !c.u8(kind) || kind < 1 || kind > 3)
            return false;
        RowChange rc;
        rc.table = TableId(table);
        if ((kind & 2) && !getRow(c, rc.before))
            return false;
        if ((kind & 1) && !getRow(c, rc.after))
            return false;
        // An empty row is how "none" is said: a row of no values is no row.
        if (((kind & 2) && rc.before.isEmpty()) || ((kind & 1) && rc.after.isEmpty()))
            return false;
        out.append(rc);
    }
    return c.atEnd();
}

bool writeAll(int fd, const QByteArray &b)
{
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + done, size_t(b.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

TableStamps stampTables(const QString &baseDir)
{
    TableStamps s{};
    for (int i = 0; i < kAllTableCount; ++i) {
        const QByteArray name = QFile::encodeName(QDir(baseDir).filePath(Tables::fileName(TableId(i))));
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            s[size_t(i)].size = st.st_size;
            char b[4];
            if (st.st_size >= 4 && ::pread(fd, b, 4, st.st_size - 4) == 4)
                s[size_t(i)].crc = qFromLittleEndian<quint32>(b);
        }
        ::close(fd);
    }
    return s;
}

QByteArray journalHead(const TableStamps &stamps)
{
    QByteArray out(kHeadMark, 4);
    putU32(out, kVersion);
    for (const TableFileStamp &t : stamps) {
        putU64(out, quint64(t.size));
        putU32(out, t.crc);
    }
    return out;
}

QByteArray journalRecord(const JournalCommit &commit)
{
    QByteArray body;
    putU32(body, quint32(commit.size()));
    for (const RowChange &c : commit) {
        body.append(char(int(c.table)));
        const int kind = (c.before.isEmpty() ? 0 : 2) | (c.after.isEmpty() ? 0 : 1);
        body.append(char(kind));
        if (kind & 2)
            putRow(body, c.before);
        if (kind & 1)
            putRow(body, c.after);
    }
    QByteArray out(kRecordMark, 4);
    putU32(out, quint32(body.size()));
    putU32(out, crcOf(body));
    out.append(body);
    return out;
}

QByteArray journalFoldRecord(const QList<TableId> &tables)
{
    QByteArray body;
    putU32(body, quint32(tables.size()));
    for (TableId id : tables)
        body.append(char(int(id)));
    QByteArray out(kFoldMark, 4);
    putU32(out, quint32(body.size()));
    putU32(out, crcOf(body));
    out.append(body);
    return out;
}

JournalContents readJournal(const QString &path)
{
    JournalContents j;
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return j;
    j.exists = true;
    const QString shown = QDir::toNativeSeparators(path);
    // A journal is folded into the tables long before it reaches this size.
    const FileRead r = readRegularFile(path, qint64(1) << 31);
    if (r.status == FileRead::Status::Missing) {
        j.exists = false;
        return j;
    }
    if (!r.ok()) {
        j.error = u"Журнал изменений \"%1\" не прочитан: %2."_s.arg(shown, r.reason);
        return j;
    }
    const QByteArray &bytes = r.bytes;
    if (bytes.size() < kHeadSize || std::memcmp(bytes.constData(), kHeadMark, 4) != 0 ||
        qFromLittleEndian<quint32>(bytes.constData() + 4) != kVersion) {
        // A head cut off before its first record was ever written holds no commit.
        if (bytes.size() < kHeadSize && QByteArrayView(kHeadMark, 4).startsWith(bytes.left(4))) {
            j.droppedBytes = bytes.size();
            return j;
        }
        j.error =
            u"Файл \"%1\" не является журналом изменений этой программы или записан другой ее версией."_s.arg(shown);
        return j;
    }
    for (int i = 0; i < kAllTableCount; ++i) {
        const char *p = bytes.constData() + 8 + i * 12;
        j.stamps[size_t(i)] = {qint64(qFromLittleEndian<quint64>(p)), qFromLittleEndian<quint32>(p + 8)};
    }
    qsizetype at = kHeadSize;
    while (at < bytes.size()) {
        if (bytes.size() - at < kRecordHeadSize)
            break;
        const bool fold = std::memcmp(bytes.constData() + at, kFoldMark, 4) == 0;
        if (!fold && std::memcmp(bytes.constData() + at, kRecordMark, 4) != 0)
            break;
        const quint32 len = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const quint32 crc = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        if (len > kMaxBody || qsizetype(len) > bytes.size() - at - kRecordHeadSize)
            break;
        const QByteArray body = bytes.mid(at + kRecordHeadSize, len);
        if (crcOf(body) != crc)
            break;
        if (fold) {
            Cursor c(body);
            quint32 n = 0;
            QList<TableId> tables;
            bool ok = c.u32(n) && n <= quint32(kAllTableCount);
            for (quint32 i = 0; ok && i < n; ++i) {
                quint8 t = 0;
                ok = c.u8(t) && t < kAllTableCount;
                tables.append(TableId(t));
            }
            if (!ok || !c.atEnd())
                break;
            j.foldAt = int(j.commits.size());
            j.foldTables = tables;
        } else {
            JournalCommit commit;
            if (!parseBody(body, commit))
                break;
            j.commits.append(commit);
        }
        at += kRecordHeadSize + len;
    }
    j.validBytes = at;
    j.droppedBytes = bytes.size() - at;
    return j;
}

CommitJournal::CommitJournal(const QString &baseDir)
    : baseDir_(baseDir)
    , path_(QDir(baseDir).filePath(fileName()))
{
}

CommitJournal::~CommitJournal()
{
    closeFile();
}

QString CommitJournal::fileName()
{
    return u"trv.journal"_s;
}

void CommitJournal::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void CommitJournal::failNextSyncForTests()
{
    failNextSync() = true;
}

void CommitJournal::adopt(qint64 bytes, int commits)
{
    closeFile();
    size_ = bytes;
    commits_ = commits;
    const QByteArray name = QFile::encodeName(path_);
    struct stat st = {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > bytes) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            if (::ftruncate(fd, bytes) == 0)
                ::fdatasync(fd);
            ::close(fd);
        }
    }
}

std::optional<QString> CommitJournal::append(const JournalCommit &commit)
{
    if (commit.isEmpty())
        return std::nullopt;
    return appendBytes(journalRecord(commit), true);
}

std::optional<QString> CommitJournal::appendFold(const QList<TableId> &tables)
{
    return appendBytes(journalFoldRecord(tables), false);
}

std::optional<QString> CommitJournal::appendBytes(const QByteArray &record, bool counts)
{
    const QString shown = QDir::toNativeSeparators(path_);
    auto refused = [&](const QString &why) {
        return u"Изменение не сохранено: не удалось записать его в журнал изменений \"%1\" (%2). Проверьте место на диске и права доступа к папке данных и повторите."_s
            .arg(shown, why);
    };
    const QByteArray name = QFile::encodeName(path_);
    bool fresh = false;
    if (fd_ < 0) {
        fresh = size_ == 0;
        // The program's own file or nothing: a link or a FIFO in its place is not written through.
        const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (fresh ? O_CREAT | O_TRUNC : 0);
        fd_ = ::open(name.constData(), flags, 0600);
        if (fd_ < 0)
            return refused(systemError(errno));
        struct stat st = {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            closeFile();
            return refused(u"это не обычный файл"_s);
        }
        if (!fresh && st.st_size != size_) {
            closeFile();
            return refused(u"журнал изменен извне"_s);
        }
        if (fresh)
            ::fchmod(fd_, 0600);
    }
    QByteArray out;
    if (fresh)
        out = journalHead(stampTables(baseDir_));
    out += record;
    const bool failSync = std::exchange(failNextSync(), false);
    if (!writeAll(fd_, out) || failSync || ::fdatasync(fd_) != 0) {
        const int err = failSync ? ENOSPC : errno;
        // Back to the last whole record: a record that is not durable is not kept.
        if (::ftruncate(fd_, size_) != 0 || ::fdatasync(fd_) != 0 || size_ == 0) {
            closeFile();
            if (size_ == 0)
                ::unlink(name.constData());
        }
        return refused(systemError(err));
    }
    if (fresh && !syncFolder(baseDir_)) {
        const int err = errno;
        closeFile();
        ::unlink(name.constData());
        size_ = 0;
        return refused(systemError(err));
    }
    size_ += out.size();
    if (counts)
        ++commits_;
    return std::nullopt;
}

std::optional<QString> CommitJournal::clear()
{
    closeFile();
    const QByteArray name = QFile::encodeName(path_);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return u"Журнал изменений \"%1\" не удалось удалить: %2."_s.arg(QDir::toNativeSeparators(path_),
                                                                        systemError(errno));
    syncFolder(baseDir_);
    size_ = 0;
    commits_ = 0;
    return std::nullopt;
}

std::optional<QString> CommitJournal::rewrite(const QList<JournalCommit> &commits)
{
    QList<JournalCommit> kept;
    for (const JournalCommit &c : commits)
        if (!c.isEmpty())
            kept.append(c);
    if (kept.isEmpty())
        return clear();
    closeFile();
    QByteArray out = journalHead(stampTables(baseDir_));
    for (const JournalCommit &c : kept)
        out += journalRecord(c);
    const SaveResult r = saveFileAtomically(path_, out);
    if (!r.ok)
        return r.error;
    size_ = out.size();
    commits_ = int(kept.size());
    return std::nullopt;
}

QString CommitJournal::setAside()
{
    closeFile();
    const QString aside = u"%1.%2.unapplied"_s.arg(path_, QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s));
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    syncFolder(baseDir_);
    size_ = 0;
    commits_ = 0;
    return aside;
}

} // namespace trv
