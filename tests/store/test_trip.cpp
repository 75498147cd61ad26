// The trip record: reading a row, the trips-table writer, the key lookup and the topic
// translations.
#include "platform/messages.h"
#include "store/trip.h"
#include "tests/support/memory_tables.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

DayCount day(int y, int m, int d)
{
    return toDayCount(QDate(y, m, d));
}

class TripTest : public test::MemoryTables
{
protected:
    static Tkom trip(const QString &fiokr, DayCount datn)
    {
        Tkom k;
        k.fiokr = fiokr;
        k.otdel = u"Отдел кадров"_s;
        k.punktorgp = u"г. Тверь, ОАО \"Тверьмаш\""_s;
        k.punktorgk = u"Тверь, Тверьмаш"_s;
        k.punkts = u"г. Тверь"_s;
        k.orgs = u"ОАО \"Тверьмаш\""_s;
        k.srok = 5;
        k.datn = datn;
        k.datk = datn + 4;
        k.cel = u"наладка оборудования"_s;
        k.tema = u"12"_s;
        k.nomk = u"17"_s;
        return k;
    }

    void append(const Tkom &k)
    {
        Tkom copy = k;
        ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, copy, 0));
    }

    void addTopic(const QString &kod, const QString &naim)
    {
        MemTable &t = tables.kbm_tema;
        t.append();
        t.setString(u"kod", kod);
        t.setString(u"naim", naim);
        ASSERT_TRUE(t.post());
    }

    // Every trip of the table in key order, read back as records.
    static QList<Tkom> allTrips(Tables &from)
    {
        QList<Tkom> out;
        for (from.kbm_kom.first(); !from.kbm_kom.eof(); from.kbm_kom.next())
            out.append(TripFromRow(from.kbm_kom));
        return out;
    }
    QList<Tkom> allTrips() { return allTrips(tables); }

    // The same trips in tables whose change flags are all clear.
    std::unique_ptr<Tables> unmarkedCopy()
    {
        auto copy = std::make_unique<Tables>(dir.path());
        copy->kbm_kom.copyFrom(tables.kbm_kom);
        copy->kbm_kom.setIndexName(u"first"_s);
        return copy;
    }
};

TEST_F(TripTest, AppendThenReadGivesTheSameRecordAndMarksTheTable)
{
    Tkom k = trip(u"Иванов И.И."_s, day(2024, 3, 11));
    k.sum = Money::fromUnits(1234567);
    k.datot = day(2024, 3, 20) + 0.5;
    k.dat_kom = day(2024, 3, 10);
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, k, 0));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(tables.isChanged(TableId::Kom));
    ASSERT_EQ(tables.kbm_kom.recordCount(), 1);
    tables.kbm_kom.first();
    EXPECT_EQ(TripFromRow(tables.kbm_kom), k);
}

struct ReadCase
{
    const char *name;
    bool sumNull;
    qint64 sumUnits;
    DayCount datKomStored;
    qint64 expectedSum;
    DayCount expectedDatKom;
};

class TripReadTest : public TripTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(TripReadTest, SumAndCertificateDate)
{
    const ReadCase &c = GetParam();
    MemTable &t = tables.kbm_kom;
    t.append();
    t.setString(u"fiokr", u"Петров П.П."_s);
    t.setDateTime(u"datn", day(2024, 1, 9));
    if (!c.sumNull)
        t.setCurrency(u"sum", Money::fromUnits(c.sumUnits));
    t.setDateTime(u"dat_kom", c.datKomStored);
    ASSERT_TRUE(t.post());
    t.first();
    const Tkom k = TripFromRow(t);
    EXPECT_EQ(k.sum.units, c.expectedSum);
    EXPECT_EQ(k.dat_kom, c.expectedDatKom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TripReadTest,
    ::testing::Values(ReadCase{"EmptySumReadsZero", true, 0, 0, 0, 0}, ReadCase{"SumKept", false, 125000, 0, 125000, 0},
                      ReadCase{"CertificateDate31Dec2000ReadsZero", true, 0, day(2000, 12, 31), 0, 0},
                      ReadCase{"CertificateDate1Jan2001Kept", true, 0, day(2001, 1, 1), 0, day(2001, 1, 1)},
                      ReadCase{"LaterCertificateDateKept", false, 10000, day(2024, 1, 8), 10000, day(2024, 1, 8)}),
    [](const auto &tc) { return std::string(tc.param.name); });

// An older trips file: the same layout without dat_kom.
void defineOldTrips(MemTable &t)
{
    MemTable current;
    Tables::defineTable(TableId::Kom, current);
    t.clearFieldDefs();
    t.clearIndexDefs();
    for (const FieldDef &f : current.fieldDefs()) {
        if (f.name != u"dat_kom"_s)
            t.addFieldDef(f.name, f.type, f.size, f.required);
    }
    for (const IndexDef &i : current.indexDefs())
        t.addIndexDef(i.name, i.fields, i.options);
    t.createTable();
    t.setIndexName(u"first"_s);
}

TEST_F(TripTest, OlderTripsTableWithoutCertificateDate)
{
    MemTable &t = tables.kbm_kom;
    defineOldTrips(t);
    ASSERT_LT(t.fieldIndex(u"dat_kom"), 0);
    t.append();
    t.setString(u"fiokr", u"Сидоров С.С."_s);
    t.setDateTime(u"datn", day(2019, 5, 6));
    t.setString(u"nomk", u"42"_s);
    ASSERT_TRUE(t.post());
    t.first();
    const Tkom k = TripFromRow(t);
    EXPECT_EQ(k.dat_kom, 0);
    EXPECT_EQ(k.fiokr, u"Сидоров С.С."_s);
    EXPECT_EQ(k.nomk, u"42"_s);

    // The first write gives the table the current layout: the old trip is kept and the new
    // one keeps its certificate date.
    Tkom added = trip(u"Новый Н.Н."_s, day(2024, 1, 1));
    added.dat_kom = day(2024, 1, 1);
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, added, 0));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(tables.isChanged(TableId::Kom));
    EXPECT_GE(t.fieldIndex(u"dat_kom"), 0);
    const QList<Tkom> rows = allTrips();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], k);
    EXPECT_EQ(rows[1], added);
    EXPECT_EQ(FindTrip(tables, u"Сидоров С.С."_s, day(2019, 5, 6)), 1);
}

