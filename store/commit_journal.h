#pragma once
// The journal of commits of a base in files: every change a clerk makes is appended to
// Base/trv.journal as one record and synced before the program calls it written, so that a
// computer that loses power loses nothing that was answered "written". The table files are
// written (and the journal emptied) at close, at a backup and when the journal grows past a
// bound; a start after a crash replays the journal onto the tables as they were saved.
//
// The file: a head ("TRVJ", the format version, then for each of the twelve tables the size and
// the closing CRC-32 of the table file the journal builds on — what the journal fits), then one
// record a commit: "TRVR", the length of its body, the CRC-32 of the body, the body. A body is
// the commit's row changes: the table, the row before (none: appended) and the row after (none:
// deleted), each value tagged with its kind. A record whose mark, length or checksum is wrong
// ends the journal there: a commit cut off by a crash was never answered "written", and it is
// dropped whole, never half applied.
//
// Before the tables are written, a fold record ("TRVF", length, CRC-32, the tables about to be
// written) goes to the journal: a crash while they are written leaves each of them either as the
// head says (its changes are replayed) or written by that fold (its changes before the fold are
// in the file already), and the replay tells the two apart by the file's stamp.
#include "store/server_base.h"
#include "store/tables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace trv {

// One commit as the journal keeps it.
using JournalCommit = QList<RowChange>;

// What a table file is, for the journal's head: its size and the CRC-32 it closes with (0, 0
// for a file that is not there).
struct TableFileStamp
{
    qint64 size = 0;
    quint32 crc = 0;
    bool operator==(const TableFileStamp &) const = default;
};
using TableStamps = std::array<TableFileStamp, kAllTableCount>;

// The stamps of the twelve table files in `baseDir`.
TableStamps stampTables(const QString &baseDir);

// The bytes of a head and of one record (for the journal and its tests).
QByteArray journalHead(const TableStamps &stamps);
QByteArray journalRecord(const JournalCommit &commit);
QByteArray journalFoldRecord(const QList<TableId> &tables);

struct JournalContents
{
    bool exists = false;
    TableStamps stamps{};
    QList<JournalCommit> commits;
    // The last fold record: how many commits precede it (-1: none) and the tables it was about to
    // write.
    int foldAt = -1;
    QList<TableId> foldTables;
    // The bytes of the head and the whole records; those after them (a commit cut off by a
    // crash) are dropped.
    qint64 validBytes = 0;
    qint64 droppedBytes = 0;
    // Why the file is no journal at all (a damaged head, not a regular file, unreadable), in
    // Russian; the file is then kept aside, never read as a journal.
    QString error;
};

// Reads the journal at `path` (regular files only: a FIFO or a device there is refused at
// once). A missing file is an empty journal.
JournalContents readJournal(const QString &path);

class CommitJournal
{
public:
    explicit CommitJournal(const QString &baseDir);
    ~CommitJournal();
    CommitJournal(const CommitJournal &) = delete;
    CommitJournal &operator=(const CommitJournal &) = delete;

    static QString fileName(); // "trv.journal"
    const QString &path() const { return path_; }

    // Appends one commit and syncs it to the disk; the first commit after the journal was
    // emptied writes the head first, with the stamps of the table files as they are now. Gives
    // the clerk's message (Russian) when the record could not be made durable; the journal is
    // then cut back to its last whole record.
    std::optional<QString> append(const JournalCommit &commit);
    // Appends a fold record naming the tables about to be written, synced.
    std::optional<QString> appendFold(const QList<TableId> &tables);
    // Removes the journal (the tables hold everything it held) and syncs the folder.
    std::optional<QString> clear();
    // Writes the journal anew, atomically, holding only `commits` (on the table files as they
    // are now): what the tables that could not be written still owe. Empty: clear().
    std::optional<QString> rewrite(const QList<JournalCommit> &commits);
    // Moves the journal aside under a name of its own ("trv.journal.<yyyyMMdd-hhmmss>.unapplied")
    // and gives that name, or an empty text when it could not be moved.
    QString setAside();

    // The journal's size on disk, as known to this run (0 when there is none).
    qint64 size() const { return size_; }
    // How many commits the journal holds now.
    int commitCount() const { return commits_; }
    // Taken over after a replay: the journal on disk holds `commits` commits in its first
    // `bytes` bytes; what follows them (a record cut off) is cut away before the next append.
    void adopt(qint64 bytes, int commits);

    // Test seam: fails the next sync of a record as a full disk would.
    static void failNextSyncForTests();

private:
    void closeFile();
    std::optional<QString> appendBytes(const QByteArray &record, bool counts);

    QString baseDir_;
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
    int commits_ = 0;
};

} // namespace trv
