#include "store/tables.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "store/commit_journal.h"
#include "store/server_base.h"
#include "store/trip_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

constexpr TableId kAll[kAllTableCount] = {TableId::Sotr, TableId::Kom,   TableId::Punkt, TableId::Org,
                                          TableId::Tema, TableId::Cel,   TableId::Prof,  TableId::Otdel,
                                          TableId::Rash, TableId::Avans, TableId::Norm,  TableId::Kalend};
// Closing goes trips first, then the reference books, then the money side's tables.
constexpr TableId kCloseOrder[kAllTableCount] = {TableId::Kom,   TableId::Sotr,  TableId::Prof, TableId::Otdel,
                                                 TableId::Punkt, TableId::Org,   TableId::Cel,  TableId::Tema,
                                                 TableId::Rash,  TableId::Avans, TableId::Norm, TableId::Kalend};

// The shortest retention pruning uses: the settings dialog's lower bound. A shorter one typed
// into trv.ini by hand would put the cutoff near or past today and delete recent trips.
constexpr int kMinRetentionDays = 31;

constexpr int kSaveAtCreation = mtfSaveData | mtfSaveDef | mtfSaveIndexDef;
constexpr int kSaveAfterConversion = mtfSaveData | mtfSaveDef | mtfSaveIndexDef;

int idx(TableId id)
{
    return int(id);
}

const QString kFirst = u"first"_s;

QString restoreAdvice()
{
    return u" Восстановите базу данных из резервной копии."_s;
}

QString damaged(const QString &path, const QString &reason)
{
    return damagedTableFileMessage(QDir::toNativeSeparators(path), reason) + restoreAdvice();
}

bool isIntegerField(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Smallint || t == FieldType::AutoInc;
}

const IndexDef *findIndex(const MemTable &t, const QString &name)
{
    for (const IndexDef &d : t.indexDefs())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Checks that a loaded table has what the program reads from it: every field of the current
// layout with its type, and the index "first" on the same fields. The older layouts that are
// converted or read as they are pass. Gives the reason of a refusal, or an empty text.
QString checkStructure(TableId id, const MemTable &loaded)
{
    MemTable expected;
    Tables::defineTable(id, expected);
    expected.createTable();
    for (const FieldDef &f : expected.fieldDefs()) {
        const FieldDef *g = loaded.findField(f.name);
        if (!g) {
            if (id == TableId::Kom && f.name == u"dat_kom"_s)
                continue; // older trips files have no certificate date
            return u"нет поля \"%1\""_s.arg(f.name);
        }
        if (g->type == f.type)
            continue;
        if (id == TableId::Sotr && f.name == u"tabn"_s && isIntegerField(g->type))
            continue; // the older employees layout, converted on load
        return u"поле \"%1\" другого типа"_s.arg(f.name);
    }
    const IndexDef *want = findIndex(expected, kFirst);
    const IndexDef *have = findIndex(loaded, kFirst);
    if (!have)
        return u"нет индекса \"first\""_s;
    if (have->fields.compare(want->fields, Qt::CaseInsensitive) != 0)
        return u"индекс \"first\" построен по другим полям (%1)"_s.arg(have->fields);
    return QString();
}

// Positions `t` on the row holding exactly `values` (field order of the current layout); false
// when there is none.
bool findExactRow(MemTable &t, TableId id, const QVariantList &values)
{
    MemTable layout;
    Tables::defineTable(id, layout);
    layout.createTable();
    const IndexDef *first = findIndex(layout, kFirst);
    if (!first || values.size() != layout.fieldDefs().size())
        return false;
    t.setIndexName(kFirst);
    QVariantList key;
    for (const QString &name : first->fields.split(u';'))
        key << values.value(layout.fieldIndex(name.trimmed()));
    if (!t.findKey(key))
        return false;
    for (; !t.eof(); t.next()) {
        bool same = true;
        bool sameKey = true;
        for (int i = 0; i < values.size() && same; ++i) {
            const int f = t.fieldIndex(layout.fieldDefs()[i].name);
            const QVariant v = f < 0 ? QVariant() : t.value(f);
            same = v.isValid() == values[i].isValid() &&
                   (!v.isValid() || ServerBase::toParam(layout.fieldDefs()[i].type, v) ==
                                        ServerBase::toParam(layout.fieldDefs()[i].type, values[i]));
        }
        if (same)
            return true;
        for (const QString &name : first->fields.split(u';')) {
            const int f = t.fieldIndex(name.trimmed());
            const FieldType type = layout.fieldDefs()[layout.fieldIndex(name.trimmed())].type;
            sameKey = sameKey && ServerBase::toParam(type, t.value(f)) ==
                                     ServerBase::toParam(type, values.value(layout.fieldIndex(name.trimmed())));
        }
        if (!sameKey)
            break;
    }
    return false;
}

// Sets the edit buffer of `t` from values in the field order of the current layout.
void setRowValues(MemTable &t, const QVariantList &values)
{
    const QList<FieldDef> &fields = t.fieldDefs();
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (!v.isValid()) {
            t.setNull(i);
            continue;
        }
        switch (fields[i].type) {
        case FieldType::String:
            t.setString(i, v.toString());
            break;
        case FieldType::DateTime:
            t.setDateTime(i, v.toDouble());
            break;
        case FieldType::Currency:
            t.setCurrency(i,
                          v.userType() == qMetaTypeId<Money>() ? v.value<Money>() : Money::fromUnits(v.toLongLong()));
            break;
        default:
            t.setInteger(i, v.toLongLong());
        }
    }
}

// Temporary files of the archive's saves killed half-way, also of years that have no file yet.
void removeArchiveLeftovers(const QString &baseDir)
{
    const QString folder = tripArchiveFolder(baseDir);
    QStringList names;
    for (const QString &entry :
         QDir(folder).entryList({u".Командировки-*.dbm.trv-tmp-*"_s, u".Авансы-*.dbm.trv-tmp-*"_s},
                                QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.mid(1, entry.indexOf(u".trv-tmp-"_s) - 1);
        if (isArchiveFileName(name) && !names.contains(name))
            names.append(name);
    }
    for (const QString &name : names)
        removeLeftoverTemporaryFiles(folder, name);
}

} // namespace

