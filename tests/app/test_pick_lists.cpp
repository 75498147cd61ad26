// The main window's lists of the reference books (CB1-CB4, LV1) follow the tables through their
// announcements: every writer only writes, and no combo box is handed to any of them.
#include "app/backup_commands.h"
#include "app/commands.h"
#include "app/employee_list.h"
#include "app/pick_lists.h"
#include "backup/check_dialogs.h"
#include "exchange/ref_import.h"
#include "refbooks/ref_apply.h"
#include "refbooks/ref_ops.h"
#include "settings/settings.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

QStringList items(const QComboBox &cb)
{
    QStringList out;
    for (int i = 0; i < cb.count(); ++i)
        out.append(cb.itemText(i));
    return out;
}

class PickListsTest : public ::testing::Test
{
protected:
    PickListsTest()
    {
        for (QComboBox *cb : {&CB1, &CB2, &CB3, &CB4})
            cb->setEditable(true);
        data.name(TableId::Punkt, u"г. Тверь"_s)
            .name(TableId::Org, u"ОАО \"Тверьмаш\""_s)
            .name(TableId::Cel, u"наладка"_s)
            .topic(u"Ремонт"_s, u"12"_s)
            .employee(u"Иванов И.И."_s);
        data.save();
    }

    // The lists as the main window shows them: [CB1, CB2, CB3, CB4, LV1].
    QList<QStringList> shown() const
    {
        QStringList employees;
        for (int i = 0; i < LV1.topLevelItemCount(); ++i)
            employees.append(LV1.topLevelItem(i)->text(0));
        return {items(CB1), items(CB2), items(CB3), items(CB4), employees};
    }
    void typeIntoAll()
    {
        for (QComboBox *cb : {&CB1, &CB2, &CB3, &CB4})
            cb->setEditText(u"набрано"_s);
    }
    QStringList typed() const
    {
        QStringList out;
        for (const QComboBox *cb : {&CB1, &CB2, &CB3, &CB4})
            out.append(cb->currentText());
        return out;
    }

    DataFolder data;
    MessageRecorder messages;
    QComboBox CB1, CB2, CB3, CB4;
    EmployeeList LV1{data.tables()};
    PickLists lists{data.tables(), {&CB1, &CB2, &CB3, &CB4}, LV1};
};

const QStringList kPunkt{u"г. Тверь"_s};
const QStringList kOrg{u"ОАО \"Тверьмаш\""_s};
const QStringList kCel{u"наладка"_s};
const QStringList kTema{u"Ремонт"_s};
const QStringList kSotr{u"Иванов И.И."_s};

// Loading a table fills what shows it, and only that.
TEST_F(PickListsTest, EachLoadedTableFillsItsList)
{
    struct Case
    {
        TableId id;
        QList<QStringList> shown;
    };
    const Case cases[] = {
        {TableId::Kom, {{}, {}, {}, {}, {}}},
        {TableId::Org, {{}, kOrg, {}, {}, {}}},
        {TableId::Punkt, {kPunkt, kOrg, {}, {}, {}}},
        {TableId::Tema, {kPunkt, kOrg, {}, kTema, {}}},
        {TableId::Cel, {kPunkt, kOrg, kCel, kTema, {}}},
        {TableId::Prof, {kPunkt, kOrg, kCel, kTema, {}}},
        {TableId::Sotr, {kPunkt, kOrg, kCel, kTema, kSotr}},
    };
    for (QComboBox *cb : {&CB1, &CB2, &CB3, &CB4})
        cb->clear();
    LV1.clear();
    for (const Case &c : cases) {
        ASSERT_FALSE(data.tables().LoadTable(c.id).has_value());
        EXPECT_EQ(shown(), c.shown) << int(c.id);
    }
}

