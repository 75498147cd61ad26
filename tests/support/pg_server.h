#pragma once
// A private PostgreSQL server for tests: initdb in a temporary folder, the server listening only
// on a Unix socket in that folder (no network), stopped and removed with the object. When the
// tests run as root, every server program runs as the system user "postgres" (the server
// refuses root). The superuser is "trv", trusted on the socket; roles with passwords are made
// by the tests that need them.
#include "platform/pg.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace trv::test {

class PgServer
{
public:
    // Creates and starts the server; ok() tells whether it runs, whyNot() why not.
    explicit PgServer(bool fsync = false);
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    bool ok() const { return running_; }
    const QString &whyNot() const { return why_; }
    // The socket folder: libpq's "host".
    QString host() const { return dir_.path(); }
    QString port() const { return QStringLiteral("5432"); }

    // Connection parameters for a database and role (the superuser by default).
    PgParams params(const QString &dbname, const QString &user = QStringLiteral("trv")) const;
    // Creates an empty database; false when it cannot.
    bool createDatabase(const QString &name);
    // Runs SQL as the superuser in a database (test set-up only: roles, grants).
    bool admin(const QString &dbname, const QString &sql);

    // pg_dump of a database (the custom format) into a file `name` of the server's folder, and
    // pg_restore of such a file into an empty database, as an administrator does them.
    bool dump(const QString &dbname, const QString &name);
    bool restore(const QString &name, const QString &dbname);

    // pg_dump --schema-only of a database (plain SQL: the tables, functions, triggers and
    // rights) into `out`.
    bool schemaDump(const QString &dbname, QString &out);

    // Stops the server (fast shutdown, or an immediate one as a crash would) and starts it again.
    bool stop(bool immediate = false);
    bool start();

private:
    bool run(const QString &program, const QStringList &args, QString *output = nullptr);
    QTemporaryDir dir_;
    QString bin_;
    bool asPostgres_ = false;
    bool running_ = false;
    bool fsync_ = false;
    QString why_;
};

} // namespace trv::test
