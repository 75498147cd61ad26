#pragma once
// The report engine's interface to the program: a report component holds one template (data,
// compiled in as a Qt resource), its value provider and its user datasets, and offers the
// three operations show (prepare, then the modal preview), prepare and print prepared.
#include "platform/money.h"
#include "platform/report/prepared.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QIODevice;
class QPrinter;
class QWidget;

namespace trv::report {

// The value of one bracketed name. The engine formats it with the display format of the text
// object that holds the name.
using Value = std::variant<QString, qint64, QDate, Money, double>;
// Asked for every bracketed name, exactly as written between the brackets (case matters);
// answers a value, or nothing to leave the name to the engine's system names ("PAGE#").
using ValueProvider = std::function<std::optional<Value>(const QString &name)>;

// A cursor the engine drives over rows the program keeps: First once per preparation of its
// band, the end check before every row, Next after every row.
struct UserDataset
{
    std::function<void()> first;
    std::function<void()> next;
    std::function<bool()> eof;
};

struct Template; // a loaded template (template.h)

// Loads a template from XML; gives nullptr and the reason when the text is not a valid template.
std::shared_ptr<const Template> parseTemplate(const QByteArray &xml, QString *error);
// The built-in template ":/templates/<name>.xml", loaded once.
std::shared_ptr<const Template> builtinTemplate(const QString &name, QString *error = nullptr);
// Every bracketed name the template uses (for checks).
QStringList variableNames(const Template &t);

PreparedReport prepare(const Template &t, const ValueProvider &provider,
                       const QHash<QString, UserDataset> &datasets = {},
                       const std::function<void(int rows)> &progress = {});

// Prints every page to the printer (nullptr: the current default printer), one copy,
// uncollated, no dialog. False with a Russian reason when there is no printer or it fails.
bool printPrepared(const PreparedReport &r, QPrinter *printer, QString *error);
bool exportPdf(const PreparedReport &r, const QString &path, QString *error);
// The PDF into a device (no atomic replacement; exportPdf is for files).
bool writePdf(const PreparedReport &r, QIODevice *device, QString *error);
// Prints on a printer the user set up in the print dialog: its copies and page range count.
bool printOnPrinter(const PreparedReport &r, QPrinter &printer, bool userChoices, QString *error);
// «Принтер не установлен. ...»: what printing says when the system has no printer.
QString noPrinterMessage();

// The text of one value under a display format ("####0.00", "dd.mm.yy", "short", ...) and the
// hide-zero setting: a numeric zero (and the zero date 30.12.1899) prints nothing, a text "0" stays.
QString formatValue(const Value &value, const QString &format, bool hideZero);

// The program's help, opened from the preview (F1 or its button) with the help context of the
// report component. Unset: the help button does nothing.
void setHelpHandler(std::function<void(int context)> handler);

class Report
{
public:
    explicit Report(QString templateName);
    ~Report();

    const QString &templateName() const { return name_; }
    void setValueProvider(ValueProvider p) { provider_ = std::move(p); }
    void setDataset(const QString &name, UserDataset ds) { datasets_.insert(name, std::move(ds)); }
    void setShowProgress(bool on) { showProgress_ = on; }
    void setHelpContext(int context) { helpContext_ = context; }
    // Uses this template instead of the built-in one of the component's name.
    void setTemplate(std::shared_ptr<const Template> t) { template_ = std::move(t); }

    // A further save command of the preview, beside "PDF"; `save` gets the preview as owner.
    void setExtraSave(QString text, QString hint, std::function<void(QWidget *preview)> save)
    {
        extraText_ = std::move(text);
        extraHint_ = std::move(hint);
        extraSave_ = std::move(save);
    }

    // Prepares, then opens the modal preview "Предварительный просмотр"; returns when it closes.
    bool ShowReport(QWidget *parent = nullptr);
    bool PrepareReport();
    // The prepared pages to the current printer, one copy, no dialog.
    bool PrintPreparedReport(QString *error = nullptr);

    const PreparedReport &prepared() const { return prepared_; }
    // Why the last operation returned false (Russian), empty after a success.
    const QString &lastError() const { return error_; }

private:
    bool load();
    std::shared_ptr<const Template> template_;
    QString error_;
    QString name_;
    ValueProvider provider_;
    QHash<QString, UserDataset> datasets_;
    bool showProgress_ = false;
    int helpContext_ = 0;
    PreparedReport prepared_;
    QString extraText_, extraHint_;
    std::function<void(QWidget *)> extraSave_;
};

// Test seams: when set, ShowReport hands the prepared report to the hook instead of opening
// the preview, and PrintPreparedReport prints into this PDF file instead of the printer.
void setPreviewHookForTests(std::function<void(const PreparedReport &)> hook);
void setPrintToPdfForTests(const QString &pdfPath);

} // namespace trv::report
