#pragma once
// The fields every window builds: a text field that takes only what the table files and trv.ini
// can hold, the look of a field that shows a value without taking input, and a date field with
// its calendar.
#include <QDate>

class QDateEdit;
class QLineEdit;
class QString;
class QWidget;

namespace trv {

// A text field named `name` taking characters of code page 1251 only (Cp1251Validator), at
// most `maxLength` of them when it is above 0.
QLineEdit *cp1251Field(const QString &name, QWidget *parent, int maxLength = 0);

// A field that shows, not takes, its text: read-only with the window's colour behind the text
// (of the parent's palette). False gives the field its input look back.
void setReadOnlyLook(QLineEdit *field, bool readOnly = true);

// A date field named `name` (a DateField: typed from any part, the calendar on Alt+Down), showing
// `date` when it is valid.
QDateEdit *dateField(const QString &name, QWidget *parent, QDate date = QDate());

} // namespace trv
