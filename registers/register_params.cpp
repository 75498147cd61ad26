#include "registers/register_params.h"

#include <QLocale>

#include <array>

using namespace Qt::StringLiterals;

namespace trv {

ParamsDialogSetup paramsDialogSetup(RegisterId registerKind, QDate today)
{
    ParamsDialogSetup s;
    s.from = today;
    s.to = today;
    s.month = today.month();
    switch (registerKind) {
    case RegisterId::Journal:
        s.caption = u"Параметры журнала"_s;
        s.from = QDate(today.year(), 1, 1);
        s.to = QDate(today.year(), 12, 31);
        s.helpContext = 36;
        break;
    case RegisterId::Unreported:
        s.caption = u"Параметры списка"_s;
        s.helpContext = 34;
        break;
    default:
        s.caption = u"Параметры отчета"_s;
        s.showOptions = true;
        s.helpContext = 35;
        break;
    }
    return s;
}

void confirmParams(RegisterParams &params, QDate from, QDate to, bool onlyMonth, int month, bool onlyTotals)
{
    params.PeriodFrom = toDayCount(from);
    params.PeriodTo = toDayCount(to);
    if (params.RegisterKind == RegisterId::Summary) {
        params.OnlyMonth = onlyMonth ? month : 0;
        params.OnlyTotals = onlyTotals;
    }
    if (params.RegisterKind == RegisterId::Journal) {
        params.JournalYear = quint16(from.year());
        params.JournalYearTo = quint16(to.year());
    }
}

QString journalYearText(const RegisterParams &params)
{
    if (params.JournalYearTo <= params.JournalYear)
        return QString::number(params.JournalYear);
    return QString::number(params.JournalYear) + u'–' + QString::number(params.JournalYearTo);
}

QString monthText(int month)
{
    static const std::array<QString, 12> names = {u"за январь"_s,   u"за февраль"_s, u"за март"_s,   u"за апрель"_s,
                                                  u"за май"_s,      u"за июнь"_s,    u"за июль"_s,   u"за август"_s,
                                                  u"за сентябрь"_s, u"за октябрь"_s, u"за ноябрь"_s, u"за декабрь"_s};
    if (month < 1 || month > 12)
        return {};
    return names[size_t(month - 1)];
}

QString emptyRegisterMessage(RegisterId registerKind, const RegisterParams &params)
{
    const QLocale locale;
    const QString period =
        u"За период с %1 по %2 "_s.arg(locale.toString(dateFromDayCount(params.PeriodFrom), QLocale::ShortFormat),
                                       locale.toString(dateFromDayCount(params.PeriodTo), QLocale::ShortFormat));
    switch (registerKind) {
    case RegisterId::Journal:
        return period + u"командировок нет"_s;
    case RegisterId::Summary:
        return period + u"отчетов по командировкам нет"_s;
    default:
        return period + u"командировок без отчета нет"_s;
    }
}

QList<int> archiveYearsOfPeriod(const RegisterParams &params, QDate from, QDate to, int yearsBefore)
{
    QList<int> out;
    if (!from.isValid() || !to.isValid() || from > to)
        return out;
    for (int y : params.ArchiveYears)
        if (y >= from.year() - yearsBefore && y <= to.year())
            out.append(y);
    return out;
}

QString archiveNote(const RegisterParams &params, QDate from, QDate to)
{
    const QList<int> years = archiveYearsOfPeriod(params, from, to);
    if (years.isEmpty())
        return QString();
    const QString span =
        years.size() == 1 ? u"за %1 год"_s.arg(years.first()) : u"за %1–%2 годы"_s.arg(years.first()).arg(years.last());
    return u"Период захватывает архив: будут прочитаны и командировки из архива %1."_s.arg(span);
}

} // namespace trv
