#pragma once
// The tables of a base on a PostgreSQL server shared by several clerks (the nine of trips and
// reference books and the money side's three): the schema (created and
// versioned by the program), moving a base in and out, loading the working set in one consistent
// snapshot, committing each change in one transaction checked against the row this clerk loaded,
// and the change log through which the other running copies follow (LISTEN/NOTIFY).
//
// Every table has the fields of its file plus rv (the row's version, raised by each change),
// changed_by (the server role that made the last change) and changed_at. The server's triggers
// write each change of a row to trv_log in the changing transaction, raise rv and send a NOTIFY
// on "trv_changes", whoever makes the change (this program, psql, a script); the program's
// commits are serialised by one lock so that the log's numbers follow the commit order.
//
// The rights come from the server: the group roles trv_kadry (reference books, trips, orders),
// trv_buh (the money side) and trv_view (reading) are made by setupServer, and a clerk's login
// role is a member of one or two of them.
#include "platform/pg.h"
#include "store/tables.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace trv {

// One row change of a memory table: what the row held and holds now (value() of each field in
// field order); `before` empty: appended; `after` empty: deleted.
struct RowChange
{
    TableId table = TableId::Sotr;
    QVariantList before;
    QVariantList after;
};

// A change another copy committed, as read from the log; `reloadAll`: the whole base was
// replaced (a restore), so every table is read again.
struct RemoteChange
{
    TableId table = TableId::Sotr;
    QVariantList before;
    QVariantList after;
    bool reloadAll = false;
};

// A state of the server's tables: the last log entry it holds (its number, and its time and a
// digest of its content: a log restored from a dump gives its numbers out again to other
// entries), and per table (by TableId) the row count and the highest row version. What a local
// copy of the tables is checked by.
struct ServerStamp
{
    qint64 position = 0;
    QString entry; // empty when the log holds no entry
    QList<qint64> counts;
    QList<qint64> versions;
};

// What a start from a local copy of the tables taken at a log position learns from one snapshot
// of the server: whether the log still holds the copy's last entry unchanged and every entry
// after it, the entries (every copy's, in commit order; a reload entry among them sets
// `reload`), and the state now.
struct CatchUp
{
    bool reaches = false;
    bool reload = false;
    QList<RemoteChange> changes;
    ServerStamp now;
};

// The settings every clerk shares, kept on the server: the certificate counter, the retention and
// the organisation's data.
struct SharedSettings
{
    int num = 1;
    int srok = 730;
    QString pname;
    QString dolgn;
    QString fio;
};

// What the clerk's role may change, as the server grants it (read at the start); a base in files
// may change everything.
struct ServerRights
{
    // Per table (by TableId): may add rows, that is, the table is the clerk's duty.
    QList<bool> add = QList<bool>(kAllTableCount, true);
    bool tripFields = true; // a trip's own fields (dates, destination, purpose, ...)
    bool tripMoney = true;  // a trip's reported sum and the date it was reported
    bool settings = true;   // the shared settings (counter, retention, organisation)

    // The personnel side (reference books, trips, orders) and the money side.
    bool kadry() const { return add.value(int(TableId::Kom)) && tripFields; }
    bool buh() const { return add.value(int(TableId::Avans)) && tripMoney; }
    bool mayWrite(TableId id) const { return add.value(int(id)); }
    // The duty the clerk works in, as the status line says it.
    QString dutyText() const;
};

// The group roles of the three duties.
inline constexpr const char *kKadryRole = "trv_kadry";
inline constexpr const char *kBuhRole = "trv_buh";
inline constexpr const char *kViewRole = "trv_view";

class ServerBase
{
public:
    explicit ServerBase(const PgParams &params);
    ~ServerBase();
    ServerBase(const ServerBase &) = delete;
    ServerBase &operator=(const ServerBase &) = delete;

    // The version of the schema this program creates and reads: 1 held the nine tables, 2 adds
    // the money side's, 3 the archive of old trips, 4 the archived payments, 5 the triggers by
    // which the server itself writes the log and raises the row versions (an older schema is
    // brought up to it at open()).
    static constexpr int kSchemaVersion = 5;
    // The notification channel.
    static constexpr const char *kChannel = "trv_changes";

