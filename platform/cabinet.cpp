#include "platform/cabinet.h"

#include "platform/regular_file.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>

#include <gio/gio.h>
#include <libdeflate.h>
#include <libgcab.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

template<typename T> struct GObjectPtr
{
    T *p = nullptr;
    GObjectPtr() = default;
    explicit GObjectPtr(T *ptr)
        : p(ptr)
    {
    }
    ~GObjectPtr() { reset(); }
    GObjectPtr(const GObjectPtr &) = delete;
    GObjectPtr &operator=(const GObjectPtr &) = delete;
    void reset(T *ptr = nullptr)
    {
        if (p)
            g_object_unref(p);
        p = ptr;
    }
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct ErrorHolder
{
    GError *e = nullptr;
    ~ErrorHolder()
    {
        if (e)
            g_error_free(e);
    }
    GError **out() { return &e; }
};

// libgcab and GIO speak English; the user reads Russian. The cause is kept as close as the
// error codes allow.
enum class Stage { Write, Open, Extract };

QString describe(const GError *e, Stage reading)
{
    if (e && e->domain == G_IO_ERROR) {
        switch (e->code) {
        case G_IO_ERROR_NOT_FOUND:
            return u"файл не найден"_s;
        case G_IO_ERROR_PERMISSION_DENIED:
            return u"нет доступа к файлу"_s;
        case G_IO_ERROR_NO_SPACE:
            return u"на диске нет свободного места"_s;
        case G_IO_ERROR_IS_DIRECTORY:
            return u"это папка, а не файл"_s;
        case G_IO_ERROR_PARTIAL_INPUT:
            return u"архив неполон (обрезан)"_s;
        default:
            break;
        }
    }
    if (e && e->domain == GCAB_ERROR) {
        switch (e->code) {
        case GCAB_ERROR_FORMAT:
            // While extracting, the header has been read already: what fails is the data.
            return reading == Stage::Open ? u"файл не является архивом Microsoft Cabinet или его заголовок поврежден"_s
                                          : u"архив поврежден или неполон (обрезан)"_s;
        case GCAB_ERROR_NOT_SUPPORTED:
            return u"архив сжат неподдерживаемым способом"_s;
        case GCAB_ERROR_INVALID_DATA:
            return u"данные архива повреждены (не сходится контрольная сумма или архив обрезан)"_s;
        default:
            break;
        }
    }
    return reading == Stage::Write ? u"ошибка записи архива"_s : u"архив поврежден или не может быть прочитан"_s;
}

// Whether the data blocks of the cabinet at `path` carry no checksums at all (every checksum
// field zero, which the format allows): this reader checks every block and refuses them.
bool checksumsAbsent(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    auto read = [&f](qint64 at, qint64 n) {
        if (!f.seek(at))
            return QByteArray();
        return f.read(n);
    };
    const QByteArray head = read(0, 40);
    if (head.size() < 36 || !head.startsWith("MSCF"))
        return false;
    const int folders = qFromLittleEndian<quint16>(head.constData() + 26);
    const int flags = qFromLittleEndian<quint16>(head.constData() + 30);
    qint64 at = 36;
    int folderReserve = 0, dataReserve = 0;
    if (flags & 4) {
        if (head.size() < 40)
            return false;
        at += 4 + qFromLittleEndian<quint16>(head.constData() + 36);
        folderReserve = quint8(head[38]);
        dataReserve = quint8(head[39]);
    }
    int blocks = 0;
    for (int i = 0; i < folders; ++i) {
        const QByteArray folder = read(at + qint64(i) * (8 + folderReserve), 8);
        if (folder.size() < 8)
            return false;
        qint64 off = qFromLittleEndian<quint32>(folder.constData());
        const int count = qFromLittleEndian<quint16>(folder.constData() + 4);
        for (int b = 0; b < count; ++b, ++blocks) {
            const QByteArray block = read(off, 8);
            if (block.size() < 8 || qFromLittleEndian<quint32>(block.constData()) != 0)
                return false;
            off += 8 + dataReserve + qFromLittleEndian<quint16>(block.constData() + 4);
        }
    }
    return blocks > 0;
}

// The first `n` bytes of the file at `path`, when it has that many.
QByteArray readHead(const QString &path, qsizetype n)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    QByteArray out(n, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out.data() + got, size_t(n - got), off_t(got));
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    out.truncate(got);
    return out;
}

} // namespace

