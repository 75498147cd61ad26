#include "platform/report/fonts.h"

#include "platform/report/measure.h"

#include <QFontInfo>

using namespace Qt::StringLiterals;

namespace trv::report {

QStringList checkReportFonts()
{
    struct Want
    {
        QString family;
        QStringList accepted;
    };
    const Want wants[] = {{u"Arial"_s, {u"Arial"_s, u"Liberation Sans"_s}},
                          {u"Times New Roman"_s, {u"Times New Roman"_s, u"Liberation Serif"_s}}};
    QStringList problems;
    for (const Want &w : wants) {
        for (const bool bold : {false, true}) {
            const QFontInfo info(reportFont(w.family, 10, bold, false));
            if (!w.accepted.contains(info.family(), Qt::CaseInsensitive)) {
                problems.append(u"Шрифт \"%1\"%2 не установлен (вместо него система дает \"%3\"); документы "
                                u"будут напечатаны неверно. Установите шрифт %1 или %4."_s.arg(
                                    w.family, bold ? u" (полужирный)"_s : QString(), info.family(), w.accepted.last()));
                break;
            }
        }
    }
    return problems;
}

} // namespace trv::report
