#include "refbooks/employee.h"

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// "Иван" gives "И.", "Жан-Поль" gives "Ж.-П.".
QString initialsOf(const QString &word)
{
    QStringList parts;
    for (const QString &part : word.split(u'-', Qt::SkipEmptyParts))
        parts.append(part.left(1).toUpper() + u'.');
    return parts.join(u'-');
}

} // namespace

QString shortNameFromFull(const QString &fio)
{
    const QStringList words = fio.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QString initials;
    for (qsizetype i = 1; i < words.size() && i <= 2; ++i)
        initials += initialsOf(words[i]);
    return initials.isEmpty() ? words[0] : words[0] + u' ' + initials;
}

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
