#pragma once
// The employee lookups of one register build: find_sotr once per short name, the answer kept
// for the trips of the same employee that follow (the employees table does not change while a
// register is built).
#include "refbooks/employee.h"
#include "store/tables.h"

#include <QHash>
#include <QString>

#include <optional>

namespace trv {

class EmployeeCache
{
public:
    EmployeeCache(Tables &tables, Tsotr &lookup)
        : tables_(tables)
        , lookup_(lookup)
    {
    }

    // The employee with this short name, or nullptr when the employees table has none.
    const Tsotr *find(const QString &fiokr)
    {
        auto it = known_.constFind(fiokr);
        if (it == known_.constEnd()) {
            std::optional<Tsotr> e;
            if (find_sotr(tables_, lookup_, fiokr))
                e = lookup_;
            it = known_.insert(fiokr, e);
        }
        return it->has_value() ? &**it : nullptr;
    }

private:
    Tables &tables_;
    Tsotr &lookup_;
    QHash<QString, std::optional<Tsotr>> known_;
};

} // namespace trv
