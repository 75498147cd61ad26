#pragma once
// The print system (CUPS) as printing needs it: whether a queue can take a job now, and handing
// it one PDF document as one job. Qt's own print engine submits its job without looking at the
// answer, so a queue that refuses the job would still read as printed; going through the job
// calls here, a document counts as printed only once the queue has accepted it.
#include <QByteArray>
#include <QString>

namespace trv::report {

enum class QueueState {
    Ready,       // the queue exists, is not stopped and accepts jobs
    NoPrinter,   // the print system answers but knows no such queue (or none at all)
    ServiceDown, // the print system does not answer
    Stopped,     // the queue is stopped (paused)
    Rejecting,   // the queue does not accept jobs
};

struct QueueCheck
{
    QueueState state = QueueState::NoPrinter;
    QString printer; // the queue's name; for an empty request, the default queue's
};

// The state of the queue `printer`; an empty name asks for the default queue (or the first
// one when none is the default).
QueueCheck checkQueue(const QString &printer);

// What the user is told when printing on `check.printer` cannot happen; empty when Ready.
QString queueMessage(const QueueCheck &check);

// Sends `pdf` to the queue as one job titled `title`, A4, `copies` copies. Gives the job's
// number, or 0 with the Russian reason in `error` when the queue did not accept it.
int submitPdf(const QString &printer, const QByteArray &pdf, const QString &title, int copies, QString *error);

} // namespace trv::report