QString Tables::checkLayout(TableId id, const MemTable &loaded)
{
    return checkStructure(id, loaded);
}

Tables::Tables(const QString &baseDir)
    : baseDir_(QDir::fromNativeSeparators(baseDir))
    , pending_(std::make_shared<QList<RowChange>>())
{
    if (!baseDir_.endsWith(u'/'))
        baseDir_ += u'/';
    journal_ = std::make_unique<CommitJournal>(baseDir_);
}

Tables::~Tables()
{
    recordChanges(false);
}

MemTable &Tables::table(TableId id)
{
    return const_cast<MemTable &>(std::as_const(*this).table(id));
}

const MemTable &Tables::table(TableId id) const
{
    switch (id) {
    case TableId::Sotr:
        return kbm_sotr;
    case TableId::Kom:
        return kbm_kom;
    case TableId::Punkt:
        return kbm_punkt;
    case TableId::Org:
        return kbm_org;
    case TableId::Tema:
        return kbm_tema;
    case TableId::Cel:
        return kbm_cel;
    case TableId::Prof:
        return kbm_prof;
    case TableId::Otdel:
        return kbm_otdel;
    case TableId::Rash:
        return kbm_rash;
    case TableId::Avans:
        return kbm_avans;
    case TableId::Norm:
        return kbm_norm;
    case TableId::Kalend:
        break;
    }
    return kbm_kalend;
}

const QString &Tables::BaseDir() const
{
    return baseDir_;
}

QString Tables::fileName(TableId id)
{
    switch (id) {
    case TableId::Sotr:
        return u"Сотрудники.dbm"_s;
    case TableId::Kom:
        return u"Командировки.dbm"_s;
    case TableId::Punkt:
        return u"Пункты.dbm"_s;
    case TableId::Org:
        return u"Организации.dbm"_s;
    case TableId::Tema:
        return u"Темы.dbm"_s;
    case TableId::Cel:
        return u"Цели.dbm"_s;
    case TableId::Prof:
        return u"Профессии(должности).dbm"_s;
    case TableId::Otdel:
        return u"Подразделения.dbm"_s;
    case TableId::Rash:
        return u"Расходы.dbm"_s;
    case TableId::Avans:
        return u"Авансы.dbm"_s;
    case TableId::Norm:
        return u"Нормы.dbm"_s;
    case TableId::Kalend:
        break;
    }
    return u"Календарь.dbm"_s;
}

QString Tables::filePath(TableId id) const
{
    return baseDir_ + fileName(id);
}

void Tables::defineTable(TableId id, MemTable &t)
{
    t.clearFieldDefs();
    t.clearIndexDefs();
    auto text = [&](const QString &name, int size) { t.addFieldDef(name, FieldType::String, size); };
    const quint8 key = ixPrimary | ixUnique;
    switch (id) {
    case TableId::Sotr:
        text(u"fiokr"_s, 30);
        text(u"fio"_s, 60);
        text(u"tabn"_s, 10);
        text(u"dolgn"_s, 70);
        text(u"otdel"_s, 50);
        t.addIndexDef(kFirst, u"fiokr"_s, key);
        break;
    case TableId::Kom:
        text(u"fiokr"_s, 30);
        text(u"otdel"_s, 50);
        text(u"punktorgp"_s, 250);
        text(u"punktorgk"_s, 250);
        text(u"punkts"_s, 100);
        text(u"orgs"_s, 150);
        t.addFieldDef(u"srok"_s, FieldType::Smallint);
        t.addFieldDef(u"datn"_s, FieldType::DateTime);
        t.addFieldDef(u"datk"_s, FieldType::DateTime);
        text(u"cel"_s, 200);
        text(u"tema"_s, 40);
        t.addFieldDef(u"sum"_s, FieldType::Currency);
        t.addFieldDef(u"datot"_s, FieldType::DateTime);
        text(u"nomk"_s, 6);
        t.addFieldDef(u"dat_kom"_s, FieldType::DateTime);
        t.addIndexDef(kFirst, u"datn;fiokr"_s, key);
        break;
    case TableId::Punkt:
    case TableId::Org:
        text(u"naim"_s, 100);
        t.addIndexDef(kFirst, u"naim"_s, key);
        break;
    case TableId::Tema:
        text(u"kod"_s, 10);
        text(u"naim"_s, 40);
        t.addIndexDef(kFirst, u"naim"_s, key);
        break;
    case TableId::Cel:
        text(u"naim"_s, 200);
        t.addIndexDef(kFirst, u"naim"_s, key);
        break;
    case TableId::Prof:
        text(u"dolgn"_s, 70);
        t.addIndexDef(kFirst, u"dolgn"_s, key);
        break;
    case TableId::Otdel:
        text(u"otdel"_s, 50);
        t.addIndexDef(kFirst, u"otdel"_s, key);
        break;
    case TableId::Rash:
        t.addFieldDef(u"kod"_s, FieldType::AutoInc);
        text(u"naim"_s, 200);
        t.addFieldDef(u"sum"_s, FieldType::Currency);
        t.addIndexDef(kFirst, u"naim;sum"_s, ixNone);
        t.addIndexDef(QString(), u"kod"_s, key);
        break;
    case TableId::Avans:
        // One row per payment of a trip (the trip's key and the payment's number): the advance
        // issued from the cash desk, the remainder paid back, or the overspending paid out.
        text(u"fiokr"_s, 30);
        t.addFieldDef(u"datn"_s, FieldType::DateTime);
        t.addFieldDef(u"npl"_s, FieldType::Smallint);
        t.addFieldDef(u"vid"_s, FieldType::Smallint);
        t.addFieldDef(u"sum"_s, FieldType::Currency);
        t.addFieldDef(u"datv"_s, FieldType::DateTime);
        text(u"nomko"_s, 10);
        t.addIndexDef(kFirst, u"fiokr;datn;npl"_s, key);
        break;
    case TableId::Norm:
        // The general norms (an empty destination) within Russia (zagr 0) and abroad (zagr 1),
        // and the exceptions by destination.
        text(u"punkt"_s, 100);
        t.addFieldDef(u"zagr"_s, FieldType::Smallint);
        t.addFieldDef(u"sut"_s, FieldType::Currency);
        t.addFieldDef(u"kvart"_s, FieldType::Currency);
        t.addFieldDef(u"odnodn"_s, FieldType::Smallint);
        t.addIndexDef(kFirst, u"punkt;zagr"_s, key);
        break;
    case TableId::Kalend:
        // A day whose kind differs from the rule: a day off moved onto a weekday (vid 1) or a
        // weekend made a working day (vid 0).
        t.addFieldDef(u"data"_s, FieldType::DateTime);
        t.addFieldDef(u"vid"_s, FieldType::Smallint);
        text(u"prim"_s, 100);
        t.addIndexDef(kFirst, u"data"_s, key);
        break;
    }
}

