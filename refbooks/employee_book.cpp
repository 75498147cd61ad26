#include "refbooks/employee_book.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "refbooks/ref_ops.h"
#include "store/server_base.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

Tsotr sotrFromFields(const EmployeeFields &f)
{
    Tsotr s;
    s.fiokr = f.fiokr;
    s.fio = f.fio;
    s.tabn = f.tabn;
    s.dolgn = f.dolgn.value_or(QString());
    s.otdel = f.otdel.value_or(QString());
    return s;
}

// The employee's row (values in field order), empty when there is none.
QVariantList storedRow(Tables &tables, const QString &fiokr)
{
    QVariantList out;
    MemTable &t = tables.kbm_sotr;
    t.setIndexName(u"first"_s);
    if (t.isOpen() && t.findKey({QVariant(fiokr)}))
        for (int i = 0; i < t.fieldDefs().size(); ++i)
            out << t.value(i);
    return out;
}

} // namespace

QString incompleteEmployeeMessage()
{
    return u"Не все данные введены! Сохранение не будет выполнено."_s;
}

bool employeeFieldsComplete(const EmployeeFields &f)
{
    return !firstMissingEmployeeField(f).has_value();
}

std::optional<EmployeeField> firstMissingEmployeeField(const EmployeeFields &f)
{
    if (f.fiokr.trimmed().isEmpty())
        return EmployeeField::Fiokr;
    if (f.fio.trimmed().isEmpty())
        return EmployeeField::Fio;
    if (f.tabn.trimmed().isEmpty())
        return EmployeeField::Tabn;
    if (!f.dolgn.has_value())
        return EmployeeField::Dolgn;
    if (!f.otdel.has_value())
        return EmployeeField::Otdel;
    return std::nullopt;
}

QString incompleteEmployeeMessage(EmployeeField missing)
{
    static const QString captions[] = {u"Фамилия, И.,О."_s, u"Сотрудник"_s, u"Табельный номер"_s,
                                       u"Наименование профессии (должности)"_s, u"Структурное подразделение"_s};
    return incompleteEmployeeMessage() + u" Не заполнено поле «%1»."_s.arg(captions[int(missing)]);
}

EmployeeBook::EmployeeBook(Tables &tables, Messages &messages, Tsotr &cur_sotr)
    : tables_(tables)
    , messages_(messages)
    , cur_sotr_(cur_sotr)
{
}

QStringList EmployeeBook::stored()
{
    QStringList names;
    MemTable &t = tables_.kbm_sotr;
    if (!t.isOpen())
        return names;
    t.setIndexName(u"first"_s);
    const int f = t.fieldIndex(u"fiokr");
    names.reserve(t.recordCount());
    for (t.first(); !t.eof(); t.next())
        names.append(t.asString(f));
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return compareLocale(a, b) < 0; });
    return names;
}

void EmployeeBook::load()
{
    edit_mode_ = EditMode::None;
    names_ = stored();
}

bool EmployeeBook::reload()
{
    QStringList names = stored();
    if (names == names_)
        return false;
    names_ = std::move(names);
    return true;
}

int EmployeeBook::rowOf(const QString &fiokr) const
{
    return int(names_.indexOf(fiokr));
}

int EmployeeBook::insertName(const QString &fiokr)
{
    return int(insertSorted(names_, fiokr));
}

const Tsotr &EmployeeBook::select(int row)
{
    if (row >= 0 && row < names_.size())
        find_sotr(tables_, cur_sotr_, names_.at(row));
    return cur_sotr_;
}

void EmployeeBook::beginAdd()
{
    edit_mode_ = EditMode::Add;
    begun_ = EmployeeFields{};
}

bool EmployeeBook::beginChange(int row)
{
    if (row < 0 || row >= names_.size())
        return false;
    select(row);
    oldFiokr_ = names_.at(row);
    edit_mode_ = EditMode::Change;
    loadedRow_ = tables_.isShared() ? storedRow(tables_, oldFiokr_) : QVariantList();
    return true;
}

