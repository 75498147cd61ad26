// The guarded restore: real archives restore whole or in part; hostile and damaged archives are
// refused with a Russian message, and the data folder stays byte-identical, with nothing written
// outside it and no temporary folder left.
#include "backup/backup.h"
#include "backup/backup_check.h"
#include "backup/restore.h"
#include "backup/restore_journal.h"
#include "platform/cabinet.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "store/trip_archive.h"
#include "tests/backup/cab_craft.h"
#include "tests/support/bounded_call.h"
#include "tests/support/file_shapes.h"
#include "tests/support/files.h"
#include "tests/support/fixture_base.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

#include "store/advances.h"

#include <map>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

constexpr TableId kAll[] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                            TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                            TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};

// Every entry under a folder (recursively, symlinks not followed): path → bytes or link target.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        const QString rel = QDir(folder).relativeFilePath(p);
        if (fi.isSymLink())
            out[rel] = "-> " + fi.symLinkTarget().toUtf8();
        else if (fi.isDir())
            out[rel] = "<dir>";
        else if (!fi.isFile())
            out[rel] = "<special>"; // a FIFO or a device is never read
        else
            out[rel] = readAll(p);
    }
    return out;
}

class RestoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // What the archive holds.
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
            .topic(u"Ремонт"_s, u"12"_s)
            .name(TableId::Punkt, u"Новосибирск"_s)
            .trip(u"Иванов И.И."_s, QDate(2024, 3, 1), 3);
        data.save();
        for (TableId id : kAll)
            archived[id] = readAll(data.path(id));
        const BackupWrite w =
            writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
        archive = w.archivePath;
        archiveBytes = readAll(archive);

        // What the data folder holds now: other rows.
        data.employee(u"Петров П.П."_s).name(TableId::Org, u"ООО \"Вектор\""_s);
        data.save();
        outside = data.root() + u"outside/"_s;
        QDir().mkpath(outside);
        ASSERT_TRUE(writeBytes(outside + u"victim.txt"_s, "victim"));
    }

    QString cab(const QString &name, const QByteArray &bytes)
    {
        const QString p = data.root() + u"copies/"_s + name;
        EXPECT_TRUE(writeBytes(p, bytes));
        return p;
    }

    // The whole test folder but the archives: the data folder, its neighbours, the outside.
    std::map<QString, QByteArray> world() const
    {
        auto all = snapshot(data.root());
        for (auto it = all.begin(); it != all.end();)
            it = it->first.startsWith(u"copies"_s) ? all.erase(it) : std::next(it);
        return all;
    }

    // A crafted archive of the archived tables, each under the name given (raw, UTF-8 flag).
    QList<CraftFile> tablesAsCraft() const
    {
        QList<CraftFile> files;
        for (TableId id : kAll)
            files.append({Tables::fileName(id).toUtf8(), archived.at(id)});
        return files;
    }

    // `archiveAtFault`: the archive is refused for what it holds, so the backup check refuses it
    // too, for the same reason, and touches nothing either.
    void expectRefused(const QString &path, const QString &why, bool archiveAtFault = true)
    {
        const auto before = world();
        BackupCheck check;
        if (archiveAtFault) {
            check = checkBackup(path);
            EXPECT_FALSE(check.ok) << qPrintable(why);
            EXPECT_FALSE(check.error.isEmpty()) << qPrintable(why);
            EXPECT_EQ(world(), before) << "the check changed the base: " << qPrintable(why);
        }
        const RestoreResult r = restoreArchive(path, data.baseDir());
        if (archiveAtFault) {
            EXPECT_TRUE(r.error.startsWith(check.error))
                << qPrintable(why) << ": " << qPrintable(check.error) << " / " << qPrintable(r.error);
        }
        EXPECT_FALSE(r.ok) << qPrintable(why);
        EXPECT_TRUE(r.error.contains(u"база данных оставлена без изменений"_s)) << qPrintable(r.error);
        EXPECT_TRUE(r.restored.isEmpty());
        EXPECT_EQ(world(), before) << qPrintable(why) << ": " << qPrintable(r.error);
    }

    std::map<TableId, QByteArray> archived;
    QString archive;
    QByteArray archiveBytes;
    QString outside;
};

TEST_F(RestoreTest, OwnArchiveReplacesEveryTableAndNothingElse)
{
    // What a killed restore left behind is cleared away; a folder of the user's is not.
    QDir().mkpath(data.root() + u"Base.restore-Ab12Cd/sub"_s);
    QDir().mkpath(data.root() + u"Base.restore-mine"_s);
    const RestoreResult r = restoreArchive(archive, data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.restored.size(), kAllTableCount);
    for (TableId id : kAll)
        EXPECT_EQ(readAll(data.path(id)), archived[id]) << qPrintable(Tables::fileName(id));
    EXPECT_EQ(QDir(data.baseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              kAllTableCount);
    EXPECT_EQ(QDir(data.root()).entryList({u"*.restore-*"_s}, QDir::AllEntries | QDir::Hidden),
              QStringList{u"Base.restore-mine"_s});
    data.reload();
    EXPECT_EQ(data.tables().kbm_sotr.recordCount(), 1);
}

// Names compared without regard to case, legacy code page 1251 names without the UTF-8 flag,
// entries that are not tables (not written), and an archive of only some tables.
TEST_F(RestoreTest, NamesAreMatchedAndStoredUnderTheirOwnSpelling)
{
    QList<CraftFile> files;
    files.append({toCp1251(u"СОТРУДНИКИ.DBM"_s), archived[TableId::Sotr], 0x20});
    files.append({toCp1251(u"Темы.dbm"_s), archived[TableId::Tema], 0x20});
    files.append({u"пункты.dbm"_s.toUtf8(), archived[TableId::Punkt]});
    files.append({"readme.txt", "not a table", 0x20});
    files.append({u"Командировки.dbm.bak"_s.toUtf8(), "junk"});
    const auto otherBefore = readAll(data.path(TableId::Org));
    const RestoreResult r = restoreArchive(cab(u"K20240101-0000.cab"_s, craftCabinet(files)), data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.restored, (QList<TableId>{TableId::Sotr, TableId::Punkt, TableId::Tema}));
    EXPECT_EQ(r.skipped, (QStringList{u"readme.txt"_s, u"Командировки.dbm.bak"_s}));
    for (TableId id : {TableId::Sotr, TableId::Punkt, TableId::Tema})
        EXPECT_EQ(readAll(data.path(id)), archived[id]);
    EXPECT_EQ(readAll(data.path(TableId::Org)), otherBefore);
    EXPECT_EQ(QDir(data.baseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QDir(data.baseDir()).entryList({u"*.dbm"_s}, QDir::Files));
    EXPECT_EQ(QDir(data.baseDir()).entryList(QDir::Files).size(), kAllTableCount);
}

// An archive of the nine tables alone (made before advances were kept, or of the nine-file
// format) restores them; the advances, norms and production calendar keep their current files.
// The advance of a trip the restored table lacks stays, and the comparison before the restore
// names it.
TEST_F(RestoreTest, AnArchiveOfTheNineTablesKeepsTheMoneySide)
{
    const DayCount march = toDayCount(QDate(2024, 3, 1)), april = toDayCount(QDate(2024, 4, 2));
    Tavans issued;
    issued.sum = Money::fromRubles(5000);
    data.trip(u"Петров П.П."_s, QDate(2024, 4, 2), 2);
    EXPECT_TRUE(setTripAdvances(data.tables(), u"Иванов И.И."_s, march, {issued}));
    EXPECT_TRUE(setTripAdvances(data.tables(), u"Петров П.П."_s, april, {issued, issued}));
    MemTable &norm = data.tables().kbm_norm;
    norm.append();
    norm.setCurrency(u"sut", Money::fromRubles(1000));
    ASSERT_TRUE(norm.post());
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Norm));
    MemTable &kalend = data.tables().kbm_kalend;
    kalend.append();
    kalend.setDateTime(u"data", toDayCount(QDate(2024, 5, 10)));
    ASSERT_TRUE(kalend.post());
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kalend));
    data.save();
    std::map<TableId, QByteArray> money;
    for (TableId id : Tables::moneySideTables())
        money[id] = readAll(data.path(id));
    QList<CraftFile> nine;
    for (TableId id : kAll) {
        if (int(id) < kTableCount)
            nine.append({Tables::fileName(id).toUtf8(), archived.at(id)});
    }
    const QString path = cab(u"K20240101-0000.cab"_s, craftCabinet(nine));

    // The comparison: the money side stays; Петров's advance (two payments) is left without its trip.
    const BackupCheck check = checkBackup(path);
    ASSERT_TRUE(check) << qPrintable(check.error);
    const BaseComparison c = compareWithBase(check.entries, data.tables());
    ASSERT_GE(c.tables.size(), kAllTableCount);
    for (TableId id : Tables::moneySideTables())
        EXPECT_FALSE(c.tables[int(id)].replaced) << qPrintable(Tables::fileName(id));
    EXPECT_EQ(c.tables[int(TableId::Avans)].rowsAfter, 3);
    EXPECT_EQ(c.advancesWithoutTrip, 2);
    EXPECT_EQ(c.advancesWithoutTripNow, 0);
    EXPECT_EQ(c.advancesWithoutTripNames,
              QStringList{u"Петров П.П., командировка с %1"_s.arg(shortDate(QDate(2024, 4, 2)))});
    const QString text = comparisonText(c);
    EXPECT_TRUE(text.contains(u"Авансы.dbm: нет в копии, останется как есть (3)"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"Петров П.П."_s)) << qPrintable(text);

    const RestoreResult r = restoreArchive(path, data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.restored.size(), kTableCount);
    for (TableId id : Tables::moneySideTables())
        EXPECT_EQ(readAll(data.path(id)), money[id]) << qPrintable(Tables::fileName(id));
    data.reload();
    EXPECT_EQ(data.tables().kbm_sotr.recordCount(), 1);
    EXPECT_EQ(data.tables().kbm_kom.recordCount(), 1);
    EXPECT_EQ(tripAdvances(data.tables(), u"Иванов И.И."_s, march).size(), 1);
    EXPECT_EQ(tripAdvances(data.tables(), u"Петров П.П."_s, april).size(), 2);
    EXPECT_EQ(data.tables().kbm_norm.recordCount(), 1);
    EXPECT_EQ(data.tables().kbm_kalend.recordCount(), 1);

    // An archive of some reference books only leaves the money side alone too.
    const RestoreResult some = restoreArchive(
        cab(u"K20240101-0001.cab"_s, craftCabinet({{u"Темы.dbm"_s.toUtf8(), archived.at(TableId::Tema)}})),
        data.baseDir());
    ASSERT_TRUE(some) << qPrintable(some.error);
    for (TableId id : Tables::moneySideTables())
        EXPECT_EQ(readAll(data.path(id)), money[id]) << qPrintable(Tables::fileName(id));
}

