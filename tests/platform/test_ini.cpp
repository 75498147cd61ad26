// The INI reader and writer: Windows profile semantics over code page 1251 files.
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using trv::IniFile;
using trv::test::readAll;
using trv::test::writeBytes;

namespace {

QByteArray cp(const QString &s)
{
    return trv::toCp1251(s);
}

IniFile parsed(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

// ---------------------------------------------------------------------------------------------
// Reading: which value a (section, key) finds.

struct ReadCase
{
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    std::optional<QString> expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(IniRead, FindsTheExpectedValue)
{
    const ReadCase &c = GetParam();
    const IniFile ini = parsed(c.file);
    EXPECT_EQ(ini.value(c.section, c.key), c.expected);
    // The reader never fails: a missing key gives the default.
    EXPECT_EQ(ini.readString(c.section, c.key, u"<по умолчанию>"_s), c.expected.value_or(u"<по умолчанию>"_s));
}

const ReadCase readCases[] = {
    {"EmptyFile", "", u"Param"_s, u"srok"_s, std::nullopt},
    {"MissingSection", "[Other]\r\nsrok=31\r\n", u"Param"_s, u"srok"_s, std::nullopt},
    {"MissingKey", "[Param]\r\nnum=3\r\n", u"Param"_s, u"srok"_s, std::nullopt},
    {"Crlf", "[Param]\r\nnum=3\r\nsrok=31\r\n", u"Param"_s, u"srok"_s, u"31"_s},
    {"Lf", "[Param]\nnum=3\nsrok=31\n", u"Param"_s, u"srok"_s, u"31"_s},
    {"LoneCr", "[Param]\rnum=3\rsrok=31", u"Param"_s, u"srok"_s, u"31"_s},
    {"NoFinalLineEnd", "[Param]\r\nsrok=31", u"Param"_s, u"srok"_s, u"31"_s},
    {"Utf8BomSkipped", "\xEF\xBB\xBF[Param]\r\nsrok=31\r\n", u"Param"_s, u"srok"_s, u"31"_s},
    {"MixedCaseNames", "[PARAM]\r\nSrok=31\r\n", u"param"_s, u"SROK"_s, u"31"_s},
    {"CyrillicNamesCaseInsensitive", cp(u"[Раздел]\r\nКлюч=Да\r\n"_s), u"РАЗДЕЛ"_s, u"ключ"_s, u"Да"_s},
    {"Cp1251Value", cp(u"[Param]\r\npname=ООО \"Ёлка\" № 1 €\r\n"_s), u"Param"_s, u"pname"_s, u"ООО \"Ёлка\" № 1 €"_s},
    {"BlanksAroundNamesAndValue", "  [ Param ]  \r\n\t srok \t=  31  \r\n", u"Param"_s, u"srok"_s, u"31"_s},
    {"EqualsInsideValue", "[Param]\r\nosn=a=b\r\n", u"Param"_s, u"osn"_s, u"a=b"_s},
    {"EmptyValue", "[Param]\r\npname=\r\n", u"Param"_s, u"pname"_s, u""_s},
    {"DuplicateKeyFirstWins", "[Param]\r\nsrok=31\r\nSROK=99\r\n", u"Param"_s, u"srok"_s, u"31"_s},
    {"RepeatedSectionFirstKeyWins", "[Param]\r\nnum=1\r\n[x]\r\n[param]\r\nsrok=40\r\nnum=2\r\n", u"Param"_s, u"srok"_s,
     u"40"_s},
    {"RepeatedSectionEarlierKeyWins", "[Param]\r\nnum=1\r\n[x]\r\n[param]\r\nnum=2\r\n", u"Param"_s, u"num"_s, u"1"_s},
    {"CommentIsNoKey", "[Param]\r\n;srok=5\r\n  ; srok=6\r\n", u"Param"_s, u"srok"_s, std::nullopt},
    {"KeyOfAnotherSection", "[Other]\r\nsrok=5\r\n[Param]\r\nnum=1\r\n", u"Param"_s, u"srok"_s, std::nullopt},
    {"KeyBeforeAnySection", "srok=5\r\n[Param]\r\n", u"Param"_s, u"srok"_s, std::nullopt},
    {"LineWithoutEqualsIgnored", "[Param]\r\nsrok\r\nsrok=7\r\n", u"Param"_s, u"srok"_s, u"7"_s},
    {"TextAfterSectionBracket", "[Param] old\r\nsrok=7\r\n", u"Param"_s, u"srok"_s, u"7"_s},
    {"NulEndsTheValue", QByteArray("[Param]\r\nsrok=31\0junk\r\n", 23), u"Param"_s, u"srok"_s, u"31"_s},
    {"BinaryGarbageAround", QByteArray("\x00\xFF\xFE\x01[\x80\r\n\xFF=\x00\n[Param]\r\nsrok=12\r\n\xC0\xC1", 32),
     u"Param"_s, u"srok"_s, u"12"_s},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(readCases),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST(IniConvert, IntegersAndFlags)
{
    struct Case
    {
        QString text;
        int asInteger; // default 730
        int asFlagWithFalse;
        int asFlagWithTrue;
    };
    const Case cases[] = {
        {u"31"_s, 31, 1, 1},
        {u"0"_s, 0, 0, 0},
        {u"-5"_s, -5, 1, 1},
        {u"+7"_s, 7, 1, 1},
        {u"2"_s, 2, 1, 1},
        {u"abc"_s, 730, 0, 1},
        {u""_s, 730, 0, 1},
        {u"3 1"_s, 730, 0, 1},
        {u"31x"_s, 730, 0, 1},
        {u"-"_s, 730, 0, 1},
        {u"0x10"_s, 730, 0, 1},
        {u"99999999999"_s, 730, 0, 1},
        {u"2147483647"_s, 2147483647, 1, 1},
        {u"١٢"_s, 730, 0, 1}, // Arabic-Indic digits are no integer
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.parse("[Param]\r\nk=" + trv::toCp1251(c.text) + "\r\n");
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ini.readInteger(u"Param", u"k", 730), c.asInteger);
        EXPECT_EQ(ini.readBool(u"Param", u"k", false), bool(c.asFlagWithFalse));
        EXPECT_EQ(ini.readBool(u"Param", u"k", true), bool(c.asFlagWithTrue));
    }
    const IniFile none = parsed("");
    EXPECT_EQ(none.readInteger(u"Param", u"k", 10), 10);
    EXPECT_TRUE(none.readBool(u"Param", u"k", true));
}

// ---------------------------------------------------------------------------------------------
// Files on disk.

class IniFiles : public ::testing::Test
{
protected:
    void TearDown() override { trv::setSaveFaultHook({}); }
    trv::test::TempDir dir;
    QString path = dir.file(u"trv.ini"_s);
};

TEST_F(IniFiles, MissingFileReadsEmptyAndIsCreatedByTheFirstWriteWithCrlf)
{
    IniFile ini(path);
    EXPECT_TRUE(ini.load());
    EXPECT_TRUE(ini.readable());
    EXPECT_EQ(ini.readInteger(u"Param", u"num", 1), 1);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(ini.writeInteger(u"Param", u"num", 1));
    ASSERT_TRUE(ini.writeString(u"Param", u"pname", u"ООО «Ромашка»"));
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=1\r\n" + cp(u"pname=ООО «Ромашка»"_s) + "\r\n");

    IniFile again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.readString(u"PARAM", u"PNAME", {}), u"ООО «Ромашка»"_s);
}

TEST_F(IniFiles, WritingKeepsEverythingElseByteForByte)
{
    const QByteArray before = cp(u"; настройки\n"
                                 u"[Other]\n"
                                 u"  a = 1 \n"
                                 u"\n"
                                 u"[PARAM]\n"
                                 u"  SROK = 5\n"
                                 u"junk line\n"
                                 u"num=3\n"
                                 u"; о следующем разделе\n"
                                 u"\n"
                                 u"[Последний]\n"
                                 u"б=2"_s);
    writeBytes(path, before);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(ini.writeInteger(u"Param", u"srok", 31));   // existing key, its spelling kept
    ASSERT_TRUE(ini.writeString(u"param", u"pname", u"X")); // new key after the section's last key
    ASSERT_TRUE(ini.writeString(u"Новый", u"к", u"в"));     // new section at the end
    EXPECT_EQ(readAll(path), cp(u"; настройки\n"
                                u"[Other]\n"
                                u"  a = 1 \n"
                                u"\n"
                                u"[PARAM]\n"
                                u"SROK=31\n"
                                u"junk line\n"
                                u"num=3\n"
                                u"pname=X\n"
                                u"; о следующем разделе\n"
                                u"\n"
                                u"[Последний]\n"
                                u"б=2\n"
                                u"\n"
                                u"[Новый]\n"
                                u"к=в\n"_s));
}

TEST_F(IniFiles, LineEndStyleAndBomOfAnExistingFileAreKept)
{
    struct Case
    {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"[Param]\r\nnum=1\r\n", "[Param]\r\nnum=1\r\nsrok=31\r\n"},
        {"[Param]\nnum=1\n", "[Param]\nnum=1\nsrok=31\n"},
        {"[Param]\rnum=1", "[Param]\rnum=1\rsrok=31\r"},
        {"\xEF\xBB\xBF[Param]\nnum=1", "\xEF\xBB\xBF[Param]\nnum=1\nsrok=31\n"},
        {"[Param]", "[Param]\r\nsrok=31\r\n"},
        {"; only a comment\n", "; only a comment\n\n[Param]\nsrok=31\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        writeBytes(path, c.before);
        IniFile ini(path);
        ASSERT_TRUE(ini.load());
        ASSERT_TRUE(ini.writeInteger(u"Param", u"srok", 31));
        EXPECT_EQ(readAll(path), c.after);
    }
}

TEST_F(IniFiles, AValueCannotChangeTheFileStructure)
{
    const QString hostile[] = {
        u"X\r\n[Param]\r\nsrok=31"_s,
        u"X\nsrok=31"_s,
        u"X\rsrok=31"_s,
        u"X\r\n[Other]\r\nnum=9"_s,
        u"a\0srok=31"_s,
        u"\n[Param]"_s,
        u"\r"_s,
    };
    for (const QString &value : hostile) {
        SCOPED_TRACE(value.toStdString());
        QFile::remove(path);
        IniFile ini(path);
        ini.load();
        ASSERT_TRUE(ini.writeInteger(u"Param", u"srok", 730));
        ASSERT_TRUE(ini.writeString(u"Param", u"pname", value));

        IniFile back(path);
        ASSERT_TRUE(back.load());
        EXPECT_EQ(back.sectionNames(), QStringList{u"Param"_s});
        EXPECT_EQ(back.keyNames(u"Param"), (QStringList{u"srok"_s, u"pname"_s}));
        EXPECT_EQ(back.readInteger(u"Param", u"srok", 0), 730);
        EXPECT_EQ(back.readString(u"Param", u"pname", {}), IniFile::flattenValue(value).trimmed());
        EXPECT_EQ(readAll(path).count('\n'), 3);
    }
}

TEST_F(IniFiles, ValuesReadBackAsWrittenOrAsTheDocumentedReplacement)
{
    struct Case
    {
        QString written;
        QString readBack;
    };
    const Case cases[] = {
        {u";не комментарий"_s, u";не комментарий"_s},
        {u"a = b"_s, u"a = b"_s},
        {u"\"в кавычках\""_s, u"\"в кавычках\""_s},
        {u"[Param]"_s, u"[Param]"_s},
        {u"  поля  "_s, u"поля"_s},         // blanks at the ends do not survive an INI file
        {u"€ и № и Ёё"_s, u"€ и № и Ёё"_s}, // all in code page 1251
        {u"漢字 😀"_s, u"?? ??"_s},          // outside the code page: '?' per UTF-16 unit
        {QString(65536, u'я'), QString(65536, u'я')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.left(40).toStdString());
        IniFile ini(path);
        ini.load();
        ASSERT_TRUE(ini.writeString(u"Param", u"osn", c.written));
        EXPECT_EQ(ini.readString(u"Param", u"osn", {}), c.readBack); // memory agrees with the file
        IniFile back(path);
        ASSERT_TRUE(back.load());
        EXPECT_EQ(back.readString(u"Param", u"osn", {}), c.readBack);
    }
}

TEST_F(IniFiles, AFailedWriteLeavesTheOldFileAndTheMemoryAsTheyWere)
{
    const QByteArray before = "[Param]\r\nsrok=100\r\n; c\r\n";
    writeBytes(path, before);
    IniFile ini(path);
    ASSERT_TRUE(ini.load());

    for (trv::SaveStep failing : {trv::SaveStep::Open, trv::SaveStep::Write, trv::SaveStep::Flush, trv::SaveStep::Sync,
                                  trv::SaveStep::Rename}) {
        trv::setSaveFaultHook([failing](trv::SaveStep step, int) { return step == failing; });
        const trv::SaveResult r = ini.writeInteger(u"Param", u"srok", 31);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(ini.readInteger(u"Param", u"srok", 0), 100);
        EXPECT_EQ(ini.toBytes(), before);
    }
    trv::setSaveFaultHook({});
    ASSERT_TRUE(ini.writeInteger(u"Param", u"srok", 31));
    EXPECT_EQ(readAll(path), "[Param]\r\nsrok=31\r\n; c\r\n");
}

TEST_F(IniFiles, ARealRefusalIsReported)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    ASSERT_TRUE(QDir().mkdir(path)); // the rename onto a folder fails
    EXPECT_FALSE(ini.writeInteger(u"Param", u"num", 1));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty());
}

