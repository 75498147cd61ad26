// Pick-list fills, the main window's pick-lists after loads and reference dialogs, and the
// personnel-number order.
#include "refbooks/cmp_tabn.h"
#include "refbooks/pick_lists.h"
#include "refbooks/ref_apply.h"
#include "tests/support/memory_tables.h"

#include <QComboBox>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QStringList items(const QComboBox &cb)
{
    QStringList out;
    for (int i = 0; i < cb.count(); ++i)
        out.append(cb.itemText(i));
    return out;
}

struct FillCase
{
    const char *name;
    void (*fill)(Tables &, QComboBox *);
    TableId id;
    const char16_t *field;
};

class FillTest : public test::MemoryTables, public ::testing::WithParamInterface<FillCase>
{
};

// Rows come in key order whatever order they were added in; the old items, the selection and
// any typed text are gone.
TEST_P(FillTest, EmptiesTheComboThenAddsEveryKeyInIndexOrder)
{
    const FillCase &c = GetParam();
    const QString field = QString::fromUtf16(c.field);
    put(c.id, field, {u"Тверь"_s, u"Архангельск"_s, u"Москва"_s});
    for (bool editable : {true, false}) {
        QComboBox cb;
        cb.setEditable(editable);
        cb.addItems({u"старое"_s, u"прежнее"_s});
        cb.setCurrentIndex(1);
        if (editable)
            cb.setEditText(u"набранный текст"_s);
        c.fill(tables, &cb);
        EXPECT_EQ(items(cb), (QStringList{u"Архангельск"_s, u"Москва"_s, u"Тверь"_s}));
        EXPECT_EQ(cb.currentIndex(), -1) << editable;
        EXPECT_TRUE(cb.currentText().isEmpty()) << editable;
    }
    // An empty table leaves an empty combo box.
    tables.table(c.id).emptyTable();
    QComboBox cb;
    cb.addItem(u"старое"_s);
    c.fill(tables, &cb);
    EXPECT_EQ(cb.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fills, FillTest,
                         ::testing::Values(FillCase{"Punkt", &fill_punkt, TableId::Punkt, u"naim"},
                                           FillCase{"Org", &fill_org, TableId::Org, u"naim"},
                                           FillCase{"Cel", &fill_cel, TableId::Cel, u"naim"},
                                           FillCase{"Tema", &fill_tema, TableId::Tema, u"naim"},
                                           FillCase{"Prof", &fill_prof, TableId::Prof, u"dolgn"},
                                           FillCase{"Otdel", &fill_otdel, TableId::Otdel, u"otdel"}),
                         [](const auto &info) { return std::string(info.param.name); });

class MainPickListsTest : public test::MemoryTables
{
protected:
    void SetUp() override
    {
        MemoryTables::SetUp();
        put(TableId::Punkt, u"naim"_s, {u"г. Тверь"_s});
        put(TableId::Org, u"naim"_s, {u"ОАО \"Тверьмаш\""_s});
        put(TableId::Cel, u"naim"_s, {u"наладка"_s});
        put(TableId::Tema, u"naim"_s, {u"Ремонт"_s});
        put(TableId::Prof, u"dolgn"_s, {u"Инженер"_s});
        put(TableId::Otdel, u"otdel"_s, {u"Цех № 1"_s});
        for (QComboBox *cb : {&CB1, &CB2, &CB3, &CB4}) {
            cb->setEditable(true);
            cb->setEditText(u"набрано"_s);
        }
    }

    // Which of CB1..CB4 were refilled (their typed text is gone and they hold the table's rows).
    QList<bool> refilled() const
    {
        QList<bool> out;
        for (const QComboBox *cb : {&CB1, &CB2, &CB3, &CB4})
            out.append(cb->currentText().isEmpty() && cb->count() == 1);
        return out;
    }

    QComboBox CB1, CB2, CB3, CB4;
    MainPickLists lists{&CB1, &CB2, &CB3, &CB4};
};

TEST_F(MainPickListsTest, EachLoadedTableFillsItsPickList)
{
    struct Case
    {
        TableId id;
        QList<bool> refilled;
    };
    for (const Case &c :
         {Case{TableId::Sotr, {false, false, false, false}}, Case{TableId::Kom, {false, false, false, false}},
          Case{TableId::Org, {false, true, false, false}}, Case{TableId::Punkt, {true, true, false, false}},
          Case{TableId::Tema, {true, true, false, true}}, Case{TableId::Cel, {true, true, true, true}},
          Case{TableId::Prof, {true, true, true, true}}}) {
        fillPickListAfterLoad(tables, c.id, lists);
        EXPECT_EQ(refilled(), c.refilled) << int(c.id);
    }
    EXPECT_EQ(items(CB1), QStringList{u"г. Тверь"_s});
    EXPECT_EQ(items(CB2), QStringList{u"ОАО \"Тверьмаш\""_s});
    EXPECT_EQ(items(CB3), QStringList{u"наладка"_s});
    EXPECT_EQ(items(CB4), QStringList{u"Ремонт"_s});
}

TEST_F(MainPickListsTest, AllFourAtOnce)
{
    fillMainPickLists(tables, lists);
    EXPECT_EQ(refilled(), (QList<bool>{true, true, true, true}));
}

// Only the destinations and organisations dialogs refresh the main window when they close.
TEST_F(MainPickListsTest, RefreshAfterReferenceDialog)
{
    struct Case
    {
        RefKind kind;
        QList<bool> refilled;
    };
    for (const Case &c :
         {Case{RefKind::Sotr, {false, false, false, false}}, Case{RefKind::Prof, {false, false, false, false}},
          Case{RefKind::Otdel, {false, false, false, false}}, Case{RefKind::Cel, {false, false, false, false}},
          Case{RefKind::Tema, {false, false, false, false}}, Case{RefKind::Punkt, {true, false, false, false}},
          Case{RefKind::Org, {true, true, false, false}}}) {
        refreshAfterReferenceDialog(tables, c.kind, lists);
        EXPECT_EQ(refilled(), c.refilled) << int(c.kind);
    }
}

TEST(CmpTabn, PersonnelNumbersAsTextInCodePageOrder)
{
    struct Case
    {
        QString a, b;
        int result;
    };
    for (const Case &c :
         {Case{u"10"_s, u"9"_s, -1}, Case{u"9"_s, u"10"_s, 1}, Case{QString(), u"0"_s, -1}, Case{u"0"_s, QString(), 1},
          Case{QString(), QString(), 0}, Case{u"123"_s, u"123"_s, 0}, Case{u"12"_s, u"123"_s, -1},
          Case{u"0042"_s, u"42"_s, -1}, Case{u"Б1"_s, u"а1"_s, -1}, // capitals before small letters
          Case{u"Ё"_s, u"А"_s, -1},                                 // Ё before both
          Case{u"1000000"_s, u"2"_s, -1}}) {
        EXPECT_EQ(cmp_tabn(c.a, c.b), c.result) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

TEST(CmpTabn, ComparisonForSortedListsUsesTheRowsPersonnelNumber)
{
    struct Row
    {
        QString tabn;
        QString fio;
    };
    const Row ten{u"10"_s, u"Яковлев"_s}, nine{u"9"_s, u"Абрамов"_s}, nine2{u"9"_s, u"Петров"_s};
    const TSortList::Compare byTabn = cmpTabn<Row>();
    EXPECT_EQ(byTabn(&ten, &nine), -1);
    EXPECT_EQ(byTabn(&nine, &ten), 1);
    EXPECT_EQ(byTabn(&nine, &nine2), 0);

    struct FixedRow
    {
        FixedText<10> tabn;
    };
    const FixedRow a{u"10"_s}, b{u"9"_s};
    EXPECT_EQ(cmpTabn<FixedRow>()(&a, &b), -1);
    const auto byFio = cmpTabnBy<Row>([](const Row &r) { return QStringView(r.fio); });
    EXPECT_EQ(byFio(&ten, &nine), 1);
}

} // namespace
} // namespace trv