    // Connects, creates the schema in an empty database, upgrades an older one, refuses a newer
    // one, and listens for
    // the other copies' changes. Gives the message of a failure.
    std::optional<QString> open();
    bool isOpen() const;
    bool lostConnection() const { return conn_.lostConnection(); }
    // Why the last statement failed, in the clerk's words (a phrase, said once: a server gone, a
    // full disk, a lock held too long, a missing right; otherwise the server's own words).
    QString cause() const;
    // Whether it failed only because the base was busy (a lock held past the lock timeout, a
    // statement past the statement timeout): nothing was changed, and trying again may work.
    bool isBusy() const;
    bool needsPassword() const { return conn_.needsPassword(); }
    PgConnection &connection() { return conn_; }
    const PgParams &params() const { return params_; }
    void setParams(const PgParams &params) { params_ = params; }
    // This copy's mark in the log (its own changes are not applied twice).
    const QString &clientId() const { return client_; }

    // What this clerk's role may change (read at open()).
    const ServerRights &rights() const { return rights_; }
    std::optional<QString> readRights();

    // Prepares the database for the clerks, as a role that may create roles: the schema created
    // or brought up to this version, the three group roles and their rights on the tables and
    // fields. `report`: what was done, in Russian; `changed`: whether anything was.
    std::optional<QString> setUp(QStringList &report, bool &changed);

    // Copies the tables of `source` (and the archive of old trips in its folder) into the empty database in one
    // transaction, checking the row counts; a database that holds rows is refused. The shared
    // counter becomes `counter`, or the highest certificate number of the moved trips plus one
    // when that is more.
    std::optional<QString> moveIn(Tables &source, int counter = 1);
    // Replaces every table and the archive of old trips with those of `source` and its folder
    // in one transaction (a restore); the other copies read everything again.
    std::optional<QString> replaceAll(Tables &source);
    // Loads the tables into `into` (replacing their rows) from one snapshot; with `follow`,
    // the change log is followed from that snapshot on. With `archive`, the archive of old trips
    // goes into it (the trips table's layout) from the same snapshot; with `advanceArchive`, the
    // archived payments (the advances table's layout).
    std::optional<QString> loadAll(Tables &into, bool follow = true, MemTable *archive = nullptr,
                                   MemTable *advanceArchive = nullptr);
    // The retention: every trip that started before `cutoff` goes into the archive of old trips
    // and leaves the trips table, and the payments of the trips that went move into the archived
    // payments (replacing those archived before of the same trips), in one transaction; every running copy (this one
    // too) follows through the log. `moved`: the trips archived.
    std::optional<QString> pruneTrips(DayCount cutoff, qint64 &moved);
    // What tells one state of the archive of old trips from another (its size and last change).
    std::optional<QString> archiveStamp(QString &stamp);
    // Writes the archive of old trips into "Архив" of `baseDir` as the yearly files of the file
    // mode, in place of the archive files there.
    std::optional<QString> exportArchive(const QString &baseDir);
    // The row counts of the tables, in the file-list order (the nine, then the money side's).
    std::optional<QString> rowCounts(QList<qint64> &counts);

    struct CommitOutcome
    {
        bool ok = false;
        QString message;   // Russian: a conflict naming who changed what, a missing right, ...
        bool lost = false; // the server was away: nothing was committed
        qint64 number = 0; // the certificate number taken, when asked for
        qint64 logId = 0;  // the last log entry written
    };
    // Commits the changes in one transaction. `takeNumber`: the appended trip gets its number
    // (nomk) from the shared counter in the same transaction (the counter goes up by one).
    CommitOutcome commit(const QList<RowChange> &changes, bool takeNumber);

