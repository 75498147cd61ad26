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

} // namespace
} // namespace trv::test