QList<TableProblem> Tables::CreateMissingTables()
{
    return CreateMissingTables(QList<TableId>(std::begin(kAll), std::end(kAll)));
}

QList<TableId> Tables::moneySideTables()
{
    return {TableId::Avans, TableId::Norm, TableId::Kalend};
}

QList<TableProblem> Tables::CreateMissingTables(const QList<TableId> &ids)
{
    QList<TableProblem> problems;
    if (!makePrivateFolder(baseDir_)) {
        problems.append(
            {TableId::Sotr, u"Не удалось создать папку данных \"%1\"."_s.arg(QDir::toNativeSeparators(baseDir_))});
        return problems;
    }
    for (TableId id : ids) {
        // A save killed half-way leaves its complete or partial temporary file; it is never
        // a table, so it goes.
        removeLeftoverTemporaryFiles(baseDir_, fileName(id));
        if (id == TableId::Kom)
            removeArchiveLeftovers(baseDir_);
        const QString path = filePath(id);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        MemTable t(table(id).componentName());
        defineTable(id, t);
        t.createTable();
        const SaveResult r = t.saveToFile(path, kSaveAtCreation);
        if (!r)
            problems.append({id, r.error});
        t.close();
    }
    return problems;
}

std::optional<QString> Tables::LoadTable(TableId id)
{
    // Loaded or left empty, the table is shown afresh.
    const auto announce = qScopeGuard([this, id] { changes_.announce(id); });
    MemTable &t = table(id);
    const QString path = filePath(id);
    unreadable_[size_t(idx(id))] = false;
    unsavableTold_[size_t(idx(id))] = false;

    auto startEmpty = [&] {
        defineTable(id, t);
        t.createTable();
        t.setIndexName(kFirst);
        t.open();
    };

    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        // Nothing to lose: the table starts empty and its first save creates the file. A link
        // that leads nowhere is not "nothing": it is refused by the loader below and never
        // written through.
        startEmpty();
        return std::nullopt;
    }
    const LoadResult r = t.loadFromFile(path);
    if (!r) {
        unreadable_[size_t(idx(id))] = true;
        startEmpty();
        for (TableId other : kAll)
            if (!r.otherTable.isEmpty() && table(other).componentName() == r.otherTable)
                return u"Файл \"%1\" содержит таблицу из файла \"%2\", а не таблицу \"%3\": файлы переименованы или подменены. Таблица не загружена; файл оставлен без изменений."_s
                           .arg(QDir::toNativeSeparators(path), fileName(other), fileName(id)) +
                       restoreAdvice();
        return r.error + restoreAdvice();
    }
    const QString reason = checkStructure(id, t);
    if (!reason.isEmpty()) {
        unreadable_[size_t(idx(id))] = true;
        startEmpty();
        return damaged(path, reason);
    }
    t.setIndexName(kFirst);
    t.open();

    // Older layouts of the employees and professions tables are brought to the current one
    // and written back at once.
    bool convert = false;
    if (id == TableId::Sotr)
        convert = t.findField(u"tabn")->type != FieldType::String || t.findField(u"dolgn")->size < 70;
    else if (id == TableId::Prof)
        convert = t.findField(u"dolgn")->size < 70;
    if (!convert)
        return std::nullopt;

    MemTable conv(t.componentName());
    defineTable(id, conv);
    conv.createTable();
    conv.setIndexName(kFirst);
    const bool tabnIsNumber = id == TableId::Sotr && t.findField(u"tabn")->type != FieldType::String;
    for (t.first(); !t.eof(); t.next()) {
        conv.append();
        for (const FieldDef &f : conv.fieldDefs()) {
            if (tabnIsNumber && f.name == u"tabn"_s) {
                if (!t.isNull(f.name))
                    conv.setString(f.name, QString::number(t.asInteger(f.name)));
            } else {
                conv.setString(f.name, t.asString(f.name));
            }
        }
        const PostResult p = conv.post();
        if (!p) {
            conv.cancel();
            t.first();
            return u"Таблицу из файла \"%1\" не удалось привести к новому виду: %2 Таблица загружена в прежнем виде; файл оставлен без изменений."_s
                .arg(QDir::toNativeSeparators(path), p.error);
        }
    }
    t.copyFrom(conv);
    t.setIndexName(kFirst);
    t.first();
    const SaveResult s = t.saveToFile(path, kSaveAfterConversion);
    if (!s)
        return u"Таблица из файла \"%1\" приведена к новому виду, но не записана: %2"_s.arg(
            QDir::toNativeSeparators(path), s.error);
    return std::nullopt;
}

