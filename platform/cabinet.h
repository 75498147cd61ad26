#pragma once
// Microsoft Cabinet archives over libgcab: writing one MS-ZIP cabinet of named files from bytes
// in memory, and reading a cabinet's file table and extracting chosen entries into a folder.
// Names are stored as UTF-8 (with the cabinet's "name is UTF-8" flag); a name read without
// that flag is decoded from code page 1251, as archives made on Windows hold them. Errors come
// back as Russian texts.
#include "platform/save_stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace trv {

struct CabinetFile
{
    QString name; // stored as given, without any folder part
    QByteArray data;
    QDateTime modified = {}; // stored as the entry's date and time (local); none when invalid
};

struct CabinetBuild
{
    bool ok = false;
    QByteArray bytes; // the whole cabinet
    QString error;    // Russian
    explicit operator bool() const { return ok; }
};

// One cabinet, one folder, MS-ZIP, the files in the order given, none marked to run.
CabinetBuild buildCabinet(const QList<CabinetFile> &files);

// A file packed into a streamed cabinet: read from `file` (open for reading, at its start)
// while the archive is written, `size` bytes exactly.
struct CabinetSource
{
    QString name; // stored as given, without any folder part
    QFile *file = nullptr;
    qint64 size = 0;
    QDateTime modified; // the date and time the archive records for the file (local time)
};

// Writes one MS-ZIP cabinet of the sources, in the order given, at `path` through the atomic
// save: the data is read, compressed (32 KiB blocks, each its own deflate stream, on several
// cores) and written a few MiB at a time, so memory stays flat however large the files.
// cabextract, 7-Zip and libgcab read it. A source that cannot be read fails the save; its
// reason names the file.
SaveResult writeCabinet(const QString &path, const QList<CabinetSource> &files);

// Compression methods of a cabinet folder.
enum class CabinetMethod { None = 0, MsZip = 1, Quantum = 2, Lzx = 3 };

struct CabinetEntry
{
    QString name;       // decoded
    QByteArray rawName; // as stored
    bool utf8Name = false;
    quint32 size = 0;   // as the file table states it
    int method = 0;     // the compression method of the entry's folder (CabinetMethod, or another number)
    QDateTime modified; // the stored date and time, local; invalid when it is not a date
};

// Checks the first bytes of an entry while it is being written: `head` holds its first bytes
// (as many as asked for, or the whole entry when it is shorter). A reason (Russian) stops the
// extraction at once.
using CabinetHeadCheck = std::function<QString(int entry, const QByteArray &head)>;

// An archive opened for reading. Opening reads the header and the file table only; the data is
// read, decompressed and checked while extracting.
class CabinetReader
{
public:
    CabinetReader();
    ~CabinetReader();
    CabinetReader(const CabinetReader &) = delete;
    CabinetReader &operator=(const CabinetReader &) = delete;

    bool open(const QString &path);
    const QList<CabinetEntry> &entries() const;

    // Writes every entry named in `targets` (entry index → plain file name) into `folder`,
    // which must exist; the other entries are skipped. A failure may leave some of the files
    // written, whole or in part: extract into a folder of one's own.
    // With `check`, the first `headSize` bytes of every entry are checked as soon as they are
    // out, and the first entry refused ends the extraction with the check's reason as error().
    bool extract(const QString &folder, const QMap<int, QString> &targets, const CabinetHeadCheck &check = {},
                 int headSize = 0);

    const QString &error() const; // Russian, after a failed open or extract

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace trv
