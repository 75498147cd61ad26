#include "app/help.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace trv {

const QList<HelpTopic> &helpTopics()
{
    static const QList<HelpTopic> topics = {
        {7, u"main.html"_s},       // the main window
        {10, u"lists.html"_s},     // the shared list dialog of the reference books
        {11, u"employees.html"_s}, // employees
        {14, u"topics.html"_s},    // accounting topics
        {18, u"settings.html"_s},  // settings
        {26, u"expenses.html"_s},  // expense list of the advance report
        {30, u"sum.html"_s},       // reported sum
        {34, u"registers.html"_s}, // register parameters: summary report
        {35, u"registers.html"_s}, // register parameters: trips without a report
        {36, u"registers.html"_s}, // register parameters: trip journal
        {40, u"find.html"_s},      // finding trips
        {41, u"exchange.html"_s},  // importing a reference book
        {50, u"advances.html"_s},  // per-diem norms
        {51, u"advances.html"_s},  // advance estimate
        {52, u"advances.html"_s},  // advance issued
        {53, u"calendar.html"_s},  // production calendar
    };
    return topics;
}

QString helpContentsPage()
{
    return u"index.html"_s;
}

QString helpPageForContext(int context)
{
    for (const HelpTopic &t : helpTopics()) {
        if (t.context == context)
            return t.page;
    }
    return helpContentsPage();
}

int helpContextOf(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid() && v.toInt() > 0)
            return v.toInt();
    }
    return 0;
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"HelpWindow"_s);
    setWindowTitle(u"Справка"_s);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(u"HelpBrowser"_s);
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({u":/help"_s});

    auto *contents = new QToolButton(this);
    contents->setObjectName(u"HelpContents"_s);
    contents->setText(u"Содержание"_s);
    contents->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    contents->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    back_ = new QToolButton(this);
    back_->setObjectName(u"HelpBack"_s);
    back_->setText(u"Назад"_s);
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back_->setEnabled(false);
    forward_ = new QToolButton(this);
    forward_->setObjectName(u"HelpForward"_s);
    forward_->setText(u"Вперед"_s);
    forward_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    forward_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    forward_->setEnabled(false);

    connect(contents, &QToolButton::clicked, this, [this] { showPage(helpContentsPage()); });
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? u"Справка"_s : u"Справка — "_s + title);
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(back_);
    bar->addWidget(forward_);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(browser_, 1);
    resize(760, 620);
}

void HelpWindow::showPage(const QString &page)
{
    browser_->setSource(QUrl(u"qrc:/help/"_s + page));
}

QString HelpWindow::currentPage() const
{
    return browser_->source().fileName();
}

HelpService::HelpService(QWidget *mainWindow)
    : QObject(mainWindow)
    , mainWindow_(mainWindow)
{
    qApp->installEventFilter(this);
}

HelpService::~HelpService()
{
    qApp->removeEventFilter(this);
    delete window_.data();
}

void HelpService::showContents()
{
    showPage(helpContentsPage());
}

void HelpService::showContext(int context)
{
    showPage(helpPageForContext(context));
}

void HelpService::showPage(const QString &page)
{
    // A modal dialog blocks every window but its own children, so the help window is kept a
    // child of the modal dialog while one is open.
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = mainWindow_;
    if (!window_)
        window_ = new HelpWindow(owner);
    else if (window_->parentWidget() != owner) {
        const QRect geometry = window_->geometry();
        window_->setParent(owner, Qt::Window);
        window_->setGeometry(geometry);
    }
    window_->showPage(page);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool HelpService::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            QWidget *target = qobject_cast<QWidget *>(watched);
            if (target && target->window() == window_.data())
                return false; // F1 inside the help window itself does nothing special
            // The key goes to the focused widget of the active window: its context, or its
            // window's, names the page.
            const QWidget *w = target;
            if (!w)
                w = QApplication::activeModalWidget();
            if (!w)
                w = QApplication::activeWindow();
            showContext(helpContextOf(w));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trv
