#include "tests/support/pg_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace trv::test {

namespace {

QString findBinDir()
{
    QProcess p;
    p.start(u"pg_config"_s, {u"--bindir"_s});
    if (p.waitForFinished(20000) && p.exitCode() == 0) {
        const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (QFile::exists(dir + u"/initdb"_s))
            return dir;
    }
    const QDir versions(u"/usr/lib/postgresql"_s);
    for (const QString &v : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        if (QFile::exists(versions.filePath(v + u"/bin/initdb"_s)))
            return versions.filePath(v + u"/bin"_s);
    return {};
}

} // namespace

PgServer::PgServer(bool fsync)
    : dir_(u"/tmp/trv-pg-XXXXXX"_s) // a short path: the socket's name has to fit 108 bytes
    , fsync_(fsync)
{
    bin_ = findBinDir();
    if (bin_.isEmpty()) {
        why_ = u"PostgreSQL server programs (initdb) are not installed"_s;
        return;
    }
    if (!dir_.isValid()) {
        why_ = u"no temporary folder"_s;
        return;
    }
    if (geteuid() == 0) {
        const passwd *pw = getpwnam("postgres");
        if (!pw) {
            why_ = u"running as root and there is no system user postgres to run the server"_s;
            return;
        }
        asPostgres_ = true;
        if (chown(QFile::encodeName(dir_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            why_ = u"cannot hand the temporary folder to postgres"_s;
            return;
        }
    }
    QString out;
    if (!run(bin_ + u"/initdb"_s,
             {u"-D"_s, dir_.filePath(u"data"_s), u"-A"_s, u"trust"_s, u"-U"_s, u"trv"_s, u"--no-sync"_s, u"-E"_s,
              u"UTF8"_s, u"--locale=C.UTF-8"_s},
             &out)) {
        why_ = u"initdb failed: "_s + out;
        return;
    }
    running_ = start();
}

PgServer::~PgServer()
{
    if (running_)
        stop();
}

bool PgServer::run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    p.setProcessEnvironment(env);
    if (asPostgres_)
        p.start(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, program} + args);
    else
        p.start(program, args);
    const bool done = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgServer::start()
{
    const QString opts = u"-k %1 -c listen_addresses='' -c fsync=%2 -c max_connections=60"_s.arg(
        dir_.path(), fsync_ ? u"on"_s : u"off"_s);
    QString out;
    const bool ok = run(bin_ + u"/pg_ctl"_s,
                        {u"-D"_s, dir_.filePath(u"data"_s), u"-o"_s, opts, u"-l"_s, dir_.filePath(u"log"_s), u"-w"_s,
                         u"-t"_s, u"60"_s, u"start"_s},
                        &out);
    if (!ok) {
        QFile log(dir_.filePath(u"log"_s));
        log.open(QIODevice::ReadOnly);
        why_ = u"the server does not start: "_s + out + u" "_s + QString::fromLocal8Bit(log.readAll()).right(400);
    }
    running_ = ok;
    return ok;
}

bool PgServer::stop(bool immediate)
{
    const bool ok = run(bin_ + u"/pg_ctl"_s, {u"-D"_s, dir_.filePath(u"data"_s), u"-m"_s,
                                              immediate ? u"immediate"_s : u"fast"_s, u"-w"_s, u"stop"_s});
    running_ = !ok;
    return ok;
}

PgParams PgServer::params(const QString &dbname, const QString &user) const
{
    PgParams p;
    p.host = host();
    p.port = port();
    p.dbname = dbname;
    p.user = user;
    return p;
}

bool PgServer::admin(const QString &dbname, const QString &sql)
{
    PgConnection c;
    if (!c.open(params(dbname)))
        return false;
    return c.execOk(sql.toUtf8().constData());
}

bool PgServer::dump(const QString &dbname, const QString &name)
{
    return run(bin_ + u"/pg_dump"_s, {u"-h"_s, host(), u"-p"_s, port(), u"-U"_s, u"trv"_s, u"-F"_s, u"c"_s, u"-f"_s,
                                      dir_.filePath(name), dbname});
}

bool PgServer::schemaDump(const QString &dbname, QString &out)
{
    const QString file = dir_.filePath(u"schema-"_s + dbname + u".sql"_s);
    QFile::remove(file);
    if (!run(bin_ + u"/pg_dump"_s,
             {u"-h"_s, host(), u"-p"_s, port(), u"-U"_s, u"trv"_s, u"--schema-only"_s, u"-f"_s, file, dbname}))
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // pg_dump guards its output with a key of its own each run (\restrict, \unrestrict): that
    // is no part of the schema.
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    lines.removeIf([](const QString &l) { return l.startsWith(u"\\restrict "_s) || l.startsWith(u"\\unrestrict "_s); });
    out = lines.join(u'\n');
    return true;
}

bool PgServer::restore(const QString &name, const QString &dbname)
{
    return run(bin_ + u"/pg_restore"_s,
               {u"-h"_s, host(), u"-p"_s, port(), u"-U"_s, u"trv"_s, u"-d"_s, dbname, dir_.filePath(name)});
}

bool PgServer::createDatabase(const QString &name)
{
    // Test names only ("trv_1", ...): the name is checked before it goes into the statement,
    // which cannot take it as a parameter.
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127)
            return false;
    return admin(u"postgres"_s, u"CREATE DATABASE "_s + name);
}

} // namespace trv::test