std::optional<QString> Tables::checkTableFile(TableId id, const QString &path, const QString &shownName)
{
    // Named as at load, so that a file of another table of the same shape is refused here too.
    const Tables names{QString()};
    MemTable t(names.table(id).componentName());
    // Streamed through a small window: the check holds no table in memory.
    const LoadResult r = t.checkFile(path, shownName);
    if (!r) {
        for (int other = 0; other < kTableCount; ++other)
            if (!r.otherTable.isEmpty() && names.table(TableId(other)).componentName() == r.otherTable)
                return u"Файл \"%1\" содержит таблицу из файла \"%2\", а не таблицу \"%3\": файлы переименованы или подменены."_s
                    .arg(shownName, fileName(TableId(other)), fileName(id));
        return r.error;
    }
    const QString reason = checkStructure(id, t);
    if (!reason.isEmpty())
        return u"Файл таблицы \"%1\" поврежден или имеет неизвестный формат: %2."_s.arg(shownName, reason);
    return std::nullopt;
}

std::optional<QString> Tables::SaveTable(TableId id, int retentionDays)
{
    bool written = false;
    return saveTable(id, retentionDays, written);
}

std::optional<QString> Tables::saveTable(TableId id, int retentionDays, bool &written)
{
    written = false;
    const QString path = filePath(id);
    if (unreadable_[size_t(idx(id))])
        return u"Таблица %1 не сохранена: ее файл \"%2\" не удалось прочитать при загрузке, и он оставлен без изменений, чтобы не потерять данные. Восстановите базу данных из резервной копии."_s
            .arg(table(id).componentName(), QDir::toNativeSeparators(path));
    MemTable &t = table(id);
    t.cancel();
    QStringList archiveProblems;
    QList<int> unarchivedYears;
    AdvanceArchiveOutcome advances;
    // The payments take part only when the advances table is what its file holds.
    const bool withAdvances = id == TableId::Kom && kbm_avans.isOpen() && !unreadable_[size_t(idx(TableId::Avans))];
    if (id == TableId::Kom) {
        // The old trips and their payments go to the archive first and leave their tables only
        // once it holds them; the payments leave theirs after the trips table is written.
        const DayCount cutoff = toDayCount(today()) - std::max(retentionDays, kMinRetentionDays);
        TripArchiveOutcome archived = archiveTripsBefore(t, cutoff, baseDir_);
        archiveProblems = archived.problems;
        unarchivedYears = archived.failedYears;
        if (withAdvances) {
            kbm_avans.cancel();
            advances = archiveAdvancesBefore(kbm_avans, t, cutoff, baseDir_, unarchivedYears);
            archiveProblems += advances.problems;
            for (int y : std::as_const(advances.failedYears))
                if (!unarchivedYears.contains(y))
                    unarchivedYears.append(y);
        }
        pruneArchived(cutoff, unarchivedYears);
    }
    t.pack();
    const SaveResult r = t.saveToFile(path, mtfSaveAll);
    if (!r)
        return (archiveProblems << r.error).join(u"\n"_s);
    written = true;
    if (id == TableId::Kom) {
        lastArchivedUnsettled_ += advances.unsettled;
        removeArchivedAdvanceRows(advances.archived);
        archiveProblems += removeArchivedDuplicates(t, baseDir_, unarchivedYears);
        if (withAdvances && restoreArchivedAdvances(
                                kbm_avans, t, baseDir_, unarchivedYears,
                                [&] {
                                    bool saved = false;
                                    if (std::optional<QString> e = saveTable(TableId::Avans, retentionDays, saved))
                                        archiveProblems.append(*e);
                                    return saved;
                                },
                                archiveProblems))
            static_cast<void>(MarkTableChanged(TableId::Avans)); // within the save: a flag, no commit
    }
    // The new file is in place, but a folder that could not be synced may lose the rename in
    // a power cut: the user is told.
    if (r.notDurable)
        archiveProblems.append(r.error);
    if (!archiveProblems.isEmpty())
        return archiveProblems.join(u"\n"_s);
    return std::nullopt;
}

QList<TableProblem> Tables::SaveChangedTables(int retentionDays)
{
    QList<TableProblem> problems;
    lastArchivedUnsettled_ = 0;
    if (server_) {
        // Every change is on the server already; what is left is the retention, done there in
        // one transaction and followed here as the other copies follow it.
        const DayCount cutoff = toDayCount(today()) - std::max(retentionDays, kMinRetentionDays);
        const int unsettled = unsettledTripsBefore(kbm_kom, kbm_avans, cutoff);
        qint64 moved = 0;
        if (std::optional<QString> e = server_->pruneTrips(cutoff, moved)) {
            problems.append({TableId::Kom, *e});
        } else if (moved > 0) {
            lastArchivedUnsettled_ = unsettled;
            applyRemoteChanges();
        }
        return problems;
    }
    // The data folder itself gone (deleted, renamed, a drive or share no longer there): one
    // message for all, and nothing is written, so no new folder appears in its place.
    if (!QFileInfo(baseDir_).isDir()) {
        QStringList unsaved;
        std::optional<TableId> first;
        for (TableId id : kAll) {
            if (!changed_[size_t(idx(id))])
                continue;
            unsaved.append(u'"' + fileName(id) + u'"');
            if (!first)
                first = id;
        }
        if (first)
            problems.append(
                {*first,
                 u"Папка данных \"%1\" не найдена: она удалена, переименована или недоступна. Изменения не сохранены в таблицах: %2. Верните папку данных на место и сохраните изменения снова."_s
                     .arg(QDir::toNativeSeparators(QDir::cleanPath(baseDir_)), unsaved.join(u", "_s))});
        return problems;
    }
    if (journalOn_ && !journaled_.isEmpty()) {
        // The journal is told which tables are about to be written: a crash among the writes
        // leaves each either as the journal found it or written with its changes, and the replay
        // tells which by the file.
        QList<TableId> writing;
        for (const QList<RowChange> &commit : std::as_const(journaled_))
            for (const RowChange &c : commit)
                if (changed_[size_t(idx(c.table))] && !writing.contains(c.table))
                    writing.append(c.table);
        // The trips table's save moves the payments of the old trips to and from the archive:
        // the advances table may be written with it.
        if (changed_[size_t(idx(TableId::Kom))] && !writing.contains(TableId::Avans))
            writing.append(TableId::Avans);
        if (std::optional<QString> e = journal_->appendFold(writing)) {
            // Nothing is written: every change stays safe in the journal.
            problems.append({writing.isEmpty() ? TableId::Kom : writing.first(), *e});
            return problems;
        }
    }
    {
        // What the save itself changes (the old trips it moves to the archive) is no clerk's
        // commit: it is not journaled.
        recordChanges(false);
        const auto resume = qScopeGuard([this] {
            pending_->clear();
            recordChanges(true);
        });
        for (TableId id : kAll) {
            if (!changed_[size_t(idx(id))])
                continue;
            bool written = false;
            const auto err = saveTable(id, retentionDays, written);
            if (err)
                problems.append({id, *err});
            if (written)
                changed_[size_t(idx(id))] = false;
        }
    }
    if (journalOn_)
        foldJournal(problems);
    return problems;
}