    // What a clerk is told when the row `loaded` of `table` (values in field order), as this copy
    // loaded it into an editor, was changed or deleted by another clerk meanwhile: who did it
    // and when, as a refused commit tells it.
    QString changedMeanwhile(TableId table, const QVariantList &loaded)
    {
        return conflictMessage(RowChange{table, loaded, {}}, false);
    }
    // What a clerk is told when the row of `table` with the key of `row` (values in field
    // order; only the key's need be set) is no longer there: who deleted it, or who changed its
    // key and to what (a rename), and when.
    QString missingMeanwhile(TableId table, const QVariantList &row)
    {
        return conflictMessage(RowChange{table, row, {}}, false, true);
    }
    // Reads the other copies' changes committed since the last read (in commit order).
    std::optional<QString> fetchChanges(QList<RemoteChange> &out);
    // Which database this is: the server's system identifier, the database's name, the host and
    // port and the schema version, as one text (no password, no role).
    std::optional<QString> identity(QString &out);
    // The stamp of the tables now, from one snapshot.
    std::optional<QString> stampNow(ServerStamp &out);
    // Reads, from one snapshot, what happened after the log entry of `from` (see CatchUp).
    // Following goes on from the snapshot's last entry once takeCatchUp is called.
    std::optional<QString> catchUp(const ServerStamp &from, CatchUp &out);
    void takeCatchUp(const CatchUp &c) { lastSeen_ = c.now.position; }
    // The last log entry this copy has read.
    qint64 lastSeen() const { return lastSeen_; }
    // What a clerk is told once the base has been read again after another clerk's restore
    // (followed in the log, or found there after this copy lost its server): who did it, when.
    std::optional<QString> takeRestoreNotice();
    // Reads pending notifications from the connection; true when there was one.
    bool takeNotifications();

    std::optional<QString> readShared(SharedSettings &out);
    std::optional<QString> writeShared(const SharedSettings &values);
    // The counter is never at or below a certificate number a trip of the base already has: it
    // is raised past the highest one (a role that may not write leaves it). `num`: the counter
    // now.
    std::optional<QString> raiseCounterPastTrips(int &num);

    // Field values of a table's row as the server's text (what a parameter carries) and back.
    static QVariant toParam(FieldType type, const QVariant &value);
    static QVariant fromText(FieldType type, const QString &text, bool isNull);
    static const char *sqlName(TableId id);

private:
    std::optional<QString> createSchema();
    std::optional<QString> upgradeSchema();
    std::optional<QString> copyTablesIn(Tables &source);
    std::optional<QString> copyArchiveIn(const QString &baseDir);
    std::optional<QString> readArchive(MemTable &t);
    std::optional<QString> readAdvanceArchive(MemTable &t);
    // Exports this transaction's snapshot for streams of their own and gives its name and the
    // trips table's size in pages; false when the server gives no sane name or the table is too
    // small to be worth `streams` streams.
    bool exportTripsSnapshot(int streams, QByteArray &name, qint64 &blocks);
    bool copyTripsInParallel(std::vector<QByteArray> &rows);
    QString describe(TableId id, const QVariantList &row) const;
    QString conflictMessage(const RowChange &c, bool inserting, bool keyOnly = false);
    QString failure(const QString &what);
    std::optional<QString> readStamp(ServerStamp &out);
    bool stampTripsInParallel(qint64 &count, qint64 &version);
    std::optional<QString> readLog(qint64 after, bool skipOwn, QList<RemoteChange> &out, qint64 &last);
    std::optional<QString> fingerprint(QString &out);
    PgParams params_;
    PgConnection conn_;
    ServerRights rights_;
    QString client_;
    qint64 lastSeen_ = 0;
    std::optional<std::pair<QString, QString>> restoreSeen_;
};

// `trv --setup-server "<connection string>"`: sets the server up (ServerBase::setUp) and gives
// the text to print: what was done or that nothing was, and what to do next; `ok`: whether it
// succeeded.
QString setupServerCommand(const QString &connection, bool &ok);

// «Перенести базу на сервер...»: reads the table files of `baseDir` (a file that cannot be read
// stops the move; a base without the money side's files, from before they existed, moves them
// empty) and copies them into the server's empty database in one transaction, with the
// certificate counter `counter` (never below the highest number of its trips plus one).
std::optional<QString> moveBaseToServer(const QString &baseDir, ServerBase &server, int counter = 1);
// «Выгрузить базу в папку...»: writes the tables (and the archive of old trips, as yearly files
// in "Архив") of one snapshot of the server into `folder`
// as table files. A folder that already holds any of them is refused (nothing is overwritten).
// `counter`: the number the next trip of the files takes (the server's counter, never below the
// highest number of the written trips plus one).
std::optional<QString> exportBaseToFolder(ServerBase &server, const QString &folder, int *counter = nullptr);
// The highest certificate number (nomk, the ones that are whole numbers) among the trips of
// `trips`, 0 when none.
int highestTripNumber(MemTable &trips);

} // namespace trv