bool EmployeeBook::remove(int row)
{
    if (row < 0 || row >= names_.size() || edit_mode_ != EditMode::None)
        return false;
    edit_mode_ = EditMode::Delete;
    const bool yes = messages_.question(deleteQuestion(names_.at(row)));
    edit_mode_ = EditMode::None;
    if (!yes)
        return false;
    oldFiokr_ = names_.takeAt(row);
    if (!sotr_apply(tables_, messages_, kRefOpDelete, oldFiokr_, Tsotr{}) && tables_.lastCommitRefused()) {
        // Refused and told: the employee is still in the table, and so in the list.
        names_.insert(row, oldFiokr_);
        return false;
    }
    // The shown employee is gone: an empty short name says that nobody is shown.
    if (cur_sotr_.fiokr == oldFiokr_)
        cur_sotr_.fiokr.clear();
    return true;
}

EmployeeBook::SaveResult EmployeeBook::save(const EmployeeFields &fields)
{
    if (const std::optional<EmployeeField> missing = firstMissingEmployeeField(fields)) {
        messages_.information(incompleteEmployeeMessage(*missing));
        return {Saved::Incomplete};
    }
    const EditMode mode = edit_mode_;
    edit_mode_ = EditMode::None;
    const Tsotr s = sotrFromFields(fields);
    switch (mode) {
    case EditMode::Add:
        if (rowOf(s.fiokr) >= 0) {
            messages_.information(duplicateMessage(u"Сотрудник"_s, s.fiokr));
            return refused(EditMode::Add);
        }
        if (!sotr_apply(tables_, messages_, kRefOpAdd, QString(), s))
            return refused(EditMode::Add, tables_.lastCommitRefused());
        return {Saved::Added, insertName(s.fiokr)};
    case EditMode::Change: {
        if (tables_.server() && !loadedRow_.isEmpty()) {
            const QVariantList now = storedRow(tables_, oldFiokr_);
            if (now != loadedRow_) {
                messages_.error(tables_.server()->changedMeanwhile(TableId::Sotr, loadedRow_));
                loadedRow_ = now;
                edit_mode_ = EditMode::Change;
                return {Saved::Refused};
            }
        }
        if (s.fiokr != oldFiokr_ && rowOf(s.fiokr) >= 0) {
            messages_.information(duplicateMessage(u"Сотрудник"_s, s.fiokr));
            return refused(EditMode::Change);
        }
        // The shown employee takes the new values only once they are in the table, so that
        // cur_sotr never holds an employee that nobody has.
        if (!sotr_apply(tables_, messages_, kRefOpChange, oldFiokr_, s))
            return refused(EditMode::Change, tables_.lastCommitRefused());
        cur_sotr_ = s;
        const int old = rowOf(oldFiokr_);
        if (old >= 0)
            names_.removeAt(old);
        return {Saved::Changed, insertName(s.fiokr)};
    }
    default:
        return {Saved::Nothing};
    }
}

EmployeeBook::SaveResult EmployeeBook::refused(EditMode mode, bool commitRefused)
{
    // The clerk was told why. On a shared base the typing stays for another try (the server may
    // be back, or the short name another clerk took meanwhile corrected), and so it does after a
    // commit a base in files refused (the journal's disk full); the table's own refusal in a base
    // in files drops it as before.
    if (!tables_.isShared() && !commitRefused)
        return {Saved::Skipped};
    edit_mode_ = mode;
    return {Saved::Refused};
}

EmployeeBook::SaveResult EmployeeBook::leave(const EmployeeFields &fields)
{
    if (edit_mode_ != EditMode::Add && edit_mode_ != EditMode::Change)
        return {Saved::Nothing};
    if (messages_.question(unsavedQuestion()))
        return save(fields);
    edit_mode_ = EditMode::None;
    return {Saved::Nothing};
}

bool EmployeeBook::typedUnsaved(const EmployeeFields &fields) const
{
    return (edit_mode_ == EditMode::Add || edit_mode_ == EditMode::Change) && fields != begun_;
}

EmployeeBook::SaveResult EmployeeBook::settle(const EmployeeFields &fields, bool &keep)
{
    keep = false;
    if (!typedUnsaved(fields))
        return {Saved::Nothing};
    if (!messages_.question(unsavedQuestion())) {
        edit_mode_ = EditMode::None;
        return {Saved::Nothing};
    }
    const SaveResult r = save(fields);
    keep = r.outcome == Saved::Incomplete || r.outcome == Saved::Refused;
    return r;
}

} // namespace trv
