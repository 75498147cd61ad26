// The settings values and trv.ini: reading with defaults, writing all keys, the counter.
#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/text.h"
#include "settings/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using trv::Settings;
using trv::SettingsStore;
using trv::test::readAll;
using trv::test::writeBytes;

namespace {

// Every key of `s` as it would be written, for comparing two sets of values.
QStringList texts(const Settings &s)
{
    // Pairs of name and text, so that a failed comparison prints which key differs and not just
    // that the sets do.
    QStringList out;
    for (const trv::SettingKey &k : trv::settingKeys())
        out.append(k.name.toString() + u'=' + k.text(s));
    return out;
}

// Works on SettingsStore without any dialog. The store is left to the tests, because several need
// a second one over the same path to prove that values come from the file and not from memory.
class SettingsStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { trv::setSaveFaultHook({}); }
    trv::test::TempDir dir;
    QString path = dir.file(u"trv.ini"_s);
};

TEST_F(SettingsStoreTest, ReadsEachKeyByItsKindWithTheDefaults)
{
    // A row names the values that differ from the defaults and nothing else. All keys are
    // compared, so one that changes unexpectedly fails the row too.
    struct Case
    {
        const char *name;
        QString file;
        std::function<void(Settings &)> expect; // applied to the defaults
    };
    // Text that is no whole number counts as no value: "много", an empty num and "1.5" give 730, 1
    // and 10. For flags, 2 and -1 both mean on, while words such as "true" and "yes" leave the
    // default.
    const Case cases[] = {
        {"NoKeys", u"[Param]\r\n"_s, [](Settings &) {}},
        {"Texts", u"[Param]\r\npname=ООО \"Вектор\"\r\nfio=И.И.Иванов\r\ncopy_dir=D:\\Копии\r\n"_s,
         [](Settings &s) {
             s.pname = u"ООО \"Вектор\""_s;
             s.fio = u"И.И.Иванов"_s;
             s.copy_dir = u"D:\\Копии"_s;
         }},
        {"Integers", u"[Param]\r\nsrok=5000\r\nnum=77\r\ncopy_gen=0\r\n"_s,
         [](Settings &s) {
             s.srok = 5000; // unclamped in memory
             s.num = 77;
             s.copy_gen = 0;
         }},
        {"BadIntegersGiveDefaults", u"[Param]\r\nsrok=много\r\nnum=\r\ncopy_gen=1.5\r\n"_s, [](Settings &) {}},
        {"FlagsAnyNonZeroInteger", u"[Param]\r\nparam_tema=0\r\nuse_9a=2\r\nauto=-1\r\ncopy_auto=1\r\n"_s,
         [](Settings &s) {
             s.param_tema = false;
             s.use_9a = true;
             s.autoNum = true;
             s.copy_auto = true;
         }},
        {"BadFlagsGiveDefaults", u"[Param]\r\nparam_tema=нет\r\nuse_9a=true\r\nrsp_is=yes\r\n"_s, [](Settings &) {}},
        {"NamesWithoutCase", u"[PARAM]\r\nSROK=100\r\nAuto=1\r\nPName=x\r\n"_s,
         [](Settings &s) {
             s.srok = 100;
             s.autoNum = true;
             s.pname = u"x"_s;
         }},
        {"OtherSectionIgnored", u"[Other]\r\nsrok=100\r\n"_s, [](Settings &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, trv::toCp1251(c.file));
        SettingsStore store(path);
        ASSERT_TRUE(store.load());
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(texts(store.values()), texts(expected));
    }
}

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsAndTheExitWriteCreatesIt)
{
    SettingsStore store(path);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(texts(store.values()), texts(Settings{}));
    // The counter has not moved, but the file does not exist, so the write must still happen. It
    // holds the counter alone, not the other defaults.
    ASSERT_TRUE(store.saveNum());
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=1\r\n");
}

TEST_F(SettingsStoreTest, SaveAllWritesTheTwentyKeysInOrder)
{
    SettingsStore store(path);
    store.load();
    ASSERT_TRUE(store.saveAll());
    // Compares exact bytes, so the key order, the CRLF line ends and the empty values are all
    // fixed here. The last line is one backslash followed by CRLF.
    EXPECT_EQ(readAll(path), "[Param]\r\npname=\r\ndolgn=\r\nfio=\r\nsrok=730\r\nparam_tema=1\r\nuse_9a=0\r\n"
                             "auto=0\r\nnum=1\r\ncur_date=0\r\nauto_vib=0\r\nvib_is=\r\nvib_dolgn=\r\nvib_fio=\r\n"
                             "rsp_is=0\r\nrsp_dolg=\r\nrsp_fio=\r\nosn=\r\ncopy_auto=0\r\ncopy_gen=10\r\n"
                             "copy_dir=A:\\\r\n");
}

