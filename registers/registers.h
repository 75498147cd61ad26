#pragma once
// The three registers over the run: their parameters, their rows, the value providers of
// their templates and the user datasets that walk the rows. Attached to the report host, it
// gives the host's components rep_gur, rep_reestr, rep_itog and rep_spis their providers and
// datasets.
#include "platform/report/engine.h"
#include "refbooks/employee.h"
#include "registers/journal.h"
#include "registers/register_params.h"
#include "registers/summary.h"
#include "registers/unreported.h"
#include "store/sort_list.h"
#include "store/tables.h"

#include <QHash>
#include <QString>

#include <optional>

namespace trv {

class TF_fr;

class Registers
{
public:
    explicit Registers(Tables &tables);
    Registers(const Registers &) = delete;
    Registers &operator=(const Registers &) = delete;

    // Registers the providers and datasets with the host's register components; the summary's
    // totals go into the host's host_list.
    void attach(TF_fr &host);

    RegisterParams params;
    // The rows of the last journal, in the journal order.
    TSortList JournalList;
    // The register list: the detail rows of the last summary or the rows of the last list of
    // trips without a report, in personnel-number order.
    TSortList registerList;

    void BuildJournal();
    // Needs attach(): the totals go into host_list.
    void BuildSummary();
    void BuildUnreported();

    std::optional<report::Value> rep_gurGetValue(const QString &name) const;
    std::optional<report::Value> rep_reestrGetValue(const QString &name) const;
    std::optional<report::Value> rep_spisGetValue(const QString &name) const;

    // The user datasets, by their names in the templates.
    report::UserDataset frUserDataset7(); // JournalList, keeps the current row
    report::UserDataset frUserDataset1(); // the summary's detail rows
    report::UserDataset frUserDataset2(); // the summary's totals; frUserDataset6 shares it
    report::UserDataset frUserDataset3(); // the trips without a report

    // The rows at the cursors; nullptr past the end or when the list holds another register's rows.
    const Treestr *reestrRow() const;
    const Tit *totalsRow() const;
    const Tspis *spisRow() const;

    // Every row of the last register built, in its order (for the export to a spreadsheet).
    QList<const Tgur *> journalRows() const;
    QList<const Treestr *> reestrRows() const;
    QList<const Tit *> totalsRows() const;
    QList<const Tspis *> spisRows() const;

private:
    template<typename Row> using Getter = report::Value (*)(const Registers &r, const Row *row);
    static const QHash<QString, Getter<Tgur>> &gurNames();
    static const QHash<QString, Getter<Treestr>> &reestrNames();
    static const QHash<QString, Getter<Tit>> &itogNames();
    static const QHash<QString, Getter<Tspis>> &spisNames();

    Tables &tables_;
    Tsotr lookup_; // the registers' own employee lookups: the editor's current employee stays
    TSortList *host_list_ = nullptr;
    OrderedRows<Tgur> journalRows_;
    OrderedRows<Treestr> reestrRows_;
    OrderedRows<Tspis> spisRows_;
    TotalsRows totals_;

    int cursor7_ = 0;
    const Tgur *current7_ = nullptr;
    int cursor1_ = 0; // the detail cursor
    int cursor2_ = 0; // the totals cursor, shared by frUserDataset2 and frUserDataset6
    int cursor3_ = 0;
};

} // namespace trv
