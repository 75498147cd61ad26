#include "platform/report/view.h"

#include "platform/messages.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"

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

void setExtraSave(Report &component, QString text, QString hint, std::function<void(QWidget *preview)> save)
{
    component.setExtraSave(
        std::make_shared<const ExtraSave>(ExtraSave{std::move(text), std::move(hint), std::move(save)}));
}

bool show(Report &component, Messages &messages, QWidget *parent)
{
    std::unique_ptr<ProgressWindow> window;
    std::function<void(int)> progress;
    if (component.showProgress() && component.load() && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        window = std::make_unique<ProgressWindow>();
        progress = [w = window.get()](int n) { w->rows(n); };
    }
    const bool prepared = component.prepare(progress);
    window.reset();
    if (!prepared) {
        if (!previewHook())
            messages.error(component.lastError());
        return false;
    }
    if (previewHook()) {
        previewHook()(component.prepared());
        return true;
    }
    PreviewDialog dialog(component.prepared(), component.helpContext(), parent);
    if (const ExtraSave *extra = component.extraSave())
        dialog.addSaveAction(u"actExtraSave"_s, extra->text, extra->hint, [extra, &dialog] { extra->save(&dialog); });
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized); // a page reads best large
    dialog.exec();
    component.setPrepared(dialog.report()); // texts the user changed in the preview print as changed
    return true;
}

bool printPrepared(Report &component, QString *error)
{
    QString why;
    bool ok;
    if (!printToPdfPath().isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdfPath());
        ok = report::printPrepared(component.prepared(), &printer, &why);
    } else {
        ok = report::printPrepared(component.prepared(), nullptr, &why);
    }
    component.setLastError(ok ? QString() : why);
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace trv::report
