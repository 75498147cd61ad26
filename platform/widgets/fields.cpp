#include "platform/widgets/fields.h"

#include "platform/widgets/cp1251_validator.h"
#include "platform/widgets/date_field.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPalette>

namespace trv {

QLineEdit *cp1251Field(const QString &name, QWidget *parent, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setValidator(new Cp1251Validator(e));
    return e;
}

void setReadOnlyLook(QLineEdit *field, bool readOnly)
{
    field->setReadOnly(readOnly);
    QPalette p = field->palette();
    const QPalette base = field->parentWidget() ? field->parentWidget()->palette() : QPalette();
    p.setColor(QPalette::Base, readOnly ? base.color(QPalette::Window) : base.color(QPalette::Base));
    field->setPalette(p);
}

QDateEdit *dateField(const QString &name, QWidget *parent, QDate date)
{
    auto *d = new DateField(parent);
    if (date.isValid())
        d->setDate(date);
    d->setObjectName(name);
    return d;
}

} // namespace trv
