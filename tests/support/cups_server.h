#pragma once
// A private print system for tests: a cupsd of its own in a temporary folder (configuration,
// socket, spool), whose queues hand each job to /dev/null while the spool keeps every job's
// document. Nothing system-wide is touched; the program and Qt reach it through CUPS_SERVER.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace trv::test {

class CupsServer
{
public:
    // Starts the scheduler and points this process's print calls at it. ok() tells whether it
    // runs; whyNot() says why not (no cupsd installed, not allowed to start, ...).
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    bool ok() const { return running_; }
    const QString &whyNot() const { return why_; }
    QString socketPath() const;

    // A queue that accepts PDF as is; the default destination when `makeDefault`.
    bool addQueue(const QString &name, bool makeDefault);
    bool removeQueue(const QString &name);
    bool stopQueue(const QString &name);  // cupsdisable
    bool startQueue(const QString &name); // cupsenable
    bool rejectJobs(const QString &name); // cupsreject
    bool acceptJobs(const QString &name); // cupsaccept
    // Ends the scheduler; the socket stays configured, so the print system "does not answer".
    void shutdown();

    // The documents of the jobs received so far, in job order (one file per job).
    QStringList jobFiles() const;

private:
    bool admin(const QString &program, const QStringList &args);
    QTemporaryDir dir_;
    QProcess cupsd_;
    bool running_ = false;
    QString why_;
};

// Runs a program and gives its standard output ("" when it cannot run).
QString runTool(const QString &program, const QStringList &args);

} // namespace trv::test
