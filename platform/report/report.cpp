#include "platform/report/report.h"

#include "platform/messages.h"
#include "platform/report/loader.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/report/template.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

std::function<void(const PreparedReport &)> &previewHook()
{
    static std::function<void(const PreparedReport &)> h;
    return h;
}

QString &printToPdfPath()
{
    static QString p;
    return p;
}

// The small window shown while a long report is prepared. Not modal: it only shows that the
// program is busy; events are let through a few times a second so it is drawn.
class ProgressWindow : public QWidget
{
public:
    ProgressWindow()
        : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    {
        setObjectName(u"reportProgress"_s);
        setWindowTitle(u"Подготовка отчета"_s);
        setWindowModality(Qt::NonModal);
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto *layout = new QVBoxLayout(this);
        label_ = new QLabel(u"Подготовка отчета..."_s, this);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 0); // the number of rows is not known in advance
        bar_->setMinimumWidth(280);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        timer_.start();
    }

    void rows(int n)
    {
        if (timer_.elapsed() < 150)
            return;
        timer_.restart();
        label_->setText(u"Подготовлено строк: %1"_s.arg(n));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QLabel *label_;
    QProgressBar *bar_;
    QElapsedTimer timer_;
};

} // namespace

void setPreviewHookForTests(std::function<void(const PreparedReport &)> hook)
{
    previewHook() = std::move(hook);
}

void setPrintToPdfForTests(const QString &pdfPath)
{
    printToPdfPath() = pdfPath;
}

Report::Report(QString templateName, QString templatePath)
    : name_(std::move(templateName))
    , path_(std::move(templatePath))
{
}

Report::~Report() = default;

bool Report::load()
{
    if (template_)
        return true;
    template_ = loadTemplate(path_, name_, &error_);
    return bool(template_);
}

bool Report::prepare()
{
    error_.clear();
    prepared_ = {};
    if (!load())
        return false;
    std::unique_ptr<ProgressWindow> window;
    std::function<void(int)> progress;
    if (showProgress_ && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        window = std::make_unique<ProgressWindow>();
        progress = [w = window.get()](int n) { w->rows(n); };
    }
    prepared_ = report::prepare(*template_, provider_, datasets_, progress);
    if (title_)
        prepared_.title = title_();
    return true;
}

bool Report::show(Messages &messages, QWidget *parent)
{
    if (!prepare()) {
        if (!previewHook())
            messages.error(error_);
        return false;
    }
    if (previewHook()) {
        previewHook()(prepared_);
        return true;
    }
    PreviewDialog dialog(prepared_, helpContext_, parent);
    if (extraSave_)
        dialog.addSaveAction(u"actExtraSave"_s, extraText_, extraHint_, [this, &dialog] { extraSave_(&dialog); });
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized); // a page reads best large
    dialog.exec();
    prepared_ = dialog.report(); // texts the user changed in the preview print as changed
    return true;
}

bool Report::printPrepared(QString *error)
{
    error_.clear();
    bool ok;
    if (!printToPdfPath().isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdfPath());
        ok = report::printPrepared(prepared_, &printer, &error_);
    } else {
        ok = report::printPrepared(prepared_, nullptr, &error_);
    }
    if (!ok && error)
        *error = error_;
    return ok;
}

} // namespace trv::report
