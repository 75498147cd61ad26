#include "platform/report/preview.h"
#include "platform/report/print_queue.h"

#include "platform/report/measure.h"
#include "platform/report/output.h"
#include "platform/report/paint.h"
#include "platform/report/prepared_io.h"
#include "platform/report/print.h"
#include "platform/report/report.h"
#include "platform/widgets/message_box.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv::report {

namespace {

constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

std::function<void(int)> &helpHandler()
{
    static std::function<void(int)> h;
    return h;
}

} // namespace

void setHelpHandler(std::function<void(int context)> handler)
{
    helpHandler() = std::move(handler);
}

PageView::PageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pageView"_s);
    setAutoFillBackground(false);
}

double PageView::dotsPerMm() const
{
    return zoom_ * logicalDpiX() / 25.4;
}

void PageView::setPage(const PreparedPage *page, double zoom, const QRectF &highlight)
{
    page_ = page;
    zoom_ = zoom;
    highlight_ = highlight;
    const QSizeF mm = page ? page->size : QSizeF(210, 297);
    setFixedSize((mm * dotsPerMm()).toSize());
    update();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (page_)
        paintPage(p, *page_, dotsPerMm(), highlight_);
}

void PageView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!page_)
        return;
    const QPointF mm = e->position() / dotsPerMm();
    // The last one drawn is the one on top.
    for (qsizetype i = page_->texts.size() - 1; i >= 0; --i) {
        if (page_->texts[i].rect.contains(mm)) {
            Q_EMIT textDoubleClicked(int(i));
            return;
        }
    }
}

PreviewDialog::PreviewDialog(PreparedReport report, int helpContext, QWidget *parent)
    : QDialog(parent)
    , report_(std::move(report))
{
    setObjectName(u"PreviewDialog"_s);
    setWindowTitle(u"Предварительный просмотр"_s);
    setProperty("helpContext", helpContext);
    setModal(true);
    resize(1000, 760);

    auto *bar = new QToolBar(this);
    bar->setObjectName(u"previewToolBar"_s);
    auto add = [&](const QString &name, const QString &text, auto slot, const QKeySequence &key = {}) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(u"actOpen"_s, u"Открыть"_s, &PreviewDialog::openPrepared, QKeySequence::Open);
    add(u"actSave"_s, u"Сохранить"_s, &PreviewDialog::savePrepared, QKeySequence::Save);
    add(u"actPdf"_s, u"PDF"_s, &PreviewDialog::savePdf);
    add(u"actPrint"_s, u"Печать"_s, &PreviewDialog::print, QKeySequence::Print);
    bar->addSeparator();
    // Short signs keep the whole bar visible on a 1024-pixel screen; the hints say the rest.
    add(u"actZoomOut"_s, u"−"_s, &PreviewDialog::zoomOut, QKeySequence::ZoomOut)->setToolTip(u"Уменьшить"_s);
    add(u"actZoomIn"_s, u"+"_s, &PreviewDialog::zoomIn, QKeySequence::ZoomIn)->setToolTip(u"Увеличить"_s);
    add(u"actFitWidth"_s, u"По ширине"_s, &PreviewDialog::fitWidth);
    add(u"actFitPage"_s, u"Весь лист"_s, &PreviewDialog::fitPage);
    bar->addSeparator();
    add(u"actFirst"_s, u"|<"_s, [this] { showPage(0); });
    add(
        u"actPrev"_s, u"<"_s, [this] { showPage(page_ - 1); }, QKeySequence(Qt::Key_PageUp));
    pageBox_ = new QSpinBox(this);
    pageBox_->setAccessibleName(u"Номер страницы"_s);
    pageBox_->setObjectName(u"pageBox"_s);
    pageBox_->setRange(1, std::max<int>(1, int(report_.pages.size())));
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(this);
    bar->addWidget(pageCount_);
    add(
        u"actNext"_s, u">"_s, [this] { showPage(page_ + 1); }, QKeySequence(Qt::Key_PageDown));
    add(u"actLast"_s, u">|"_s, [this] { showPage(int(report_.pages.size()) - 1); });
    bar->addSeparator();
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(u"findEdit"_s);
    findEdit_->setPlaceholderText(u"Найти текст"_s);
    findEdit_->setAccessibleName(u"Найти текст в отчете"_s);
    findEdit_->setMaximumWidth(120);
    bar->addWidget(findEdit_);
    auto doFind = [this] {
        if (!find(findEdit_->text()))
            status_->setText(u"Текст \"%1\" не найден."_s.arg(findEdit_->text()));
    };
    add(u"actFind"_s, u"Найти"_s, doFind);
    connect(findEdit_, &QLineEdit::returnPressed, this, doFind);
    auto *focusFind = new QShortcut(QKeySequence::Find, this);
    connect(focusFind, &QShortcut::activated, findEdit_, [this] { findEdit_->setFocus(); });
    bar->addSeparator();
    add(u"actHelp"_s, u"Справка"_s, &PreviewDialog::help, QKeySequence::HelpContents);
    add(u"actClose"_s, u"Закрыть"_s, &QDialog::accept);

    view_ = new PageView;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"pageScroll"_s);
    scroll_->setAccessibleName(u"Страница отчета"_s);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(view_);
    status_ = new QLabel(this);
    status_->setObjectName(u"status"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);

    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != page_)
            showPage(v - 1);
    });
    connect(view_, &PageView::textDoubleClicked, this, &PreviewDialog::editText);
    refresh();
}

