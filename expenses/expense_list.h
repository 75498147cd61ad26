#pragma once
// The expense documents of the advance report and the table of typical expenses they are
// picked from. The current list lives in memory for the whole run, tied to no trip; the
// typical expenses are the table kbm_rash.
#include "platform/daycount.h"
#include "platform/money.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace trv {

class Messages;
class Tables;

// One supporting document of the current list.
struct Tpos
{
    DayCount datd = 0;   // date of the document; 0 when none
    QString nomd;        // number of the document
    QString naimd;       // name of the document or expense
    Money sumd;          // amount
    bool counted = true; // counts into the total (the row's check box)

    friend bool operator==(const Tpos &, const Tpos &) = default;
};

// The run-wide state of the advance report: ExpensePositions in the order they print,
// ExpenseTotal over the counted ones (kept equal to that sum by every change made here), and
// the numbers of documents and sheets of the last printing.
class ExpenseList
{
public:
    const QList<Tpos> &ExpensePositions() const { return positions_; }
    Money ExpenseTotal() const { return total_; }
    int count() const { return int(positions_.size()); }
    const Tpos &at(int i) const { return positions_.at(i); }

    quint16 DocCount = 0;
    quint16 SheetCount = 0;

    // The report walks the positions with a 16-bit counter, so the list holds at most this many.
    static constexpr int kMaxPositions = 65535;

    // Appends a position; false (nothing added) when the list is full.
    bool append(const Tpos &p);
    // Replaces position i (ignored when out of range).
    void replace(int i, const Tpos &p);
    void remove(int i);
    void clear();
    // Sets whether position i counts; gives true when that changed it.
    bool setCounted(int i, bool counted);
    // Swaps position i with the one before (up) or after it; false at the edge.
    bool moveUp(int i);
    bool moveDown(int i);

    // ExpenseTotal: the sum of sumd over the counted positions, exact.
    void RecalcTotal();

private:
    QList<Tpos> positions_;
    Money total_;
};

// A row of kbm_rash.
struct TypicalExpense
{
    QString naim;
    Money sum;
    friend bool operator==(const TypicalExpense &, const TypicalExpense &) = default;
};

// The typical expenses in the order of the index "first" (name, then sum).
QList<TypicalExpense> typicalExpenses(Tables &tables);

// "Такая запись уже есть и добавлена не будет"
QString duplicateTypicalExpenseMessage();
// "Запись будет удалена. Вы уверены?"
QString deleteTypicalExpenseQuestion();

// Adds a typical expense unless one with the same name and sum exists (then the duplicate
// message is shown and nothing changes). A blank name does nothing. Gives true when a row was
// added and committed; a refused commit (the server away, another clerk's change, the journal's
// disk full: told through the commit failure handler) gives false and leaves the table as it was.
// The same holds for the two below.
[[nodiscard]] bool addTypicalExpense(Tables &tables, Messages &messages, const QString &naim, Money sum);
// Sets the name and sum of the row at `position` (0-based, index order). Refused with the
// duplicate message when a row already has that name and sum, the corrected row itself
// included. A blank name or a position past the end does nothing.
[[nodiscard]] bool correctTypicalExpense(Tables &tables, Messages &messages, int position, const QString &naim,
                                         Money sum);
// Deletes the row at `position` in index order (the caller has asked).
[[nodiscard]] bool deleteTypicalExpense(Tables &tables, int position);

} // namespace trv
