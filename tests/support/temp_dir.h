#pragma once
// A temporary folder for one test, removed afterwards.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace trv::test {

class TempDir
{
public:
    TempDir() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return QDir(dir_.path()).filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace trv::test