TEST_F(TripTest, LongTextsAreCutToTheirWidths)
{
    const QString long300 = QString(300, u'ж');
    Tkom k = trip(QString(40, u'Ф'), day(2024, 2, 1));
    k.punktorgp = long300;
    k.punktorgk = long300;
    k.punkts = long300;
    k.orgs = long300;
    k.nomk = u"12345678"_s;
    EXPECT_EQ(k.punktorgp.str(), long300.left(250));
    EXPECT_EQ(k.fiokr.size(), 30);
    EXPECT_EQ(k.nomk, u"123456"_s);
    EXPECT_EQ(k.punkts.size(), 300); // unbounded in the record

    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripAppend, k, 0));
    tables.kbm_kom.first();
    EXPECT_EQ(tables.kbm_kom.asString(u"punktorgp"), long300.left(250));
    const Tkom back = TripFromRow(tables.kbm_kom);
    EXPECT_EQ(back.punktorgp.str(), long300.left(250));
    EXPECT_EQ(back.punktorgk.str(), long300.left(250));
    EXPECT_EQ(back.punkts, long300.left(100));
    EXPECT_EQ(back.orgs, long300.left(150));
    EXPECT_EQ(back.fiokr.str(), QString(30, u'Ф'));
}

TEST_F(TripTest, UpdateOfAVanishedTripShowsTheMessageAndChangesNothing)
{
    append(trip(u"Иванов И.И."_s, day(2024, 3, 11)));
    const std::unique_ptr<Tables> fresh = unmarkedCopy();
    const QList<Tkom> before = allTrips(*fresh);

    // Right name, wrong old date; and right date, a name nobody has.
    struct Case
    {
        QString fiokr;
        DayCount oldDatn;
    };
    for (const Case &c : {Case{u"Иванов И.И."_s, day(2024, 3, 12)}, Case{u"Иванова И.И."_s, day(2024, 3, 11)}}) {
        messages.clear();
        Tkom k = trip(c.fiokr, day(2024, 4, 1));
        EXPECT_FALSE(WriteTrip(*fresh, messages, kWriteTripUpdate, k, c.oldDatn));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, u"Отсутствует корректируемая запись для "_s + c.fiokr);
        EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_FALSE(fresh->isChanged(TableId::Kom));
        EXPECT_EQ(allTrips(*fresh), before);
    }
}

TEST_F(TripTest, UpdateThatChangesTheStartDateMovesTheTrip)
{
    append(trip(u"Андреев А.А."_s, day(2024, 3, 1)));
    append(trip(u"Борисов Б.Б."_s, day(2024, 3, 5)));
    append(trip(u"Васильев В.В."_s, day(2024, 3, 9)));
    ASSERT_EQ(FindTrip(tables, u"Андреев А.А."_s, day(2024, 3, 1)), 1);

    Tkom k = trip(u"Андреев А.А."_s, day(2024, 3, 7));
    k.cel = u"приемка работ"_s;
    ASSERT_TRUE(WriteTrip(tables, messages, kWriteTripUpdate, k, day(2024, 3, 1)));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(tables.isChanged(TableId::Kom));

    EXPECT_EQ(FindTrip(tables, u"Андреев А.А."_s, day(2024, 3, 1)), -1);
    EXPECT_EQ(FindTrip(tables, u"Андреев А.А."_s, day(2024, 3, 7)), 2);
    EXPECT_EQ(tables.kbm_kom.asString(u"cel"), u"приемка работ"_s);
    const QList<Tkom> rows = allTrips();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].fiokr, u"Борисов Б.Б."_s);
    EXPECT_EQ(rows[1], k);
    EXPECT_EQ(rows[2].fiokr, u"Васильев В.В."_s);
}