void PreviewDialog::refresh()
{
    const int n = int(report_.pages.size());
    page_ = std::clamp(page_, 0, std::max(0, n - 1));
    QRectF hl;
    if (foundPage_ == page_ && foundIndex_ >= 0 && foundIndex_ < report_.pages[page_].texts.size())
        hl = report_.pages[page_].texts[foundIndex_].rect;
    view_->setPage(n ? &report_.pages[page_] : nullptr, zoom_, hl);
    pageBox_->setRange(1, std::max(1, n));
    pageBox_->setValue(page_ + 1);
    pageCount_->setText(u" из %1 "_s.arg(n));
}

void PreviewDialog::showPage(int index)
{
    page_ = index;
    refresh();
}

void PreviewDialog::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    refresh();
    status_->setText(u"Масштаб %1%"_s.arg(qRound(zoom_ * 100)));
}

void PreviewDialog::zoomIn()
{
    for (double z : kZoomSteps)
        if (z > zoom_ + 1e-3)
            return setZoom(z);
}

void PreviewDialog::zoomOut()
{
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < zoom_ - 1e-3)
            return setZoom(*it);
}

void PreviewDialog::fitWidth()
{
    const double mm = report_.pages.isEmpty() ? 210 : report_.pages[page_].size.width();
    setZoom((scroll_->viewport()->width() - 4) / (mm * view_->logicalDpiX() / 25.4));
}

void PreviewDialog::fitPage()
{
    const QSizeF mm = report_.pages.isEmpty() ? QSizeF(210, 297) : report_.pages[page_].size;
    const double dpm = view_->logicalDpiX() / 25.4;
    setZoom(std::min((scroll_->viewport()->width() - 4) / (mm.width() * dpm),
                     (scroll_->viewport()->height() - 4) / (mm.height() * dpm)));
}

bool PreviewDialog::find(const QString &what)
{
    if (what.isEmpty() || report_.pages.isEmpty())
        return false;
    const int n = int(report_.pages.size());
    int p = foundPage_ >= 0 ? foundPage_ : page_;
    int i = foundPage_ >= 0 ? foundIndex_ + 1 : 0;
    for (int step = 0; step <= n; ++step, i = 0, p = (p + 1) % n) {
        const QList<TextOp> &texts = report_.pages[p].texts;
        for (; i < texts.size(); ++i) {
            if (texts[i].text.contains(what, Qt::CaseInsensitive)) {
                foundPage_ = p;
                foundIndex_ = i;
                showPage(p);
                const double dpm = view_->dotsPerMm();
                const QRectF r = texts[i].rect;
                scroll_->ensureVisible(int(r.center().x() * dpm), int(r.center().y() * dpm));
                status_->setText(u"Лист %1"_s.arg(p + 1));
                return true;
            }
        }
    }
    foundPage_ = foundIndex_ = -1;
    refresh();
    return false;
}

void PreviewDialog::setItemText(int page, int index, const QString &text)
{
    if (page < 0 || page >= report_.pages.size() || index < 0 || index >= report_.pages[page].texts.size())
        return;
    TextOp &op = report_.pages[page].texts[index];
    op.text = text;
    relayoutText(op);
    refresh();
}

void PreviewDialog::editText(int index)
{
    const QString old = report_.pages[page_].texts[index].text;
    std::optional<QString> changed;
    if (editor_) {
        changed = editor_(old);
    } else {
        bool ok = false;
        const QString t = QInputDialog::getMultiLineText(this, u"Изменение текста"_s, u"Текст:"_s, old, &ok);
        if (ok)
            changed = t;
    }
    if (changed && *changed != old)
        setItemText(page_, index, *changed);
}

void PreviewDialog::error(const QString &text)
{
    WidgetMessages(this).error(text);
}

void PreviewDialog::print()
{
    // A stopped or refusing default queue still opens the dialog: another printer may be chosen.
    const QueueCheck check = checkQueue(QString());
    if (check.state == QueueState::NoPrinter || check.state == QueueState::ServiceDown)
        return error(queueMessage(check));
    QPrinter printer(QPrinterInfo::printerInfo(check.printer), QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setFromTo(1, int(report_.pages.size()));
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString why;
    if (!printOnPrinter(report_, printer, true, &why))
        error(why);
}

QAction *PreviewDialog::addSaveAction(const QString &name, const QString &text, const QString &hint,
                                      std::function<void()> run)
{
    auto *bar = findChild<QToolBar *>(u"previewToolBar"_s);
    auto *print = findChild<QAction *>(u"actPrint"_s);
    auto *a = new QAction(text, bar);
    a->setObjectName(name);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, std::move(run));
    bar->insertAction(print, a);
    return a;
}

void PreviewDialog::savePdf()
{
    QString path = QFileDialog::getSaveFileName(this, u"Сохранить в PDF"_s, suggestedFileName(report_, u".pdf"_s),
                                                u"Документ PDF (*.pdf)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    QString why;
    if (!exportPdf(report_, path, &why))
        error(why);
}

void PreviewDialog::openPrepared()
{
    const QString path =
        QFileDialog::getOpenFileName(this, u"Открыть отчет"_s, QString(), u"Подготовленный отчет (*.trvrep)"_s);
    if (path.isEmpty())
        return;
    QString why;
    auto r = loadPrepared(path, &why);
    if (!r)
        return error(why);
    report_ = std::move(*r);
    page_ = 0;
    foundPage_ = foundIndex_ = -1;
    refresh();
}

void PreviewDialog::savePrepared()
{
    QString path = QFileDialog::getSaveFileName(this, u"Сохранить отчет"_s, suggestedFileName(report_, u".trvrep"_s),
                                                u"Подготовленный отчет (*.trvrep)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".trvrep"_s, Qt::CaseInsensitive))
        path += u".trvrep"_s;
    QString why;
    if (!trv::report::savePrepared(report_, path, &why))
        error(why);
}

void PreviewDialog::help()
{
    if (helpHandler())
        helpHandler()(property("helpContext").toInt());
}

} // namespace trv::report
