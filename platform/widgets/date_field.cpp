#include "platform/widgets/date_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace trv {

namespace {

// The sections of a display format as QDateTimeEdit counts them, each with the length of the
// literal text that follows it (quoted text is literal; '' is one quote).
struct FormatSection
{
    QChar letter;
    int count = 0;
    int literalAfter = 0;
};

QList<FormatSection> sectionsOf(const QString &format)
{
    static const QString letters = QStringLiteral("dMyhHmszaApt");
    QList<FormatSection> out;
    int literal = 0;
    auto addLiteral = [&](int n) {
        if (!out.isEmpty())
            out.back().literalAfter += n;
        literal += n;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            for (++i; i < format.size(); ++i) {
                if (format[i] == u'\'') {
                    if (i + 1 < format.size() && format[i + 1] == u'\'') {
                        ++i;
                        addLiteral(1);
                        continue;
                    }
                    ++i;
                    break;
                }
                addLiteral(1);
            }
            continue;
        }
        if (!letters.contains(c)) {
            addLiteral(1);
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        out.append({c, n, 0});
        i += n;
    }
    return out;
}

} // namespace

DateField::DateField(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
}

QList<DateField::Part> DateField::parts() const
{
    QList<Part> out;
    const QList<FormatSection> sections = sectionsOf(displayFormat());
    if (sections.size() != sectionCount())
        return out;
    for (int i = 0; i < sections.size(); ++i) {
        const QChar letter = sections[i].letter;
        const int count = sections[i].count;
        if (letter == u'd' && count <= 2)
            out.append({i, DatePart::Day});
        else if (letter == u'M')
            out.append({i, DatePart::Month});
        else if (letter == u'y')
            out.append({i, DatePart::Year});
    }
    return out;
}

qsizetype DateField::currentPart() const
{
    const QList<Part> all = parts();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].section == currentSectionIndex())
            return i;
    return -1;
}

void DateField::selectPart(qsizetype index)
{
    const QList<Part> all = parts();
    if (index < 0 || index >= all.size())
        return;
    // The part's text runs from where the field puts the cursor for it to the literal after it.
    const QList<FormatSection> sections = sectionsOf(displayFormat());
    const int section = all[index].section;
    int end = 0;
    if (section + 1 < sectionCount()) {
        setCurrentSectionIndex(section + 1);
        end = lineEdit()->cursorPosition();
    } else {
        end = int(lineEdit()->text().size());
    }
    end -= sections[section].literalAfter;
    setCurrentSectionIndex(section);
    const int start = lineEdit()->cursorPosition();
    if (end > start)
        lineEdit()->setSelection(end, start - end); // the cursor stays at the part's start
}

bool DateField::openCalendar()
{
    if (!calendarPopup() || isReadOnly() || !isEnabled())
        return false;
    // The calendar opens as from a click on the field's arrow, which is where the field opens it.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
    const QCalendarWidget *calendar = calendarWidget();
    return calendar && calendar->window()->isVisible();
}

void DateField::typeText(const QString &text)
{
    for (QChar c : text) {
        if (!entry_) {
            const QList<Part> all = parts();
            if (all.isEmpty())
                return;
            from_ = std::max<qsizetype>(currentPart(), 0);
            QList<DatePart> rest;
            for (qsizetype i = from_; i < all.size(); ++i)
                rest.append(all[i].part);
            before_ = date();
            entry_.emplace(rest, displayFormat().contains(QLatin1String("MMM")), before_, locale());
        }
        if (!entry_->type(c)) {
            QApplication::beep();
            if (entry_->isEmpty())
                entry_.reset();
            return;
        }
        showTyped();
        if (entry_->isComplete())
            endTyping();
    }
}

void DateField::showTyped()
{
    {
        const QSignalBlocker quiet(this);
        setDate(entry_->shown());
    }
    selectPart(from_ + entry_->currentIndex());
}

void DateField::endTyping(bool keep)
{
    if (!entry_)
        return;
    const QDate result = keep ? entry_->result() : before_;
    const qsizetype last = from_ + entry_->currentIndex();
    entry_.reset();
    {
        const QSignalBlocker quiet(this);
        setDate(before_);
    }
    setDate(result); // one change, from the date before typing to the one typed
    if (hasFocus())
        selectPart(last);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
        endTyping();
        openCalendar();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        endTyping();
        selectPart(0);
        typeText(QApplication::clipboard()->text().trimmed());
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        if (isTyping()) {
            endTyping(false);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (isTyping()) {
            entry_->backspace();
            if (entry_->isEmpty())
                endTyping(false);
            else
                showTyped();
        }
        event->accept();
        return;
    case Qt::Key_Delete:
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        endTyping();
        const qsizetype count = parts().size();
        if (count > 0) {
            const qsizetype at = currentPart();
            qsizetype to = 0;
            if (key == Qt::Key_End)
                to = count - 1;
            else if (key == Qt::Key_Left)
                to = std::max<qsizetype>(at - 1, 0);
            else if (key == Qt::Key_Right)
                to = at < 0 ? 0 : std::min<qsizetype>(at + 1, count - 1);
            selectPart(to);
        }
        event->accept();
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endTyping();
        break;
    default: {
        const QString text = event->text();
        if (!text.isEmpty() && text.front().isPrint() &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            typeText(text);
            event->accept();
            return;
        }
        break;
    }
    }
    QDateEdit::keyPressEvent(event);
}

void DateField::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    const Qt::FocusReason r = event->reason();
    if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason ||
         r == Qt::OtherFocusReason))
        selectPart(0);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    endTyping();
    QDateEdit::focusOutEvent(event);
}

void DateField::mousePressEvent(QMouseEvent *event)
{
    endTyping();
    QDateEdit::mousePressEvent(event);
}

void DateField::wheelEvent(QWheelEvent *event)
{
    endTyping();
    QDateEdit::wheelEvent(event);
}

bool DateField::focusNextPrevChild(bool next)
{
    endTyping();
    return QWidget::focusNextPrevChild(next);
}

} // namespace trv