// Each writer writes its table and the list that shows it follows at once, clearing what was
// typed there; the other lists keep theirs.
TEST_F(PickListsTest, EveryWriterIsFollowedByItsList)
{
    Tables &t = data.tables();
    struct Case
    {
        const char *writer;
        std::function<void()> write;
        int list; // index into shown() of the list that follows
        QStringList after;
    };
    const Case cases[] = {
        {"sotr_apply",
         [&] {
             EXPECT_TRUE(sotr_apply(t, messages, kRefOpAdd, {}, {u"Петров П.П."_s, {}, {}, {}, {}}));
         },
         4,
         {u"Иванов И.И."_s, u"Петров П.П."_s}},
        {"ref_apply destinations",
         [&] { EXPECT_TRUE(ref_apply(t, messages, RefKind::Punkt, kRefOpAdd, {}, u"г. Омск"_s)); },
         0,
         {u"г. Омск"_s, u"г. Тверь"_s}},
        {"ref_apply organisations",
         [&] { EXPECT_TRUE(ref_apply(t, messages, RefKind::Org, kRefOpDelete, u"ОАО \"Тверьмаш\""_s, {})); },
         1,
         {}},
        {"ref_apply purposes",
         [&] { EXPECT_TRUE(ref_apply(t, messages, RefKind::Cel, kRefOpChange, u"наладка"_s, u"монтаж"_s)); },
         2,
         {u"монтаж"_s}},
        {"tema_apply",
         [&] { EXPECT_TRUE(tema_apply(t, messages, kRefOpAdd, {}, u"7"_s, u"Испытания"_s)); },
         3,
         {u"Испытания"_s, u"Ремонт"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writer);
        for (TableId id : {TableId::Punkt, TableId::Org, TableId::Cel, TableId::Tema, TableId::Sotr})
            lists.refill(id);
        typeIntoAll();
        QList<QStringList> expected = shown();
        QStringList typedAfter = typed();
        expected[c.list] = c.after;
        if (c.list < 4)
            typedAfter[c.list].clear();
        c.write();
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(typed(), typedAfter);
    }
    EXPECT_TRUE(messages.empty());
}

// An import is followed once, when it is over, by every list it wrote; while a reference
// command's dialog is open, destinations, organisations and employees wait for it to close.
TEST_F(PickListsTest, ImportIsFollowedWhenTheCommandEnds)
{
    for (TableId id : {TableId::Punkt, TableId::Sotr})
        lists.refill(id);
    const std::optional<ImportPlan> punkt =
        planImport(data.tables(), RefKind::Punkt, "г. Омск\r\nг. Тула\r\n", u"пункты.csv"_s, nullptr);
    const std::optional<ImportPlan> sotr =
        planImport(data.tables(), RefKind::Sotr, "Петров П.П.;Петров Петр;5;;\r\n", u"сотрудники.csv"_s, nullptr);
    ASSERT_TRUE(punkt && sotr);
    {
        const PickLists::Deferral whileOpen(lists);
        EXPECT_EQ(applyImport(data.tables(), messages, *punkt), 2);
        EXPECT_EQ(applyImport(data.tables(), messages, *sotr), 1);
        EXPECT_EQ(items(CB1), kPunkt);
        EXPECT_EQ(LV1.topLevelItemCount(), 1);
    }
    EXPECT_EQ(items(CB1), (QStringList{u"г. Омск"_s, u"г. Тверь"_s, u"г. Тула"_s}));
    EXPECT_EQ(LV1.topLevelItemCount(), 2);
    EXPECT_TRUE(messages.empty());
}

// A restore reloads every table; each list shows the restored table, what was typed is gone.
TEST_F(PickListsTest, RestoreIsFollowedByEveryList)
{
    const QString folder = data.root() + u"copies/"_s;
    QDir().mkpath(folder);
    QWidget owner;
    CommandSet commands(&owner);
    Settings settings;
    BackupCommands backup(commands, data.tables(), messages, settings, &owner);
    backup.chooseFolder = [&] { return folder; };
    backup.N_copyClick();
    const QStringList archives = QDir(folder).entryList({u"K20*.cab"_s}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    messages.clear();

    EXPECT_TRUE(ref_apply(data.tables(), messages, RefKind::Punkt, kRefOpAdd, {}, u"г. Омск"_s));
    EXPECT_TRUE(sotr_apply(data.tables(), messages, kRefOpDelete, u"Иванов И.И."_s, {}));
    typeIntoAll();
    backup.chooseArchive = [&](const QString &) { return folder + archives.first(); };
    messages.answer(true);
    // The comparison of the archive with the base comes first: «Продолжить».
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (auto *d = qobject_cast<TF_compare *>(QApplication::activeModalWidget())) {
            poll.stop();
            d->Btn_go->click();
        }
    });
    poll.start(10);
    backup.N_backupClick();
    EXPECT_EQ(messages.count(), 1) << "only the question";
    EXPECT_EQ(shown(), (QList<QStringList>{kPunkt, kOrg, kCel, kTema, kSotr}));
    EXPECT_EQ(typed(), QStringList(4, QString()));
}

} // namespace
} // namespace trv::test