TEST_F(TripTest, DuplicateKeyIsRefusedAndReportedNotMarked)
{
    const Tkom first = trip(u"Иванов И.И."_s, day(2024, 3, 11));
    const Tkom second = trip(u"Иванов И.И."_s, day(2024, 3, 12));
    append(first);
    append(second);
    const QList<Tkom> before = allTrips();

    // A second trip of the same employee on the same day (append), and moving the second
    // trip onto the first one's day (update).
    Tkom dup = trip(u"Иванов И.И."_s, day(2024, 3, 11));
    dup.cel = u"другая цель"_s;
    const std::unique_ptr<Tables> clean = unmarkedCopy();
    for (auto [code, oldDatn] : {std::pair{kWriteTripAppend, 0.0}, std::pair{kWriteTripUpdate, day(2024, 3, 12)}}) {
        messages.clear();
        EXPECT_FALSE(WriteTrip(*clean, messages, code, dup, oldDatn)) << int(code);
        ASSERT_EQ(messages.count(), 1) << int(code);
        EXPECT_EQ(messages.last().icon, MessageIcon::Error);
        EXPECT_FALSE(messages.last().text.isEmpty());
        EXPECT_FALSE(clean->isChanged(TableId::Kom)) << int(code);
        EXPECT_EQ(clean->kbm_kom.state(), MemTable::State::Browse) << int(code);
        EXPECT_EQ(allTrips(*clean), before) << int(code);
    }
}

TEST_F(TripTest, FindTripGivesThePositionAndLeavesTheTableOnIt)
{
    append(trip(u"Борисов Б.Б."_s, day(2024, 3, 5)));
    append(trip(u"Андреев А.А."_s, day(2024, 3, 5)));
    append(trip(u"Андреев А.А."_s, day(2024, 2, 1)));
    struct Case
    {
        QString fiokr;
        DayCount datn;
        int position;
    };
    for (const Case &c : {Case{u"Андреев А.А."_s, day(2024, 2, 1), 1}, Case{u"Андреев А.А."_s, day(2024, 3, 5), 2},
                          Case{u"Борисов Б.Б."_s, day(2024, 3, 5), 3}, Case{u"Борисов Б.Б."_s, day(2024, 2, 1), -1},
                          Case{u"Андреев"_s, day(2024, 3, 5), -1}}) {
        EXPECT_EQ(FindTrip(tables, c.fiokr, c.datn), c.position) << c.fiokr.toStdString();
        if (c.position > 0) {
            EXPECT_EQ(tables.kbm_kom.asString(u"fiokr"), c.fiokr);
            EXPECT_EQ(tables.kbm_kom.asDateTime(u"datn"), c.datn);
        }
    }
}

TEST_F(TripTest, TopicCodeAndTopicName)
{
    addTopic(QString(), u"Общехозяйственные расходы"_s);
    addTopic(u"12"_s, u"Ремонт оборудования"_s);
    addTopic(u"12"_s, u"Монтаж"_s); // codes may repeat; names come first in name order
    addTopic(u"a7"_s, u"Наладка"_s);

    struct CodeCase
    {
        QString text, code;
    };
    for (const CodeCase &c :
         {CodeCase{u"Общехозяйственные расходы"_s, u"Общехозяйственные расходы"_s},
          CodeCase{u"Командировка в Тверь"_s, u"Командировка в Тверь"_s}, CodeCase{u"Ремонт оборудования"_s, u"12"_s},
          CodeCase{u"ремонт оборудования"_s, u"ремонт оборудования"_s}, CodeCase{QString(), QString()}})
        EXPECT_EQ(TopicCode(tables, c.text), c.code) << c.text.toStdString();

    struct NameCase
    {
        QString code, name;
    };
    for (const NameCase &c : {NameCase{u"12"_s, u"Монтаж"_s}, NameCase{u"a7"_s, u"Наладка"_s},
                              NameCase{u"A7"_s, QString()}, NameCase{u"99"_s, QString()}, NameCase{u"1"_s, QString()}})
        EXPECT_EQ(TopicName(tables, c.code), c.name) << c.code.toStdString();
}

TEST(FixedText, CutsWhereCopiedInAndConcatenates)
{
    FixedText<5> t = u"Тверьмаш"_s;
    EXPECT_EQ(t, u"Тверь"_s);
    t = QStringView(u"Ока");
    EXPECT_EQ(t.str(), u"Ока"_s);
    const QString joined = u"г. "_s + t + u"!"_s;
    EXPECT_EQ(joined, u"г. Ока!"_s);
    QString appended = u"река "_s;
    appended += t;
    EXPECT_EQ(appended, u"река Ока"_s);
}

} // namespace
} // namespace trv
