#pragma once
// A report component: one template (a file or a Qt resource the caller names), its value
// provider and its user datasets, and its preparation into pages. Showing the pages in the
// preview and printing them is the screen side's (platform/report/view.h).
#include "platform/report/engine.h"
#include "platform/report/prepared.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace trv::report {

// A further save command of the preview, beside "PDF" (defined by the screen side).
struct ExtraSave;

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
    // Whether showing tells, while the pages are prepared, how many rows are done.
    void setShowProgress(bool on) { showProgress_ = on; }
    bool showProgress() const { return showProgress_; }
    void setHelpContext(int context) { helpContext_ = context; }
    int helpContext() const { return helpContext_; }
    // The document's name as a person reads it (the PDF's title, the print job, the suggested
    // file name), asked after every preparation: the values it names are those just printed.
    void setTitle(std::function<QString()> title) { title_ = std::move(title); }
    // Uses this template instead of the one at the component's path.
    void setTemplate(std::shared_ptr<const Template> t) { template_ = std::move(t); }
    // The preview's further save command; none when null.
    void setExtraSave(std::shared_ptr<const ExtraSave> save) { extraSave_ = std::move(save); }
    const ExtraSave *extraSave() const { return extraSave_.get(); }

    // Loads the template on first use; false (with lastError) when it cannot be loaded.
    bool load();
    // Prepares the pages; `progress`, when set, hears the number of rows done now and then.
    bool prepare(const std::function<void(int rows)> &progress = {});

    const PreparedReport &prepared() const { return prepared_; }
    // The pages as the user left them in the preview: what printing afterwards prints.
    void setPrepared(PreparedReport pages) { prepared_ = std::move(pages); }
    // Why the last operation returned false (Russian), empty after a success.
    const QString &lastError() const { return error_; }
    // Sets the reason of a failure of an operation on the prepared pages.
    void setLastError(QString error) { error_ = std::move(error); }

private:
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
    std::shared_ptr<const ExtraSave> extraSave_;
};

} // namespace trv::report