CabinetBuild buildCabinet(const QList<CabinetFile> &files)
{
    CabinetBuild r;
    GObjectPtr<GCabCabinet> cab(gcab_cabinet_new());
    GObjectPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const CabinetFile &f : files) {
        // GBytes keeps its own copy: the QByteArray may go away before the write.
        GBytes *bytes = g_bytes_new(f.data.constData(), gsize(f.data.size()));
        GObjectPtr<GCabFile> file(gcab_file_new_with_bytes(f.name.toUtf8().constData(), bytes));
        g_bytes_unref(bytes);
        gcab_file_set_attributes(file.get(), GCAB_FILE_ATTRIBUTE_ARCH);
        if (f.modified.isValid()) {
            // The format holds local time, to two seconds, from 1980 on.
            const QDateTime local = f.modified.toLocalTime();
            if (local.date().year() >= 1980 && local.date().year() <= 2107) {
                GDateTime *dt =
                    g_date_time_new_local(local.date().year(), local.date().month(), local.date().day(),
                                          local.time().hour(), local.time().minute(), local.time().second());
                if (dt) {
                    gcab_file_set_date_time(file.get(), dt);
                    g_date_time_unref(dt);
                }
            }
        }
        ErrorHolder err;
        if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, err.out())) {
            r.error = u"Файл \"%1\" не удалось добавить в архив: %2."_s.arg(f.name, describe(err.e, Stage::Write));
            return r;
        }
    }
    ErrorHolder err;
    if (!gcab_cabinet_add_folder(cab.get(), folder.get(), err.out())) {
        r.error = u"Не удалось составить архив: %1."_s.arg(describe(err.e, Stage::Write));
        return r;
    }
    GObjectPtr<GOutputStream> out(g_memory_output_stream_new_resizable());
    if (!gcab_cabinet_write_simple(cab.get(), out.get(), nullptr, nullptr, nullptr, err.out()) ||
        !g_output_stream_close(out.get(), nullptr, err.out())) {
        r.error = u"Не удалось составить архив: %1."_s.arg(describe(err.e, Stage::Write));
        return r;
    }
    auto *mem = G_MEMORY_OUTPUT_STREAM(out.get());
    r.bytes = QByteArray(static_cast<const char *>(g_memory_output_stream_get_data(mem)),
                         qsizetype(g_memory_output_stream_get_data_size(mem)));
    r.ok = true;
    return r;
}

