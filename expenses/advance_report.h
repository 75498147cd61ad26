#pragma once
// The filled advance report (form No. АО-1, component fr_avansvar): its values for one trip
// and the current expense list, the dataset that walks the positions on the reverse side, and
// the reading of the report's two number fields.
#include "expenses/expense_list.h"
#include "platform/report/engine.h"
#include "settings/settings.h"
#include "store/advances.h"
#include "store/trip.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Tables;

// The dataset of the reverse side's rows.
QString advanceReportDatasetName(); // "frUserDataset8"

// The values of fr_avansvar for `trip` and the expense list. The employee's personnel number
// and position are looked up once, when the object is made. The object must outlive every
// preparation of the component it is attached to.
class AdvanceReport
{
public:
    AdvanceReport(const ExpenseList &expenses, const Tkom &trip, Tables &tables, const Settings &settings);

    // fr_avansvarGetValue: answers the names of the report (exactly as written) and leaves
    // every other name to the engine.
    std::optional<report::Value> fr_avansvarGetValue(const QString &name) const;
    // The names answered, for checks against the template.
    static QStringList valueNames();

    // The dataset: a 16-bit cursor over the positions, counted or not.
    void first();
    void next();
    bool eof() const;

    // The provider and the dataset for the component, which registers them:
    //   fr_avansvar.setValueProvider(values.valueProvider());
    //   fr_avansvar.setDataset(advanceReportDatasetName(), values.dataset());
    report::ValueProvider valueProvider();
    report::UserDataset dataset();

    const ExpenseList &expenses() const { return expenses_; }
    const Tkom &trip() const { return trip_; }
    const Settings &settings() const { return settings_; }
    const QString &tabn() const { return tabn_; }
    const QString &dolgn() const { return dolgn_; }
    // The settlement block: the employee's balance from earlier trips, this trip's payments and
    // the expense list's total; not filled when there is neither an advance nor a balance.
    const Settlement &settlement() const { return settlement_; }
    quint16 cursor() const { return cursor_; }
    const Tpos *current() const { return current_; }

private:
    const ExpenseList &expenses_;
    Tkom trip_;
    const Settings &settings_;
    QString tabn_;
    QString dolgn_;
    Settlement settlement_;
    quint16 cursor_ = 0;
    const Tpos *current_ = nullptr;
};

// An amount as the money side's documents print it, whatever the system's number settings:
// two decimals after ",", groups of three digits parted by a space ("1 234,50").
QString rublesText(Money m);

// The amount in words as the form prints it: AmountInWords of the whole rubles with its first
// letter in upper case ("Одна тысяча двести шестьдесят пять", "Ноль").
QString capitalisedAmountInWords(Money total);

// A number of documents or sheets typed for the report: empty text leaves `value` as it is;
// digits up to 65535 set it; anything else gives the Russian message and leaves it.
struct CountField
{
    bool ok = true;
    QString error;
};
CountField readCountField(const QString &text, const QString &what, quint16 &value);

} // namespace trv
