#pragma once
// A report component: one template (a file or a Qt resource the caller names), its value
// provider and its user datasets, and the three operations show (prepare, then the modal
// preview), prepare and print the prepared pages.
#include "platform/report/engine.h"
#include "platform/report/prepared.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace trv {
class Messages;
}

namespace trv::report {

// The program's help, opened from the preview (F1 or its button) with the help context of the
// report component. Unset: the help button does nothing.
void setHelpHandler(std::function<void(int context)> handler);

class Report
{
public:
    // `templatePath`: where the template is loaded from on first use.
    Report(QString templateName, QString templatePath);
    ~Report();

    const QString &templateName() const { return name_; }
    const QString &templatePath() const { return path_; }
    void setValueProvider(ValueProvider p) { provider_ = std::move(p); }
    const ValueProvider &valueProvider() const { return provider_; }
    void setDataset(const QString &name, UserDataset ds) { datasets_.insert(name, std::move(ds)); }
    void setShowProgress(bool on) { showProgress_ = on; }
    void setHelpContext(int context) { helpContext_ = context; }
    // The document's name as a person reads it (the PDF's title, the print job, the suggested
    // file name), asked after every preparation: the values it names are those just printed.
    void setTitle(std::function<QString()> title) { title_ = std::move(title); }
    // Uses this template instead of the one at the component's path.
    void setTemplate(std::shared_ptr<const Template> t) { template_ = std::move(t); }

    // A further save command of the preview, beside "PDF"; `save` gets the preview as owner.
    void setExtraSave(QString text, QString hint, std::function<void(QWidget *preview)> save)
    {
        extraText_ = std::move(text);
        extraHint_ = std::move(hint);
        extraSave_ = std::move(save);
    }

    // Prepares, then opens the modal preview "Предварительный просмотр"; returns when it closes.
    // A failure to prepare goes to `messages`.
    bool show(Messages &messages, QWidget *parent = nullptr);
    bool prepare();
    // The prepared pages to the current printer, one copy, no dialog.
    bool printPrepared(QString *error = nullptr);

    const PreparedReport &prepared() const { return prepared_; }
    // Why the last operation returned false (Russian), empty after a success.
    const QString &lastError() const { return error_; }

private:
    bool load();
    std::shared_ptr<const Template> template_;
    QString error_;
    QString name_;
    QString path_;
    ValueProvider provider_;
    std::function<QString()> title_;
    QHash<QString, UserDataset> datasets_;
    bool showProgress_ = false;
    int helpContext_ = 0;
    PreparedReport prepared_;
    QString extraText_, extraHint_;
    std::function<void(QWidget *)> extraSave_;
};

// Test seams: when set, show hands the prepared report to the hook instead of opening the
// preview, and printPrepared prints into this PDF file instead of the printer.
void setPreviewHookForTests(std::function<void(const PreparedReport &)> hook);
void setPrintToPdfForTests(const QString &pdfPath);

} // namespace trv::report
