#pragma once
// The modal preview "Предварительный просмотр" of a prepared report: zoom, pages, find, print
// through the print dialog, PDF, open and save of prepared reports, help, and editing the text
// of a prepared page (double-click on it) before printing.
#include "platform/report/prepared.h"

#include <QDialog>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace trv::report {

class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);
    void setPage(const PreparedPage *page, double zoom, const QRectF &highlight);
    double dotsPerMm() const;

Q_SIGNALS:
    void textDoubleClicked(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    const PreparedPage *page_ = nullptr;
    double zoom_ = 1;
    QRectF highlight_;
};

class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PreviewDialog(PreparedReport report, int helpContext, QWidget *parent = nullptr);

    const PreparedReport &report() const { return report_; }
    int currentPage() const { return page_; }
    double zoom() const { return zoom_; }

    void showPage(int index);
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    // Looks for the text from the item after the highlighted one, through every page and round;
    // false when it is nowhere.
    bool find(const QString &what);
    // Changes the text of one item of the current page and breaks it into lines again.
    void setItemText(int page, int index, const QString &text);
    void print();
    void savePdf();
    void openPrepared();
    void savePrepared();
    void help();
    // Another way of saving, placed on the bar beside "PDF" (a register's rows to a spreadsheet).
    QAction *addSaveAction(const QString &name, const QString &text, const QString &hint, std::function<void()> run);

    // Test seam: replaces the editor of a double-clicked text (answers the new text, or nothing).
    void setTextEditorForTests(std::function<std::optional<QString>(const QString &)> editor)
    {
        editor_ = std::move(editor);
    }

private:
    void editText(int index);
    void refresh();
    void error(const QString &text);

    PreparedReport report_;
    int page_ = 0;
    double zoom_ = 1.0;
    int foundPage_ = -1, foundIndex_ = -1;
    PageView *view_;
    QScrollArea *scroll_;
    QSpinBox *pageBox_;
    QLabel *pageCount_;
    QLabel *status_;
    QLineEdit *findEdit_;
    std::function<std::optional<QString>(const QString &)> editor_;
};

} // namespace trv::report
