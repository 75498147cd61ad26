// The add, delete and change routines of the reference books: messages, change flags, and
// what they leave untouched.
#include "refbooks/ref_apply.h"
#include "refbooks/ref_ops.h"
#include "store/trip.h"
#include "tests/support/memory_tables.h"
#include "tests/support/table_announcements.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

struct RefList
{
    const char *name;
    RefKind kind;
    TableId id;
    QString field;
};

const RefList kLists[] = {
    {"Employees", RefKind::Sotr, TableId::Sotr, u"fiokr"_s},
    {"Destinations", RefKind::Punkt, TableId::Punkt, u"naim"_s},
    {"Organisations", RefKind::Org, TableId::Org, u"naim"_s},
    {"Topics", RefKind::Tema, TableId::Tema, u"naim"_s},
    {"Purposes", RefKind::Cel, TableId::Cel, u"naim"_s},
    {"Professions", RefKind::Prof, TableId::Prof, u"dolgn"_s},
    {"Departments", RefKind::Otdel, TableId::Otdel, u"otdel"_s},
};

const RefList &listOf(RefKind kind)
{
    for (const RefList &l : kLists) {
        if (l.kind == kind)
            return l;
    }
    std::abort();
}

class RefOpsTest : public test::MemoryTables
{
protected:
    static Tsotr employee(const QString &fiokr, const QString &dolgn = u"Инженер"_s)
    {
        return {fiokr, QString(fiokr + u" полностью"_s), u"17"_s, dolgn, u"Цех № 1"_s};
    }

    // The write routine of the list: sotr_apply, tema_apply, or ref_apply for the others.
    bool apply(RefKind kind, RefOp op, const QString &key, const QString &value)
    {
        if (kind == RefKind::Sotr)
            return sotr_apply(tables, messages, op, key, employee(value));
        if (kind == RefKind::Tema)
            return tema_apply(tables, messages, op, key, u"7"_s, value);
        return ref_apply(tables, messages, kind, op, key, value);
    }

    bool anyFlag() const
    {
        for (int i = 0; i < kTableCount; ++i) {
            if (tables.isChanged(TableId(i)))
                return true;
        }
        return false;
    }
};

struct MissingCase
{
    const char *name;
    RefKind kind;
    RefOp op;
    bool flagSet;
};

class MissingRowTest : public RefOpsTest, public ::testing::WithParamInterface<MissingCase>
{
};

