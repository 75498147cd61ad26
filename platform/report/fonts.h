#pragma once
// The start-up check of the report fonts: the templates are laid out for Arial and Times New
// Roman (or their metric twins Liberation Sans and Liberation Serif). Any other family would
// break lines differently and cut texts, so it is reported rather than used silently.
#include <QStringList>

namespace trv::report {

// The problems found, one Russian sentence each; empty when both families resolve well.
QStringList checkReportFonts();

} // namespace trv::report
