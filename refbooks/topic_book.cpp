#include "refbooks/topic_book.h"

#include "platform/messages.h"
#include "platform/text.h"
#include "refbooks/ref_ops.h"
#include "store/server_base.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

bool lineBefore(const TopicLine &a, const TopicLine &b)
{
    const int c = compareLocale(a.kod, b.kod);
    return c != 0 ? c < 0 : compareLocale(a.naim, b.naim) < 0;
}

// The topic's row (values in field order), empty when there is none.
QVariantList storedRow(Tables &tables, const QString &naim)
{
    QVariantList out;
    MemTable &t = tables.kbm_tema;
    t.setIndexName(u"first"_s);
    if (t.isOpen() && t.findKey({QVariant(naim)}))
        for (int i = 0; i < t.fieldDefs().size(); ++i)
            out << t.value(i);
    return out;
}

} // namespace

TopicBook::TopicBook(Tables &tables, Messages &messages)
    : tables_(tables)
    , messages_(messages)
{
}

QList<TopicLine> TopicBook::stored()
{
    QList<TopicLine> lines;
    MemTable &t = tables_.kbm_tema;
    if (!t.isOpen())
        return lines;
    t.setIndexName(u"first"_s);
    const int kod = t.fieldIndex(u"kod");
    const int naim = t.fieldIndex(u"naim");
    lines.reserve(t.recordCount());
    for (t.first(); !t.eof(); t.next())
        lines.append({t.asString(kod), t.asString(naim)});
    std::stable_sort(lines.begin(), lines.end(), lineBefore);
    return lines;
}

void TopicBook::load()
{
    edit_mode_ = EditMode::None;
    lines_ = stored();
}

bool TopicBook::reload()
{
    QList<TopicLine> lines = stored();
    if (lines == lines_)
        return false;
    lines_ = std::move(lines);
    return true;
}

int TopicBook::rowOfName(const QString &naim) const
{
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_.at(i).naim == naim)
            return i;
    return -1;
}

int TopicBook::insertLine(const TopicLine &line)
{
    const auto at = std::upper_bound(lines_.begin(), lines_.end(), line, lineBefore);
    const int i = int(at - lines_.begin());
    lines_.insert(i, line);
    return i;
}

void TopicBook::beginAdd()
{
    edit_mode_ = EditMode::Add;
}

bool TopicBook::beginChange(int selected)
{
    if (selected < 0 || selected >= lines_.size())
        return false;
    edit_mode_ = EditMode::Change;
    changing_ = lines_.at(selected).naim;
    loadedRow_ = tables_.isShared() ? storedRow(tables_, changing_) : QVariantList();
    return true;
}

bool TopicBook::remove(int selected)
{
    if (selected < 0 || selected >= lines_.size())
        return false;
    edit_mode_ = EditMode::Delete;
    const bool yes = messages_.question(deleteQuestion(lines_.at(selected).naim));
    edit_mode_ = EditMode::None;
    if (!yes)
        return false;
    old_ = lines_.takeAt(selected);
    if (!tema_apply(tables_, messages_, kRefOpDelete, old_.naim, old_.kod, old_.naim) && tables_.lastCommitRefused()) {
        // Refused and told: the topic is still in the table, and so in the list.
        lines_.insert(selected, old_);
        return false;
    }
    return true;
}

TopicBook::SaveResult TopicBook::save(int selected, const QString &kod, const QString &naim)
{
    const EditMode mode = edit_mode_;
    edit_mode_ = EditMode::None;
    if (mode == EditMode::Add) {
        if (naim.trimmed().isEmpty())
            return {Saved::Skipped};
        if (rowOfName(naim) >= 0) {
            messages_.information(duplicateMessage(u"Тема"_s, naim));
            return refused(EditMode::Add);
        }
        if (!tema_apply(tables_, messages_, kRefOpAdd, QString(), kod, naim))
            return refused(EditMode::Add, tables_.lastCommitRefused());
        return {Saved::Added, insertLine({kod, naim})};
    }
    if (mode == EditMode::Change) {
        if (tables_.server() && !loadedRow_.isEmpty()) {
            const QVariantList now = storedRow(tables_, changing_);
            if (now != loadedRow_) {
                messages_.error(tables_.server()->changedMeanwhile(TableId::Tema, loadedRow_));
                loadedRow_ = now;
                edit_mode_ = EditMode::Change;
                return {Saved::Refused};
            }
            // The topic's line may have moved or lost its selection as the list followed.
            if (selected < 0 || selected >= lines_.size() || lines_.at(selected).naim != changing_)
                selected = rowOfName(changing_);
        }
        if (selected < 0 || selected >= lines_.size())
            return {Saved::Skipped};
        old_ = lines_.at(selected);
        if (naim != old_.naim && rowOfName(naim) >= 0) {
            messages_.information(duplicateMessage(u"Тема"_s, naim));
            return refused(EditMode::Change);
        }
        // A topic missing from the table is reported and its line still changed; one the
        // table refused keeps its line.
        const bool written = tema_apply(tables_, messages_, kRefOpChange, old_.naim, kod, naim);
        if (!written && tables_.kbm_tema.findKey({QVariant(old_.naim)}))
            return refused(EditMode::Change, tables_.lastCommitRefused());
        lines_.removeAt(selected);
        return {Saved::Changed, insertLine({kod, naim})};
    }
    return {Saved::Nothing};
}

TopicBook::SaveResult TopicBook::refused(EditMode mode, bool commitRefused)
{
    // The clerk was told why. On a shared base the typing stays for another try (the server may
    // be back, or the name another clerk took meanwhile corrected), and so it does after a commit
    // a base in files refused (the journal's disk full); the table's own refusal in a base in
    // files drops it as before.
    if (!tables_.isShared() && !commitRefused)
        return {Saved::Skipped};
    edit_mode_ = mode;
    return {Saved::Refused};
}

TopicBook::SaveResult TopicBook::leave(int selected, const QString &kod, const QString &naim, bool *answeredYes)
{
    if (answeredYes)
        *answeredYes = false;
    if (edit_mode_ != EditMode::Add && edit_mode_ != EditMode::Change)
        return {Saved::Nothing};
    if (messages_.question(unsavedQuestion())) {
        if (answeredYes)
            *answeredYes = true;
        return save(selected, kod, naim);
    }
    edit_mode_ = EditMode::None;
    return {Saved::Nothing};
}

bool TopicBook::typedUnsaved(const QString &kod, const QString &naim) const
{
    return (edit_mode_ == EditMode::Add || edit_mode_ == EditMode::Change) && std::pair(kod, naim) != begun_;
}

TopicBook::SaveResult TopicBook::settle(int selected, const QString &kod, const QString &naim, bool &keep,
                                        bool *answeredYes)
{
    keep = false;
    if (answeredYes)
        *answeredYes = false;
    if (!typedUnsaved(kod, naim))
        return {Saved::Nothing};
    if (!messages_.question(unsavedQuestion())) {
        edit_mode_ = EditMode::None;
        return {Saved::Nothing};
    }
    if (answeredYes)
        *answeredYes = true;
    const SaveResult r = save(selected, kod, naim);
    keep = r.outcome == Saved::Refused;
    return r;
}

} // namespace trv
