// The announcements of changed tables: which operations of Tables announce, batches, and
// listeners that come and go.
#include "store/tables.h"
#include "tests/support/fixture_base.h"
#include "tests/support/table_announcements.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// A write (MarkTableChanged) and a load announce their table; saving and closing do not.
TEST(TableChanges, WritesAndLoadsAnnounceSavesAndClosesDoNot)
{
    DataFolder data;
    Tables &t = data.tables();
    TableAnnouncements heard(t);
    EXPECT_TRUE(t.MarkTableChanged(TableId::Punkt));
    EXPECT_TRUE(t.MarkTableChanged(TableId::Punkt));
    ASSERT_FALSE(t.LoadTable(TableId::Cel).has_value());
    EXPECT_TRUE(t.SaveChangedTables(730).isEmpty());
    t.CloseAllTables();
    EXPECT_EQ(heard.heard, (QList<TableId>{TableId::Punkt, TableId::Punkt, TableId::Cel}));
}

// A table whose file is damaged is announced too: it is loaded empty, and what shows it must
// show it empty.
TEST(TableChanges, AFailedLoadAnnounces)
{
    DataFolder data;
    {
        QFile f(data.path(TableId::Org));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a table");
    }
    TableAnnouncements heard(data.tables());
    EXPECT_TRUE(data.tables().LoadTable(TableId::Org).has_value());
    EXPECT_EQ(heard.heard, QList<TableId>{TableId::Org});
}

// In a batch each table is announced once, in the order of its first announcement, when the
// outermost batch ends; a listener reads the tables as they are by then.
TEST(TableChanges, BatchAnnouncesEachTableOnceAtItsEnd)
{
    DataFolder data;
    Tables &t = data.tables();
    TableAnnouncements heard(t);
    {
        const TableChanges::Batch outer(t.changes());
        EXPECT_TRUE(t.MarkTableChanged(TableId::Sotr));
        {
            const TableChanges::Batch inner(t.changes());
            EXPECT_TRUE(t.MarkTableChanged(TableId::Tema));
            EXPECT_TRUE(t.MarkTableChanged(TableId::Sotr));
        }
        EXPECT_TRUE(heard.heard.isEmpty()) << "the inner batch delivers nothing";
        t.changes().announce(TableId::Kom);
    }
    EXPECT_EQ(heard.heard, (QList<TableId>{TableId::Sotr, TableId::Tema, TableId::Kom}));
    EXPECT_TRUE(t.MarkTableChanged(TableId::Tema));
    EXPECT_EQ(heard.heard.size(), 4) << "after the batch, at once again";
}

// Listeners are told in the order they were added, each once; one removed while an
// announcement is delivered is not told any more.
TEST(TableChanges, ListenersComeAndGo)
{
    DataFolder data;
    TableChanges &changes = data.tables().changes();
    QStringList told;
    std::unique_ptr<TableAnnouncements> second;
    TableAnnouncements first(data.tables(), [&](TableId) {
        told << u"first"_s;
        second.reset();
    });
    second = std::make_unique<TableAnnouncements>(data.tables(), [&](TableId) { told << u"second"_s; });
    changes.addListener(&first);
    changes.announce(TableId::Punkt);
    EXPECT_EQ(told, QStringList{u"first"_s});
    changes.removeListener(&first);
    changes.announce(TableId::Punkt);
    EXPECT_EQ(told, QStringList{u"first"_s});
}

} // namespace
} // namespace trv::test
