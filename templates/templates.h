#pragma once
// The report templates stored with the program (Qt resources under :/templates/).
#include <QString>

namespace trv::templates {

// ":/templates/<name>.xml": where the template of report component `name` is kept.
inline QString resourcePath(const QString &name)
{
    return QStringLiteral(":/templates/%1.xml").arg(name);
}

} // namespace trv::templates
