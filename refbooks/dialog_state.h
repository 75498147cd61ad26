#pragma once
// What the three reference dialogs share without widgets: the pending operation, their
// questions, and the order in which their lists keep their lines.
#include <QString>
#include <QStringList>

namespace trv {

// edit_mode: what "Сохранить" (or "Выход" answered Yes) carries out. Delete is pending only
// while its confirmation is shown.
enum class EditMode { None, Add, Change, Delete };

// "Удаляется запись. Вы уверены?", and on a second line the entry in «», so that the clerk
// sees what goes (no second line when `entry` is empty).
QString deleteQuestion(const QString &entry = QString());
QString unsavedQuestion(); // "Не сохранены проведенные изменения. Сохранить?"
// What a clerk is told when an entry is already in its book: `what` names the kind of entry
// ("Подразделение"), so "Подразделение «Бухгалтерия» уже есть в справочнике."
QString duplicateMessage(const QString &what, const QString &entry);

// Inserts `text` where the locale order (case-sensitive, as the tables' indexes) puts it, after
// any equal text; gives its place.
qsizetype insertSorted(QStringList &list, const QString &text);

} // namespace trv