TEST_P(MissingRowTest, ShowsTheMessageWithTheKeyAndLeavesTheTable)
{
    const MissingCase &c = GetParam();
    const RefList &l = listOf(c.kind);
    put(l.id, l.field, {u"Имеющаяся запись"_s});
    ASSERT_FALSE(anyFlag());

    const QString key = u"Удаленная запись"_s;
    EXPECT_FALSE(apply(c.kind, c.op, key, u"Новое значение"_s));
    ASSERT_EQ(messages.count(), 1);
    const QString expected =
        (c.op == kRefOpDelete ? u"Отсутствует удаляемая запись "_s : u"Отсутствует корректируемая запись "_s) + key;
    EXPECT_EQ(messages.last().text, expected);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_EQ(messages.last().icon, MessageIcon::Error);
    EXPECT_EQ(column(l.id, l.field), QStringList{u"Имеющаяся запись"_s});
    EXPECT_EQ(tables.isChanged(l.id), c.flagSet);
    for (int i = 0; i < kTableCount; ++i) {
        if (TableId(i) != l.id) {
            EXPECT_FALSE(tables.isChanged(TableId(i)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingRowTest,
    ::testing::Values(MissingCase{"EmployeeDeleteSetsFlag", RefKind::Sotr, kRefOpDelete, true},
                      MissingCase{"EmployeeChangeSetsNoFlag", RefKind::Sotr, kRefOpChange, false},
                      MissingCase{"TopicDeleteSetsFlag", RefKind::Tema, kRefOpDelete, true},
                      MissingCase{"TopicChangeSetsNoFlag", RefKind::Tema, kRefOpChange, false},
                      MissingCase{"DestinationDelete", RefKind::Punkt, kRefOpDelete, true},
                      MissingCase{"OrganisationDelete", RefKind::Org, kRefOpDelete, true},
                      MissingCase{"PurposeDelete", RefKind::Cel, kRefOpDelete, true},
                      MissingCase{"ProfessionDelete", RefKind::Prof, kRefOpDelete, true},
                      MissingCase{"DepartmentDelete", RefKind::Otdel, kRefOpDelete, true},
                      MissingCase{"DestinationChangeStillSetsFlag", RefKind::Punkt, kRefOpChange, true},
                      MissingCase{"DepartmentChangeStillSetsFlag", RefKind::Otdel, kRefOpChange, true}),
    [](const auto &tc) { return std::string(tc.param.name); });

class EveryListTest : public RefOpsTest, public ::testing::WithParamInterface<RefList>
{
};

// Add, rename, delete through the list's routine: each write is made, in key order, and marks
// the list's table.
TEST_P(EveryListTest, AddChangeDelete)
{
    const RefList &l = GetParam();
    ASSERT_TRUE(apply(l.kind, kRefOpAdd, QString(), u"Тверь"_s));
    ASSERT_TRUE(apply(l.kind, kRefOpAdd, QString(), u"Архангельск"_s));
    EXPECT_TRUE(tables.isChanged(l.id));
    EXPECT_EQ(column(l.id, l.field), (QStringList{u"Архангельск"_s, u"Тверь"_s}));

    ASSERT_TRUE(apply(l.kind, kRefOpChange, u"Тверь"_s, u"Астрахань"_s));
    EXPECT_EQ(column(l.id, l.field), (QStringList{u"Архангельск"_s, u"Астрахань"_s}));

    ASSERT_TRUE(apply(l.kind, kRefOpDelete, u"Архангельск"_s, QString()));
    EXPECT_EQ(column(l.id, l.field), QStringList{u"Астрахань"_s});
    EXPECT_TRUE(messages.empty());
}

// A key that the unique index already holds is refused and reported, never passed off as done.
TEST_P(EveryListTest, TakenKeyIsRefusedAndReported)
{
    const RefList &l = GetParam();
    put(l.id, l.field, {u"Тверь"_s, u"Ока"_s});
    struct Case
    {
        RefOp op;
        QString key;
    };
    for (const Case &c : {Case{kRefOpAdd, QString()}, Case{kRefOpChange, u"Ока"_s}}) {
        messages.clear();
        EXPECT_FALSE(apply(l.kind, c.op, c.key, u"Тверь"_s)) << int(c.op);
        ASSERT_EQ(messages.count(), 1) << int(c.op);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_FALSE(messages.last().text.isEmpty());
        EXPECT_EQ(tables.table(l.id).state(), MemTable::State::Browse);
        EXPECT_EQ(column(l.id, l.field), (QStringList{u"Ока"_s, u"Тверь"_s})) << int(c.op);
    }
    // The employees and topics routines mark nothing that did not change; ref_apply marks
    // its table in every outcome.
    const bool ownRoutine = l.kind == RefKind::Sotr || l.kind == RefKind::Tema;
    EXPECT_EQ(tables.isChanged(l.id), !ownRoutine);
}

// The dialogs keep a typed text as it was typed while the table holds it cut to the width:
// the uncut text still finds the row.
TEST_P(EveryListTest, KeyLongerThanTheFieldFindsTheStoredRow)
{
    const RefList &l = GetParam();
    const QString typed = QString(260, u'ю');
    ASSERT_TRUE(apply(l.kind, kRefOpAdd, QString(), typed));
    const int width = tables.table(l.id).findField(l.field)->size;
    EXPECT_EQ(column(l.id, l.field), QStringList{typed.left(width)});
    ASSERT_TRUE(apply(l.kind, kRefOpChange, typed, u"Короткое"_s));
    ASSERT_TRUE(apply(l.kind, kRefOpDelete, u"Короткое"_s, QString()));
    EXPECT_TRUE(column(l.id, l.field).isEmpty());
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, EveryListTest, ::testing::ValuesIn(kLists),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(RefOpsTest, EmployeeChangePutsAllFiveFieldsAndCanRename)
{
    ASSERT_TRUE(sotr_apply(tables, messages, kRefOpAdd, QString(), employee(u"Иванов И.И."_s)));
    const Tsotr changed{u"Иванов И.П."_s, u"Иванов Иван Петрович"_s, u"0099"_s, u"Мастер"_s, u"Цех № 2"_s};
    ASSERT_TRUE(sotr_apply(tables, messages, kRefOpChange, u"Иванов И.И."_s, changed));
    ASSERT_EQ(tables.kbm_sotr.recordCount(), 1);
    tables.kbm_sotr.first();
    EXPECT_EQ(SotrFromRow(tables.kbm_sotr), changed);
}

TEST_F(RefOpsTest, TopicChangePutsCodeAndName)
{
    ASSERT_TRUE(tema_apply(tables, messages, kRefOpAdd, QString(), QString(), u"Ремонт"_s));
    ASSERT_TRUE(tema_apply(tables, messages, kRefOpChange, u"Ремонт"_s, u"12"_s, u"Монтаж"_s));
    EXPECT_EQ(column(TableId::Tema, u"kod"_s), QStringList{u"12"_s});
    EXPECT_EQ(column(TableId::Tema, u"naim"_s), QStringList{u"Монтаж"_s});
    EXPECT_TRUE(tables.isChanged(TableId::Tema));
}

TEST_F(RefOpsTest, FieldApplySetsNoFlagItself)
{
    for (RefOp op : {kRefOpAdd, kRefOpChange, kRefOpDelete}) {
        const QString key = op == kRefOpAdd ? QString() : u"Тверь"_s;
        EXPECT_TRUE(field_apply(tables.kbm_punkt, messages, op, u"naim", u"Тверь"_s, key)) << int(op);
    }
    EXPECT_TRUE(column(TableId::Punkt, u"naim"_s).isEmpty());
    EXPECT_FALSE(anyFlag());
}

TEST_F(RefOpsTest, RefApplyOfEmployeesOrTopicsDoesNothing)
{
    for (RefKind kind : {RefKind::Sotr, RefKind::Tema, RefKind(2), RefKind(9)})
        EXPECT_FALSE(ref_apply(tables, messages, kind, kRefOpAdd, QString(), u"Х"_s));
    EXPECT_EQ(tables.kbm_sotr.recordCount() + tables.kbm_tema.recordCount(), 0);
    EXPECT_FALSE(anyFlag());
    EXPECT_TRUE(messages.empty());
}

// A write announces its table whenever it sets the change flag, after the row is written, so
// that what shows the table (CB3 after each purpose) reads it as it now is: the plain lists in
// every outcome, employees and topics not after a change that found no row.
TEST_F(RefOpsTest, WritesAnnounceTheirTableWithTheChangeFlag)
{
    for (const RefList &l : kLists) {
        SCOPED_TRACE(l.name);
        QList<QStringList> seen;
        test::TableAnnouncements heard(tables, [&](TableId) { seen.append(column(l.id, l.field)); });
        apply(l.kind, kRefOpAdd, QString(), u"наладка"_s);
        apply(l.kind, kRefOpChange, u"нет такой"_s, u"монтаж"_s);
        apply(l.kind, kRefOpDelete, u"нет такой"_s, QString());
        apply(l.kind, kRefOpChange, u"наладка"_s, u"приемка"_s);
        apply(l.kind, kRefOpDelete, u"приемка"_s, QString());
        const bool listOnly = l.kind != RefKind::Sotr && l.kind != RefKind::Tema;
        const QStringList added{u"наладка"_s};
        QList<QStringList> expected{added};
        if (listOnly)
            expected.append(added);
        expected << added << QStringList{u"приемка"_s} << QStringList{};
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(heard.heard, QList<TableId>(expected.size(), l.id));
    }
}

// References are copied into trips and employees, never linked: renaming or deleting an entry
// leaves them as they were.
TEST_F(RefOpsTest, RenamingAReferenceEntryLeavesTripsAndEmployees)
{
    put(TableId::Punkt, u"naim"_s, {u"г. Тверь"_s});
    put(TableId::Cel, u"naim"_s, {u"наладка"_s});
    put(TableId::Prof, u"dolgn"_s, {u"Инженер"_s});
    put(TableId::Otdel, u"otdel"_s, {u"Цех № 1"_s});
    ASSERT_TRUE(sotr_apply(tables, messages, kRefOpAdd, QString(), employee(u"Иванов И.И."_s)));
    ASSERT_TRUE(sotr_apply(tables, messages, kRefOpAdd, QString(), employee(u"Петров П.П."_s)));
    Tkom k;
    k.fiokr = u"Иванов И.И."_s;
    k.otdel = u"Цех № 1"_s;
    k.punktorgp = u"г. Тверь"_s;
    k.punkts = u"г. Тверь"_s;
    k.cel = u"наладка"_s;
    k.datn = toDayCount(QDate(2024, 5, 6));
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, k, 0));

    auto snapshot = [this] {
        QList<Tsotr> sotr;
        for (tables.kbm_sotr.first(); !tables.kbm_sotr.eof(); tables.kbm_sotr.next())
            sotr.append(SotrFromRow(tables.kbm_sotr));
        tables.kbm_kom.first();
        return std::pair{sotr, TripFromRow(tables.kbm_kom)};
    };
    const auto before = snapshot();

    ASSERT_TRUE(ref_apply(tables, messages, RefKind::Punkt, kRefOpChange, u"г. Тверь"_s, u"г. Тверь (Россия)"_s));
    ASSERT_TRUE(ref_apply(tables, messages, RefKind::Cel, kRefOpChange, u"наладка"_s, u"пусконаладка"_s));
    ASSERT_TRUE(ref_apply(tables, messages, RefKind::Prof, kRefOpChange, u"Инженер"_s, u"Инженер-механик"_s));
    ASSERT_TRUE(ref_apply(tables, messages, RefKind::Otdel, kRefOpDelete, u"Цех № 1"_s, QString()));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(column(TableId::Prof, u"dolgn"_s), QStringList{u"Инженер-механик"_s});
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace trv
