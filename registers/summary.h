#pragma once
// The summary cost report: one detail row per trip whose sum was reported in the period (in
// personnel-number order), and the totals per department, per topic within each department,
// per topic and overall, added up in double precision.
#include "refbooks/employee.h"
#include "registers/ordered_rows.h"
#include "registers/register_params.h"
#include "store/tables.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>

namespace trv {

struct Treestr
{
    QString tabn;   // personnel number (at most 10 characters); empty when the employee is not there
    QString fio;    // the employee's short name as found; the trip's own when not there
    QString otdel;  // the trip's department
    double sum = 0; // the reported sum in rubles
    QString nomkom; // the trip's number
};

// The two kinds of totals rows: kind 1 the overall total and the department totals, kind 2
// the topic totals.
constexpr quint8 kTotalsGeneral = 1;
constexpr quint8 kTotalsTopic = 2;

struct Tit
{
    quint8 kind = kTotalsGeneral;
    QString naimit; // the printed name of the total
    QString tema;   // the topic the row was made for (not printed)
    QString otdel;  // the department; empty for the topic totals and the overall total
    double sum = 0;
};

// The names of the four totals.
QString totalTopicInDepartment(const QString &tema); // "в т.ч. по теме " + topic
QString totalDepartment();                           // "Всего по подразделению:"
QString totalTopic(const QString &tema);             // "Всего по теме " + topic
QString totalOverall();                              // "В с е г о:"

// The totals order: kind, then department, then name, texts in code-page order; the topic
// plays no part.
int compareTotals(const Tit &a, const Tit &b);
int compareReestr(const Treestr &a, const Treestr &b); // cmp_tabn on the personnel number

// The totals rows of one summary. Their list is host_list, which the group order also fills
// with rows of its own; owns() tells the two apart.
class TotalsRows
{
public:
    void reset(TSortList &host_list);
    // Adds `sum` to the row (kind, otdel, naimit), creating it in order when it is absent.
    void add(TSortList &host_list, quint8 kind, const QString &otdel, const QString &naimit, const QString &tema,
             double sum);
    bool owns(const void *item) const;

private:
    struct Key
    {
        quint8 kind;
        QString otdel;
        QString naimit;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &k, size_t seed = 0) { return qHashMulti(seed, k.kind, k.otdel, k.naimit); }
    };
    std::deque<Tit> rows_;
    QHash<Key, Tit *> index_;
    QSet<const void *> members_;
};

// Fills the register list with the detail rows and host_list with the totals of the period
// (trips counted by the day their sum was reported; with OnlyMonth, only trips that started in
// that month of any year).
void BuildSummary(Tables &tables, Tsotr &lookup, const RegisterParams &params, OrderedRows<Treestr> &details,
                  TSortList &registerList, TotalsRows &totals, TSortList &host_list);

} // namespace trv
