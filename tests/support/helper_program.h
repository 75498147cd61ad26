#pragma once
// Where a test finds its helper programs (tests/helpers/): in "helpers/" beside the test program
// itself, as the build lays them out, so a test runs the same by hand as under CTest; else below
// TRV_BINARY_DIR when that is set. A helper found in neither place fails the test with a message
// that says what to build or set.
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace trv::test {

inline QString helperProgram(const char *name)
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/helpers/") + QLatin1String(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString root = qEnvironmentVariable("TRV_BINARY_DIR");
    const QString below = root + QStringLiteral("/tests/helpers/") + QLatin1String(name);
    if (!root.isEmpty() && QFileInfo(below).isExecutable())
        return below;
    ADD_FAILURE() << "helper program " << name << " not found: looked for " << beside.toStdString()
                  << (root.isEmpty() ? std::string(" (TRV_BINARY_DIR is not set)") : " and " + below.toStdString())
                  << "; build the target " << name << " or set TRV_BINARY_DIR to the build folder";
    return beside;
}

} // namespace trv::test
