#pragma once
// Length limits that hold for whatever the user puts into a field: typed, pasted or dropped.
// A field's maximum length does this for typed and pasted text alike; a field that must still
// show a longer value stored before (a trip number of six characters in a field that takes
// four) gets its limit from here: the stored value is shown whole, the user can shorten it,
// and nothing the user puts in makes the text longer than the limit or the stored value.
#include <QString>

class QLineEdit;

namespace trv {

// Holds the user's input of `edit` to `typed` characters.
void limitInput(QLineEdit *edit, int typed);
// Puts a value the program holds into a field limited by limitInput, whole even when longer.
void setStoredText(QLineEdit *edit, const QString &text);

} // namespace trv
