#pragma once
// Reading a whole data file safely whatever stands at its path. Only a regular file (directly
// or through a working link) is read. A FIFO, a device, a socket or a folder is refused without
// waiting on it; a link that cannot be followed (its target missing, or a loop) is refused too
// and is not taken for a missing file; a file larger than the caller's limit is refused before
// it is read.
#include <QByteArray>
#include <QString>

namespace trv {

struct FileRead
{
    enum class Status {
        Ok,
        Missing,    // nothing at the path (not even a link)
        NotAFile,   // a folder, FIFO, device or socket
        BrokenLink, // a link whose target is missing, or a loop of links
        TooLarge,
        Failed, // could not be opened or read (permissions, I/O error)
    };
    Status status = Status::Failed;
    QByteArray bytes;
    QString reason; // Russian, without the file's name: "это не обычный файл, а канал (FIFO)"
    bool ok() const { return status == Status::Ok; }
};

FileRead readRegularFile(const QString &path, qint64 maxSize);

// The same checks, leaving the file open for the caller to read or map (and close): `fd` is the
// descriptor in blocking mode, `size` the size seen when it was opened.
struct OpenedFile
{
    FileRead::Status status = FileRead::Status::Failed;
    QString reason;
    int fd = -1;
    qint64 size = 0;
    bool ok() const { return status == FileRead::Status::Ok; }
};
OpenedFile openRegularFile(const QString &path);

} // namespace trv
