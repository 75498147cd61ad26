/*
 * Shows application-modal message boxes and returns once the user has closed them. The public
 * calls take their parent window from owner(). The three notices share one helper with a single OK
 * button, while question() adds its own two buttons and reports whether the first was pressed.
 */
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

void showBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

// An open modal dialog comes first, so that the box belongs to it and not to a window it blocks.
// fallback_ serves when the application has no active window.
QWidget *WidgetMessages::owner() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return fallback_;
}

void WidgetMessages::information(const QString &text, const QString &caption)
{
    showBox(owner(), QMessageBox::Information, caption, text);
}

void WidgetMessages::warning(const QString &text, const QString &caption)
{
    showBox(owner(), QMessageBox::Warning, caption, text);
}

void WidgetMessages::error(const QString &text, const QString &caption)
{
    showBox(owner(), QMessageBox::Critical, caption, text);
}

bool WidgetMessages::question(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner());
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton *yes = box.addButton(u"Да"_s, QMessageBox::YesRole);
    QPushButton *no = box.addButton(u"Нет"_s, QMessageBox::NoRole);
    yes->setObjectName(u"yes"_s);
    no->setObjectName(u"no"_s);
    box.setDefaultButton(yes);
    // Escape or closing the box counts as the "no" button and gives false, while Enter takes the
    // default "yes".
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace trv
