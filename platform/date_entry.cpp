#include "platform/date_entry.h"

#include <QCalendar>

namespace trv {

namespace {

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',' || c == u'/' || c == u'-' || c == u' ';
}

// Every name of every month, lower-case: the form that goes with a day ("ноября") and the one
// that stands alone ("ноябрь"). names[m - 1] holds month m's.
QList<QStringList> monthNames(const QLocale &locale)
{
    QList<QStringList> names;
    for (int m = 1; m <= 12; ++m)
        names.append({locale.monthName(m, QLocale::LongFormat).toLower(),
                      locale.standaloneMonthName(m, QLocale::LongFormat).toLower()});
    return names;
}

// A name typed in full that no longer name goes on from: nothing more can be typed into it.
bool isWholeName(const QString &text, const QLocale &locale)
{
    bool whole = false;
    for (const QStringList &forms : monthNames(locale)) {
        for (const QString &name : forms) {
            if (name == text)
                whole = true;
            else if (name.startsWith(text))
                return false;
        }
    }
    return whole;
}

} // namespace

DateEntry::DateEntry(QList<DatePart> parts, bool monthNames, QDate shown, const QLocale &locale)
    : parts_(std::move(parts))
    , monthNames_(monthNames)
    , shown_(shown.isValid() ? shown : QDate::currentDate())
    , locale_(locale)
{
    for (int i = 0; i < parts_.size(); ++i)
        state_.texts.append(QString());
}

int DateEntry::monthByName(const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return 0;
    const QString lower = text.toLower();
    int found = 0;
    const QList<QStringList> names = monthNames(locale);
    for (int m = 1; m <= 12; ++m) {
        for (const QString &name : names[m - 1]) {
            if (name.startsWith(lower)) {
                if (found != 0 && found != m)
                    return 0;
                found = m;
            }
        }
    }
    return found;
}

std::optional<DateEntry::State> DateEntry::read(const QString &typed) const
{
    State s;
    for (int i = 0; i < parts_.size(); ++i)
        s.texts.append(QString());
    for (QChar c : typed) {
        if (!step(s, c))
            return std::nullopt;
    }
    return s;
}

bool DateEntry::step(State &s, QChar c) const
{
    if (s.current >= parts_.size())
        return false;
    QString &text = s.texts[s.current];
    const DatePart part = parts_[s.current];
    const bool named = part == DatePart::Month && !text.isEmpty() && text.front().isLetter();
    if (c.isDigit()) {
        if (named) { // a number after a month's name begins the next part
            if (monthByName(text, locale_) == 0)
                return false;
            ++s.current;
            s.closedByLength = false;
            return step(s, c);
        }
        const QString next = text + c;
        const int value = next.toInt();
        const int most = part == DatePart::Day ? 31 : part == DatePart::Month ? 12 : 9999;
        if (part != DatePart::Year && (value > most || (next.size() == 2 && value == 0)))
            return false;
        text = next;
        s.closedByLength = part == DatePart::Year ? next.size() == 4 : next.size() == 2 || value * 10 > most;
    } else if (c.isLetter()) {
        if (part != DatePart::Month || !monthNames_ || (!text.isEmpty() && !named))
            return false;
        const QString next = (text + c).toLower();
        bool begins = false;
        for (const QStringList &forms : monthNames(locale_))
            for (const QString &name : forms)
                begins = begins || name.startsWith(next);
        if (!begins)
            return false;
        text = next;
        s.closedByLength = isWholeName(next, locale_);
    } else if (isSeparator(c)) {
        if (text.isEmpty()) {
            // Only the separator after a part its length closed is passed over.
            const bool after = s.closedByLength;
            s.closedByLength = false;
            return after;
        }
        if (named ? monthByName(text, locale_) == 0 : text.toInt() == 0 && part != DatePart::Year)
            return false;
        s.closedByLength = false;
        ++s.current;
        return true;
    } else {
        return false;
    }
    if (s.closedByLength)
        ++s.current;
    return true;
}

bool DateEntry::type(QChar c)
{
    const std::optional<State> s = read(typed_ + c);
    if (!s)
        return false;
    typed_ += c;
    state_ = *s;
    return true;
}

bool DateEntry::backspace()
{
    if (typed_.isEmpty())
        return false;
    typed_.chop(1);
    state_ = *read(typed_);
    return true;
}

DatePart DateEntry::currentPart() const
{
    if (parts_.isEmpty())
        return DatePart::Day;
    return parts_[std::min<qsizetype>(state_.current, parts_.size() - 1)];
}

QDate DateEntry::shown() const
{
    return dateOf(false);
}

QDate DateEntry::result() const
{
    return dateOf(true);
}

QDate DateEntry::dateOf(bool ending) const
{
    int day = shown_.day();
    int month = shown_.month();
    int year = shown_.year();
    for (int i = 0; i < parts_.size(); ++i) {
        const QString &text = state_.texts[i];
        if (text.isEmpty())
            continue;
        switch (parts_[i]) {
        case DatePart::Day:
            day = text.toInt();
            break;
        case DatePart::Month:
            month = text.front().isLetter() ? monthByName(text, locale_) : text.toInt();
            break;
        case DatePart::Year:
            if (text.size() == 4)
                year = text.toInt();
            else if (ending && text.size() <= 2)
                year = 2000 + text.toInt();
            break;
        }
    }
    if (month < 1 || month > 12)
        month = shown_.month(); // a name not yet told apart ("ма") or a month not yet typed ("0")
    day = std::clamp(day, 1, QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

} // namespace trv
