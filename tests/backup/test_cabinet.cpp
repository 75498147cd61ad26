// The cabinet layer: what it writes other readers accept, and what it reads back.
#include "platform/cabinet.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

TEST(Cabinet, RoundTrip)
{
    TempDir dir;
    QByteArray big(100000, 'x');
    // Dates are kept as local time to two seconds.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 42));
    const QList<CabinetFile> files = {
        {u"Сотрудники.dbm"_s, "abc", when}, {u"Пусто.dbm"_s, {}, {}}, {u"big"_s, big, when.addSecs(-3601)}};
    const CabinetBuild b = buildCabinet(files);
    ASSERT_TRUE(b) << qPrintable(b.error);
    QFile f(dir.file(u"a.cab"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.bytes);
    f.close();
    CabinetReader r;
    ASSERT_TRUE(r.open(f.fileName())) << qPrintable(r.error());
    ASSERT_EQ(r.entries().size(), 3);
    EXPECT_EQ(r.entries()[0].name, u"Сотрудники.dbm"_s);
    EXPECT_TRUE(r.entries()[0].utf8Name);
    EXPECT_EQ(r.entries()[2].size, 100000u);
    EXPECT_EQ(r.entries()[0].modified, when);
    EXPECT_EQ(r.entries()[2].modified, when.addSecs(-3602));
    QDir().mkpath(dir.file(u"out"_s));
    ASSERT_TRUE(r.extract(dir.file(u"out"_s), {{0, u"a"_s}, {2, u"c"_s}})) << qPrintable(r.error());
    QFile a(dir.file(u"out/a"_s)), c(dir.file(u"out/c"_s));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "abc");
    EXPECT_EQ(c.readAll(), big);
    EXPECT_EQ(QDir(dir.file(u"out"_s)).entryList(QDir::Files).size(), 2);
}

// The streamed writer reads its sources while it writes: one that ends before the size it was
// given fails the save, names the file, and leaves neither an archive nor a temporary file.
TEST(Cabinet, AStreamedSourceThatEndsEarlyFailsTheSave)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file(u"src"_s)));
    QFile a(dir.file(u"src/Сотрудники.dbm"_s)), b(dir.file(u"src/Командировки.dbm"_s));
    for (QFile *f : {&a, &b}) {
        ASSERT_TRUE(f->open(QIODevice::WriteOnly));
        f->write(QByteArray(70000, 'k'));
        f->close();
        ASSERT_TRUE(f->open(QIODevice::ReadOnly));
    }
    const QString path = dir.file(u"out/K20240305-0907.cab"_s);
    ASSERT_TRUE(QDir().mkpath(dir.file(u"out"_s)));
    const SaveResult r = writeCabinet(path, {{u"Сотрудники.dbm"_s, &a, 70000, QDateTime::currentDateTime()},
                                             {u"Командировки.dbm"_s, &b, 90000, QDateTime::currentDateTime()}});
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains(u"Командировки.dbm"_s)) << qPrintable(r.error);
    EXPECT_TRUE(QDir(dir.file(u"out"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace trv::test
