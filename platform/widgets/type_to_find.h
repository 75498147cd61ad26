#pragma once
// Finding an entry of a list by typing: each printable key refines the search and shows the
// first entry from the current one on that contains it; Down and Up go to the next and the
// previous such entry, Backspace takes the last character back, Escape or a pause of two seconds
// ends the search. The widget that owns it says how to find an entry and, if it wants, shows
// the search as it changes.
#include <QString>
#include <QTimer>

#include <functional>

class QKeyEvent;

namespace trv {

class TypeToFind
{
public:
    // Shows the entry that contains `search` from `from` on (step -1: backwards); false when
    // none does, and then nothing changes.
    using Find = std::function<bool(const QString &search, int from, int step)>;
    // Called after the search text changed (also when it ended).
    using Changed = std::function<void()>;

    explicit TypeToFind(Find find, Changed changed = {});

    // Takes a key meant for the search; false leaves the key to the widget (and ends a search
    // that was running). `current` is the entry shown now (negative: none).
    bool keyPress(QKeyEvent *event, int current);
    void end();

    const QString &text() const { return search_; }
    // How long a pause ends the search.
    static constexpr int kPauseMs = 2000;

private:
    Find find_;
    Changed changed_;
    QString search_;
    QTimer pause_;
};

} // namespace trv