TEST_F(IniFiles, AFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder in the file's place: reading fails, so writing is refused.
    ASSERT_TRUE(QDir().mkdir(path));
    IniFile folder(path);
    EXPECT_FALSE(folder.load());
    EXPECT_FALSE(folder.loadError().isEmpty());
    EXPECT_EQ(folder.readInteger(u"Param", u"srok", 730), 730);
    const trv::SaveResult r = folder.writeInteger(u"Param", u"srok", 31);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(QFileInfo(path).isDir());

    // A file without read permission (root reads everything, so this half needs a plain user).
    if (::geteuid() != 0) {
        const QString locked = dir.file(u"locked.ini"_s);
        writeBytes(locked, "[Param]\r\nsrok=100\r\n");
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        IniFile ini(locked);
        EXPECT_FALSE(ini.load());
        EXPECT_FALSE(ini.writeInteger(u"Param", u"srok", 31));
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(readAll(locked), "[Param]\r\nsrok=100\r\n");
    }
}

// Random bytes rich in the characters that matter: the parser never crashes, what it holds is
// written back unchanged, and a written key is found afterwards with everything else kept.
TEST(IniDamaged, RandomBytesSurviveParseAndWrite)
{
    static const char alphabet[] = "[]=;\r\n\r\n \t\0\x1A\xEF\xBB\xBF\xFF\x98\xC0PpaRrAmM=srok1";
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes;
        const int n = int(rng.bounded(200));
        for (int i = 0; i < n; ++i)
            bytes.append(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
        IniFile ini;
        ini.parse(bytes);
        ASSERT_EQ(ini.toBytes(), bytes) << round;
        (void)ini.readInteger(u"Param", u"srok", 730);

        const trv::SaveResult r = ini.writeString(u"Param", u"srok", u"31");
        EXPECT_FALSE(r); // no path: the save itself fails, memory goes back
        ASSERT_EQ(ini.toBytes(), bytes);
    }
}