void Tables::foldJournal(QList<TableProblem> &problems)
{
    if (journaled_.isEmpty() && journal_->size() == 0)
        return;
    // What the tables that could not be written still owe stays in the journal, on the files as
    // they are now.
    QList<QList<RowChange>> owed;
    bool anyWritten = false;
    for (const QList<RowChange> &commit : std::as_const(journaled_)) {
        QList<RowChange> left;
        for (const RowChange &c : commit) {
            if (changed_[size_t(idx(c.table))])
                left.append(c);
            else
                anyWritten = true;
        }
        if (!left.isEmpty())
            owed.append(left);
    }
    // No table of the journal was written: it stays as it is.
    if (!anyWritten && !journaled_.isEmpty())
        return;
    const std::optional<QString> e = owed.isEmpty() ? journal_->clear() : journal_->rewrite(owed);
    if (e)
        problems.append({owed.isEmpty() ? TableId::Kom : owed.first().first().table, *e});
    else
        journaled_ = owed;
}

std::optional<QString> Tables::discardJournal()
{
    journaled_.clear();
    pending_->clear();
    return journal_->clear();
}

qint64 Tables::journalSize() const
{
    return journal_->size();
}

bool Tables::journalNeedsFolding() const
{
    return journalOn_ && journal_->size() > kJournalBound;
}

Tables::JournalOpening Tables::openJournal()
{
    JournalOpening out;
    if (server_ || journalOn_)
        return out;
    const TableChanges::Batch batch(changes_);
    const JournalContents j = readJournal(journal_->path());
    auto keepAside = [&](const QString &why) {
        const QString name = journal_->setAside();
        out.setAside = true;
        out.message =
            why +
            (name.isEmpty()
                 ? u" Журнал не удалось переименовать, и новые изменения не будут сохраняться, пока его не уберут: \"%1\"."_s
                       .arg(QDir::toNativeSeparators(journal_->path()))
                 : u" Изменения из журнала не внесены; журнал сохранен в файле \"%1\", таблицы открыты в том виде, в каком были записаны."_s
                       .arg(QDir::toNativeSeparators(name)));
        return !name.isEmpty();
    };
    bool usable = true;
    if (!j.exists) {
        // Nothing left by a crash.
    } else if (!j.error.isEmpty()) {
        usable = keepAside(j.error);
    } else if (j.commits.isEmpty()) {
        // A head written, its first record cut off: nothing was answered "written".
        if (journal_->clear())
            usable = keepAside(u"Пустой журнал изменений не удалось удалить."_s);
    } else {
        // Each table is as the journal's head found it, or was written by the fold the journal
        // names last (its changes before that fold are in the file); any other file was replaced
        // behind the journal's back.
        const TableStamps now = stampTables(baseDir_);
        QList<TableId> folded;
        bool replaced = false;
        for (TableId id : kAll) {
            if (j.stamps[size_t(idx(id))] == now[size_t(idx(id))])
                continue;
            if (j.foldAt >= 0 && j.foldTables.contains(id))
                folded.append(id);
            else
                replaced = true;
        }
        if (replaced) {
            usable = keepAside(
                u"Журнал изменений, оставшийся после аварийного завершения программы, не подходит к таблицам базы: после его записи таблицы были заменены (восстановлены из копии или скопированы)."_s);
        } else {
            QList<TableId> touched;
            QList<QList<RowChange>> kept;
            bool fits = true;
            recordChanges(false);
            for (qsizetype n = 0; n < j.commits.size() && fits; ++n) {
                QList<RemoteChange> changes;
                QList<RowChange> left;
                for (const RowChange &c : j.commits[n]) {
                    if (n < j.foldAt && folded.contains(c.table))
                        continue;
                    left.append(c);
                    if (!unreadable_[size_t(idx(c.table))])
                        changes.append(RemoteChange{c.table, c.before, c.after, false});
                }
                fits = applyLogged(changes, touched);
                if (!left.isEmpty())
                    kept.append(left);
            }
            if (!fits) {
                // Back to the tables as saved, every one the replay touched read anew.
                for (TableId id : touched)
                    LoadTable(id);
                usable = keepAside(
                    u"Журнал изменений, оставшийся после аварийного завершения программы, не подходит к таблицам базы: запись, которую он изменяет, в таблице не найдена."_s);
            } else {
                for (TableId id : touched) {
                    changed_[size_t(idx(id))] = true;
                    changes_.announce(id);
                }
                journaled_ = kept;
                std::optional<QString> e;
                if (j.foldAt >= 0) {
                    // A fold cut off by the crash: the journal is written anew on the files as
                    // they are, holding what the tables still owe.
                    e = journal_->rewrite(kept);
                } else {
                    journal_->adopt(j.validBytes, int(j.commits.size()));
                }
                out.recovered = int(j.commits.size());
                out.message =
                    u"Программа в прошлый раз была завершена аварийно. Восстановлены изменения, не записанные в таблицы: %1."_s
                        .arg(j.commits.size());
                if (j.droppedBytes > 0)
                    out.message +=
                        u" Изменение, запись которого прервал сбой, не было сохранено и отброшено (о его сохранении программа не сообщала)."_s;
                if (e) {
                    out.message += u' ' + *e;
                    usable = false;
                }
            }
        }
    }
    journalOn_ = usable;
    pending_->clear();
    recordChanges(true);
    return out;
}

