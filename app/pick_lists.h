#pragma once
// The one owner of what the main window shows of the reference tables: the pick-lists CB1
// (destinations), CB2 (organisations), CB3 (purposes), CB4 (topics) and the employee list LV1.
// It listens to the tables' announcements (store/table_changes.h): the reference dialogs, the
// import, the restore and changes from elsewhere only write tables, and these lists follow.
#include "store/table_changes.h"
#include "store/tables.h"

#include <vector>

class QComboBox;

namespace trv {

class EmployeeList;

// The main window's four pick-lists.
struct MainPickLists
{
    QComboBox *CB1 = nullptr; // destinations
    QComboBox *CB2 = nullptr; // organisations
    QComboBox *CB3 = nullptr; // purposes
    QComboBox *CB4 = nullptr; // topics
};

class PickLists final : public TableListener
{
public:
    // Listens to `tables` from now until it is destroyed (before the tables).
    PickLists(Tables &tables, const MainPickLists &lists, EmployeeList &LV1);
    ~PickLists();
    PickLists(const PickLists &) = delete;
    PickLists &operator=(const PickLists &) = delete;

    // Fills what shows `id` from its table now (a fill clears what was picked or typed there);
    // a table the main window does not show fills nothing.
    void refill(TableId id);

    // While a reference command's dialog is open, the destinations, organisations and employees
    // of the main window keep what they show; when the last deferral ends, those announced
    // meanwhile, and those named by include(), are refilled. Purposes and topics follow each
    // announcement even then.
    class Deferral
    {
    public:
        explicit Deferral(PickLists &lists);
        ~Deferral();
        Deferral(const Deferral &) = delete;
        Deferral &operator=(const Deferral &) = delete;

        // Refill `id` at the end whether it was announced or not.
        void include(TableId id);

    private:
        PickLists &lists_;
    };

private:
    void tableChanged(TableId id) override;
    static bool deferrable(TableId id);

    Tables &tables_;
    MainPickLists lists_;
    EmployeeList &LV1_;
    int deferrals_ = 0;
    std::vector<TableId> deferred_;
};

} // namespace trv
