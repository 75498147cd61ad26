#pragma once
// The date field of every window: a QDateEdit with the drop-down calendar that the keyboard
// works as a clerk expects, whatever its display format.
// - Focus from the keyboard lands on the first part of the date (the day, not the weekday).
// - A date typed from a part onwards goes in part by part (DateEntry): "28112026", "28.11.2026",
//   and where the month shows by name "28 ноября 2026" or "28 ноя 2026". The field shows the
//   parts as they are typed; the date changes (one dateChanged) when the last part is typed or
//   the clerk leaves the part typing (Tab, Enter, an arrow key, a click, focus elsewhere).
//   Backspace takes back the last character typed, Esc the whole typing.
// - Left and Right go to the previous and next part, Home and End to the first and last;
//   Up and Down (and the page keys) change the part the cursor is in.
// - Alt+Down and F4 open the calendar.
// - Tab leaves the field: it is one Tab stop.
#include "platform/date_entry.h"

#include <QDateEdit>

#include <optional>

namespace trv {

class DateField : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);

    // Opens the drop-down calendar; false when the field has none or is read-only.
    bool openCalendar();
    // A date is being typed and has not gone in yet.
    bool isTyping() const { return entry_.has_value(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Part
    {
        int section; // its index among the field's sections
        DatePart part;
    };
    // The date's parts as the field shows them, from the left (the weekday is no part).
    QList<Part> parts() const;
    // Where in parts() the cursor is, -1 outside them (in the weekday).
    qsizetype currentPart() const;
    void selectPart(qsizetype index);
    void typeText(const QString &text);
    void showTyped();
    void endTyping(bool keep = true);

    std::optional<DateEntry> entry_;
    QDate before_;       // the date the field held when typing began
    qsizetype from_ = 0; // the part typing began in
};

} // namespace trv
