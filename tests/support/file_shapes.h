#pragma once
// The shapes an outside file can take instead of a regular file of a sane size, for the tests of
// every reader that must refuse them at once: a FIFO (a read would wait for ever), a link to
// /dev/zero (a read would never end), a folder, and optionally a file larger than the reader
// takes. Each shape says the part of the refusal that names it.
#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace trv::test {

struct FileShape
{
    const char *name;
    std::function<void(const QString &path)> make;
    QString reason;
};

// `linkReason`: what the refusal calls the link (a reader that opens the file sees a device,
// one that looks with lstat a link); `oversized`: the size the reader refuses, if it has one.
inline std::vector<FileShape> otherFileShapes(const QString &linkReason = QStringLiteral(u"устройство"),
                                              std::optional<qint64> oversized = std::nullopt)
{
    std::vector<FileShape> shapes = {
        {"fifo", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
         QStringLiteral(u"канал (FIFO)")},
        {"dev_zero", [](const QString &p) { QFile::link(QStringLiteral("/dev/zero"), p); }, linkReason},
        {"folder", [](const QString &p) { QDir().mkpath(p); }, QStringLiteral(u"папка")},
    };
    if (oversized)
        shapes.push_back({"oversized",
                          [size = *oversized](const QString &p) {
                              QFile f(p);
                              if (f.open(QIODevice::WriteOnly))
                                  f.resize(size);
                          },
                          QStringLiteral(u"слишком велик")});
    return shapes;
}

} // namespace trv::test
