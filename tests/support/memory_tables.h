#pragma once
// The nine tables built in memory for one test (no file is read or written), with their change
// flags clear and the index "first" current, and a message recorder for the code under test.
#include "store/tables.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace trv::test {

class MemoryTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kAllTableCount; ++i) {
            MemTable &t = tables.table(TableId(i));
            Tables::defineTable(TableId(i), t);
            t.createTable();
            ASSERT_TRUE(t.setIndexName(QStringLiteral("first")));
        }
    }

    // Rows of a one-field table, written directly (no change flag).
    void put(TableId id, const QString &field, const QStringList &values)
    {
        MemTable &t = tables.table(id);
        for (const QString &v : values) {
            t.append();
            t.setString(field, v);
            ASSERT_TRUE(t.post()) << v.toStdString();
        }
    }

    // The field's text of every row, in index order.
    QStringList column(TableId id, const QString &field)
    {
        MemTable &t = tables.table(id);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out.append(t.asString(field));
        return out;
    }

    TempDir dir; // where the tables would be saved; nothing is written there
    Tables tables{dir.path()};
    MessageRecorder messages;
};

} // namespace trv::test
