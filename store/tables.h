#pragma once
// The twelve tables of the program (the nine of trips and reference books, the three of the money
// side), their files in BaseDir, their change flags, creating,
// loading (with the conversions of older layouts), saving with the pruning of old trips, and
// closing.
#include "platform/daycount.h"
#include "platform/memtable.h"
#include "store/table_changes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace trv {

class CommitJournal;
class ServerBase;
struct ArchivedTripKey;
struct RowChange;
struct RemoteChange;

// The fixed list of table files, in this order: the nine tables of trips and reference books,
// then the tables of the money side of a trip (advances issued, per-diem norms, the moved days
// off and working days of the production calendar).
enum class TableId { Sotr = 0, Kom, Punkt, Org, Tema, Cel, Prof, Otdel, Rash, Avans, Norm, Kalend };
constexpr int kTableCount = 9;     // the nine tables of trips and reference books
constexpr int kAllTableCount = 12; // with the money side's tables

struct TableProblem
{
    TableId table;
    QString message; // Russian, names the file
};

class Tables
{
public:
    // baseDir: the data folder, with or without a trailing '/'.
    explicit Tables(const QString &baseDir);
    ~Tables();
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;

    MemTable kbm_sotr{QStringLiteral("kbm_sotr")};
    MemTable kbm_kom{QStringLiteral("kbm_kom")};
    MemTable kbm_punkt{QStringLiteral("kbm_punkt")};
    MemTable kbm_org{QStringLiteral("kbm_org")};
    MemTable kbm_tema{QStringLiteral("kbm_tema")};
    MemTable kbm_cel{QStringLiteral("kbm_cel")};
    MemTable kbm_prof{QStringLiteral("kbm_prof")};
    MemTable kbm_otdel{QStringLiteral("kbm_otdel")};
    MemTable kbm_rash{QStringLiteral("kbm_rash")};
    MemTable kbm_avans{QStringLiteral("kbm_avans")};   // advances issued and settled, by trip
    MemTable kbm_norm{QStringLiteral("kbm_norm")};     // per-diem and lodging norms
    MemTable kbm_kalend{QStringLiteral("kbm_kalend")}; // moved days off and working days

    MemTable &table(TableId id);
    const MemTable &table(TableId id) const;

    // The data folder, always ending with '/'.
    const QString &BaseDir() const;
    static QString fileName(TableId id); // "Сотрудники.dbm", ...
    QString filePath(TableId id) const;

    // Puts the current layout's field and index definitions into `t`.
    static void defineTable(TableId id, MemTable &t);

    // Creates the data folder (with its parents) and every missing table file, empty.
    // Leftover temporary files of an interrupted save are removed first. Existing files are
    // left untouched. Gives the problems met (a folder or file that could not be written).
    QList<TableProblem> CreateMissingTables();
    // The same for the given tables only (the money side's on a shared base).
    QList<TableProblem> CreateMissingTables(const QList<TableId> &ids);
    // The tables of the money side: advances, norms, production calendar.
    static QList<TableId> moneySideTables();

    // Loads one table from its file and makes "first" its current index; converts older
    // employees and professions layouts and writes them back at once. A file that cannot be
    // read gives its message: the table is then empty, and it is never saved over the file
    // for the rest of the run.
    std::optional<QString> LoadTable(TableId id);
    // The reason (Russian) a loaded table lacks what the program reads from it, or an empty text.
    static QString checkLayout(TableId id, const MemTable &loaded);
    // Reads the table file at `path` as LoadTable reads it, and lets it go: gives the message
    // (naming `shownName`) of what LoadTable would refuse.
    static std::optional<QString> checkTableFile(TableId id, const QString &path, const QString &shownName);

    // Saves every table whose change flag is set, in the file-list order, and clears the
    // flags of those that were written (on a shared base nothing is left to write: the old
    // trips go into the server's archive, ServerBase::pruneTrips). The trips table is pruned first: trips that started
    // before today minus `retentionDays` are added to the archive of their year (store/
    // trip_archive.h) and then removed; a retention below 31 days counts as 31. Trips whose
    // archive file cannot be read or written stay in the table, and the save reports it. A failed save keeps its
    // flag set; a file written whose folder could not be synced is reported too, its flag cleared.
    // The payments of the trips that go (and those of trips gone before that are still in the
    // advances table) go into the payments archive of their year first and leave the advances
    // table once the trips table is written; a payments archive that cannot be read or written
    // keeps its year's trips and payments where they are. An advances table whose file could not
    // be read takes no part (its file keeps its rows for a later save).
    [[nodiscard]] QList<TableProblem> SaveChangedTables(int retentionDays);
    // How many of the trips the last SaveChangedTables moved into the archive had an advance not
    // settled (store/trip_archive.h, unsettledTripsBefore).
    int lastArchivedUnsettled() const { return lastArchivedUnsettled_; }
    // Saves one table (pack, then write every row). Gives the message of a failed save, or of a
    // file written into a folder that could not be synced. Used by SaveChangedTables.
    std::optional<QString> SaveTable(TableId id, int retentionDays);