namespace {

// ---- the streamed cabinet writer
// The layout: the header (36 bytes), one folder entry per folder (8 bytes), one file entry per
// file (16 bytes and the name with a closing zero), then each folder's data blocks: checksum,
// compressed and plain size, "CK" and a deflate stream of at most 32 KiB of the files' bytes
// run together. A folder holds at most 65,535 blocks; more data starts another folder at a file
// boundary. The cabinet's size and the folders' data offsets are known only at the end and
// are put into the header then.

constexpr qsizetype kBlock = 32768;
constexpr qsizetype kMaxBlocksPerFolder = 65535;
// deflate level 6 (zlib's default, what gcab writes) on independent 32 KiB blocks.
constexpr int kLevel = 6;
// Blocks compressed per round; each worker takes a run of them.
constexpr int kBlocksPerRound = 128; // 4 MiB of input

quint32 cabChecksum(const unsigned char *p, qsizetype n, quint32 seed)
{
    quint32 c = seed;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        c ^= qFromLittleEndian<quint32>(p + i);
    quint32 ul = 0;
    switch (n & 3) {
    case 3:
        ul |= quint32(p[i++]) << 16;
        [[fallthrough]];
    case 2:
        ul |= quint32(p[i++]) << 8;
        [[fallthrough]];
    case 1:
        ul |= quint32(p[i]);
        break;
    default:
        break;
    }
    return c ^ ul;
}

quint16 dosDate(const QDateTime &moment)
{
    const QDateTime t = moment.toLocalTime();
    const QDate d = t.date();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return quint16((1 << 5) | 1); // 01.01.1980
    return quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
}

quint16 dosTime(const QDateTime &moment)
{
    const QDateTime t = moment.toLocalTime();
    const QTime tm = t.time();
    if (!tm.isValid() || !t.date().isValid() || t.date().year() < 1980 || t.date().year() > 2107)
        return 0;
    return quint16((tm.hour() << 11) | (tm.minute() << 5) | (tm.second() / 2));
}

bool nonAscii(const QByteArray &b)
{
    return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

struct Compressor
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(kLevel);
    ~Compressor() { libdeflate_free_compressor(c); }
    Compressor() = default;
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
};

// One data block as it goes into the file: the 8-byte head, "CK", the deflate stream.
struct Packed
{
    std::vector<unsigned char> bytes;
    qsizetype size = 0;
};

void packBlock(libdeflate_compressor *c, const char *in, qsizetype n, Packed &out)
{
    const size_t bound = libdeflate_deflate_compress_bound(c, size_t(n));
    out.bytes.resize(8 + 2 + bound);
    unsigned char *p = out.bytes.data();
    p[8] = 'C';
    p[9] = 'K';
    size_t z = libdeflate_deflate_compress(c, in, size_t(n), p + 10, bound);
    // Not reached with the bound given; a stored block keeps it a valid stream all the same.
    if (z == 0) {
        p[10] = 1; // final stored block
        qToLittleEndian(quint16(n), p + 11);
        qToLittleEndian(quint16(~quint16(n)), p + 13);
        std::memcpy(p + 15, in, size_t(n));
        z = size_t(5 + n);
    }
    const quint16 cb = quint16(2 + z);
    qToLittleEndian(cb, p + 4);
    qToLittleEndian(quint16(n), p + 6);
    const quint32 sum = cabChecksum(p + 4, 4, cabChecksum(p + 8, cb, 0));
    qToLittleEndian(sum, p);
    out.size = 8 + qsizetype(cb);
}

int workerCount()
{
    const unsigned hw = std::thread::hardware_concurrency();
    return int(std::clamp<unsigned>(hw == 0 ? 1 : hw, 1, 8));
}

} // namespace

