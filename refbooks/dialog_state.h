#pragma once
// What the three reference dialogs share without widgets: the pending operation, their
// questions, and the order in which their lists keep their lines.
#include <QString>
#include <QStringList>

namespace trv {

// edit_mode: what "Сохранить" (or "Выход" answered Yes) carries out. Delete is pending only
// while its confirmation is shown.
enum class EditMode { None, Add, Change, Delete };

QString deleteQuestion();  // "Удаляется запись. Вы уверены?"
QString unsavedQuestion(); // "Не сохранены проведенные изменения. Сохранить?"

// Inserts `text` where the locale order (case-sensitive, as the tables' indexes) puts it, after
// any equal text; gives its place.
qsizetype insertSorted(QStringList &list, const QString &text);

} // namespace trv
