#pragma once
// A real full disk for a test: a 64 KiB tmpfs mounted on `folder` (created if missing) for as
// long as the object lives. Mounting needs root; where it is not allowed, mounted() is false and
// why() tells the reason, for GTEST_SKIP:
//
//     test::SmallDisk disk(dir.file(u"small"_s));
//     if (!disk.mounted())
//         GTEST_SKIP() << disk.why();
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace trv::test {

class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder)
        : path_(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() != 0) {
            why_ = "mounting a small tmpfs needs root; the full-disk case is not run";
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0) {
            why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }
    const QString &path() const { return path_; }

private:
    QString path_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace trv::test