SaveResult writeCabinet(const QString &path, const QList<CabinetSource> &files)
{
    if (files.size() > std::numeric_limits<quint16>::max()) {
        SaveResult r;
        r.error = u"Слишком много файлов для одного архива."_s;
        return r;
    }
    // Files into folders of at most 65,535 blocks.
    struct Folder
    {
        int firstFile = 0, fileCount = 0;
        qint64 bytes = 0;
        qint64 blocks() const { return (bytes + kBlock - 1) / kBlock; }
    };
    std::vector<Folder> folders(1);
    for (int i = 0; i < files.size(); ++i) {
        const qint64 size = files[i].size;
        if (size < 0 || size > kMaxBlocksPerFolder * kBlock || size > qint64(std::numeric_limits<quint32>::max())) {
            SaveResult r;
            r.error = u"Файл \"%1\" слишком велик для архива."_s.arg(files[i].name);
            return r;
        }
        Folder *f = &folders.back();
        if ((f->bytes + size + kBlock - 1) / kBlock > kMaxBlocksPerFolder) {
            folders.push_back(Folder{i, 0, 0});
            f = &folders.back();
        }
        ++f->fileCount;
        f->bytes += size;
    }

    QByteArray head;
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        head.append(b, 2);
    };
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        head.append(b, 4);
    };
    head.append("MSCF", 4);
    u32(0);
    u32(0); // the cabinet's size, put in at the end
    u32(0);
    const qsizetype folderEntries = 36;
    u32(quint32(folderEntries + 8 * qsizetype(folders.size()))); // the first file entry
    u32(0);
    head.append(char(3)); // version 1.3
    head.append(char(1));
    u16(quint16(folders.size()));
    u16(quint16(files.size()));
    u16(0); // no reserve, no previous or next cabinet
    u16(0x1251);
    u16(0);
    for (const Folder &f : folders) {
        u32(0); // the offset of its first block, put in at the end
        u16(quint16(f.blocks()));
        u16(1); // MS-ZIP
    }
    for (int fi = 0; fi < int(folders.size()); ++fi) {
        qint64 offset = 0;
        for (int i = folders[size_t(fi)].firstFile; i < folders[size_t(fi)].firstFile + folders[size_t(fi)].fileCount;
             ++i) {
            const CabinetSource &src = files[i];
            const QByteArray name = src.name.toUtf8();
            u32(quint32(src.size));
            u32(quint32(offset));
            u16(quint16(fi));
            u16(dosDate(src.modified));
            u16(dosTime(src.modified));
            u16(quint16(GCAB_FILE_ATTRIBUTE_ARCH | (nonAscii(name) ? GCAB_FILE_ATTRIBUTE_NAME_IS_UTF : 0)));
            head.append(name);
            head.append('\0');
            offset += src.size;
        }
    }

    return saveFileAtomically(path, [&](SaveStream &out) -> QString {
        if (!out.write(head))
            return QString();
        const int workers = workerCount();
        std::vector<std::unique_ptr<Compressor>> compressors;
        for (int w = 0; w < workers; ++w) {
            compressors.push_back(std::make_unique<Compressor>());
            if (!compressors.back()->c)
                return u"не хватает памяти"_s;
        }
        std::vector<char> input(static_cast<size_t>(kBlocksPerRound * kBlock));
        std::vector<Packed> packed(static_cast<size_t>(kBlocksPerRound));
        std::vector<quint32> folderStart(folders.size(), 0);
        QByteArray outChunk;
        for (size_t fi = 0; fi < folders.size(); ++fi) {
            const Folder &folder = folders[fi];
            folderStart[fi] = quint32(out.written());
            int file = folder.firstFile;
            qint64 leftInFile = file < folder.firstFile + folder.fileCount ? files[file].size : 0;
            qint64 leftInFolder = folder.bytes;
            while (leftInFolder > 0) {
                // Read one round of blocks, running over file boundaries as the folder does.
                const qsizetype want = qsizetype(std::min<qint64>(leftInFolder, kBlocksPerRound * kBlock));
                qsizetype got = 0;
                while (got < want) {
                    while (leftInFile == 0) {
                        ++file;
                        leftInFile = files[file].size;
                    }
                    const qsizetype n = qsizetype(std::min<qint64>(leftInFile, want - got));
                    const qint64 r = files[file].file->read(input.data() + got, n);
                    if (r != n)
                        return u"файл \"%1\" не удалось прочитать: %2"_s.arg(
                            QDir::toNativeSeparators(files[file].file->fileName()),
                            r < 0 ? files[file].file->errorString() : u"файл стал короче"_s);
                    got += n;
                    leftInFile -= n;
                }
                leftInFolder -= want;
                const int blocks = int((want + kBlock - 1) / kBlock);
                // Each worker packs every workers-th block.
                auto work = [&](int w) {
                    for (int b = w; b < blocks; b += workers)
                        packBlock(compressors[size_t(w)]->c, input.data() + qsizetype(b) * kBlock,
                                  std::min<qsizetype>(kBlock, want - qsizetype(b) * kBlock), packed[size_t(b)]);
                };
                const int used = std::min(workers, blocks);
                std::vector<std::thread> threads;
                for (int w = 1; w < used; ++w)
                    threads.emplace_back(work, w);
                work(0);
                for (auto &t : threads)
                    t.join();
                outChunk.clear();
                for (int b = 0; b < blocks; ++b)
                    outChunk.append(reinterpret_cast<const char *>(packed[size_t(b)].bytes.data()),
                                    packed[size_t(b)].size);
                if (!out.write(outChunk))
                    return QString();
            }
        }
        char b[4];
        qToLittleEndian(quint32(out.written()), b);
        if (!out.rewrite(8, QByteArrayView(b, 4)))
            return QString();
        for (size_t fi = 0; fi < folders.size(); ++fi) {
            qToLittleEndian(folderStart[fi], b);
            if (!out.rewrite(folderEntries + 8 * qsizetype(fi), QByteArrayView(b, 4)))
                return QString();
        }
        return QString();
    });
}

