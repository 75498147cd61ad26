#include "exchange/register_export.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

QString periodText(const RegisterParams &p)
{
    return u"с %1 по %2"_s.arg(dateFromDayCount(p.PeriodFrom).toString(u"dd.MM.yyyy"_s),
                               dateFromDayCount(p.PeriodTo).toString(u"dd.MM.yyyy"_s));
}

QVariant text(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

ExportTable journalTable(const Registers &registers)
{
    ExportTable t;
    t.title = u"Журнал учета работников, выбывающих в командировки, за период "_s + periodText(registers.params);
    t.sheetName = u"Журнал"_s;
    t.columns = {{u"Номер удостоверения"_s, CellKind::Integer},
                 {u"Фамилия И.О."_s, CellKind::Text},
                 {u"Таб. №"_s, CellKind::Text},
                 {u"Структурное подразделение"_s, CellKind::Text},
                 {u"Тема"_s, CellKind::Text},
                 {u"Место назначения"_s, CellKind::Text},
                 {u"Дней"_s, CellKind::Integer},
                 {u"Дата начала"_s, CellKind::Date},
                 {u"Дата окончания"_s, CellKind::Date}};
    const auto rows = registers.journalRows();
    t.rows.reserve(rows.size());
    for (const Tgur *g : rows)
        t.rows.append({g->nomk ? QVariant(qint64(g->nomk)) : QVariant(), text(g->fiokr), text(g->tabn), text(g->otdel),
                       text(g->tema), text(g->punktorgp), QVariant(qint64(g->srok)), g->datn, g->datk});
    return t;
}

ExportTable summaryTable(const Registers &registers)
{
    const RegisterParams &p = registers.params;
    ExportTable t;
    QString period = periodText(p);
    if (p.OnlyMonth != 0)
        period += u" ("_s + monthText(p.OnlyMonth) + u')';
    t.sheetName = p.OnlyTotals ? u"Сводные данные"_s : u"Отчетные данные"_s;
    t.title = (p.OnlyTotals ? u"Сводные данные"_s : u"Отчетные данные"_s) +
              u" по командировочным расходам за период "_s + period;
    if (p.OnlyTotals) {
        t.columns = {{u"Наименование итога"_s, CellKind::Text},
                     {u"Подразделение"_s, CellKind::Text},
                     {u"Сумма расходов (руб.)"_s, CellKind::Money}};
        for (const Tit *i : registers.totalsRows())
            t.rows.append({text(i->naimit), text(i->otdel), i->sum});
        return t;
    }
    t.columns = {{u"N п/п"_s, CellKind::Integer},
                 {u"Таб. №"_s, CellKind::Text},
                 {u"Фамилия имя, отчество"_s, CellKind::Text},
                 {u"Подразделение"_s, CellKind::Text},
                 {u"Сумма расходов (руб.)"_s, CellKind::Money},
                 {u"Номер командир. удостоверения"_s, CellKind::Text}};
    qint64 n = 0;
    for (const Treestr *d : registers.reestrRows())
        t.rows.append({++n, text(d->tabn), text(d->fio), text(d->otdel), d->sum, text(d->nomkom)});
    // The totals follow as the printed report has them: name, department, sum.
    for (const Tit *i : registers.totalsRows())
        t.rows.append({QVariant(), QVariant(), text(i->naimit), text(i->otdel), i->sum, QVariant()});
    return t;
}

ExportTable unreportedTable(const Registers &registers)
{
    ExportTable t;
    t.title = u"Список командировок %1, по которым не внесены отчетные суммы"_s.arg(periodText(registers.params));
    t.sheetName = u"Без отчета"_s;
    t.columns = {{u"№ п/п"_s, CellKind::Integer},
                 {u"Таб №."_s, CellKind::Text},
                 {u"Фамилия И.О."_s, CellKind::Text},
                 {u"Подразделение"_s, CellKind::Text},
                 {u"Дата начала командировки"_s, CellKind::Date},
                 {u"Дата окончания командировки"_s, CellKind::Date}};
    qint64 n = 0;
    for (const Tspis *s : registers.spisRows())
        t.rows.append({++n, text(s->tabn), text(s->fiokr), text(s->otdel), s->datn, s->datk});
    return t;
}

ExportTable numberingTable(const NumberingCheck &check)
{
    ExportTable t;
    t.title = u"Проверка нумерации командировочных удостоверений за %1 год. %2 %3"_s.arg(check.year)
                  .arg(numberingTotalsText(check), numberingFindingsText(check));
    t.sheetName = u"Нумерация %1"_s.arg(check.year);
    t.columns = {{u"№ п/п"_s, CellKind::Integer},
                 {u"Замечание"_s, CellKind::Text},
                 {u"Номер удостоверения"_s, CellKind::Text},
                 {u"Фамилия И.О."_s, CellKind::Text},
                 {u"Дата начала"_s, CellKind::Date},
                 {u"Дата удостоверения"_s, CellKind::Date},
                 {u"Где"_s, CellKind::Text}};
    qint64 n = 0;
    for (const NumberingRow &r : check.rows) {
        const QString where = r.kind == NumberingRow::Gap ? QString() : r.archived ? u"архив"_s : u"таблица"_s;
        t.rows.append({++n, numberingKindText(r.kind), r.nomk, r.fiokr, r.datn, r.dat_kom, where});
    }
    return t;
}

ExportTable settlementsTable(const SettlementRegister &reg)
{
    ExportTable t;
    t.title = u"Расчеты с подотчетными лицами по командировкам с %1 по %2"_s.arg(reg.from().toString(u"dd.MM.yyyy"_s),
                                                                                 reg.to().toString(u"dd.MM.yyyy"_s));
    t.sheetName = u"Подотчетные лица"_s;
    t.columns = {{u"Подотчетное лицо"_s, CellKind::Text},
                 {u"Начало командировки"_s, CellKind::Date},
                 {u"Окончание командировки"_s, CellKind::Date},
                 {u"Выдано аванса"_s, CellKind::Money},
                 {u"Израсходовано"_s, CellKind::Money},
                 {u"Остаток"_s, CellKind::Money},
                 {u"Перерасход"_s, CellKind::Money},
                 {u"Дата отчета"_s, CellKind::Date},
                 {u"Просрочка отчета"_s, CellKind::Text}};
    auto money = [](Money m) { return m.isZero() ? QVariant() : QVariant(m.toDouble()); };
    for (const SettlementLine &l : reg.lines()) {
        QString name = l.fiokr;
        if (l.kind == SettlementLine::EmployeeTotal)
            name = u"Итого по "_s + l.fiokr;
        else if (l.kind == SettlementLine::GrandTotal)
            name = u"Итого за период"_s;
        else if (l.kind == SettlementLine::Carried)
            name = carriedLabel(l.fiokr, reg.from());
        const bool trip = l.kind == SettlementLine::Trip;
        const bool carried = l.kind == SettlementLine::Carried;
        t.rows.append({name, trip ? QVariant(l.datn) : QVariant(), trip ? QVariant(l.datk) : QVariant(),
                       money(l.issued), carried || (trip && !l.hasReport) ? QVariant() : money(l.spent),
                       money(l.remainder), money(l.overspend),
                       trip && l.hasReport ? QVariant(wholeDay(l.reported)) : QVariant(),
                       trip ? QVariant(lateText(l.lateDays)) : QVariant()});
    }
    return t;
}

} // namespace trv
