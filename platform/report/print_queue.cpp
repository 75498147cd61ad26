/*
 * Talks to CUPS in two independent steps. checkQueue finds a destination and reduces its options
 * to one QueueState, which queueMessage turns into Russian text for the user. submitPdf then
 * creates a job, streams the PDF into it and closes it, cancelling the job if a later step fails.
 * Error details come from the last status CUPS keeps, so they have to be read before another CUPS
 * call replaces it.
 */
#include "platform/report/print_queue.h"

#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

constexpr const char *kStateStopped = "5"; // IPP printer-state "stopped"

QString lastCupsError()
{
    const char *text = cupsLastErrorString();
    return text && *text ? QString::fromUtf8(text) : u"код %1"_s.arg(int(cupsLastError()));
}

// Valid only straight after the failed call, since it looks at the last CUPS status.
bool serviceDown()
{
    const ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
}

QString saveAsPdfHint()
{
    return u"Документ можно сохранить в PDF из окна предварительного просмотра."_s;
}

} // namespace

QueueCheck checkQueue(const QString &printer)
{
    QueueCheck check;
    check.printer = printer;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Zero destinations can mean an empty list or a failed request; the last status tells the two
    // apart.
    if (count == 0) {
        check.state = serviceDown() ? QueueState::ServiceDown : QueueState::NoPrinter;
        cupsFreeDests(count, dests);
        return check;
    }
    const QByteArray name = printer.toUtf8();
    // A null name asks CUPS for the default destination. If none is marked as default, the first
    // in the list is used, which exists because count is not zero here.
    cups_dest_t *dest = cupsGetDest(printer.isEmpty() ? nullptr : name.constData(), nullptr, count, dests);
    if (!dest && printer.isEmpty())
        dest = &dests[0];
    // A named queue that was not found keeps the initial NoPrinter state and the requested name,
    // so queueMessage can say which printer is missing.
    if (!dest) {
        cupsFreeDests(count, dests);
        return check;
    }
    // The name is copied into a QString because dest and its option strings belong to dests and
    // die with cupsFreeDests.
    check.printer = QString::fromUtf8(dest->name);
    const char *state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Stopped wins when a queue is both stopped and rejecting. An option that is absent does not
    // block printing: with neither present the queue counts as Ready.
    if (state && qstrcmp(state, kStateStopped) == 0)
        check.state = QueueState::Stopped;
    else if (accepting && (qstrcmp(accepting, "false") == 0 || qstrcmp(accepting, "0") == 0))
        check.state = QueueState::Rejecting;
    else
        check.state = QueueState::Ready;
    cupsFreeDests(count, dests);
    return check;
}

QString queueMessage(const QueueCheck &check)
{
    switch (check.state) {
    case QueueState::Ready:
        return {};
    case QueueState::NoPrinter:
        if (check.printer.isEmpty())
            return u"Принтер не установлен. Установите принтер в системе или сохраните документ в PDF из окна "
                   u"предварительного просмотра."_s;
        return u"Принтер \"%1\" не найден в системе печати. "_s.arg(check.printer) + saveAsPdfHint();
    case QueueState::ServiceDown:
        return u"Система печати (CUPS) не отвечает: печать невозможна. Запустите службу печати или обратитесь "
               u"к администратору. "_s +
               saveAsPdfHint();
    case QueueState::Stopped:
        return u"Принтер \"%1\" остановлен и не печатает. Возобновите его работу в настройках печати системы. "_s.arg(
                   check.printer) +
               saveAsPdfHint();
    case QueueState::Rejecting:
        return u"Принтер \"%1\" не принимает задания. Разрешите прием заданий в настройках печати системы. "_s.arg(
                   check.printer) +
               saveAsPdfHint();
    }
    return {};
}

int submitPdf(const QString &printer, const QByteArray &pdf, const QString &title, int copies, QString *error)
{
    // Returns 0, the "no job" result, so each failing step can end with return fail(...). Both
    // values go into one arg call, so a "%2" inside a printer name is not replaced by the reason.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = u"Принтер \"%1\" не принял задание: %2. "_s.arg(printer, why) + saveAsPdfHint();
        return 0;
    };
    const QByteArray name = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t *options = nullptr;
    int optionCount = 0;
    // The count is raised to at least 1, so 0 or a negative number still asks for one copy.
    // cupsAddOption may reallocate the array, hence the returned count and the pointer passed by
    // address.
    optionCount = cupsAddOption("copies", QByteArray::number(std::max(copies, 1)).constData(), optionCount, &options);
    optionCount = cupsAddOption("media", "iso_a4_210x297mm", optionCount, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), jobTitle.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job == 0)
        return fail(lastCupsError());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        // From here on a job exists in the queue and has to be cancelled on failure. The reason is
        // saved first because cupsCancelJob2 overwrites the last error.
        const QString why = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return fail(why);
    }
    constexpr qsizetype kChunk = 64 * 1024;
    // Sends the document in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
    for (qsizetype at = 0; at < pdf.size(); at += kChunk) {
        const size_t length = size_t(std::min(kChunk, pdf.size() - at));
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + at, length) != HTTP_STATUS_CONTINUE) {
            const QString why = lastCupsError();
            // The document request is still open, so it is finished before the connection is used
            // to cancel the job.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
            return fail(why);
        }
    }
    // The server gives its verdict on the document here. Statuses up to
    // IPP_STATUS_OK_EVENTS_COMPLETE are successes, some with remarks; a higher one is an error.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const QString why = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return fail(why);
    }
    return job;
}

} // namespace trv::report