struct HostileCase
{
    const char *name;
    std::function<QByteArray(const QList<CraftFile> &tables)> make;
};

class HostileArchive : public RestoreTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileArchive, IsRefusedAndChangesNothing)
{
    expectRefused(cab(u"K20240101-0000.cab"_s, GetParam().make(tablesAsCraft())), QString::fromLatin1(GetParam().name));
}

QByteArray withExtra(QList<CraftFile> files, const QByteArray &name, const QByteArray &body = "pwned")
{
    files.append({name, body});
    return craftCabinet(files);
}

const HostileCase kHostile[] = {
    {"dotdot_slash", [](const auto &t) { return withExtra(t, "../Сотрудники.dbm"); }},
    {"dotdot_backslash", [](const auto &t) { return withExtra(t, "..\\..\\outside\\victim.txt"); }},
    {"nested_dotdot", [](const auto &t) { return withExtra(t, "sub\\..\\..\\x"); }},
    {"absolute_slash", [](const auto &t) { return withExtra(t, "/tmp/trv-restore-pwn"); }},
    {"absolute_backslash", [](const auto &t) { return withExtra(t, "\\tmp\\trv-restore-pwn"); }},
    {"drive", [](const auto &t) { return withExtra(t, "C:\\x"); }},
    {"subfolder", [](const auto &t) { return withExtra(t, "a\\b\\Сотрудники.dbm"); }},
    {"through_symlink", [](const auto &t) { return withExtra(t, "link\\victim.txt"); }},
    {"dot", [](const auto &t) { return withExtra(t, "."); }},
    {"empty_name", [](const auto &t) { return withExtra(t, ""); }},
    {"control_char", [](const auto &t) { return withExtra(t, "a\nb"); }},
    {"duplicate",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f.append(t[0]);
         return craftCabinet(f);
     }},
    {"duplicate_case",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f.append({u"сотрудники.DBM"_s.toUtf8(), t[0].data});
         return craftCabinet(f);
     }},
    {"size_4gib",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f[1].declared = 0xFFFFFFF0u;
         return craftCabinet(f);
     }},
    {"method_unknown",
     [](const auto &t) {
         return craftCabinet(t, {4, false});
     }},
    {"method_lzx",
     [](const auto &t) {
         return craftCabinet(t, {3, false});
     }},
    {"method_quantum",
     [](const auto &t) {
         return craftCabinet(t, {2, false});
     }},
    {"zero_checksums",
     [](const auto &t) {
         return craftCabinet(t, {0, true});
     }},
    {"no_table_at_all",
     [](const auto &) {
         return craftCabinet({{"readme.txt", "text"}, {"setup.exe", "MZ"}});
     }},
    {"table_that_is_not_a_table",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f[4].data = "this is not a table at all";
         return craftCabinet(f);
     }},
    {"table_of_another_table",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f[0].data = t[1].data; // trips under the employees' name
         return craftCabinet(f);
     }},
    {"table_of_same_shape",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f[5].data = t[2].data; // destinations under the purposes' name: the same fields
         return craftCabinet(f);
     }},
    {"archive_year_dotdot", [](const auto &t) { return withExtra(t, "Архив\\..\\..\\outside\\victim.txt"); }},
    {"archive_year_deeper", [](const auto &t) { return withExtra(t, "Архив\\x\\Командировки-2020.dbm"); }},
    {"archive_year_not_a_table", [](const auto &t) { return withExtra(t, "Архив\\Командировки-2020.dbm", "junk"); }},
    {"archive_year_of_another_table",
     [](const auto &t) { return withExtra(t, "Архив\\Командировки-2020.dbm", t[0].data); }},
    {"archive_year_twice",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f.append({"Архив\\Командировки-2020.dbm", t[1].data});
         f.append({"Архив/Командировки-2020.dbm", t[1].data});
         return craftCabinet(f);
     }},
    {"declared_size_larger",
     [](const auto &t) {
         QList<CraftFile> f = t;
         f[8].declared = quint32(f[8].data.size() + 4096);
         return craftCabinet(f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Restore, HostileArchive, ::testing::ValuesIn(kHostile),
                         [](const auto &tc) { return std::string(tc.param.name); });

// Damage to the program's own MS-ZIP archive: truncations, bit flips, zeroed checksums.
TEST_F(RestoreTest, DamagedArchivesAreRefused)
{
    // A symlink in the data folder leading outside: nothing may be written through it.
    ASSERT_TRUE(QFile::link(outside, data.baseDir() + u"link"_s));
    const QByteArray &a = archiveBytes;
    const QList<qsizetype> blocks = dataBlockChecksums(a);
    ASSERT_FALSE(blocks.isEmpty());
    struct Case
    {
        QString name;
        QByteArray bytes;
    };
    QList<Case> cases = {{u"empty"_s, {}}, {u"not_a_cab"_s, "PK\x03\x04 this is a zip"}};
    for (qsizetype cut :
         {qsizetype(8), qsizetype(36), qsizetype(60), blocks[0] + 4, blocks[0] + 40, a.size() / 2, a.size() - 1})
        cases.append({u"truncated_%1"_s.arg(cut), a.left(cut)});
    for (qsizetype at : {blocks[0] + 2, blocks[0] + 12, blocks[0] + 100, a.size() / 2, a.size() - 3}) {
        QByteArray b = a;
        b[at] = char(b[at] ^ 0x10);
        cases.append({u"bitflip_%1"_s.arg(at), b});
    }
    {
        QByteArray b = a;
        for (qsizetype off : blocks)
            std::fill_n(b.begin() + off, 4, '\0');
        cases.append({u"zero_checksums"_s, b});
    }
    {
        QByteArray b = a;
        b[8] = '\xff'; // cabinet size field
        b[9] = '\xff';
        b[10] = '\xff';
        b[11] = '\x7f';
        b[blocks[0] + 8] = char(b[blocks[0] + 8] ^ 0x01); // and the first block's data
        cases.append({u"size_field_and_data"_s, b});
    }
    for (const Case &c : cases)
        expectRefused(cab(u"K20240101-%1.cab"_s.arg(c.name), c.bytes), c.name);
    expectRefused(data.root() + u"copies/K20000101-0000.cab"_s, u"missing archive"_s);
}

// An archive picked in the open dialog that is no regular file is refused at once.
TEST_F(RestoreTest, ArchiveThatIsNoRegularFileIsRefusedAtOnce)
{
    const auto shapes = test::otherFileShapes();
    const QString base = data.baseDir();
    for (const auto &s : shapes) {
        const QString path = data.root() + u"copies/K20240101-%1.cab"_s.arg(QString::fromLatin1(s.name));
        s.make(path);
        const auto before = world();
        const std::optional<QString> error = callBounded([&] { return restoreArchive(path, base).error; });
        ASSERT_TRUE(error.has_value()) << s.name << " hung";
        EXPECT_TRUE(error->contains(s.reason)) << s.name << ": " << qPrintable(*error);
        EXPECT_EQ(world(), before) << s.name;
    }
}

// An archive without data checksums is refused for that reason, not as damaged.
TEST_F(RestoreTest, ArchiveWithoutChecksumsSaysSo)
{
    const RestoreResult r =
        restoreArchive(cab(u"K20240101-0001.cab"_s, craftCabinet(tablesAsCraft(), {0, true})), data.baseDir());
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"без контрольных сумм"_s)) << qPrintable(r.error);
    EXPECT_FALSE(r.error.contains(u"не сходится контрольная сумма"_s)) << qPrintable(r.error);
}

