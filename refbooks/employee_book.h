#pragma once
// What the employees dialog does, without its widgets: the list of short names, the pending
// operation, the check of the fields and the writes through sotr_apply.
#include "refbooks/dialog_state.h"
#include "refbooks/employee.h"
#include "store/tables.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Messages;

// The five fields of the dialog as they stand; a pick-list with no entry chosen is nullopt.
struct EmployeeFields
{
    QString fiokr;
    QString fio;
    QString tabn;
    std::optional<QString> dolgn;
    std::optional<QString> otdel;

    bool operator==(const EmployeeFields &) const = default;
};

// "Не все данные введены! Сохранение не будет выполнено."
QString incompleteEmployeeMessage();

// The fields in the order of the check.
enum class EmployeeField { Fiokr, Fio, Tabn, Dolgn, Otdel };
// The first field that the check finds empty; nullopt when all are filled.
std::optional<EmployeeField> firstMissingEmployeeField(const EmployeeFields &fields);
// The message above with the empty field named after it: "… Не заполнено поле «Табельный номер»."
QString incompleteEmployeeMessage(EmployeeField missing);

// The three texts are non-empty after trimming and both pick-lists have an entry chosen.
// The texts are stored as they stand: trimming only serves the test.
bool employeeFieldsComplete(const EmployeeFields &fields);

class EmployeeBook
{
public:
    EmployeeBook(Tables &tables, Messages &messages, Tsotr &cur_sotr);

    // Reads the short name of every employee into the list; nothing pending.
    void load();
    // Reads the list again (another clerk changed the table); what is pending stays. False when
    // the list is as it was.
    bool reload();

    // The list's lines, kept sorted by the locale order, case-sensitive (as the table's index).
    const QStringList &names() const { return names_; }
    int rowOf(const QString &fiokr) const; // -1 when no line has exactly this text

    EditMode editMode() const { return edit_mode_; }
    const QString &oldFiokr() const { return oldFiokr_; }
    // The shown employee.
    const Tsotr &shown() const { return cur_sotr_; }

    // A line selected: looks the employee up (find_sotr). Pending stays as it is.
    const Tsotr &select(int row);

    // An add begins with the five fields empty.
    void beginAdd();
    // The selected line's employee becomes the one changed; false (nothing changes) without one.
    // The dialog then tells what the fields show (began()).
    bool beginChange(int row);
    // What the fields show as the pending add or change begins, or as the dialog shows another
    // employee meanwhile: what the clerk types is told apart from it (typedUnsaved()).
    void began(const EmployeeFields &shown) { begun_ = shown; }
    // An add or a change is pending and the fields differ from what it began with.
    bool typedUnsaved(const EmployeeFields &fields) const;

    // With a line selected and nothing pending: asks "Удаляется запись. Вы уверены?" and on Yes
    // removes the line and the employee's row. Nothing is pending afterwards. True when deleted.
    bool remove(int row);

    enum class Saved {
        Incomplete, // the check failed: its message was shown and the operation stays pending
        Nothing,    // nothing was pending
        Skipped,    // a short name that another line has: nothing written, nothing shown
        Added,
        Changed,
        // On a shared base the write was refused (another clerk changed the employee since the
        // change began or has the short name, or the server did not take it): told, and the add
        // or change stays pending with what was typed.
        Refused,
    };
    struct SaveResult
    {
        Saved outcome = Saved::Nothing;
        int row = -1; // the added or changed line's place in the list afterwards
    };
    // "Сохранить": the check, then the pending add or change. On a shared base a change of an
    // employee that another clerk changed since the change began is told (who and when) and
    // stays pending (Refused), with what was typed; saving again stores it.
    SaveResult save(const EmployeeFields &fields);
    // "Выход": with an add or a change pending asks "Не сохранены проведенные изменения.
    // Сохранить?"; Yes saves as save() does, No drops it.
    SaveResult leave(const EmployeeFields &fields);
    // Before the fields are replaced by something else ("Добавить", "Изменить", another line
    // chosen): with typed, unsaved values asks "Не сохранены проведенные изменения.
    // Сохранить?"; Yes saves as save() does, No drops the pending operation. Without typed
    // values nothing is asked and nothing changes. `keep` tells that the typed values stay, still
    // pending: the save failed its check or was refused.
    SaveResult settle(const EmployeeFields &fields, bool &keep);

private:
    QStringList stored();
    // A write the table refused: Refused with `mode` pending again on a shared base, else Skipped.
    // `commitRefused`: the commit was refused (rather than the entry by the table or a check).
    SaveResult refused(EditMode mode, bool commitRefused = false);
    int insertName(const QString &fiokr);

    Tables &tables_;
    Messages &messages_;
    Tsotr &cur_sotr_;
    QStringList names_;
    EditMode edit_mode_ = EditMode::None;
    QString oldFiokr_;
    EmployeeFields begun_;
    // On a shared base, the changed employee's row as it was when the change began: another
    // clerk's change that arrived meanwhile is not overwritten unseen.
    QVariantList loadedRow_;
};

} // namespace trv
