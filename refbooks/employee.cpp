#include "refbooks/employee.h"

using namespace Qt::StringLiterals;

namespace trv {

Tsotr SotrFromRow(const MemTable &kbm_sotr)
{
    Tsotr s;
    s.fiokr = kbm_sotr.asString(u"fiokr");
    s.fio = kbm_sotr.asString(u"fio");
    s.tabn = kbm_sotr.asString(u"tabn");
    s.dolgn = kbm_sotr.asString(u"dolgn");
    s.otdel = kbm_sotr.asString(u"otdel");
    return s;
}

bool find_sotr(Tables &tables, Tsotr &cur_sotr, const QString &fiokr)
{
    MemTable &t = tables.kbm_sotr;
    t.setIndexName(u"first"_s);
    if (!t.findKey({QVariant(fiokr)})) {
        cur_sotr.fiokr.clear();
        return false;
    }
    cur_sotr = SotrFromRow(t);
    return true;
}

} // namespace trv