// A small MS-ZIP archive whose one entry inflates to `declared` zero bytes: 32 KiB blocks, each
// deflated on its own.
QByteArray zeroBomb(const QByteArray &name, quint32 declared)
{
    QByteArray zeros(32768, '\0');
    QByteArray packed(1024, '\0');
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(zeros.data());
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    const QByteArray block = "CK" + packed;
    const quint32 blocks = (declared + 32767) / 32768;
    QByteArray sizes;
    craft_detail::put16(sizes, quint16(block.size()));
    craft_detail::put16(sizes, 0x8000);
    QByteArray cdata;
    craft_detail::put32(cdata, cabChecksum(sizes.constData(), 4, cabChecksum(block.constData(), block.size(), 0)));
    cdata += sizes + block;

    QByteArray file;
    craft_detail::put32(file, declared);
    craft_detail::put32(file, 0);
    craft_detail::put16(file, 0);
    craft_detail::put16(file, 0x5a6f);
    craft_detail::put16(file, 0x6000);
    craft_detail::put16(file, 0xa0);
    file += name + '\0';
    const quint32 coffFiles = 44, coffData = coffFiles + quint32(file.size());
    QByteArray out = "MSCF";
    craft_detail::put32(out, 0);
    craft_detail::put32(out, coffData + blocks * quint32(cdata.size()));
    craft_detail::put32(out, 0);
    craft_detail::put32(out, coffFiles);
    craft_detail::put32(out, 0);
    out += char(3);
    out += char(1);
    craft_detail::put16(out, 1);
    craft_detail::put16(out, 1);
    craft_detail::put16(out, 0);
    craft_detail::put16(out, 0x1234);
    craft_detail::put16(out, 0);
    craft_detail::put32(out, coffData);
    craft_detail::put16(out, quint16(blocks));
    craft_detail::put16(out, 1); // MS-ZIP
    out += file;
    out += cdata.repeated(blocks);
    return out;
}

// A cabinet bomb (a 1.6 MB archive declaring a 1 GiB table of zeros) is stopped at its first
// bytes: the restore, allowed to write no file larger than 64 MiB, refuses it for what it is.
TEST_F(RestoreTest, CabinetBombIsStoppedAtItsFirstBytes)
{
    const QString bomb = cab(u"K20240101-0002.cab"_s, zeroBomb(u"Сотрудники.dbm"_s.toUtf8(), 1u << 30));
    const auto before = world();
    const QString base = data.baseDir();
    const std::optional<QString> error = callBounded(
        [&] {
            const rlimit limit{64u << 20, 64u << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
            return restoreArchive(bomb, base).error;
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(u"нет подписи файла таблицы"_s)) << qPrintable(*error);
    EXPECT_TRUE(error->contains(u"база данных оставлена без изменений"_s)) << qPrintable(*error);
    EXPECT_EQ(world(), before);
}

// The years of the trips archive and of the archived payments travel with the backup, are
// checked and compared like the tables, and come back; a year the backup does not hold stays as
// it is; a trips table in place of a payments year is refused.
TEST_F(RestoreTest, TheTripsArchiveComesBack)
{
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    const QByteArray trips = readAll(data.path(TableId::Kom));
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2021.dbm"_s, trips));
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2022.dbm"_s, trips));
    MemTable payments(u"kbm_avans"_s);
    Tables::defineTable(TableId::Avans, payments);
    payments.createTable();
    for (int npl = 1; npl <= 3; ++npl) {
        payments.append();
        payments.setString(u"fiokr", u"Иванов И.И."_s);
        payments.setDateTime(u"datn", toDayCount(QDate(2021, 4, 5)));
        payments.setInteger(u"npl", npl);
        payments.setCurrency(u"sum", Money::fromRubles(1000 * npl));
        ASSERT_TRUE(payments.post());
    }
    const QByteArray paymentsFile = payments.toBytes();
    ASSERT_TRUE(writeBytes(folder + u"Авансы-2021.dbm"_s, paymentsFile));
    const BackupWrite w =
        writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 3, 6), QTime(9, 7)));
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    CabinetReader reader;
    ASSERT_TRUE(reader.open(w.archivePath));
    QStringList names;
    for (const CabinetEntry &e : reader.entries())
        names.append(e.name);
    EXPECT_EQ(names.mid(kAllTableCount), (QStringList{u"Архив\\Командировки-2021.dbm"_s,
                                                      u"Архив\\Командировки-2022.dbm"_s, u"Архив\\Авансы-2021.dbm"_s}));

    // The check and the comparison name the payments year with its rows.
    const BackupCheck check = checkBackup(w.archivePath);
    ASSERT_TRUE(check) << qPrintable(check.error);
    ASSERT_FALSE(check.tables.isEmpty());
    EXPECT_EQ(check.tables.last().name, u"Архив\\Авансы-2021.dbm"_s);
    EXPECT_EQ(check.tables.last().rows, 3);
    QFile::remove(folder + u"Авансы-2021.dbm"_s);
    const BaseComparison cmp = compareWithBase(check.entries, data.tables());
    ASSERT_FALSE(cmp.tables.isEmpty());
    EXPECT_EQ(cmp.tables.last().name, u"Архив\\Авансы-2021.dbm"_s);
    EXPECT_EQ(cmp.tables.last().rowsNow, -1);
    EXPECT_EQ(cmp.tables.last().rowsAfter, 3);

    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2022.dbm"_s, archived[TableId::Kom]));
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2023.dbm"_s, "the year the backup does not hold"));
    ASSERT_TRUE(writeBytes(folder + u"Авансы-2023.dbm"_s, "the payments the backup does not hold"));
    const RestoreResult r = restoreArchive(w.archivePath, data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.restoredArchiveYears, (QList<int>{2021, 2022}));
    EXPECT_EQ(r.restoredAdvanceArchiveYears, (QList<int>{2021}));
    EXPECT_EQ(readAll(folder + u"Командировки-2021.dbm"_s), trips);
    EXPECT_EQ(readAll(folder + u"Командировки-2022.dbm"_s), trips);
    EXPECT_EQ(readAll(folder + u"Командировки-2023.dbm"_s), "the year the backup does not hold");
    EXPECT_EQ(readAll(folder + u"Авансы-2021.dbm"_s), paymentsFile);
    EXPECT_EQ(readAll(folder + u"Авансы-2023.dbm"_s), "the payments the backup does not hold");
    MemTable back;
    EXPECT_FALSE(loadAdvanceArchive(data.baseDir(), 2021, back).has_value());
    EXPECT_EQ(back.recordCount(), 3);

    // A trips table stored as a payments year is no payments table: nothing is restored.
    QFile::remove(folder + u"Командировки-2023.dbm"_s);
    QFile::remove(folder + u"Авансы-2023.dbm"_s);
    ASSERT_TRUE(writeBytes(folder + u"Авансы-2021.dbm"_s, trips));
    const BackupWrite wrong =
        writeBackup(data.baseDir(), data.root() + u"copies2/"_s, 10, QDateTime(QDate(2024, 3, 7), QTime(9, 7)));
    ASSERT_EQ(wrong.outcome, BackupWrite::Done) << qPrintable(wrong.detail);
    ASSERT_TRUE(writeBytes(folder + u"Авансы-2021.dbm"_s, paymentsFile));
    const RestoreResult refused = restoreArchive(wrong.archivePath, data.baseDir());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error.contains(u"Авансы-2021.dbm"_s)) << qPrintable(refused.error);
    EXPECT_EQ(readAll(folder + u"Авансы-2021.dbm"_s), paymentsFile);
}

// The comparison counts a trip's payments once: the archived ones only when the advances table
// has none of the trip's rows, and none of them when the trip is in the archive.
TEST_F(RestoreTest, TheComparisonCountsEachTripsPaymentsOnce)
{
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    const QDate sidorov(2021, 6, 7), petrov(2021, 4, 5);
    MemTable trips(u"kbm_kom"_s);
    Tables::defineTable(TableId::Kom, trips);
    trips.createTable();
    trips.append();
    trips.setString(u"fiokr", u"Сидоров С.С."_s);
    trips.setDateTime(u"datn", toDayCount(sidorov));
    ASSERT_TRUE(trips.post());
    ASSERT_TRUE(trips.saveToFile(tripArchivePath(data.baseDir(), 2021)));
    MemTable payments(u"kbm_avans"_s);
    Tables::defineTable(TableId::Avans, payments);
    payments.createTable();
    const std::pair<QString, QDate> archivedRows[] = {{u"Сидоров С.С."_s, sidorov},
                                                      {u"Сидоров С.С."_s, sidorov},
                                                      {u"Петров П.П."_s, petrov},
                                                      {u"Петров П.П."_s, petrov},
                                                      {u"Петров П.П."_s, petrov}};
    int npl = 0;
    for (const auto &[fiokr, datn] : archivedRows) {
        payments.append();
        payments.setString(u"fiokr", fiokr);
        payments.setDateTime(u"datn", toDayCount(datn));
        payments.setInteger(u"npl", ++npl);
        payments.setCurrency(u"sum", Money::fromRubles(1000));
        ASSERT_TRUE(payments.post());
    }
    ASSERT_TRUE(payments.saveToFile(advanceArchivePath(data.baseDir(), 2021)));
    // Петров's trip has a newer payment in the advances table, and no trip anywhere.
    Tavans newer;
    newer.sum = Money::fromRubles(500);
    static_cast<void>(setTripAdvances(data.tables(), u"Петров П.П."_s, toDayCount(petrov), {newer}));
    data.save();
    const BackupWrite w =
        writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    const BackupCheck check = checkBackup(w.archivePath);
    ASSERT_TRUE(check) << qPrintable(check.error);
    const BaseComparison c = compareWithBase(check.entries, data.tables());
    EXPECT_EQ(c.advancesWithoutTrip, 1);
    EXPECT_EQ(c.advancesWithoutTripNow, 1);
    EXPECT_EQ(c.advancesWithoutTripNames, QStringList{u"Петров П.П., командировка с 05.04.2021"_s});
    ASSERT_EQ(c.tables.size(), kAllTableCount + 2);
    EXPECT_EQ(c.tables.last().name, u"Архив\\Авансы-2021.dbm"_s);
    EXPECT_EQ(c.tables.last().rowsAfter, 5);
}

