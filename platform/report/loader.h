#pragma once
// Report templates from their XML text.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace trv::report {

struct Template; // a loaded template (template.h)

// Loads a template from XML; gives nullptr and the reason when the text is not a valid template.
std::shared_ptr<const Template> parseTemplate(const QByteArray &xml, QString *error);
// The template in the file (or Qt resource) `path`, loaded once per path. `shownName` names it
// in the reason of a failure.
std::shared_ptr<const Template> loadTemplate(const QString &path, const QString &shownName, QString *error = nullptr);
// Every bracketed name the template uses (for checks).
QStringList variableNames(const Template &t);

} // namespace trv::report
