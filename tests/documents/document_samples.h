#pragma once
// Sample settings and trip values for the document tests: every text is distinct, so a test can
// tell which of them reached a page.
#include "documents/report_host.h"
#include "platform/daycount.h"
#include "platform/report/prepared.h"

#include <QDate>
#include <QStringList>

namespace trv::test {

inline Settings sampleSettings()
{
    Settings s;
    s.pname = QStringLiteral("ООО «Северный завод»");
    s.dolgn = QStringLiteral("Генеральный директор");
    s.fio = QStringLiteral("П.П. Петров");
    s.param_tema = true;
    s.cur_date = false;
    s.auto_vib = true;
    s.vib_is = QStringLiteral("Северодвинск");
    s.vib_dolgn = QStringLiteral("Начальник отдела кадров");
    s.vib_fio = QStringLiteral("С.С. Сидорова");
    s.rsp_is = true;
    s.rsp_dolg = QStringLiteral("Начальник цеха");
    s.rsp_fio = QStringLiteral("К.К. Кузнецов");
    s.osn = QStringLiteral("Договор 17");
    return s;
}

// A trip from 5 March 2005 to 14 March 2005, as the certificate and the order fill it.
inline Tdatkp sampleTrip()
{
    Tdatkp d;
    d.fio = QStringLiteral("Иванов Иван Иванович");
    d.tabn = QStringLiteral("1234");
    d.dolg = QStringLiteral("Инженер-технолог");
    d.otdel = QStringLiteral("Отдел главного механика");
    d.cel = QStringLiteral("Наладка оборудования");
    d.tema = QStringLiteral("12");
    d.tema_naim = QStringLiteral("Ремонт котельной");
    d.punktorgp = QStringLiteral("Архангельск, ОАО «Порт»");
    d.punktorgk = QStringLiteral("г. Архангельск, ОАО «Порт»");
    d.punkts = QStringLiteral("Архангельск");
    d.orgs = QStringLiteral("ОАО «Порт»");
    d.datn = toDayCount(QDate(2005, 3, 5));
    d.datk = toDayCount(QDate(2005, 3, 14));
    d.srok = 10;
    d.nomer_kom = QStringLiteral("N77");
    d.date_kom = toDayCount(QDate(2005, 3, 3));
    d.s_d = 5;
    d.s_m = QStringLiteral("марта");
    d.s_y = QStringLiteral("05");
    d.po_d = 14;
    d.po_m = QStringLiteral("марта");
    d.po_y = QStringLiteral("05");
    return d;
}

// Texts of the samples that must never appear on a blank form (the basis "служебное задание"
// is left out: the caption under its line begins with the same words).
inline QStringList sampleVariableTexts()
{
    const Settings s = sampleSettings();
    const Tdatkp d = sampleTrip();
    return {s.pname,    s.dolgn,   s.fio,       s.vib_is,    s.vib_dolgn, s.vib_fio,
            s.rsp_dolg, s.rsp_fio, s.osn,       d.fio,       d.tabn,      d.dolg,
            d.otdel,    d.cel,     d.tema_naim, d.punktorgp, d.nomer_kom, QStringLiteral("марта")};
}

// Every text on the pages of a prepared report, in order.
inline QStringList pageTexts(const report::PreparedReport &r)
{
    QStringList all;
    for (const report::PreparedPage &p : r.pages)
        for (const report::TextOp &t : p.texts)
            all << t.text;
    return all;
}

inline bool anyTextContains(const report::PreparedReport &r, const QString &needle)
{
    for (const QString &t : pageTexts(r))
        if (t.contains(needle))
            return true;
    return false;
}

} // namespace trv::test
