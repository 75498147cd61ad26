#pragma once
// A pick-only combo box that finds its entries as the clerk types: any part of an entry, any
// letter case, Ё as Е, the space a character like any other. Each key refines the search and
// shows the first entry from the current one on that contains it; Down and Up go to the next and
// the previous such entry, Backspace takes the last character back, Escape or a pause of
// two seconds ends the search. Alt+Down and F4 open the list. An editable box behaves as usual.
#include "platform/text_search.h"
#include "platform/widgets/type_to_find.h"

#include <QComboBox>

namespace trv {

class SearchComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit SearchComboBox(QWidget *parent = nullptr);

    // What has been typed since the search began; empty when no search runs.
    const QString &searchText() const { return search_.text(); }
    // How long a pause ends the search.
    static constexpr int kPauseMs = TypeToFind::kPauseMs;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Shows the entry that contains the search from `from` on (step -1: backwards); false when
    // none does, and then nothing changes.
    bool findFrom(const QString &search, int from, int step);
    void showSearch();
    const TextSearch &entries();

    TextSearch entries_;
    bool stale_ = true;
    TypeToFind search_;
};

} // namespace trv
