#pragma once
// The program's help: HTML pages compiled in under ":/help/", reached by the help context
// numbers of the windows. F1 anywhere opens the page of the active window: a window names its
// page with the dynamic property "helpContext" (an int).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace trv {

struct HelpTopic
{
    int context;
    QString page; // file name under qrc:/help/
};

// The one table of help context numbers and their pages.
const QList<HelpTopic> &helpTopics();
// The page for a context number; the contents page for 0 and for unknown numbers.
QString helpPageForContext(int context);
QString helpContentsPage(); // "index.html"
// The help context of a widget: its own "helpContext" property or its nearest parent's; 0 if none.
int helpContextOf(const QWidget *w);

// The help window: the page, with back, forward and contents buttons.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showPage(const QString &page);
    QString currentPage() const; // file name of the page shown
    QTextBrowser *browser() const { return browser_; }

private:
    QTextBrowser *browser_;
    QToolButton *back_;
    QToolButton *forward_;
};

// Opens help pages and answers F1 for the whole application while it lives.
class HelpService : public QObject
{
    Q_OBJECT
public:
    explicit HelpService(QWidget *mainWindow);
    ~HelpService() override;

    void showContents();
    void showContext(int context);
    // The window currently showing help, if any.
    HelpWindow *window() const { return window_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(const QString &page);

    QWidget *mainWindow_;
    QPointer<HelpWindow> window_;
};

} // namespace trv
