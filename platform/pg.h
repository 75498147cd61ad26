#pragma once
// A connection to a PostgreSQL server over libpq. Statements take their values only as bound
// parameters (text format, UTF-8); no value is ever pasted into the statement's text. Errors
// come back in Russian, with the server's own words, and never carry the password.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace trv {

// Where the server is and who connects. The password is held only in memory (typed at a prompt);
// without it libpq reads its password file (~/.pgpass or PGPASSFILE).
struct PgParams
{
    QString host; // a name, an address, or a folder holding the server's Unix socket
    QString port;
    QString dbname;
    QString user;
    QString sslmode; // disable, allow, prefer, require, verify-ca, verify-full; empty: libpq's default
    QString password;
    // How long a statement waits for a lock another session holds, and how long any statement
    // may run, in milliseconds (0: no limit). A statement past either is cancelled with its
    // transaction, and the connection stays usable.
    int lockTimeoutMs = 5000;
    int statementTimeoutMs = 30000;
};

// One result of a statement: rows of text values (UTF-8 decoded), or an error.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(PGresult *r);
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    qint64 integer(int row, int column) const;
    int affected() const; // rows an INSERT, UPDATE or DELETE changed
    // Five characters of SQLSTATE ("23505", "42501", ...); empty when the statement ran.
    const QString &sqlState() const { return sqlState_; }
    const QString &error() const { return error_; }

private:
    std::shared_ptr<PGresult> r_;
    bool ok_ = false;
    QString sqlState_;
    QString error_;
    friend class PgConnection;
};

class PgConnection
{
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects (closing a connection held before). Gives false with error() set.
    bool open(const PgParams &params);
    void close();
    bool isOpen() const;
    // Whether the last failure came from the connection (server down, restarted, unreachable)
    // rather than from a statement.
    bool lostConnection() const;
    // The last error, in Russian, without the password.
    const QString &error() const { return error_; }
    // The SQLSTATE of the last failure (empty for a failure of the connection). A statement
    // refused only because an earlier one of its transaction failed ("25P02") keeps the earlier
    // failure's state and error: the cause is said, not its echo.
    const QString &errorState() const { return errorState_; }
    const PgParams &params() const { return params_; }
    // Whether the server asked for a password that libpq did not have.
    bool needsPassword() const { return needsPassword_; }

    // Runs one statement. A parameter that is an invalid QVariant is NULL; others go as their
    // text (numbers in full precision).
    PgResult exec(const char *sql, const QVariantList &params = {});
    bool execOk(const char *sql, const QVariantList &params = {});

    // COPY ... FROM STDIN: the rows (text format, each ending with '\n') go in one piece.
    bool copyIn(const char *sql, const QByteArray &data);
    // COPY ... TO STDOUT: each chunk libpq hands out (whole rows) goes to `sink`.
    bool copyOut(const char *sql, const std::function<void(const char *data, int size)> &sink);

    // Notifications (LISTEN): the socket to watch, and the pending ones after reading input.
    int socket() const;
    struct Notification
    {
        QString channel;
        QString payload;
        int pid = 0;
    };
    // Every statement reads what the server sent meanwhile, notifications too: they are kept
    // here, and given by takeNotifications with those read then. `hasPendingNotifications`:
    // some were read by a statement and wait (the socket shows nothing for them any more).
    QList<Notification> takeNotifications();
    bool hasPendingNotifications() const { return !pending_.isEmpty(); }
    int backendPid() const;

    // `name` quoted as an SQL identifier by libpq (PQescapeIdentifier) for this connection.
    QString identifier(const QString &name) const;
    // The keywords of a libpq connection string ("host=... dbname=... user=...", or a
    // postgresql:// address) into `out`; false with `error` (Russian) when libpq cannot parse it
    // or it names a keyword this program does not pass on.
    static bool parseConnectionString(const QString &text, PgParams &out, QString &error);

    // The quoted text of COPY's text format for one value (NULL as \N).
    static void appendCopyValue(QByteArray &line, const QVariant &value);

    PGconn *raw() const { return conn_; }

private:
    void setError(const QString &what);
    void keepNotifications();
    QString clean(QString message) const;
    PGconn *conn_ = nullptr;
    PgParams params_;
    QString error_;
    QString errorState_;
    QList<Notification> pending_;
    bool lost_ = false;
    bool needsPassword_ = false;
};

} // namespace trv