void Tables::CloseAllTables()
{
    for (TableId id : kCloseOrder) {
        table(id).cancel();
        table(id).close();
    }
}

bool Tables::MarkTableChanged(TableId id)
{
    // Written, or put back after a refused commit: the table (and any other put back) is shown
    // afresh once.
    const TableChanges::Batch batch(changes_);
    changes_.announce(id);
    lastCommitRefused_ = false;
    if (server_) {
        QList<RowChange> changes;
        std::swap(changes, *pending_);
        const bool number = std::exchange(takeNumber_, false);
        takenNumber_ = 0;
        lastUndone_.clear();
        if (changes.isEmpty())
            return true;
        const ServerBase::CommitOutcome r = server_->commit(changes, number);
        if (r.ok) {
            lastCommitError_.clear();
            if (number && r.number > 0) {
                // The appended trip carries the number the server gave.
                takenNumber_ = r.number;
                recordChanges(false);
                MemTable &t = kbm_kom;
                for (const RowChange &c : changes) {
                    if (c.table != TableId::Kom || !c.before.isEmpty())
                        continue;
                    if (findExactRow(t, TableId::Kom, c.after)) {
                        t.edit();
                        t.setString(u"nomk", QString::number(r.number));
                        t.post();
                    }
                    break;
                }
                recordChanges(true);
            }
            return true;
        }
        undo(changes);
        for (TableId undone : lastUndone_)
            changes_.announce(undone);
        lastCommitRefused_ = true;
        lastCommitError_ = r.message;
        if (commitFailure_)
            commitFailure_(id, r.message, r.lost);
        return false;
    }
    if (journalOn_ && !pending_->isEmpty()) {
        QList<RowChange> changes;
        std::swap(changes, *pending_);
        lastUndone_.clear();
        if (std::optional<QString> refused = journal_->append(changes)) {
            undo(changes);
            for (TableId undone : lastUndone_)
                changes_.announce(undone);
            lastCommitRefused_ = true;
            lastCommitError_ = *refused;
            if (commitFailure_)
                commitFailure_(id, *refused, false);
            return false;
        }
        lastCommitError_.clear();
        for (const RowChange &c : changes)
            changed_[size_t(idx(c.table))] = true;
        journaled_.append(std::move(changes));
    }
    const size_t i = size_t(idx(id));
    changed_[i] = true;
    if (!unreadable_[i] || unsavableTold_[i])
        return true;
    unsavableTold_[i] = true;
    if (unsavableChange_)
        unsavableChange_(
            id,
            u"Файл таблицы \"%1\" не удалось прочитать при запуске программы, поэтому изменения в этой таблице не будут сохранены до конца работы программы. Файл оставлен без изменений, чтобы не потерять данные. Восстановите базу данных из резервной копии."_s
                .arg(QDir::toNativeSeparators(filePath(id))));
    return true;
}

void Tables::attachServer(ServerBase *server)
{
    recordChanges(false);
    server_ = server;
    pending_ = std::make_shared<QList<RowChange>>();
    if (server_)
        recordChanges(true);
}

void Tables::recordChanges(bool on)
{
    for (TableId id : kAll) {
        if (!on || (!server_ && !journalOn_)) {
            table(id).setRowObserver({});
            continue;
        }
        std::weak_ptr<QList<RowChange>> weak = pending_;
        table(id).setRowObserver([weak, id](const QVariantList &before, const QVariantList &after) {
            if (auto p = weak.lock())
                p->append(RowChange{id, before, after});
        });
    }
}

QString Tables::archiveBaseDir(QString *problem)
{
    if (!server_)
        return baseDir_;
    if (!archiveMirror_) {
        archiveMirror_ = std::make_unique<QTemporaryDir>();
        archiveStamp_.clear();
        archiveCopy_.clear();
        archiveCopiedAt_ = QDateTime();
    }
    if (!archiveMirror_->isValid())
        return baseDir_;
    const QString root = archiveMirror_->path() + u'/';
    if (archiveCopy_.isEmpty()) {
        // Until the server's archive has been read once, readers find no archive at all.
        archiveCopy_ = root + u"0/"_s;
        makePrivateFolder(archiveCopy_);
    }
    // Written again only when the server's archive changed: a read on an unchanged archive costs
    // one small query.
    QString stamp;
    std::optional<QString> e = server_->archiveStamp(stamp);
    if (!e && stamp != archiveStamp_) {
        const QString fresh = root + QString::number(++archiveCopies_) + u'/';
        makePrivateFolder(fresh);
        e = server_->exportArchive(fresh);
        if (e) {
            QDir(fresh).removeRecursively();
        } else {
            QDir(archiveCopy_).removeRecursively();
            archiveCopy_ = fresh;
            archiveStamp_ = stamp;
            archiveCopiedAt_ = trv::now();
        }
    }
    if (e && problem) {
        *problem =
            *e + u'\n' +
            (archiveCopiedAt_.isValid()
                 ? u"Показан архив командировок в том виде, в каком он был прочитан с сервера %1; более поздние изменения архива в нем не видны."_s
                       .arg(archiveCopiedAt_.toString(u"dd.MM.yyyy в hh:mm"_s))
                 : u"Архивные командировки не показаны: прочитать их с сервера еще не удавалось."_s);
    }
    return archiveCopy_;
}

std::optional<QString> Tables::loadFromServer()
{
    if (!server_)
        return u"Сервер базы данных не задан."_s;
    const TableChanges::Batch batch(changes_);
    recordChanges(false);
    const std::optional<QString> e = server_->loadAll(*this);
    pending_->clear();
    for (TableId id : kAll) {
        changed_[size_t(idx(id))] = false;
        unreadable_[size_t(idx(id))] = false;
        changes_.announce(id);
    }
    recordChanges(true);
    return e;
}

