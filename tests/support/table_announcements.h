#pragma once
// Hears what a Tables announces (Tables::changes()): records every table announced and, when
// given a reaction, runs it for each, the way the main window's lists follow the tables.
#include "store/tables.h"

#include <QList>

#include <functional>
#include <utility>

namespace trv::test {

class TableAnnouncements final : public TableListener
{
public:
    explicit TableAnnouncements(Tables &tables, std::function<void(TableId)> react = {})
        : tables_(tables)
        , react_(std::move(react))
    {
        tables_.changes().addListener(this);
    }
    ~TableAnnouncements() { tables_.changes().removeListener(this); }
    TableAnnouncements(const TableAnnouncements &) = delete;
    TableAnnouncements &operator=(const TableAnnouncements &) = delete;

    // How often `id` was announced.
    int count(TableId id) const { return int(heard.count(id)); }

    QList<TableId> heard;

private:
    void tableChanged(TableId id) override
    {
        heard.append(id);
        if (react_)
            react_(id);
    }

    Tables &tables_;
    std::function<void(TableId)> react_;
};

} // namespace trv::test
