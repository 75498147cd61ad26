#pragma once
// A date typed into a date field from one of its parts onwards, read character by character:
// "28112026" and "28.11.2026" from the day, and in a field that shows the month by name also
// "28 ноября 2026" (the name in either form, in any case, or its beginning). Two digits close a
// day or a month, four a year; a separator closes a part early ("1.3.26"). The parts not typed
// keep the date the field showed.
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

enum class DatePart { Day, Month, Year };

class DateEntry
{
public:
    // `parts`: the parts still to type, in the order the field shows them (the first is the one
    // the cursor is in). `monthNames`: the month part takes a month's name as well as its number.
    DateEntry(QList<DatePart> parts, bool monthNames, QDate shown, const QLocale &locale = QLocale());

    // Takes one more character; false (and nothing changes) when it cannot belong to a date.
    bool type(QChar c);
    // Takes back the last character; false when nothing is typed.
    bool backspace();

    bool isEmpty() const { return typed_.isEmpty(); }
    const QString &typed() const { return typed_; }
    // Every part is typed: the entry is over.
    bool isComplete() const { return state_.current >= parts_.size(); }
    // The part the next character goes into (the last part once complete).
    DatePart currentPart() const;
    // Its place among the parts given.
    qsizetype currentIndex() const
    {
        return std::min<qsizetype>(state_.current, std::max<qsizetype>(parts_.size() - 1, 0));
    }

    // The date to show while typing: a year shows once it has its four digits; a day beyond the
    // month's end shows as its last day.
    QDate shown() const;
    // The date when typing ends now: a year of one or two digits is 20yy, of three the shown one.
    QDate result() const;

    // The month a typed name (or its beginning) names, 0 when none or more than one.
    static int monthByName(const QString &text, const QLocale &locale = QLocale());

private:
    struct State
    {
        QStringList texts;
        int current = 0;
        bool closedByLength = false; // the last part closed by its length: a separator may follow
    };
    std::optional<State> read(const QString &typed) const;
    bool step(State &s, QChar c) const;
    QDate dateOf(bool ending) const;

    QList<DatePart> parts_;
    bool monthNames_;
    QDate shown_;
    QLocale locale_;
    QString typed_;
    State state_;
};

} // namespace trv