// A sound archive: the check names every table with its rows and the dates of its trips, and
// leaves the data folder as it was.
TEST_F(RestoreTest, TheCheckNamesTheTablesOfASoundArchive)
{
    const auto before = world();
    const BackupCheck c = checkBackup(archive);
    ASSERT_TRUE(c) << qPrintable(c.error);
    EXPECT_EQ(world(), before);
    ASSERT_EQ(c.tables.size(), kAllTableCount);
    QStringList lines;
    for (const TableSummary &t : c.tables)
        lines << t.name + u": "_s + summaryText(t);
    const QString d = shortDate(QDate(2024, 3, 1));
    EXPECT_EQ(lines, (QStringList{
                         u"Сотрудники.dbm: 1 запись"_s, u"Командировки.dbm: 1 запись, командировки с %1 по %1"_s.arg(d),
                         u"Пункты.dbm: 1 запись"_s, u"Организации.dbm: 0 записей"_s, u"Темы.dbm: 1 запись"_s,
                         u"Цели.dbm: 0 записей"_s, u"Профессии(должности).dbm: 0 записей"_s,
                         u"Подразделения.dbm: 0 записей"_s, u"Расходы.dbm: 0 записей"_s, u"Авансы.dbm: 0 записей"_s,
                         u"Нормы.dbm: 0 записей"_s, u"Календарь.dbm: 0 записей"_s}));
    EXPECT_EQ(checkedTablesText(c.tables), u"все 12 таблиц прочитаны и проверены"_s);
    // An archive of some tables says which are not there, and that they stay as they are.
    QList<CraftFile> files = {{Tables::fileName(TableId::Tema).toUtf8(), archived[TableId::Tema]}};
    const BackupCheck part = checkBackup(cab(u"K20240101-0001.cab"_s, craftCabinet(files)));
    ASSERT_TRUE(part) << qPrintable(part.error);
    ASSERT_EQ(part.tables.size(), kAllTableCount);
    EXPECT_EQ(summaryText(part.tables[0]), u"нет в копии"_s);
    EXPECT_EQ(summaryText(part.tables[4]), u"1 запись"_s);
    EXPECT_EQ(summaryText(part.tables[int(TableId::Avans)]), u"нет в копии"_s);
    const QString verdict = checkedTablesText(part.tables);
    EXPECT_TRUE(verdict.startsWith(u"таблиц в копии 1 из 12"_s)) << qPrintable(verdict);
    EXPECT_TRUE(verdict.contains(u"\"Авансы.dbm\""_s)) << qPrintable(verdict);
    EXPECT_FALSE(verdict.contains(u"все"_s)) << qPrintable(verdict);
}

// The check of an archive with files of the archive folder counts and names them after the
// tables, by kind and year; the nine-table archive of the earlier format names the three missing.
TEST_F(RestoreTest, TheCheckCoversTheArchiveFolderAndTheMissingTables)
{
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2022.dbm"_s, archived[TableId::Kom]));
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2021.dbm"_s, archived[TableId::Kom]));
    const BackupWrite w =
        writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 3, 7), QTime(9, 7)));
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    const BackupCheck c = checkBackup(w.archivePath);
    ASSERT_TRUE(c) << qPrintable(c.error);
    ASSERT_EQ(c.tables.size(), kAllTableCount + 2);
    EXPECT_EQ(c.tables[kAllTableCount].name, u"Архив\\Командировки-2021.dbm"_s);
    EXPECT_EQ(c.tables[kAllTableCount + 1].name, u"Архив\\Командировки-2022.dbm"_s);
    EXPECT_EQ(summaryText(c.tables[kAllTableCount]),
              u"1 запись, командировки с %1 по %1"_s.arg(shortDate(QDate(2024, 3, 1))));
    EXPECT_EQ(checkedTablesText(c.tables), u"все 12 таблиц и 2 файла архива прочитаны и проверены"_s);

    QList<CraftFile> nine;
    for (TableId id : kAll)
        if (int(id) < kTableCount)
            nine.append({Tables::fileName(id).toUtf8(), archived.at(id)});
    const BackupCheck old = checkBackup(cab(u"K20240101-0002.cab"_s, craftCabinet(nine)));
    ASSERT_TRUE(old) << qPrintable(old.error);
    EXPECT_EQ(checkedTablesText(old.tables),
              u"таблиц в копии 9 из 12, каждый файл прочитан и проверен; нет в копии: \"Авансы.dbm\", \"Нормы.dbm\", "
              u"\"Календарь.dbm\" (при восстановлении эти таблицы останутся как есть)"_s);
}

// The comparison the restore's confirmation shows, against a count made here by hand: the base
// now has trips the archive lacks, lacks one it has, and one trip differs.
TEST_F(RestoreTest, TheComparisonCountsWhatTheRestoreChanges)
{
    // The archive: Иванов 01.03.2024 (from SetUp) and two more trips; an archive year of 2020.
    data.trip(u"Петров П.П."_s, QDate(2024, 4, 1)).trip(u"Сидоров С.С."_s, QDate(2024, 5, 1));
    data.save();
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    MemTable y2020(u"kbm_kom"_s);
    Tables::defineTable(TableId::Kom, y2020);
    y2020.createTable();
    for (const QString &name : {u"Архивный А.А."_s, u"Архивный Б.Б."_s}) {
        y2020.append();
        y2020.setString(u"fiokr", name);
        y2020.setDateTime(u"datn", toDayCount(QDate(2020, 2, 3)));
        ASSERT_TRUE(y2020.post());
    }
    ASSERT_TRUE(y2020.saveToFile(tripArchivePath(data.baseDir(), 2020)));
    const BackupWrite w =
        writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    ASSERT_EQ(w.outcome, BackupWrite::Done);

    // Now: Сидоров gone, Петров changed, two new trips; the 2020 year lost one trip; 2021 new.
    data.reload();
    Tables &t = data.tables();
    t.kbm_kom.setIndexName(u"first"_s);
    ASSERT_TRUE(t.kbm_kom.findKey({toDayCount(QDate(2024, 5, 1)), u"Сидоров С.С."_s}));
    t.kbm_kom.remove();
    ASSERT_TRUE(t.kbm_kom.findKey({toDayCount(QDate(2024, 4, 1)), u"Петров П.П."_s}));
    t.kbm_kom.edit();
    t.kbm_kom.setString(u"cel", u"Другая цель"_s);
    ASSERT_TRUE(t.kbm_kom.post());
    data.trip(u"Новый Н.Н."_s, QDate(2024, 7, 1)).trip(u"Новый О.О."_s, QDate(2024, 8, 1));
    y2020.first();
    y2020.remove();
    ASSERT_TRUE(y2020.saveToFile(tripArchivePath(data.baseDir(), 2020)));
    ASSERT_TRUE(y2020.saveToFile(tripArchivePath(data.baseDir(), 2021)));
    t.kbm_sotr.append();
    t.kbm_sotr.setString(u"fiokr", u"Лишний Л.Л."_s);
    ASSERT_TRUE(t.kbm_sotr.post());
    // The norms book's settings (rows of their own) are named by what they set, not as norms.
    for (int zagr : {2, 10, 11}) {
        t.kbm_norm.append();
        t.kbm_norm.setInteger(u"zagr", zagr);
        if (zagr == 2)
            t.kbm_norm.setString(u"punkt", u"2024-01-01"_s);
        ASSERT_TRUE(t.kbm_norm.post());
    }

    const BackupCheck check = checkBackup(w.archivePath);
    ASSERT_TRUE(check) << qPrintable(check.error);
    const BaseComparison c = compareWithBase(check.entries, t);
    // Counted by hand. Now: Иванов, Петров (changed), Новый Н., Новый О. in the table; Архивный Б.
    // in 2020 and 2021 (the same key). After: Иванов, Петров, Сидоров; Архивный А. and Б. (2020);
    // 2021 as it is.
    EXPECT_EQ(c.tripsNow, 5);
    EXPECT_EQ(c.tripsAfter, 5);
    EXPECT_EQ(c.tripsAdded, 2);   // Сидоров, Архивный А.
    EXPECT_EQ(c.tripsRemoved, 2); // Новый Н., Новый О.
    EXPECT_EQ(c.tripsChanged, 1); // Петров
    ASSERT_EQ(c.tables.size(), kAllTableCount + 2);
    EXPECT_EQ(c.tables[0].rowsNow, 3);   // Иванов, Петров (SetUp) and Лишний
    EXPECT_EQ(c.tables[0].rowsAfter, 2); // Иванов, Петров
    EXPECT_EQ(c.tables[1].rowsNow, 4);
    EXPECT_EQ(c.tables[1].rowsAfter, 3);
    const TableChange &y2020c = c.tables[kAllTableCount];
    EXPECT_EQ(y2020c.name, u"Архив\\Командировки-2020.dbm"_s);
    EXPECT_EQ(y2020c.rowsNow, 1);
    EXPECT_EQ(y2020c.rowsAfter, 2);
    EXPECT_TRUE(y2020c.replaced);
    EXPECT_FALSE(c.tables[kAllTableCount + 1].replaced);
    // The employees by short name: Лишний goes; nobody comes back or changes.
    EXPECT_TRUE(c.tables[0].byEntry);
    EXPECT_EQ(c.tables[0].removed, 1);
    EXPECT_EQ(c.tables[0].removedNames, QStringList{u"Лишний Л.Л."_s});
    EXPECT_EQ(c.tables[0].added + c.tables[0].changed, 0);
    const TableChange &norms = c.tables[int(TableId::Norm)];
    EXPECT_EQ(norms.removed, 3);
    QStringList normNames = norms.removedNames;
    normNames.sort();
    QStringList settings{u"дата начала учета авансов"_s, u"суточные однодневной командировки за границу"_s,
                         u"день возвращения в Россию по норме по России"_s};
    settings.sort();
    EXPECT_EQ(normNames, settings) << normNames.join(u" | "_s).toStdString();
    const QString text = comparisonText(c);
    EXPECT_TRUE(text.contains(u"Сотрудники.dbm: записей сейчас 3, после восстановления 2; исчезнет 1 (Лишний Л.Л.)"_s))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(u"Архив\\Командировки-2021.dbm: нет в копии, останется как есть (1)"_s));
    EXPECT_TRUE(
        text.contains(u"Командировок сейчас 5, после восстановления 5: добавится 2, исчезнет 2, изменится 1."_s));
}