    void CloseAllTables();

    // ---- the journal of commits of a base in files (store/commit_journal.h). Once opened, every
    // MarkTableChanged appends the row changes made since the last one to Base/trv.journal and
    // syncs them before it answers; a journal that cannot be written refuses the change: it is
    // undone in memory, goes to the commit failure handler and gives false. SaveChangedTables
    // empties the journal once every table it holds is written (a table that could not be
    // written keeps its part of the journal).
    struct JournalOpening
    {
        int recovered = 0;     // commits replayed from a journal a crash left
        QString message;       // the clerk's message (Russian): what was recovered or set aside; empty: nothing to say
        bool setAside = false; // the journal did not fit the tables and was kept aside under another name
    };
    // Called once every table is loaded: replays a journal left by a crash onto them (the
    // replayed tables then count as changed), or keeps a journal that does not fit them aside
    // (the tables stay as saved, every one read anew), then starts journaling.
    JournalOpening openJournal();
    bool journalOpen() const { return journalOn_; }
    // The journal's size on disk now (0: empty or none).
    qint64 journalSize() const;
    // The journal has grown past its bound: the changed tables should be written now (a save that
    // keeps every trip, SaveChangedTables(kKeepEveryTrip)).
    bool journalNeedsFolding() const;
    static constexpr qint64 kJournalBound = 16 << 20;
    // After a restore replaced the table files: what the journal held is given up (the clerk
    // agreed to lose the current data), and the journal starts again on the restored files.
    std::optional<QString> discardJournal();
    // A retention no trip is old enough for: a save that only folds the journal into the tables.
    static constexpr int kKeepEveryTrip = 1'000'000'000;

    // Who is told of each changed table (table_changes.h): every MarkTableChanged announces
    // its table (and those a refused commit put back), every LoadTable its table, loadFromServer
    // all of them, applyRemoteChanges the tables it changed.
    TableChanges &changes() { return changes_; }

    // Sets the change flag and announces the table. The first change of a table whose file
    // could not be read (after each load) is passed to the handler below: it cannot be saved
    // this run.
    // With a server attached, commits instead every row change made since the last commit, in
    // one transaction; a refused commit (a conflict, a missing right, the server away) undoes
    // those changes in memory, goes to the commit failure handler and gives false.
    // Every write is this commit, and its answer is the writer's: true, written; false, refused
    // (changed meanwhile by another clerk, the server away, a right missing, the journal's disk
    // full or its file not writable) — the rows are as before the change, the clerk has been told
    // once (lastCommitError), and whatever else the writer changed must be put back by it.
    [[nodiscard]] bool MarkTableChanged(TableId id);
    // Gets the table and the user's message (Russian, naming the file).
    using UnsavableChangeHandler = std::function<void(TableId id, const QString &message)>;
    void setUnsavableChangeHandler(UnsavableChangeHandler handler) { unsavableChange_ = std::move(handler); }
    bool isChanged(TableId id) const;
    // A table whose file could not be read at its last load.
    bool isUnreadable(TableId id) const;

    // Deletes every trip whose start date is before the cutoff (the trips are in start-date
    // order through the index "first"); trips starting on the cutoff day are kept. The advances
    // of the deleted trips go with them (the advances table is marked changed when any went).
    // False: the commit was refused (told through the commit failure handler) and both tables
    // are as they were.
    [[nodiscard]] bool PruneOldTrips(DayCount cutoff);

