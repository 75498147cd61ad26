#pragma once
// Telling whatever shows a table that the table changed. `Tables` announces a table after every
// write (MarkTableChanged, also when a shared base's commit was refused and the rows were put
// back), every load (LoadTable, loadFromServer, the reload after a restore) and every change
// of another clerk's copy (applyRemoteChanges); code that changes a memory table by other means
// announces it itself with announce(). A listener rereads the table and shows it afresh; it
// does not need to know who changed it, nor does an announcement set a change flag or save
// anything.
//
//     class MyView : public TableListener {
//         void tableChanged(TableId id) override { if (id == TableId::Punkt) refill(); }
//     };
//     tables.changes().addListener(&view);     // and removeListener(&view) before it goes
//
//     {
//         TableChanges::Batch batch(tables.changes()); // many writes, one announcement each
//         ...
//     }
//
// Everything runs on the user-interface thread. Listeners are told in the order they were
// added; one removed while an announcement is delivered is not told, one added is told from the
// next announcement on.
#include <vector>

namespace trv {

enum class TableId;

class TableListener
{
public:
    // The table `id` changed (or was loaded afresh): show it again.
    virtual void tableChanged(TableId id) = 0;

protected:
    ~TableListener() = default;
};

class TableChanges
{
public:
    TableChanges() = default;
    TableChanges(const TableChanges &) = delete;
    TableChanges &operator=(const TableChanges &) = delete;

    // A listener is added once however often it is passed.
    void addListener(TableListener *listener);
    void removeListener(TableListener *listener);

    // Tells every listener that `id` changed, at once, or at the end of the outermost batch.
    void announce(TableId id);

    // While a batch lives, announcements are gathered and each table is announced once, in the
    // order of its first announcement, when the outermost batch ends.
    class Batch
    {
    public:
        explicit Batch(TableChanges &changes);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        TableChanges &changes_;
    };

private:
    void deliver(TableId id);

    std::vector<TableListener *> listeners_;
    std::vector<TableId> pending_;
    int batchDepth_ = 0;
};

} // namespace trv
