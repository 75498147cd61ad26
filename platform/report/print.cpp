/*
 * Prints a range of prepared pages along one of two paths. printPrepared() finds a default printer
 * when none is given and passes on to printOnPrinter(), which settles the copies and the range.
 * For the native format the pages then become a PDF in memory that is submitted to the queue as
 * one job; for other output formats they are painted straight onto the QPrinter.
 */
#include "platform/report/print.h"

#include "platform/report/output.h"
#include "platform/report/paint.h"
#include "platform/report/print_queue.h"

#include <QBuffer>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

QPageLayout::Orientation orientationOf(const PreparedPage &p)
{
    return p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A job for a print system queue: the same PDF that saving gives, handed over as one job and
// counted as printed only when the queue accepted it.
bool printThroughQueue(const PreparedReport &r, qsizetype from, qsizetype to, const QString &printerName, int copies,
                       QString *error)
{
    const QueueCheck check = checkQueue(printerName);
    if (check.state != QueueState::Ready) {
        if (error)
            *error = queueMessage(check);
        return false;
    }
    PreparedReport part;
    part.name = r.name;
    part.title = r.title;
    // Both ends are inclusive and count from 0: pages 2 to 4 arrive as from 1 and to 3, giving
    // mid(1, 3).
    part.pages = r.pages.mid(from, to - from + 1);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writePdf(part, &buffer, error))
        return false;
    // A job number of 0 means that the queue refused the job, and submitPdf() has then set the
    // reason.
    return submitPdf(check.printer, buffer.data(), r.displayTitle(), copies, error) != 0;
}

} // namespace

QString noPrinterMessage()
{
    // Builds the state by hand, so the text is had without asking the print system.
    return queueMessage(QueueCheck{QueueState::NoPrinter, QString()});
}

bool printOnPrinter(const PreparedReport &r, QPrinter &printer, bool userChoices, QString *error)
{
    if (r.pages.isEmpty()) {
        if (error)
            *error = noPagesMessage();
        return false;
    }
    printer.setFullPage(true);
    // Has to come before the range is read below: resetting it to all pages keeps a range left in
    // the printer from being applied.
    if (!userChoices) {
        printer.setCopyCount(1);
        printer.setCollateCopies(false);
        printer.setPrintRange(QPrinter::AllPages);
    }
    printer.setDocName(r.displayTitle());
    printer.setPageSize(QPageSize(QPageSize::A4));
    qsizetype from = 0, to = r.pages.size() - 1;
    // The printer counts pages from 1 and the list from 0, so 3 to 5 becomes 2 to 4. A start
    // beyond the end falls back to the last page, an end before the start prints just the start
    // page, and an end of 0 means up to the last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::min<qsizetype>(printer.fromPage() - 1, to);
        if (printer.toPage() > 0)
            to = std::clamp<qsizetype>(printer.toPage() - 1, from, to);
    }
    if (printer.outputFormat() == QPrinter::NativeFormat)
        return printThroughQueue(r, from, to, printer.printerName(), userChoices ? printer.copyCount() : 1, error);
    // The orientation is set before begin() for the first sheet and before newPage() for the later
    // ones, because QPrinter applies it to the page about to start.
    printer.setPageOrientation(orientationOf(r.pages[from]));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) {
            *error = printer.printerName().isEmpty()
                         ? u"Не удалось начать печать."_s
                         : u"Не удалось начать печать на принтере \"%1\"."_s.arg(printer.printerName());
        }
        return false;
    }
    const double dotsPerMm = printer.resolution() / 25.4;
    for (qsizetype i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageOrientation(orientationOf(r.pages[i]));
            if (!printer.newPage()) {
                painter.end();
                if (error)
                    *error = u"Печать прервана на листе %1."_s.arg(i + 1);
                return false;
            }
        }
        paintPage(painter, r.pages[i], dotsPerMm);
    }
    // Output may still fail while it is being completed, so success is reported only after end()
    // agrees.
    if (!painter.end()) {
        if (error)
            *error = u"Не удалось завершить печать."_s;
        return false;
    }
    return true;
}

bool printPrepared(const PreparedReport &r, QPrinter *printer, QString *error)
{
    if (r.pages.isEmpty()) {
        if (error)
            *error = noPagesMessage();
        return false;
    }
    // Declared outside the branch so that a printer made here lives until printOnPrinter()
    // returns.
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        const QueueCheck check = checkQueue(QString());
        if (check.state != QueueState::Ready) {
            if (error)
                *error = queueMessage(check);
            return false;
        }
        own = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(check.printer), QPrinter::HighResolution);
        printer = own.get();
    }
    return printOnPrinter(r, *printer, false, error);
}

} // namespace trv::report