struct CabinetReader::Impl
{
    GObjectPtr<GCabCabinet> cab;
    GObjectPtr<GInputStream> in;
    QList<CabinetEntry> entries;
    QHash<GCabFile *, int> index;
    QString error;
    QString path;

    // During extract: what to write, and under which names.
    const QMap<int, QString> *targets = nullptr;

    static gboolean choose(GCabFile *file, gpointer self)
    {
        auto *d = static_cast<Impl *>(self);
        const int i = d->index.value(file, -1);
        const auto it = d->targets->constFind(i);
        if (i < 0 || it == d->targets->cend())
            return FALSE;
        gcab_file_set_extract_name(file, it.value().toUtf8().constData());
        return TRUE;
    }
};

CabinetReader::CabinetReader()
    : d(std::make_unique<Impl>())
{
}

CabinetReader::~CabinetReader() = default;

bool CabinetReader::open(const QString &path)
{
    d->cab.reset();
    d->in.reset();
    d->entries.clear();
    d->index.clear();
    d->error.clear();
    d->path = path;
    const QString shown = QDir::toNativeSeparators(path);

    // Only a regular file: a FIFO or a device in the archive's place is refused at once.
    const OpenedFile opened = openRegularFile(path);
    if (!opened.ok()) {
        d->error = u"Архив \"%1\" не удалось открыть: %2."_s.arg(shown, opened.reason);
        return false;
    }
    ::close(opened.fd);
    GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    ErrorHolder err;
    d->in.reset(G_INPUT_STREAM(g_file_read(file.get(), nullptr, err.out())));
    if (!d->in) {
        d->error = u"Архив \"%1\" не удалось открыть: %2."_s.arg(shown, describe(err.e, Stage::Open));
        return false;
    }
    d->cab.reset(gcab_cabinet_new());
    if (!gcab_cabinet_load(d->cab.get(), d->in.get(), nullptr, err.out())) {
        d->error = u"Архив \"%1\" не удалось прочитать: %2."_s.arg(shown, describe(err.e, Stage::Open));
        d->cab.reset();
        d->in.reset();
        return false;
    }
    GPtrArray *folders = gcab_cabinet_get_folders(d->cab.get());
    for (guint fi = 0; folders && fi < folders->len; ++fi) {
        auto *folder = static_cast<GCabFolder *>(g_ptr_array_index(folders, fi));
        const int method = gcab_folder_get_comptype(folder) & GCAB_COMPRESSION_MASK;
        GSList *files = gcab_folder_get_files(folder);
        for (GSList *l = files; l; l = l->next) {
            auto *f = static_cast<GCabFile *>(l->data);
            CabinetEntry e;
            e.rawName = QByteArray(gcab_file_get_name(f));
            e.utf8Name = (gcab_file_get_attributes(f) & GCAB_FILE_ATTRIBUTE_NAME_IS_UTF) != 0;
            e.name = e.utf8Name ? QString::fromUtf8(e.rawName) : fromCp1251(e.rawName);
            e.size = gcab_file_get_size(f);
            e.method = method;
            if (GDateTime *dt = gcab_file_get_date_time(f)) {
                const QDate day(g_date_time_get_year(dt), g_date_time_get_month(dt), g_date_time_get_day_of_month(dt));
                const QTime at(g_date_time_get_hour(dt), g_date_time_get_minute(dt), g_date_time_get_second(dt));
                if (day.isValid() && at.isValid())
                    e.modified = QDateTime(day, at);
                g_date_time_unref(dt);
            }
            d->index.insert(f, int(d->entries.size()));
            d->entries.append(e);
        }
        g_slist_free(files);
    }
    return true;
}

const QList<CabinetEntry> &CabinetReader::entries() const
{
    return d->entries;
}