void Tables::undo(const QList<RowChange> &changes)
{
    recordChanges(false);
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        MemTable &t = table(it->table);
        if (!lastUndone_.contains(it->table))
            lastUndone_.append(it->table);
        if (it->before.isEmpty()) {
            if (findExactRow(t, it->table, it->after))
                t.remove();
        } else if (it->after.isEmpty()) {
            t.append();
            setRowValues(t, it->before);
            if (!t.post())
                t.cancel();
        } else if (findExactRow(t, it->table, it->after)) {
            t.edit();
            setRowValues(t, it->before);
            if (!t.post())
                t.cancel();
        }
    }
    pending_->clear();
    recordChanges(true);
}

bool Tables::applyLogged(const QList<RemoteChange> &changes, QList<TableId> &touched)
{
    for (const RemoteChange &c : changes) {
        if (c.reloadAll)
            return false;
        MemTable &t = table(c.table);
        if (!touched.contains(c.table))
            touched.append(c.table);
        if (c.before.isEmpty()) {
            t.append();
            setRowValues(t, c.after);
            if (!t.post()) {
                t.cancel();
                return false;
            }
        } else if (!findExactRow(t, c.table, c.before)) {
            return false;
        } else if (c.after.isEmpty()) {
            t.remove();
        } else {
            t.edit();
            setRowValues(t, c.after);
            if (!t.post()) {
                t.cancel();
                return false;
            }
        }
    }
    return true;
}

namespace {

constexpr const char *kStampFile = "stamp";

// The stamp of a local copy: what it was taken from and at which state (the last log entry it
// holds by number, time and content), one "key value" a line.
QByteArray stampText(const QString &identity, const ServerStamp &s)
{
    QByteArray out = "identity " + identity.toUtf8() + "\nposition " + QByteArray::number(s.position) + '\n';
    if (!s.entry.isEmpty())
        out += "entry " + s.entry.toUtf8() + '\n';
    for (int i = 0; i < kAllTableCount; ++i)
        out += "table " + QByteArray::number(i) + ' ' + QByteArray::number(s.counts.value(i)) + ' ' +
               QByteArray::number(s.versions.value(i)) + '\n';
    return out;
}

bool readStampText(const QByteArray &text, QString &identity, ServerStamp &s)
{
    s.counts = QList<qint64>(kAllTableCount, -1);
    s.versions = QList<qint64>(kAllTableCount, -1);
    int tables = 0;
    bool havePosition = false;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("identity ")) {
            identity = QString::fromUtf8(line.mid(9));
        } else if (line.startsWith("position ")) {
            s.position = line.mid(9).toLongLong(&havePosition);
        } else if (line.startsWith("entry ")) {
            s.entry = QString::fromUtf8(line.mid(6));
        } else if (line.startsWith("table ")) {
            const QList<QByteArray> f = line.split(' ');
            bool a = false, b = false, c = false;
            const int t = f.size() == 4 ? f[1].toInt(&a) : -1;
            if (f.size() != 4 || !a || t < 0 || t >= kAllTableCount)
                return false;
            s.counts[t] = f[2].toLongLong(&b);
            s.versions[t] = f[3].toLongLong(&c);
            if (!b || !c)
                return false;
            ++tables;
        }
    }
    // A copy taken at a log entry names it (a stamp from before it did is not trusted).
    return havePosition && tables == kAllTableCount && !identity.isEmpty() && (s.position == 0 || !s.entry.isEmpty());
}

void keepPrivate(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString Tables::serverCacheFolder()
{
    QString identity;
    if (serverCache_.isEmpty() || !server_ || server_->identity(identity))
        return {};
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(serverCache_).filePath(QString::fromLatin1(hash)) + u'/';
}

bool Tables::startFromCache()
{
    QString identity;
    if (serverCache_.isEmpty() || server_->identity(identity))
        return false;
    const QString dir = serverCacheFolder();
    QFile stampFile(dir + QString::fromLatin1(kStampFile));
    if (dir.isEmpty() || !stampFile.open(QIODevice::ReadOnly))
        return false;
    QString cachedIdentity;
    ServerStamp cached;
    if (!readStampText(stampFile.read(64 * 1024), cachedIdentity, cached) || cachedIdentity != identity)
        return false;
    // The server reads its snapshot while the files are read here.
    CatchUp c;
    bool caughtUp = false;
    std::thread server([&] { caughtUp = !server_->catchUp(cached, c); });
    bool filesRead = true;
    for (TableId id : kAll) {
        MemTable &t = table(id);
        if (!t.loadFromFile(dir + fileName(id)) || !checkStructure(id, t).isEmpty()) {
            filesRead = false;
            break;
        }
        t.setIndexName(kFirst);
    }
    server.join();
    if (!filesRead || !caughtUp || !c.reaches || c.reload)
        return false;
    QList<TableId> touched;
    if (!applyLogged(c.changes, touched))
        return false;
    // Never trusted over the server: every table holds as many rows as there, and one that no
    // entry touched has the versions it had when the copy was taken.
    for (TableId id : kAll) {
        const int i = idx(id);
        if (table(id).recordCount() != c.now.counts.value(i))
            return false;
        if (!touched.contains(id) &&
            (c.now.counts.value(i) != cached.counts.value(i) || c.now.versions.value(i) != cached.versions.value(i)))
            return false;
    }
    for (TableId id : kAll) {
        table(id).setIndexName(kFirst);
        table(id).first();
    }
    server_->takeCatchUp(c);
    return true;
}

std::optional<QString> Tables::startFromServer(bool *fromCache)
{
    if (fromCache)
        *fromCache = false;
    fromLocalCopy_ = false;
    if (!server_)
        return u"Сервер базы данных не задан."_s;
    {
        const TableChanges::Batch batch(changes_);
        recordChanges(false);
        const bool cached = startFromCache();
        pending_->clear();
        recordChanges(true);
        if (cached) {
            for (TableId id : kAll) {
                changed_[size_t(idx(id))] = false;
                unreadable_[size_t(idx(id))] = false;
                changes_.announce(id);
            }
            if (fromCache)
                *fromCache = true;
            fromLocalCopy_ = true;
            return std::nullopt;
        }
    }
    return loadFromServer();
}

bool Tables::saveServerCache()
{
    if (!server_ || serverCache_.isEmpty())
        return false;
    // The copy is of one state of the server: the log followed to its end, and no entry after it
    // in the snapshot the stamp is read from.
    QString identity;
    ServerStamp now;
    bool settled = false;
    for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
        std::optional<QString> problem;
        applyRemoteChanges(&problem);
        if (problem || server_->stampNow(now))
            return false;
        settled = now.position == server_->lastSeen();
    }
    if (!settled || server_->identity(identity))
        return false;
    for (TableId id : kAll)
        if (table(id).recordCount() != now.counts.value(idx(id)))
            return false;
    const QString dir = serverCacheFolder();
    if (dir.isEmpty() || !makePrivateFolder(dir))
        return false;
    for (const QString &d : {serverCache_, dir})
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The old stamp goes first: a copy cut off halfway is never taken for a whole one.
    const QString stampPath = dir + QString::fromLatin1(kStampFile);
    if (QFileInfo::exists(stampPath) && !QFile::remove(stampPath))
        return false;
    for (TableId id : kAll) {
        MemTable &t = table(id);
        t.cancel();
        if (!t.saveToFile(dir + fileName(id), mtfSaveAll))
            return false;
        keepPrivate(dir + fileName(id));
    }
    if (!saveFileAtomically(stampPath, stampText(identity, now)))
        return false;
    keepPrivate(stampPath);
    return true;
}

