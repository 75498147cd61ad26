#include "refbooks/dialog_state.h"

#include "platform/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

QString deleteQuestion(const QString &entry)
{
    const QString question = u"Удаляется запись. Вы уверены?"_s;
    return entry.isEmpty() ? question : question + u"\n«"_s + entry + u"»"_s;
}

QString duplicateMessage(const QString &what, const QString &entry)
{
    return u"%1 «%2» уже есть в справочнике."_s.arg(what, entry);
}

QString unsavedQuestion()
{
    return u"Не сохранены проведенные изменения. Сохранить?"_s;
}

qsizetype insertSorted(QStringList &list, const QString &text)
{
    const auto at = std::upper_bound(list.begin(), list.end(), text,
                                     [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
    const qsizetype i = at - list.begin();
    list.insert(i, text);
    return i;
}

} // namespace trv
