#pragma once
// Enter where a row is being entered: pressed in one of the row's fields it clicks the row's
// button ("Добавить", "В список") and goes no further, so the window's default button is not
// pressed as well. Ctrl+Enter and the other keys are left to the field and the window.
#include <QList>

class QAbstractButton;
class QWidget;

namespace trv {

void enterClicks(QAbstractButton *button, const QList<QWidget *> &fields);

} // namespace trv
