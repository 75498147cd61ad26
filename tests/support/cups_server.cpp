#include "tests/support/cups_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace trv::test {

namespace {

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s); // the tools' own words are read, in English
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

CupsServer::CupsServer()
    : dir_(u"/tmp/trv-cups-XXXXXX"_s) // a short path: the socket's name has to fit 108 bytes
{
    const QString cupsd = QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/usr/bin"_s});
    if (cupsd.isEmpty()) {
        why_ = u"cupsd is not installed"_s;
        return;
    }
    if (!dir_.isValid()) {
        why_ = u"no temporary folder"_s;
        return;
    }
    const QDir d(dir_.path());
    for (const QString &sub : {u"spool"_s, u"cache"_s, u"state"_s, u"log"_s, u"tmp"_s, u"ppd"_s})
        d.mkpath(sub);
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    const QString root = dir_.path();
    const QString conf = uR"(Listen %1/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
)"_s.arg(root);
    const QString files = uR"(FileDevice Yes
RequestRoot %1/spool
CacheDir %1/cache
StateDir %1/state
TempDir %1/tmp
ServerRoot %1
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog %1/log/error_log
AccessLog %1/log/access_log
PageLog %1/log/page_log
LogFilePerm 0644
)"_s.arg(root);
    if (!writeText(d.filePath(u"cupsd.conf"_s), conf) || !writeText(d.filePath(u"cups-files.conf"_s), files)) {
        why_ = u"cannot write the configuration"_s;
        return;
    }
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.start(cupsd, {u"-f"_s, u"-c"_s, d.filePath(u"cupsd.conf"_s), u"-s"_s, d.filePath(u"cups-files.conf"_s)});
    if (!cupsd_.waitForStarted(10000)) {
        why_ = u"cupsd does not start: "_s + cupsd_.errorString();
        return;
    }
    qputenv("CUPS_SERVER", socketPath().toUtf8());
    cupsSetServer(socketPath().toUtf8().constData());
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (cupsd_.state() != QProcess::Running) {
            why_ = u"cupsd ended: "_s + QString::fromUtf8(cupsd_.readAll()).trimmed();
            return;
        }
        if (QFile::exists(socketPath()) &&
            runTool(u"lpstat"_s, {u"-h"_s, socketPath(), u"-r"_s}).contains(u"scheduler is running"_s)) {
            running_ = true;
            return;
        }
        QThread::msleep(50);
    }
    why_ = u"cupsd did not answer within 20 s"_s;
}

CupsServer::~CupsServer()
{
    shutdown();
}

QString CupsServer::socketPath() const
{
    return dir_.filePath(u"cups.sock"_s);
}

bool CupsServer::admin(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{u"-h"_s, socketPath()} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool CupsServer::addQueue(const QString &name, bool makeDefault)
{
    // A raw queue: the spool keeps the very PDF the program sent.
    if (!admin(u"lpadmin"_s, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"file:///dev/null"_s, u"-m"_s, u"raw"_s}))
        return false;
    return !makeDefault || admin(u"lpadmin"_s, {u"-d"_s, name});
}

bool CupsServer::removeQueue(const QString &name)
{
    return admin(u"lpadmin"_s, {u"-x"_s, name});
}

bool CupsServer::stopQueue(const QString &name)
{
    return admin(u"cupsdisable"_s, {name});
}

bool CupsServer::startQueue(const QString &name)
{
    return admin(u"cupsenable"_s, {name});
}

bool CupsServer::rejectJobs(const QString &name)
{
    return admin(u"cupsreject"_s, {name});
}

bool CupsServer::acceptJobs(const QString &name)
{
    return admin(u"cupsaccept"_s, {name});
}

void CupsServer::shutdown()
{
    if (cupsd_.state() == QProcess::NotRunning)
        return;
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(10000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(5000);
    }
    running_ = false;
}

QStringList CupsServer::jobFiles() const
{
    const QDir spool(dir_.filePath(u"spool"_s));
    QStringList out;
    for (const QString &name : spool.entryList({u"d*-001"_s}, QDir::Files, QDir::Name))
        out << spool.filePath(name);
    return out;
}

} // namespace trv::test
