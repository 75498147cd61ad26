/*
 * Loads a template on first need and combines it with the provider and datasets into prepared
 * pages. A loaded template is kept, so preparing again skips the reading.
 */
#include "platform/report/report.h"

#include "platform/report/loader.h"
#include "platform/report/template.h"

namespace trv::report {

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

bool Report::prepare(const std::function<void(int rows)> &progress)
{
    // Clears the earlier error and result first, so a failed load leaves no old pages behind.
    error_.clear();
    prepared_ = {};
    if (!load())
        return false;
    prepared_ = report::prepare(*template_, provider_, datasets_, progress);
    if (title_)
        prepared_.title = title_();
    return true;
}

} // namespace trv::report
