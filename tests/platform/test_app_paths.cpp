// Where the program keeps Base/ and trv.ini.
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AppPaths, ProgramFolderEndsWithASlash)
{
    const QString f = trv::programFolder();
    ASSERT_TRUE(f.endsWith(u'/'));
    EXPECT_EQ(QDir(f).canonicalPath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

TEST(AppPaths, DataRootIsAWritableFolderWithASlash)
{
    trv::setDataRootForTests(QString());
    const QString root = trv::dataRoot();
    ASSERT_TRUE(root.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(QFileInfo(root).isWritable());
    // The test program's folder can be written, so the data live beside it; asking again
    // gives the same answer and leaves no probe file behind.
    EXPECT_EQ(root, trv::programFolder());
    EXPECT_EQ(trv::dataRoot(), root);
    EXPECT_TRUE(QDir(root).entryList({u".trv-write-probe-*"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(AppPaths, TestSeamOverridesAndResets)
{
    trv::setDataRootForTests(u"/tmp/somewhere"_s);
    EXPECT_EQ(trv::dataRoot(), u"/tmp/somewhere/"_s);
    trv::setDataRootForTests(u"/tmp/elsewhere/"_s);
    EXPECT_EQ(trv::dataRoot(), u"/tmp/elsewhere/"_s);
    trv::setDataRootForTests(QString());
    EXPECT_EQ(trv::dataRoot(), trv::programFolder());
}

} // namespace
