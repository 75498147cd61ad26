#include "platform/widgets/field_limits.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace trv {
namespace {

const char *const kTypedLimit = "trvTypedLimit";

int typedLimit(const QLineEdit *edit)
{
    return edit->property(kTypedLimit).toInt();
}

} // namespace

void limitInput(QLineEdit *edit, int typed)
{
    edit->setProperty(kTypedLimit, typed);
    edit->setMaxLength(std::max(typed, int(edit->text().size())));
    // Shortening a longer stored value lowers the limit with it, down to the typed one.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString &text) { edit->setMaxLength(std::max(typedLimit(edit), int(text.size()))); });
}

void setStoredText(QLineEdit *edit, const QString &text)
{
    edit->setMaxLength(std::max(typedLimit(edit), int(text.size())));
    edit->setText(text);
}

} // namespace trv
