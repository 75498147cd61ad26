#pragma once
// A data folder in a temporary directory with a fixed "today", for tests that build the real
// main window.
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "store/tables.h"
#include "tests/support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace trv::test {

class AppFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDataRootForTests(dir_.path() + QStringLiteral("/"));
        setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }
    void TearDown() override { clearFixedNow(); }

    QString root() const { return dir_.path() + QStringLiteral("/"); }
    QString tableFile(TableId id) const { return root() + QStringLiteral("Base/") + Tables::fileName(id); }

    // What identifies one version of a file: an atomic save replaces the file, so the inode
    // changes even when the modification time would not.
    struct Stamp
    {
        ino_t inode = 0;
        qint64 mtimeNs = 0;
        QByteArray bytes;
        bool operator==(const Stamp &) const = default;
    };
    Stamp stamp(TableId id) const
    {
        Stamp s;
        struct stat st = {};
        const QByteArray path = QFile::encodeName(tableFile(id));
        if (::stat(path.constData(), &st) == 0) {
            s.inode = st.st_ino;
            s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        QFile f(tableFile(id));
        if (f.open(QIODevice::ReadOnly))
            s.bytes = f.readAll();
        return s;
    }

    TempDir dir_;
};

inline constexpr TableId kAllTables[] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                                         TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                                         TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};

} // namespace trv::test