    // ---- the shared base. With a server attached, every row change of every table (the nine
    // and the money side's) is recorded and committed by MarkTableChanged; nothing is left for
    // SaveChangedTables, and BaseDir is not used.
    void attachServer(ServerBase *server);
    ServerBase *server() const { return server_; }
    bool isShared() const { return server_ != nullptr; }
    // Reads every table from the server in one snapshot.
    std::optional<QString> loadFromServer();
    // The local copy of the server's tables, to start quickly: `folder` holds one subfolder per
    // database (named by its identity), written by saveServerCache, read by startFromServer.
    // Empty (the default): no local copy.
    void setServerCache(const QString &folder) { serverCache_ = folder; }
    // The start on a shared base: from the local copy brought up to date with the log entries
    // after it, all read from one snapshot of the server and checked against it (row counts and
    // versions); whenever the copy cannot be used or trusted, everything from the server
    // (loadFromServer). `fromCache`: whether the local copy served.
    std::optional<QString> startFromServer(bool *fromCache = nullptr);
    // Whether the last startFromServer began from the local copy.
    bool startedFromLocalCopy() const { return fromLocalCopy_; }
    // Writes the local copy of the tables (after following the log to its end; nothing when
    // another clerk keeps committing meanwhile or the server is away). Gives whether it was written.
    bool saveServerCache();
    // The folder of this database's local copy (empty when it is not known).
    QString serverCacheFolder();
    // The folder whose "Архив" holds the archive of old trips for reading (store/trip_archive.h):
    // BaseDir, or on a shared base a private folder into which the server's archive is written
    // whenever it changed since the last read. When the server's archive cannot be read (the
    // server away), the last complete copy is given, or a folder with no archive when there is
    // none yet, and `problem` gets the clerk's message: why, and what is shown instead.
    QString archiveBaseDir(QString *problem = nullptr);
    // The next commit gives the trip it appends the shared counter's number (nomk); false takes
    // the wish back (the trip was refused before its commit).
    void takeNumberInNextCommit(bool take = true) { takeNumber_ = take; }
    // The number the last commit took (0 when none).
    qint64 takenNumber() const { return takenNumber_; }
    // Applies the changes the other copies committed since the last call; gives the tables that
    // changed. When the memory tables no longer match the log, or after a restore elsewhere,
    // every table is read again (and all are given).
    QList<TableId> applyRemoteChanges(std::optional<QString> *problem = nullptr);
    // Gets the table, the user's message and whether the server was away.
    using CommitFailureHandler = std::function<void(TableId id, const QString &message, bool lost)>;
    void setCommitFailureHandler(CommitFailureHandler handler) { commitFailure_ = std::move(handler); }
    const QString &lastCommitError() const { return lastCommitError_; }
    // Whether the last MarkTableChanged was refused (a writer that made no commit since leaves it).
    bool lastCommitRefused() const { return lastCommitRefused_; }
    // The tables the last refused commit put back.
    const QList<TableId> &lastUndone() const { return lastUndone_; }

private:
    // Deletes the trips that started before the cutoff, except for those that started in
    // `keepYears`; their advances are left alone.
    void pruneArchived(DayCount cutoff, const QList<int> &keepYears);
    std::optional<QString> saveTable(TableId id, int retentionDays, bool &written);
    bool pruneAdvancesBefore(DayCount cutoff);
    // Deletes the advances table's rows of the trips whose payments the archive holds now.
    void removeArchivedAdvanceRows(const QList<ArchivedTripKey> &trips);
    // Empties the journal, or keeps in it what the tables that could not be written still owe.
    void foldJournal(QList<TableProblem> &problems);
    void recordChanges(bool on);
    void undo(const QList<RowChange> &changes);
    // Applies logged changes to the memory tables; false when a change does not fit them.
    bool applyLogged(const QList<RemoteChange> &changes, QList<TableId> &touched);
    bool startFromCache();

    QString baseDir_;
    std::array<bool, kAllTableCount> changed_{};
    std::array<bool, kAllTableCount> unreadable_{};
    std::array<bool, kAllTableCount> unsavableTold_{};
    UnsavableChangeHandler unsavableChange_;
    TableChanges changes_;

    ServerBase *server_ = nullptr;
    std::shared_ptr<QList<RowChange>> pending_;
    std::unique_ptr<CommitJournal> journal_;
    bool journalOn_ = false;
    // What the journal holds, commit by commit, so that a save that could not write every table
    // keeps the part of the journal that the unwritten tables still owe.
    QList<QList<RowChange>> journaled_;
    bool takeNumber_ = false;
    qint64 takenNumber_ = 0;
    QString lastCommitError_;
    bool lastCommitRefused_ = false;
    QList<TableId> lastUndone_;
    CommitFailureHandler commitFailure_;
    std::unique_ptr<QTemporaryDir> archiveMirror_;
    QString archiveStamp_;
    // The folder of the last complete copy of the server's archive, when it was read, and how
    // many copies were begun (each is written into a folder of its own, so that a copy that
    // fails half-way never replaces a whole one).
    QString archiveCopy_;
    QDateTime archiveCopiedAt_;
    int archiveCopies_ = 0;
    QString serverCache_;
    bool fromLocalCopy_ = false;
    int lastArchivedUnsettled_ = 0;
};

// The program's data folder: dataRoot() followed by "Base/".
QString defaultBaseDir();

} // namespace trv
