#pragma once
// The names a screen reader says for the controls of a window. A control is named by its label
// (the caption before it), and the name stays when the value changes: a drop-down says its
// label, not the line chosen in it, and the text field of an editable drop-down says the same.
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace trv {

// The label's text as a name: without the accelerator's '&', the line breaks and the closing
// colon.
QString nameOfLabel(const QString &labelText);

// Makes `label` the caption of `field` (its buddy) and names the field by the label's text,
// unless the field has a name of its own already.
void nameFromLabel(QLabel *label, QWidget *field);

// Gives `field` its name; for a drop-down the text field of an editable one gets it too, now
// and whenever the drop-down becomes editable.
void setControlName(QWidget *field, const QString &name);

// Makes every drop-down of the program say its name (the one set, else its label's) where the
// toolkit would say the chosen line, and keeps the text fields of editable ones named. Needs the
// application object; once is enough, more calls do nothing.
void installAccessibleNames();

} // namespace trv
