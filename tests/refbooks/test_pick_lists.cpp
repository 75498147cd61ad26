// Pick-list fills and the personnel-number order.
#include "refbooks/cmp_tabn.h"
#include "refbooks/pick_lists.h"
#include "store/fixed_text.h"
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
                         [](const auto &tc) { return std::string(tc.param.name); });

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