QList<TableId> Tables::applyRemoteChanges(std::optional<QString> *problem)
{
    QList<TableId> touched;
    if (!server_)
        return touched;
    // The other copies' changes come through the same announcements as this copy's own.
    const TableChanges::Batch batch(changes_);
    QList<RemoteChange> changes;
    if (auto e = server_->fetchChanges(changes)) {
        if (problem)
            *problem = e;
        return touched;
    }
    recordChanges(false);
    const bool reload = !applyLogged(changes, touched);
    recordChanges(true);
    if (reload) {
        if (auto e = loadFromServer(); e && problem)
            *problem = e;
        touched = QList<TableId>(std::begin(kAll), std::end(kAll));
    }
    for (TableId id : touched)
        changes_.announce(id);
    return touched;
}

bool Tables::isChanged(TableId id) const
{
    return changed_[size_t(idx(id))];
}

bool Tables::isUnreadable(TableId id) const
{
    return unreadable_[size_t(idx(id))];
}

bool Tables::PruneOldTrips(DayCount cutoff)
{
    MemTable &t = kbm_kom;
    const int datn = t.fieldIndex(u"datn");
    if (datn < 0 || !t.isOpen())
        return true;
    const QString keep = t.indexName();
    if (!t.setIndexName(kFirst))
        return true;
    t.first();
    while (!t.eof() && t.asDateTime(datn) < cutoff)
        t.remove();
    t.setIndexName(keep);
    t.first();

    return pruneAdvancesBefore(cutoff);
}

bool Tables::pruneAdvancesBefore(DayCount cutoff)
{
    // The advances of the trips that went: rows older than the cutoff whose trip is no longer
    // in the trips table (a trip kept for its year still has its advance).
    MemTable &a = kbm_avans;
    MemTable &t = kbm_kom;
    const int adatn = a.fieldIndex(u"datn"), afiokr = a.fieldIndex(u"fiokr");
    if (adatn < 0 || afiokr < 0 || !a.isOpen() || !t.isOpen())
        return true;
    const QString keep = t.indexName();
    t.setIndexName(kFirst);
    bool removed = false;
    for (a.first(); !a.eof();) {
        const DayCount d = a.asDateTime(adatn);
        if (d < cutoff && !t.findKey({QVariant(d), QVariant(a.asString(afiokr))})) {
            a.remove();
            removed = true;
        } else {
            a.next();
        }
    }
    a.first();
    t.setIndexName(keep);
    t.first();
    return !removed || MarkTableChanged(TableId::Avans);
}

void Tables::removeArchivedAdvanceRows(const QList<ArchivedTripKey> &trips)
{
    MemTable &a = kbm_avans;
    if (trips.isEmpty() || !a.isOpen())
        return;
    const QString keep = a.indexName();
    a.setIndexName(kFirst);
    bool removed = false;
    for (const ArchivedTripKey &k : trips) {
        if (!a.findNearest({QVariant(k.fiokr), QVariant(k.datn)}))
            continue;
        while (!a.eof() && a.asString(u"fiokr") == k.fiokr && a.asDateTime(u"datn") == k.datn) {
            a.remove();
            removed = true;
        }
    }
    a.setIndexName(keep);
    a.first();
    // Within a save, where nothing is recorded: the flag is set, nothing is committed.
    if (removed)
        static_cast<void>(MarkTableChanged(TableId::Avans));
}

void Tables::pruneArchived(DayCount cutoff, const QList<int> &keepYears)
{
    MemTable &t = kbm_kom;
    const int datn = t.fieldIndex(u"datn");
    if (datn < 0 || !t.isOpen())
        return;
    const QString keep = t.indexName();
    if (!t.setIndexName(kFirst))
        return;
    t.first();
    while (!t.eof() && t.asDateTime(datn) < cutoff) {
        if (keepYears.contains(dateFromDayCount(t.asDateTime(datn)).year()))
            t.next();
        else
            t.remove();
    }
    t.setIndexName(keep);
    t.first();
}

QString defaultBaseDir()
{
    QString root = dataRoot();
    if (!root.endsWith(u'/'))
        root += u'/';
    return root + u"Base/"_s;
}

} // namespace trv