TEST(IniDamaged, WrittenKeyIsFoundInAnyDamagedFile)
{
    trv::test::TempDir dir;
    const QString path = dir.file(u"trv.ini"_s);
    static const char alphabet[] = "[]=;\r\n \t\0\xFF\xC0ParmPARM=sok1";
    QRandomGenerator rng(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes;
        const int n = int(rng.bounded(120));
        for (int i = 0; i < n; ++i)
            bytes.append(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
        writeBytes(path, bytes);
        IniFile ini(path);
        ASSERT_TRUE(ini.load());
        ASSERT_TRUE(ini.writeString(u"Param", u"srok", u"31"));
        IniFile back(path);
        ASSERT_TRUE(back.load());
        EXPECT_EQ(back.readString(u"Param", u"srok", {}), u"31"_s) << round << " " << bytes.toHex().constData();
    }
}

// Several keys in one write give the file that single writes one after another give, in any
// damaged file, and cost one save.
TEST(IniDamaged, OneWriteOfManyKeysEqualsSingleWrites)
{
    trv::test::TempDir dir;
    const QString one = dir.file(u"one.ini"_s);
    const QString many = dir.file(u"many.ini"_s);
    static const char alphabet[] = "[]=;\r\n \t\0\xFF\xC0ParmPARM=sokfio1";
    const QList<IniFile::Entry> entries{
        {u"srok"_s, u"31"_s}, {u"fio"_s, u"Иванов"_s}, {u"new"_s, u"1"_s}, {u"Srok"_s, u"32"_s}, {u"x"_s, u""_s}};
    QRandomGenerator rng(11);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int n = int(rng.bounded(120));
        for (int i = 0; i < n; ++i)
            bytes.append(alphabet[rng.bounded(int(sizeof alphabet - 1))]);
        const QString section = round % 3 == 0 ? u"Другой"_s : u"Param"_s;
        writeBytes(one, bytes);
        writeBytes(many, bytes);
        IniFile a(one);
        IniFile b(many);
        ASSERT_TRUE(a.load());
        ASSERT_TRUE(b.load());
        for (const IniFile::Entry &e : entries)
            ASSERT_TRUE(a.writeString(section, e.key, e.value));
        int saves = 0;
        trv::setSaveFaultHook([&](trv::SaveStep step, int) {
            saves += step == trv::SaveStep::Open;
            return false;
        });
        ASSERT_TRUE(b.writeStrings(section, entries));
        trv::setSaveFaultHook({});
        EXPECT_EQ(saves, 1);
        ASSERT_EQ(readAll(many), readAll(one)) << round << " " << bytes.toHex().constData();
        EXPECT_EQ(b.toBytes(), readAll(many));
        EXPECT_EQ(b.readString(section, u"srok", {}), u"32"_s);
    }
}

} // namespace