// A table file that is a symlink to a file outside: the restore replaces the link itself.
TEST_F(RestoreTest, SymlinkedTableIsReplacedNotFollowed)
{
    const QString sotr = data.path(TableId::Sotr);
    ASSERT_TRUE(QFile::remove(sotr));
    ASSERT_TRUE(QFile::link(outside + u"victim.txt"_s, sotr));
    const RestoreResult r = restoreArchive(archive, data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(readAll(outside + u"victim.txt"_s), "victim");
    EXPECT_FALSE(QFileInfo(sotr).isSymLink());
    EXPECT_EQ(readAll(sotr), archived[TableId::Sotr]);
}

// A symlinked archive folder: the years of the archive would land in the link's target. The
// restore is refused, and nothing changes on either side of the link.
TEST_F(RestoreTest, SymlinkedArchiveFolderIsRefused)
{
    const QString folder = tripArchiveFolder(data.baseDir());
    QDir().mkpath(folder);
    ASSERT_TRUE(writeBytes(folder + u"Командировки-2021.dbm"_s, readAll(data.path(TableId::Kom))));
    const BackupWrite w =
        writeBackup(data.baseDir(), data.root() + u"copies/"_s, 10, QDateTime(QDate(2024, 3, 6), QTime(9, 7)));
    ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, folder.chopped(1)));
    expectRefused(w.archivePath, u"symlinked archive folder"_s, false);
    const RestoreResult r = restoreArchive(w.archivePath, data.baseDir());
    EXPECT_TRUE(r.error.contains(u"является ссылкой"_s)) << qPrintable(r.error);
    EXPECT_FALSE(QFile::exists(outside + u"Командировки-2021.dbm"_s));
}

// A damaged or hostile journal of a restore, played by the start-up's recovery: it may say only
// what is so, and it touches nothing beyond the private folder of a restore.
struct JournalCase
{
    const char *name;
    // Makes what stands in the test folder (root: the folder holding the data folder) and gives
    // the journal's bytes (none: `make` put something else at the journal's name).
    std::function<std::optional<QByteArray>(const QString &root)> make;
    RestoreRecovery::Outcome outcome;
    QString says; // a part of the message
};

