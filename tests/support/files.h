#pragma once
// Whole files in and out, for tests that look at what landed on disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace trv::test {

// The file's bytes; "<unreadable>" when it cannot be opened, so a missing file never compares
// equal to an empty one.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

// Writes the bytes in place of the file (plainly, not atomically: tests set up the files the
// program then meets). A failure fails the test and gives false.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    if (!ok)
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
    return ok;
}

} // namespace trv::test