TEST_F(SettingsStoreTest, EveryValueSurvivesSaveAndLoad)
{
    SettingsStore store(path);
    store.load();
    Settings &v = store.values();
    int n = 0;
    for (const trv::SettingKey &k : trv::settingKeys()) {
        ++n;
        // Picks a new value by the type of the member the key points to. The running number makes
        // texts and integers distinct, srok becoming 1004 and num 1008, so two keys mixed up on
        // the way would show. Flags are flipped from their defaults.
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(v.*m)>;
                if constexpr (std::is_same_v<T, QString>)
                    v.*m = u"Значение № %1 «€»"_s.arg(n);
                else if constexpr (std::is_same_v<T, int>)
                    v.*m = 1000 + n;
                else
                    v.*m = !(v.*m);
            },
            k.member);
    }
    ASSERT_TRUE(store.saveAll());
    SettingsStore back(path);
    ASSERT_TRUE(back.load());
    EXPECT_EQ(texts(back.values()), texts(v));
    // Guards the check above, which would also pass if both sides held nothing but defaults.
    EXPECT_NE(texts(back.values()), texts(Settings{}));
}

TEST_F(SettingsStoreTest, SaveAllWritesTheTwentyKeysInOneReplacement)
{
    writeBytes(path, "[Param]\r\nsrok=100\r\n");
    SettingsStore store(path);
    store.load();
    store.values().pname = u"A"_s;
    store.values().srok = 200;
    int saves = 0;
    // Fails at the last step, replacing the old file, so that a save split into several writes
    // would be seen either in the count or in the file.
    trv::setSaveFaultHook([&](trv::SaveStep step, int) {
        if (step == trv::SaveStep::Open)
            ++saves;
        return step == trv::SaveStep::Rename;
    });
    EXPECT_FALSE(store.saveAll());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(readAll(path), "[Param]\r\nsrok=100\r\n"); // nothing of the failed save

    saves = 0;
    trv::setSaveFaultHook([&](trv::SaveStep step, int) {
        if (step == trv::SaveStep::Open)
            ++saves;
        return false;
    });
    // The values from the failed attempt are still in memory and must go out now, without being
    // set again.
    ASSERT_TRUE(store.saveAll());
    trv::setSaveFaultHook({});
    EXPECT_EQ(saves, 1);
    SettingsStore back(path);
    back.load();
    EXPECT_EQ(back.values().pname, u"A"_s);
    EXPECT_EQ(back.values().srok, 200);
    EXPECT_EQ(back.ini().keyNames(u"Param").size(), 20);
    // The key that was already there keeps its first place with the new value, and the missing
    // ones follow in table order.
    EXPECT_TRUE(readAll(path).startsWith("[Param]\r\nsrok=200\r\npname=A\r\ndolgn=\r\n"));
}

TEST_F(SettingsStoreTest, CounterAdvancesAndTheExitWriteIsSafeTwice)
{
    writeBytes(path, "[Param]\r\nnum=5\r\n");
    SettingsStore store(path);
    store.load();
    EXPECT_EQ(store.takeNextNumber(), 5);
    EXPECT_EQ(store.takeNextNumber(), 6);
    EXPECT_EQ(store.values().num, 7);

    int saves = 0;
    trv::setSaveFaultHook([&](trv::SaveStep step, int) {
        saves += step == trv::SaveStep::Open;
        return false;
    });
    ASSERT_TRUE(store.saveNum());
    // Returns true without opening the file again, since 7 is already on disk. Taking another
    // number below makes the next call write once more.
    ASSERT_TRUE(store.saveNum()); // e.g. the signal path and then the normal end
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=7\r\n");
    store.takeNextNumber();
    ASSERT_TRUE(store.saveNum());
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=8\r\n");
}

TEST_F(SettingsStoreTest, AFailedExitWriteIsReportedAndRetried)
{
    SettingsStore store(path);
    store.load();
    // Fails while the contents are being written, where a save straight into the target would
    // leave a partial file behind.
    trv::setSaveFaultHook([](trv::SaveStep step, int) { return step == trv::SaveStep::Write; });
    EXPECT_FALSE(store.saveNum());
    EXPECT_FALSE(QFile::exists(path));
    trv::setSaveFaultHook({});
    // A failed attempt must not mark the counter as saved, or this call would skip the write.
    ASSERT_TRUE(store.saveNum());
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=1\r\n");
}

TEST_F(SettingsStoreTest, TheFileLivesInTheDataFolder)
{
    trv::setDataRootForTests(dir.path());
    EXPECT_EQ(SettingsStore::defaultPath(), dir.path() + u"/trv.ini"_s);
    // The data root outlives the test, so it is reset before the temporary folder goes away. The
    // check above is an EXPECT, which lets this line run even when it fails.
    trv::setDataRootForTests({});
}

} // namespace