void PrintTo(const JournalCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray v1(const QByteArray &folder, const QByteArray &phase, const QByteArray &moves)
{
    return "trv-restore-journal 1\nfolder\t" + folder + "\nphase\t" + phase + '\n' + moves + "end\n";
}

QByteArray v2(const QByteArray &folder, const QByteArray &phase, const QByteArray &moves)
{
    return "trv-restore-journal 2\nfolder\t" + folder + "\nphase\t" + phase + '\n' + moves + "end\n";
}

const QByteArray kScratch = "Base.restore-abc123";

QString makeScratch(const QString &root)
{
    const QString s = root + QString::fromUtf8(kScratch) + u'/';
    QDir().mkpath(s);
    return s;
}

using O = RestoreRecovery::Outcome;
const QString kRefused = u"не открывает базу данных"_s;
const QString kAsBefore = u"осталась такой, какой была до восстановления"_s;

const JournalCase kJournals[] = {
    // The data folder itself as the private folder: it would be removed whole.
    {"folder_is_the_data_folder",
     [](const QString &) { return v1("Base", "forward", u"move\tСотрудники.dbm\t-\tСотрудники.dbm\n"_s.toUtf8()); },
     O::Failed, u"такую папку восстановление не создает"_s},
    // A folder of backups beside the program.
    {"folder_of_backups",
     [](const QString &) { return v1("Копии", "forward", u"move\tK1.cab\t-\tСотрудники.dbm\n"_s.toUtf8()); }, O::Failed,
     u"такую папку восстановление не создает"_s},
    {"folder_with_a_longer_name",
     [](const QString &root) {
         QDir().mkpath(root + u"Base.restore-abc123x"_s);
         return v1("Base.restore-abc123x", "forward", u"move\tt0.dbm\t-\tСотрудники.dbm\n"_s.toUtf8());
     },
     O::Failed, u"такую папку восстановление не создает"_s},
    // The private folder a link to an outside folder: emptied before.
    {"private_folder_is_a_link",
     [](const QString &root) {
         writeBytes(root + u"outside/t0.dbm"_s, "not a table");
         QFile::link(root + u"outside"_s, root + QString::fromUtf8(kScratch));
         return v1(kScratch, "forward", u"move\tt0.dbm\tprev0.dbm\tСотрудники.dbm\n"_s.toUtf8());
     },
     O::Failed, u"является ссылкой"_s},
    // A symlinked archive folder: the move would write outside the data folder.
    {"archive_folder_is_a_link_and_no_year",
     [](const QString &root) {
         QFile::link(root + u"outside"_s, root + u"Base/Архив"_s);
         writeBytes(makeScratch(root) + u"e"_s, "#!/bin/sh\n");
         return v1(kScratch, "forward", u"move\te\t-\tАрхив/evil.sh\n"_s.toUtf8());
     },
     O::Failed, u"не является таблицей"_s},
    {"archive_folder_is_a_link",
     [](const QString &root) {
         QFile::link(root + u"outside"_s, root + u"Base/Архив"_s);
         writeBytes(makeScratch(root) + u"a2020.dbm"_s, "not a table");
         return v1(kScratch, "forward", u"move\ta2020.dbm\t-\tАрхив/Командировки-2020.dbm\n"_s.toUtf8());
     },
     O::Failed, u"является ссылкой"_s},
    // The archived payments' year and its own scratch name are a restore's; only the link stops it.
    {"archive_folder_is_a_link_payments",
     [](const QString &root) {
         QFile::link(root + u"outside"_s, root + u"Base/Архив"_s);
         writeBytes(makeScratch(root) + u"v2020.dbm"_s, "not a table");
         return v2(kScratch, "forward",
                   u"move\tv2020.dbm\tprevv2020.dbm\tАрхив/Авансы-2020.dbm\t11:0badf00d\t7:00000001\n"_s.toUtf8());
     },
     O::Failed, u"является ссылкой"_s},
    {"payments_year_misspelt",
     [](const QString &root) {
         writeBytes(makeScratch(root) + u"v2020.dbm"_s, "x");
         return v2(kScratch, "forward", u"move\tv2020.dbm\t-\tАрхив/Авансы-20x0.dbm\t1:0badf00d\t-\n"_s.toUtf8());
     },
     O::Failed, u"не является таблицей"_s},
    {"target_outside_the_tables",
     [](const QString &root) {
         writeBytes(makeScratch(root) + u"t0.dbm"_s, "x");
         return v1(kScratch, "forward", "move\tt0.dbm\t-\ttrv.ini\n");
     },
     O::Failed, u"не является таблицей"_s},
    {"a_target_twice",
     [](const QString &root) {
         makeScratch(root);
         return v1(kScratch, "back",
                   u"move\tt0.dbm\tprev0.dbm\tТемы.dbm\nmove\tt1.dbm\tprev1.dbm\tТемы.dbm\n"_s.toUtf8());
     },
     O::Failed, u"более одного раза"_s},
    {"fresh_name_with_a_folder",
     [](const QString &root) {
         makeScratch(root);
         return v1(kScratch, "forward", u"move\t../outside/victim.txt\t-\tТемы.dbm\n"_s.toUtf8());
     },
     O::Failed, u"названы неверно"_s},
    // The archive's file in the private folder a link to a file outside.
    {"fresh_file_is_a_link",
     [](const QString &root) {
         QFile::link(root + u"outside/victim.txt"_s, makeScratch(root) + u"t0.dbm"_s);
         return v1(kScratch, "forward", u"move\tt0.dbm\t-\tСотрудники.dbm\n"_s.toUtf8());
     },
     O::Failed, u"прежней версией программы"_s},
    // Going back, a table that "had no file": removed before though the journal cannot show
    // that the file is the archive's.
    {"back_removes_a_table_v1",
     [](const QString &root) {
         makeScratch(root);
         return v1(kScratch, "back", u"move\tt0.dbm\t-\tСотрудники.dbm\n"_s.toUtf8());
     },
     O::Failed, u"прежней версией программы"_s},
    {"back_removes_a_table",
     [](const QString &root) {
         makeScratch(root);
         return v2(kScratch, "back", u"move\tt0.dbm\t-\tСотрудники.dbm\t5:0badf00d\t-\n"_s.toUtf8());
     },
     O::RolledBack, kAsBefore},
    // The private folder lost: every archive's file missing, none at its target.
    {"private_folder_lost",
     [](const QString &) {
         return v2(kScratch, "forward",
                   u"move\tt0.dbm\tprev0.dbm\tСотрудники.dbm\t5:0badf00d\t7:00000001\n"
                   u"move\tt8.dbm\t-\tРасходы.dbm\t5:0badf00d\t-\n"_s.toUtf8());
     },
     O::Failed, u"не найден ни во временной папке"_s},
    {"private_folder_lost_v1",
     [](const QString &) { return v1(kScratch, "forward", u"move\tt0.dbm\tprev0.dbm\tСотрудники.dbm\n"_s.toUtf8()); },
     O::RolledBack, u"нельзя проверить"_s},
    {"checksum_of_another_file",
     [](const QString &root) {
         writeBytes(makeScratch(root) + u"t0.dbm"_s, "TRVT not the file the journal names");
         return v2(kScratch, "forward", u"move\tt0.dbm\t-\tРасходы.dbm\t5:0badf00d\t-\n"_s.toUtf8());
     },
     O::RolledBack, u"не найден ни во временной папке"_s},
    {"fifo",
     [](const QString &root) -> std::optional<QByteArray> {
         ::mkfifo(QFile::encodeName(root + u"Base/trv.restore"_s).constData(), 0600);
         return std::nullopt;
     },
     O::Failed, u"канал (FIFO)"_s},
    {"folder",
     [](const QString &root) -> std::optional<QByteArray> {
         QDir().mkpath(root + u"Base/trv.restore"_s);
         return std::nullopt;
     },
     O::Failed, u"папка"_s},
    {"truncated", [](const QString &) { return v1(kScratch, "forward", "move\tt0.dbm\t-").chopped(5); }, O::Failed,
     u"неполон"_s},
    {"later_version",
     [](const QString &) { return QByteArray("trv-restore-journal 3\nfolder\tx\nphase\tback\nend\n"); }, O::Failed,
     u"другой версией"_s},
    {"bad_checksum_field",
     [](const QString &) { return v2(kScratch, "forward", u"move\tt0.dbm\t-\tРасходы.dbm\t5:xyz\t-\n"_s.toUtf8()); },
     O::Failed, u"контрольные суммы"_s},
};

class HostileJournal : public RestoreTest, public ::testing::WithParamInterface<JournalCase>
{
};

TEST_P(HostileJournal, TouchesNothingAndSaysWhatIsSo)
{
    const JournalCase &c = GetParam();
    const QString root = data.root();
    QDir().mkpath(root + u"Копии"_s);
    ASSERT_TRUE(writeBytes(root + u"Копии/K20240101-0000.cab"_s, archiveBytes));
    const std::optional<QByteArray> journal = c.make(root);
    if (journal) {
        ASSERT_TRUE(writeBytes(data.baseDir() + restoreJournalName(), *journal));
    }
    // All but the journal and the private folder of a restore, which the recovery may remove.
    const auto kept = [&] {
        auto all = world();
        for (auto it = all.begin(); it != all.end();)
            it = it->first.startsWith(u"Base/trv.restore"_s) || it->first.startsWith(QString::fromUtf8(kScratch))
                     ? all.erase(it)
                     : std::next(it);
        return all;
    };
    const auto before = kept();
    const QString base = data.baseDir();
    const std::optional<QString> said = callBounded([&] {
        const RestoreRecovery r = recoverInterruptedRestore(base);
        QString out = QString::number(int(r.outcome));
        out += u'\n';
        out += r.message;
        return out;
    });
    ASSERT_TRUE(said.has_value()) << c.name << ": the start hung";
    const QString outcome = said->section(u'\n', 0, 0);
    const QString message = said->section(u'\n', 1);
    EXPECT_EQ(outcome.toInt(), int(c.outcome)) << c.name << ": " << qPrintable(message);
    EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << qPrintable(message);
    EXPECT_FALSE(message.contains(u"Восстановление завершено"_s)) << c.name;
    if (c.outcome == O::Failed)
        EXPECT_TRUE(message.contains(kRefused)) << c.name << ": " << qPrintable(message);
    else
        EXPECT_TRUE(message.contains(kAsBefore)) << c.name << ": " << qPrintable(message);
    EXPECT_EQ(kept(), before) << c.name;
    for (TableId id : kAll)
        EXPECT_TRUE(QFileInfo(data.path(id)).isFile()) << c.name << ": " << qPrintable(Tables::fileName(id));
    EXPECT_EQ(readAll(outside + u"victim.txt"_s), "victim") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Journals, HostileJournal, ::testing::ValuesIn(kJournals),
                         [](const auto &tc) { return std::string(tc.param.name); });

// A journal the earlier version wrote (no sizes or checksums) when it was cut off among its
// moves is still played: forward to the end where what is on the disk shows every move, back
// where the journal had turned back.
TEST_F(RestoreTest, AJournalOfTheEarlierVersionIsStillPlayed)
{
    ASSERT_TRUE(QFile::remove(data.path(TableId::Rash)));
    const QString base = data.baseDir();
    const QString scratch = data.root() + u"Base.restore-Q1w2E3/"_s;
    std::map<TableId, QByteArray> now;
    for (TableId id : {TableId::Sotr, TableId::Tema})
        now[id] = readAll(data.path(id));
    const QByteArray moves = u"move\tt0.dbm\tprev0.dbm\tСотрудники.dbm\n"
                             u"move\tt4.dbm\tprev4.dbm\tТемы.dbm\n"
                             u"move\tt8.dbm\t-\tРасходы.dbm\n"_s.toUtf8();
    // Cut off after the moves of the topics and the expenses: those are in place, the
    // employees' file waits in the private folder, the current files are kept beside.
    const auto cutOff = [&] {
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        ASSERT_TRUE(writeBytes(scratch + u"t0.dbm"_s, archived[TableId::Sotr]));
        ASSERT_TRUE(writeBytes(scratch + u"prev0.dbm"_s, now[TableId::Sotr]));
        ASSERT_TRUE(writeBytes(data.path(TableId::Sotr), now[TableId::Sotr]));
        ASSERT_TRUE(writeBytes(scratch + u"prev4.dbm"_s, now[TableId::Tema]));
        ASSERT_TRUE(writeBytes(data.path(TableId::Tema), archived[TableId::Tema]));
        ASSERT_TRUE(writeBytes(data.path(TableId::Rash), archived[TableId::Rash]));
    };
    cutOff();
    ASSERT_TRUE(writeBytes(base + restoreJournalName(), v1("Base.restore-Q1w2E3", "forward", moves)));
    const RestoreRecovery done = recoverInterruptedRestore(base);
    EXPECT_EQ(done.outcome, RestoreRecovery::Outcome::Completed) << qPrintable(done.message);
    for (TableId id : {TableId::Sotr, TableId::Tema, TableId::Rash})
        EXPECT_EQ(readAll(data.path(id)), archived[id]) << qPrintable(Tables::fileName(id));
    EXPECT_FALSE(QFileInfo::exists(scratch));

    // Turned back, and the expenses not yet moved: every file as it was.
    cutOff();
    ASSERT_TRUE(QFile::remove(data.path(TableId::Rash)));
    ASSERT_TRUE(writeBytes(scratch + u"t8.dbm"_s, archived[TableId::Rash]));
    ASSERT_TRUE(writeBytes(base + restoreJournalName(), v1("Base.restore-Q1w2E3", "back", moves)));
    const RestoreRecovery back = recoverInterruptedRestore(base);
    EXPECT_EQ(back.outcome, RestoreRecovery::Outcome::RolledBack) << qPrintable(back.message);
    EXPECT_TRUE(back.message.contains(kAsBefore)) << qPrintable(back.message);
    for (TableId id : {TableId::Sotr, TableId::Tema})
        EXPECT_EQ(readAll(data.path(id)), now[id]) << qPrintable(Tables::fileName(id));
    EXPECT_FALSE(QFile::exists(data.path(TableId::Rash)));
    EXPECT_FALSE(QFileInfo::exists(base + restoreJournalName()));
}

// A move into the data folder that fails part-way is undone: the files moved before it are
// put back, a table that had no file before has none again.
TEST_F(RestoreTest, FailedMoveIsUndone)
{
    ASSERT_TRUE(QFile::remove(data.path(TableId::Rash)));
    for (TableId failing : {TableId::Sotr, TableId::Tema, TableId::Rash}) {
        static QString s_failing;
        s_failing = data.path(failing);
        setRestoreStepHook([](const char *step, const QString &path) {
            return std::strcmp(step, "rename") == 0 && path == s_failing;
        });
        expectRefused(archive, Tables::fileName(failing), false);
        setRestoreStepHook(nullptr);
    }
    EXPECT_FALSE(QFile::exists(data.path(TableId::Rash)));
}

// What a power cut keeps of the folders a restore works in: each folder's entries as of its last
// sync (a folder made and never synced in its parent is lost with what it holds), or as they
// are now where the disk happened to write them. A rename is one step: the name it took away
// stays where its new name is lost.
class CrashStates
{
public:
    struct Entry
    {
        quint64 ino = 0;
        bool dir = false;
        QByteArray bytes;
    };
    using Listing = std::map<QString, Entry>;
    using Folders = std::map<QString, Listing>;  // by path relative to the root ("" the root)
    using State = std::map<QString, QByteArray>; // path -> bytes, "<dir>" for a folder

    explicit CrashStates(const QString &root)
        : root_(QDir::cleanPath(root))
    {
    }

    // The folders of the restore as they are now: the root (only the data folder and private
    // folders), and every folder under those.
    Folders now() const
    {
        Folders out;
        read(QString(), out);
        return out;
    }

    // Every state a power cut at this point could leave, from the folders as they were before
    // the run (`before`) and the syncs the child recorded in `log`.
    std::vector<State> states(const Folders &before, const QString &log) const
    {
        Folders durable = before;
        QStringList snaps = QDir(log).entryList({u"*.snap"_s}, QDir::Files, QDir::Name);
        for (const QString &n : std::as_const(snaps)) {
            QFile f(log + u'/' + n);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QDataStream in(&f);
            QString folder;
            qint32 count = 0;
            in >> folder >> count;
            const QString rel = relative(folder);
            Listing l;
            for (qint32 i = 0; i < count; ++i) {
                QString name;
                Entry e;
                in >> name >> e.ino >> e.dir >> e.bytes;
                if (keep(rel, name))
                    l[name] = e;
            }
            durable[rel] = l;
        }
        const Folders current = now();
        std::set<quint64> living;
        for (const auto &[path, l] : current)
            for (const auto &[name, e] : l)
                living.insert(e.ino);
        QStringList changed;
        for (const auto &[path, l] : current)
            if (!durable.count(path) || !sameNames(durable.at(path), l))
                changed.append(path);
        for (const auto &[path, l] : durable)
            if (!current.count(path) && !changed.contains(path))
                changed.append(path);
        std::vector<State> out;
        for (quint32 mask = 0; mask < (1u << changed.size()); ++mask) {
            Folders chosen;
            for (const auto &[path, l] : current)
                chosen[path] = l;
            for (int i = 0; i < int(changed.size()); ++i) {
                const QString &path = changed[i];
                if ((mask & (1u << i)) || !current.count(path))
                    chosen[path] = durable.count(path) ? durable.at(path) : Listing();
            }
            // A rename whose new name is lost keeps its old one.
            std::set<quint64> present;
            collect(QString(), chosen, present);
            for (int i = 0; i < int(changed.size()); ++i) {
                const QString &path = changed[i];
                if ((mask & (1u << i)) || !current.count(path) || !durable.count(path))
                    continue;
                for (const auto &[name, e] : durable.at(path)) {
                    if (!chosen[path].count(name) && living.count(e.ino) && !present.count(e.ino))
                        chosen[path][name] = e;
                }
            }
            State st;
            flatten(QString(), chosen, st);
            out.push_back(st);
        }
        return out;
    }

    // Puts the state in place of the data folder and the private folders.
    void materialize(const State &st) const
    {
        for (const QString &n : QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (keep(QString(), n)) {
                QFile::remove(root_ + u'/' + n);
                QDir(root_ + u'/' + n).removeRecursively();
            }
        }
        for (const auto &[path, bytes] : st) {
            if (bytes == "<dir>")
                QDir().mkpath(root_ + u'/' + path);
            else
                writeBytes(root_ + u'/' + path, bytes);
        }
    }

private:
    static bool keep(const QString &folder, const QString &name)
    {
        return !folder.isEmpty() || name == u"Base"_s || name.startsWith(u"Base.restore-"_s);
    }
    static bool sameNames(const Listing &a, const Listing &b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto &[name, e] : a)
            if (!b.count(name) || b.at(name).ino != e.ino)
                return false;
        return true;
    }
    QString relative(const QString &path) const
    {
        const QString p = QDir::cleanPath(path);
        return p == root_ ? QString() : QDir(root_).relativeFilePath(p);
    }
    QString full(const QString &rel) const { return rel.isEmpty() ? root_ : root_ + u'/' + rel; }
    static QString join(const QString &folder, const QString &name)
    {
        return folder.isEmpty() ? name : folder + u'/' + name;
    }
    void read(const QString &rel, Folders &out) const
    {
        Listing &l = out[rel];
        for (const QString &n :
             QDir(full(rel)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (!keep(rel, n))
                continue;
            struct stat st = {};
            ::lstat(QFile::encodeName(full(join(rel, n))).constData(), &st);
            Entry e{quint64(st.st_ino), S_ISDIR(st.st_mode), {}};
            if (S_ISREG(st.st_mode))
                e.bytes = readAll(full(join(rel, n)));
            l[n] = e;
            if (e.dir)
                read(join(rel, n), out);
        }
    }
    static void collect(const QString &rel, const Folders &f, std::set<quint64> &inos)
    {
        if (!f.count(rel))
            return;
        for (const auto &[name, e] : f.at(rel)) {
            inos.insert(e.ino);
            if (e.dir)
                collect(join(rel, name), f, inos);
        }
    }
    static void flatten(const QString &rel, const Folders &f, State &st)
    {
        if (!f.count(rel))
            return;
        for (const auto &[name, e] : f.at(rel)) {
            st[join(rel, name)] = e.dir ? QByteArray("<dir>") : e.bytes;
            if (e.dir)
                flatten(join(rel, name), f, st);
        }
    }

    QString root_;
};

// A restore ended by kill -9 before any of its renames, removals or syncs (and, once its journal
// is written, the start-up's recovery ended so too), and by a power cut there, which loses what
// the folders' syncs had not made durable: the next start finds the base all old or all new,
// says which, and leaves neither journal nor private folder behind.
TEST_F(RestoreTest, KilledAtEveryStepIsWholeAfterTheNextStart)
{
    ASSERT_TRUE(QFile::remove(data.path(TableId::Rash))); // one table without a file before
    const QString base = data.baseDir();
    // Two years of the trips archive: one there now (another version), one not.
    const QString years = tripArchiveFolder(base);
    QDir().mkpath(years);
    ASSERT_TRUE(writeBytes(years + u"Командировки-2021.dbm"_s, readAll(data.path(TableId::Kom))));
    QList<CraftFile> files = tablesAsCraft();
    files.append({u"Архив\\Командировки-2021.dbm"_s.toUtf8(), archived.at(TableId::Kom)});
    files.append({u"Архив\\Командировки-2022.dbm"_s.toUtf8(), archived.at(TableId::Kom)});
    // And a year of the archived payments, not there now.
    files.append({u"Архив\\Авансы-2022.dbm"_s.toUtf8(), archived.at(TableId::Avans)});
    const QString withYears = cab(u"K20240101-0003.cab"_s, craftCabinet(files));
    const QStringList yearFiles = {u"Архив/Командировки-2021.dbm"_s, u"Архив/Командировки-2022.dbm"_s};
    const QString paymentsYear = u"Архив/Авансы-2022.dbm"_s;

    auto state = [&] {
        std::map<QString, QByteArray> now;
        for (TableId id : kAll)
            now[Tables::fileName(id)] = QFile::exists(data.path(id)) ? readAll(data.path(id)) : QByteArray("<none>");
        for (const QString &y : yearFiles + QStringList{paymentsYear})
            now[y] = QFile::exists(base + y) ? readAll(base + y) : QByteArray("<none>");
        return now;
    };
    const auto before = state();
    std::map<QString, QByteArray> after;
    for (TableId id : kAll)
        after[Tables::fileName(id)] = archived.at(id);
    for (const QString &y : yearFiles)
        after[y] = archived.at(TableId::Kom);
    after[paymentsYear] = archived.at(TableId::Avans);

    const QString saved = data.root() + u"saved/"_s;
    QDir().mkpath(saved + u"Архив"_s);
    for (const QString &n : QDir(base).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(base + n, saved + n));
    ASSERT_TRUE(QFile::copy(years + u"Командировки-2021.dbm"_s, saved + u"Архив/Командировки-2021.dbm"_s));
    const QString child = qEnvironmentVariable("TRV_BINARY_DIR") + u"/tests/helpers/restore_child"_s;
    const QString log = data.root() + u"log"_s;
    CrashStates crash(data.root());

    auto reset = [&] {
        QDir(base).removeRecursively();
        for (const QString &n : QDir(data.root()).entryList({u"Base.restore-*"_s}, QDir::Dirs | QDir::Hidden))
            QDir(data.root() + n).removeRecursively();
        QDir().mkpath(years);
        for (const QString &n : QDir(saved).entryList(QDir::Files))
            QFile::copy(saved + n, base + n);
        QFile::copy(saved + u"Архив/Командировки-2021.dbm"_s, years + u"Командировки-2021.dbm"_s);
    };
    auto run = [&](const QStringList &args) {
        QDir(log).removeRecursively();
        QDir().mkpath(log);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TRV_CRASH_LOG"_s, log);
        p.setProcessEnvironment(env);
        p.start(child, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    auto expectWhole = [&](const QString &what) {
        const bool journal = QFileInfo::exists(base + restoreJournalName());
        const RestoreRecovery rec = recoverInterruptedRestore(base);
        const auto now = state();
        const bool restored = now == after;
        if (restored) {
            EXPECT_EQ(rec.outcome, journal ? RestoreRecovery::Outcome::Completed : RestoreRecovery::Outcome::Nothing)
                << qPrintable(what) << ": " << qPrintable(rec.message);
        } else {
            EXPECT_EQ(now, before) << qPrintable(what) << ": " << qPrintable(rec.message);
            EXPECT_EQ(rec.outcome, journal ? RestoreRecovery::Outcome::RolledBack : RestoreRecovery::Outcome::Nothing)
                << qPrintable(what) << ": " << qPrintable(rec.message);
        }
        // The message says what the base is.
        EXPECT_EQ(rec.message.contains(u"Восстановление завершено"_s),
                  restored && rec.outcome == RestoreRecovery::Outcome::Completed)
            << qPrintable(what) << ": " << qPrintable(rec.message);
        EXPECT_EQ(rec.message.contains(u"осталась такой, какой была до восстановления"_s),
                  !restored && rec.outcome == RestoreRecovery::Outcome::RolledBack)
            << qPrintable(what) << ": " << qPrintable(rec.message);
        EXPECT_FALSE(QFileInfo::exists(base + restoreJournalName())) << qPrintable(what);
        EXPECT_TRUE(QDir(data.root()).entryList({u"Base.restore-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty())
            << qPrintable(what);
        EXPECT_EQ(QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                  restored ? kAllTableCount : kAllTableCount - 1)
            << qPrintable(what);
    };
    // Every state a power cut at the kill point would leave, each through the next start; then
    // back to what the kill left.
    std::set<CrashStates::State> seen;
    auto expectWholeAfterPowerCut = [&](const QString &what, const CrashStates::Folders &start) {
        const std::vector<CrashStates::State> states = crash.states(start, log);
        const CrashStates::State killed = states.front();
        for (size_t i = 1; i < states.size(); ++i) {
            if (!seen.insert(states[i]).second)
                continue;
            crash.materialize(states[i]);
            expectWhole(what + u", power cut (state %1 of %2)"_s.arg(i).arg(states.size()));
        }
        crash.materialize(killed);
    };

    // The plain restore, and one whose move of the topics file fails and is turned back (the
    // start-up's recovery, where that move does not fail, may then complete it instead).
    for (const QString &fail : {QString(), Tables::fileName(TableId::Tema)}) {
        int steps = 0;
        int journaled = 0;
        for (int k = 1;; ++k) {
            reset();
            const CrashStates::Folders start = crash.now();
            QStringList args = {u"restore"_s, withYears, base, QString::number(k)};
            if (!fail.isEmpty())
                args.append(fail);
            if (run(args)) {
                steps = k - 1;
                expectWholeAfterPowerCut(u"not killed"_s, start);
                if (fail.isEmpty()) {
                    EXPECT_EQ(state(), after);
                }
                expectWhole(u"not killed"_s);
                break;
            }
            const QString what = u"killed at step %1 %2"_s.arg(k).arg(fail);
            expectWholeAfterPowerCut(what, start);
            const bool journal = QFileInfo::exists(base + restoreJournalName());
            if (journal)
                ++journaled;
            // The recovery is killed in turn at a few of the restore's kill points: the first
            // with a journal, one among the moves, and one after them.
            if (journal && fail.isEmpty() && (journaled == 1 || journaled == 6 || journaled == 11)) {
                // The recovery itself ended by kill -9 at each of its steps, then run whole.
                for (int m = 1;; ++m) {
                    const CrashStates::Folders recoveryStart = crash.now();
                    if (run({u"recover"_s, base, QString::number(m)})) {
                        expectWhole(what + u", recovered"_s);
                        break;
                    }
                    ASSERT_LT(m, 100);
                    expectWholeAfterPowerCut(what + u", recovery killed at %1"_s.arg(m), recoveryStart);
                    expectWhole(what + u", recovery killed at %1"_s.arg(m));
                    // Back to the state the killed restore left, for the next kill point.
                    reset();
                    ASSERT_FALSE(run(args));
                }
                continue;
            }
            // Killed before the journal: nothing had moved. The recovery at the next start,
            // whatever the phase it finds, ends all old or all new.
            expectWhole(what);
            ASSERT_LT(k, 200);
        }
        EXPECT_GT(steps, 20) << qPrintable(fail);
    }
    // The power cuts give states the kill does not: the private folder's entries lost, the
    // archive folder's kept while the data folder's are lost.
    std::printf("distinct power-cut states: %zu\n", seen.size());
    EXPECT_GT(seen.size(), 100u);
}

// An archive made by the gcab tool from the table files restores.
TEST_F(RestoreTest, ArchiveOfTheGcabToolRestores)
{
    const QString gcab = QStandardPaths::findExecutable(u"gcab"_s);
    if (gcab.isEmpty())
        GTEST_SKIP() << "gcab is not installed";
    const QString src = data.root() + u"src/"_s;
    QDir().mkpath(src);
    QStringList args = {u"-c"_s, u"-z"_s, data.root() + u"copies/K20240102-0000.cab"_s};
    for (TableId id : kAll) {
        ASSERT_TRUE(writeBytes(src + Tables::fileName(id), archived[id]));
        args.append(Tables::fileName(id));
    }
    QProcess p;
    p.setWorkingDirectory(src);
    p.start(gcab, args);
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const RestoreResult r = restoreArchive(data.root() + u"copies/K20240102-0000.cab"_s, data.baseDir());
    ASSERT_TRUE(r) << qPrintable(r.error);
    EXPECT_EQ(r.restored.size(), kAllTableCount);
    for (TableId id : kAll)
        EXPECT_EQ(readAll(data.path(id)), archived[id]) << qPrintable(Tables::fileName(id));
}

} // namespace
} // namespace trv::test

namespace trv::test {
namespace {

int modeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Personnel data is for its owner alone, whatever the umask: the data folder, the archive
// years, every table, the backup folder and its archives, and what a restore puts back. A table
// an administrator opened to a group on purpose keeps its permissions when saved again.
TEST(PrivateFiles, EveryFileTheProgramMakesIsTheOwnersAlone)
{
    const mode_t oldMask = ::umask(022);
    {
        DataFolder data;
        data.employee(u"Иванов И.И."_s)
            .trip(u"Иванов И.И."_s, QDate(2019, 3, 1), 3)
            .trip(u"Иванов И.И."_s, QDate::currentDate(), 2);
        Tavans issued;
        issued.sum = Money::fromRubles(1000);
        static_cast<void>(setTripAdvances(data.tables(), u"Иванов И.И."_s, toDayCount(QDate(2019, 3, 1)), {issued}));
        ASSERT_TRUE(data.tables().SaveChangedTables(730).isEmpty());
        EXPECT_EQ(modeOf(data.baseDir()), 0700);
        EXPECT_EQ(modeOf(tripArchiveFolder(data.baseDir())), 0700);
        EXPECT_EQ(modeOf(tripArchivePath(data.baseDir(), 2019)), 0600);
        EXPECT_EQ(modeOf(advanceArchivePath(data.baseDir(), 2019)), 0600);
        for (TableId id : kAll)
            EXPECT_EQ(modeOf(data.path(id)), 0600) << qPrintable(Tables::fileName(id));

        const QString copies = data.root() + u"Копии/2024/"_s;
        const BackupWrite w = writeBackup(data.baseDir(), copies, 10, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        ASSERT_EQ(w.outcome, BackupWrite::Done) << qPrintable(w.detail);
        EXPECT_EQ(modeOf(data.root() + u"Копии"_s), 0700);
        EXPECT_EQ(modeOf(copies), 0700);
        EXPECT_EQ(modeOf(w.archivePath), 0600);

        // Opened to a group by hand: stays so after the next save.
        ASSERT_EQ(::chmod(QFile::encodeName(data.path(TableId::Sotr)).constData(), 0640), 0);
        data.employee(u"Петров П.П."_s);
        ASSERT_TRUE(data.tables().SaveChangedTables(730).isEmpty());
        EXPECT_EQ(modeOf(data.path(TableId::Sotr)), 0640);

        const RestoreResult r = restoreArchive(w.archivePath, data.baseDir());
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        for (TableId id : kAll) {
            if (id != TableId::Sotr) {
                EXPECT_EQ(modeOf(data.path(id)), 0600) << qPrintable(Tables::fileName(id));
            }
        }
        EXPECT_EQ(modeOf(tripArchivePath(data.baseDir(), 2019)), 0600);
        EXPECT_EQ(modeOf(advanceArchivePath(data.baseDir(), 2019)), 0600);
    }
    {
        // The payments of a trip that left before make the archive folder themselves.
        DataFolder data;
        Tavans issued;
        issued.sum = Money::fromRubles(1000);
        static_cast<void>(setTripAdvances(data.tables(), u"Иванов И.И."_s, toDayCount(QDate(2018, 3, 1)), {issued}));
        EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kom));
        ASSERT_TRUE(data.tables().SaveChangedTables(730).isEmpty());
        ASSERT_EQ(advanceArchiveYears(data.baseDir()), QList<int>{2018});
        EXPECT_EQ(modeOf(tripArchiveFolder(data.baseDir())), 0700);
        EXPECT_EQ(modeOf(advanceArchivePath(data.baseDir(), 2018)), 0600);
    }
    ::umask(oldMask);
}

} // namespace
} // namespace trv::test