bool CabinetReader::extract(const QString &folder, const QMap<int, QString> &targets, const CabinetHeadCheck &check,
                            int headSize)
{
    d->error.clear();
    if (!d->cab) {
        d->error = u"Архив не открыт."_s;
        return false;
    }
    GObjectPtr<GFile> dir(g_file_new_for_path(QFile::encodeName(folder).constData()));
    GObjectPtr<GCancellable> cancel(g_cancellable_new());
    d->targets = &targets;

    // The library writes each entry whole before it returns; a watcher looks at the files as
    // they grow and checks each one's first bytes as soon as they are out, so that a hostile
    // entry (a small archive declaring a huge table) is stopped after a few blocks.
    std::mutex m;
    QString refusal;
    QSet<int> checked;
    auto checkOne = [&](int i, const QString &path) {
        const qsizetype need = qsizetype(std::min<quint64>(quint64(std::max(headSize, 0)), d->entries[i].size));
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_size < need)
            return false;
        const QByteArray head = readHead(path, need);
        if (head.size() < need)
            return false;
        const QString why = check(i, head);
        std::lock_guard<std::mutex> lock(m);
        checked.insert(i);
        if (!why.isEmpty() && refusal.isEmpty()) {
            refusal = why;
            g_cancellable_cancel(cancel.get());
        }
        return true;
    };
    std::atomic<bool> finished{false};
    std::thread watcher;
    if (check) {
        watcher = std::thread([&] {
            while (!finished.load() && !g_cancellable_is_cancelled(cancel.get())) {
                for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                    if (it.key() < 0 || it.key() >= int(d->entries.size()))
                        continue;
                    bool done;
                    {
                        std::lock_guard<std::mutex> lock(m);
                        done = checked.contains(it.key());
                    }
                    if (!done)
                        checkOne(it.key(), folder + u'/' + it.value());
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ErrorHolder err;
    const bool ok =
        gcab_cabinet_extract_simple(d->cab.get(), dir.get(), &Impl::choose, d.get(), cancel.get(), err.out());
    finished = true;
    if (watcher.joinable())
        watcher.join();
    d->targets = nullptr;
    if ((!ok || !refusal.isEmpty()) && check) {
        // What the watcher saw depends on timing; the answer must not: the first entry (in
        // extraction order) whose first bytes are refused, as the files stand now.
        refusal.clear();
        checked.clear();
        for (auto it = targets.cbegin(); it != targets.cend() && refusal.isEmpty(); ++it) {
            if (it.key() >= 0 && it.key() < int(d->entries.size()))
                checkOne(it.key(), folder + u'/' + it.value());
        }
    }
    if (!refusal.isEmpty()) {
        d->error = refusal;
        return false;
    }
    if (!ok) {
        if (err.e && err.e->domain == GCAB_ERROR && err.e->code == GCAB_ERROR_INVALID_DATA && checksumsAbsent(d->path))
            d->error =
                u"Архив \"%1\" не удалось распаковать: архив записан без контрольных сумм данных, и целость его содержимого проверить нельзя. Такой архив не принимается; сделайте резервную копию этой программой."_s
                    .arg(QDir::toNativeSeparators(d->path));
        else
            d->error = u"Архив \"%1\" не удалось распаковать: %2."_s.arg(QDir::toNativeSeparators(d->path),
                                                                         describe(err.e, Stage::Extract));
        return false;
    }
    // The library creates what it extracts as the umask allows; the entries are personnel data,
    // for the owner alone.
    for (auto it = targets.cbegin(); it != targets.cend(); ++it)
        ::chmod(QFile::encodeName(folder + u'/' + it.value()).constData(), 0600);
    // Entries too small or too quick for the watcher are checked now, whole.
    if (check) {
        for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
            if (it.key() < 0 || it.key() >= int(d->entries.size()) || checked.contains(it.key()))
                continue;
            checkOne(it.key(), folder + u'/' + it.value());
            if (!refusal.isEmpty()) {
                d->error = refusal;
                return false;
            }
        }
    }
    return true;
}

const QString &CabinetReader::error() const
{
    return d->error;
}

} // namespace trv
