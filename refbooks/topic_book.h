#pragma once
// What the topics dialog does, without its widgets: the list of topics, the pending operation
// and the writes through tema_apply.
#include "refbooks/dialog_state.h"
#include "store/tables.h"

#include <QList>
#include <QString>

#include <utility>

namespace trv {

class Messages;

struct TopicLine
{
    QString kod;
    QString naim;
    friend bool operator==(const TopicLine &, const TopicLine &) = default;
};

class TopicBook
{
public:
    TopicBook(Tables &tables, Messages &messages);

    // Reads every topic; nothing pending.
    void load();
    // Reads the topics again (another clerk changed the table); what is pending stays. False
    // when the list is as it was.
    bool reload();

    // The list's lines, kept sorted by the code as text (locale order, case-sensitive); lines
    // with the same code keep the order of their names.
    const QList<TopicLine> &lines() const { return lines_; }
    int rowOfName(const QString &naim) const; // -1 when no line has exactly this name

    EditMode editMode() const { return edit_mode_; }
    const TopicLine &old() const { return old_; }

    void beginAdd();
    // With a line selected: pending change. False (nothing changes) without one.
    bool beginChange(int selected);
    // What the two fields show as the pending add or change begins: what the clerk types is
    // told apart from it (typedUnsaved()).
    void began(const QString &kod, const QString &naim) { begun_ = {kod, naim}; }
    // An add or a change is pending and the fields differ from what it began with.
    bool typedUnsaved(const QString &kod, const QString &naim) const;
    // With a line selected: asks "Удаляется запись. Вы уверены?"; on Yes removes the line and
    // the topic. Nothing pending afterwards. True when deleted.
    bool remove(int selected);

    // Refused: on a shared base the topic was changed by another clerk since the change began,
    // its name is already a topic's, or the server did not take the write; told, and the add or
    // change stays pending with what was typed (saving again stores it).
    enum class Saved { Nothing, Skipped, Added, Changed, Refused };
    struct SaveResult
    {
        Saved outcome = Saved::Nothing;
        int row = -1; // the added or changed line's place afterwards
    };
    // "Сохранить": the pending add of (kod, naim), or the change of the line `selected` (the
    // one selected at the moment of saving) to them. Nothing pending afterwards.
    SaveResult save(int selected, const QString &kod, const QString &naim);
    // "Выход": with an add or a change pending asks "Не сохранены проведенные изменения.
    // Сохранить?"; Yes saves as save() does, No drops it; `answeredYes` tells which.
    SaveResult leave(int selected, const QString &kod, const QString &naim, bool *answeredYes = nullptr);
    // Before the fields show another line or are emptied (another line chosen, "Удалить"): with
    // typed, unsaved values asks "Не сохранены проведенные изменения. Сохранить?"; Yes saves as
    // save() does (a change goes to the line `selected`, the one it was typed for), No drops
    // the pending operation. Without typed values nothing is asked and nothing changes. `keep`
    // tells that the typed values stay, still pending: the save was refused.
    SaveResult settle(int selected, const QString &kod, const QString &naim, bool &keep, bool *answeredYes = nullptr);

private:
    QList<TopicLine> stored();
    // A write the table refused: Refused with `mode` pending again on a shared base, else Skipped.
    // `commitRefused`: the commit was refused (rather than the entry by the table or a check).
    SaveResult refused(EditMode mode, bool commitRefused = false);
    int insertLine(const TopicLine &line);

    Tables &tables_;
    Messages &messages_;
    QList<TopicLine> lines_;
    EditMode edit_mode_ = EditMode::None;
    TopicLine old_;
    // On a shared base, the topic's row as it was when its change began.
    QVariantList loadedRow_;
    QString changing_;
    std::pair<QString, QString> begun_;
};

} // namespace trv
