// Backup and restore through the real main window, its commands and its file dialogs.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/trip_editor.h"
#include "app/trip_list.h"
#include "backup/backup.h"
#include "backup/check_dialogs.h"
#include "platform/cabinet.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "refbooks/pick_lists.h"
#include "settings/settings.h"
#include "store/advances.h"
#include "store/trip.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_controls.h"
#include "tests/app/menu_keys.h"
#include "tests/app/window_under_test.h"
#include "tests/backup/cab_craft.h"
#include "tests/support/files.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// Acts on the file dialog `objectName` once it is shown modally; a dialog that does not come
// fails the test instead of waiting for a human.
void onFileDialog(const QString &objectName, std::function<void(QFileDialog *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (d && d->objectName() == objectName && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(d);
        } else if (++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            ADD_FAILURE() << "the dialog " << qPrintable(objectName) << " was not shown";
        }
    });
    timer->start(10);
}

class BackupCommandsTest : public AppFolder
{
protected:
    void SetUp() override
    {
        AppFolder::SetUp();
        folder = root() + u"copies/"_s;
        w = std::make_unique<test::WindowUnderTest>(messages, &settings);
        settings.copy_dir = u"A:\\"_s;
    }
    void TearDown() override
    {
        w.reset();
        AppFolder::TearDown();
    }

    void addName(TableId id, const QString &text, const QString &kod = QString())
    {
        MemTable &t = w->tables().table(id);
        t.append();
        t.setString(u"naim", text);
        if (!kod.isEmpty())
            t.setString(u"kod", kod);
        ASSERT_TRUE(t.post());
        EXPECT_TRUE(w->tables().MarkTableChanged(id));
    }

    // The menu backup into `folder`, chosen in the folder dialog.
    QString backupFromMenu()
    {
        QString title;
        onFileDialog(u"BackupFolderDialog"_s, [&](QFileDialog *d) {
            title = d->windowTitle();
            QDir().mkpath(folder);
            d->setDirectory(folder);
            static_cast<QDialog *>(d)->accept();
            if (d->isVisible()) {
                ADD_FAILURE() << "the folder dialog did not take " << qPrintable(folder);
                d->reject();
            }
        });
        run(Cmd::copy);
        EXPECT_EQ(title, u"Выбрать каталог для копии"_s);
        const QStringList found = listArchives(folder);
        return found.isEmpty() ? QString() : found.last();
    }

    // The restore command, choosing `archive` in the open dialog and answering the question.
    void restoreFromMenu(const QString &archive, bool yes, QString *startedIn = nullptr)
    {
        onFileDialog(u"OD"_s, [=](QFileDialog *d) {
            EXPECT_EQ(d->windowTitle(), u"Выбрать копию"_s);
            EXPECT_EQ(d->nameFilters(), QStringList{u"Файл копии (K20*.cab)"_s});
            if (startedIn)
                *startedIn = d->directory().absolutePath() + u'/';
            // As the user would: the file's name typed into the dialog's name field.
            auto *name = d->findChild<QLineEdit *>(u"fileNameEdit"_s);
            ASSERT_NE(name, nullptr);
            name->setText(archive);
            static_cast<QDialog *>(d)->accept();
            if (d->isVisible()) {
                ADD_FAILURE() << "the open dialog did not take " << qPrintable(archive);
                d->reject();
            }
        });
        messages.answer(yes);
        continueIfCompared();
        run(Cmd::backup);
    }

    // The command triggered, or chosen from the menu with the keyboard (byKeys).
    void run(Cmd id)
    {
        if (byKeys)
            chooseFromMenu(*w, w->commands().action(id));
        else
            w->commands().action(id)->trigger();
    }

    // The comparison shown before a restore of a sound archive: «Продолжить».
    void continueIfCompared(bool go = true)
    {
        // Owned by the window: a refused archive shows no comparison, and the timer goes with it.
        auto *timer = new QTimer(w.get());
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            auto *d = qobject_cast<TF_compare *>(QApplication::activeModalWidget());
            if (d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                (go ? d->Btn_go : d->Btn_cancel)->click();
            } else if (++*tries > 300) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(10);
    }

    QStringList items(QComboBox *cb) const
    {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i)
            out.append(cb->itemText(i));
        return out;
    }

    MessageRecorder messages;
    Settings settings;
    std::unique_ptr<TF_main> w;
    QString folder;
    bool byKeys = false;
};

TEST_F(BackupCommandsTest, TheThreeCommandsAreEnabledFromTheStart)
{
    for (Cmd id : {Cmd::copy, Cmd::backup, Cmd::checkcopy})
        EXPECT_TRUE(w->commands().isAvailable(id)) << int(id);
}

// A backup from the menu, changes afterwards, then a restore: the window shows the restored
// data, the pick-lists hold the restored entries with nothing picked, and the unsaved changes
// are gone.
TEST_F(BackupCommandsTest, BackupThenRestoreBringsBackTheSavedState)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    addName(TableId::Org, u"ООО \"Вектор\""_s);
    addName(TableId::Cel, u"Наладка оборудования"_s);
    addName(TableId::Tema, u"Ремонт"_s, u"12"_s);
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(settings.copy_dir, folder) << "the chosen folder replaces the setting for the run";
    EXPECT_FALSE(w->tables().isChanged(TableId::Punkt)) << "pending changes are saved before packing";

    addName(TableId::Punkt, u"Омск"_s);
    fill_punkt(w->tables(), controls(*w).CB1);
    controls(*w).CB1->setCurrentIndex(1);
    controls(*w).CB3->setCurrentIndex(0);
    controls(*w).CB4->lineEdit()->setText(u"набрано вручную"_s);
    ASSERT_EQ(items(controls(*w).CB1), (QStringList{u"Новосибирск"_s, u"Омск"_s}));

    QString startedIn;
    restoreFromMenu(archive, true, &startedIn);
    EXPECT_EQ(startedIn, folder) << "the open dialog starts in the backup folder";
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MessageIcon::Question);
    EXPECT_EQ(messages.last().caption, u"Запрос подтверждения"_s);
    EXPECT_EQ(
        messages.last().text,
        u"Все текущие данные будут утеряны и после восстановления будут загружены восстановленные данные! Вы уверены?"_s);

    EXPECT_EQ(w->tables().kbm_punkt.recordCount(), 1);
    EXPECT_EQ(items(controls(*w).CB1), QStringList{u"Новосибирск"_s});
    EXPECT_EQ(items(controls(*w).CB2), QStringList{u"ООО \"Вектор\""_s});
    EXPECT_EQ(items(controls(*w).CB3), QStringList{u"Наладка оборудования"_s});
    EXPECT_EQ(items(controls(*w).CB4), QStringList{u"Ремонт"_s});
    for (QComboBox *cb : {controls(*w).CB1, controls(*w).CB2, controls(*w).CB3, controls(*w).CB4}) {
        EXPECT_EQ(cb->currentIndex(), -1) << qPrintable(cb->objectName());
        EXPECT_TRUE(cb->currentText().isEmpty()) << qPrintable(cb->objectName());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A restore reaches the trip list through the tables' announcement, as another clerk's change
// does: the trips of the backup are listed, one added since is gone, and the trip being
// corrected stays loaded and selected, with the wording typed.
TEST_F(BackupCommandsTest, ARestoreReachesTheTripListWithACorrectionKept)
{
    const QDate day = controls(*w).DTP3->date();
    auto add = [&](const QString &fiokr) {
        Tkom trip;
        trip.fiokr = fiokr;
        trip.otdel = u"ОГТ"_s;
        trip.punktorgp = u"г. Киров"_s;
        trip.punktorgk = u"г. Киров"_s;
        trip.srok = 1;
        trip.datn = toDayCount(day);
        trip.datk = trip.datn;
        trip.cel = u"Наладка"_s;
        trip.tema = u"Ремонт"_s;
        ASSERT_TRUE(WriteTrip(w->tables(), messages, kWriteTripAppend, trip, trip.datn));
    };
    add(u"Иванов И.И."_s);
    add(u"Петров П.П."_s);
    TripList *list = controls(*w).LV2;
    QCoreApplication::processEvents();
    ASSERT_EQ(list->topLevelItemCount(), 2) << "the writes are announced, and the list follows";
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    add(u"Сидоров С.С."_s);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->topLevelItemCount(), 3);

    QTreeWidgetItem *ivanov = list->findRow(u"Иванов И.И."_s, toDayCount(day));
    list->selectOnly(ivanov);
    run(Cmd::kor);
    ASSERT_TRUE(editorOf(*w).isCorrecting());
    controls(*w).Edit_pr->setText(u"г. Вятка"_s);

    restoreFromMenu(archive, true);
    QCoreApplication::processEvents();
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s}));
    EXPECT_EQ(list->findRow(u"Иванов И.И."_s, toDayCount(day)), ivanov);
    EXPECT_TRUE(editorOf(*w).isCorrecting());
    EXPECT_EQ(controls(*w).Edit_pr->text(), u"г. Вятка"_s) << "the pick-lists are filled afresh, the wording stays";
    ASSERT_EQ(tripListOf(*w).selectedTrips().size(), 1);
    EXPECT_EQ(tripListOf(*w).selectedTrips().first().fiokr.str(), u"Иванов И.И."_s);
}

// Both commands say in the status bar what they have done, without a box to close.
TEST_F(BackupCommandsTest, BackupAndRestoreSayWhatTheyDidInTheStatusBar)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_TRUE(messages.empty());
    const QString name = QFileInfo(archive).fileName();
    EXPECT_EQ(w->statusText(),
              u"Резервная копия записана: "_s + name + u", "_s + fileSizeText(QFileInfo(archive).size()));

    restoreFromMenu(archive, true);
    EXPECT_EQ(w->statusText(), u"Восстановлено из "_s + name + u": 12 таблиц"_s);
}

// Chosen from the menu with the keyboard, as a clerk does: the menu's items pass their status
// tips on their way and the menu closes after the command, yet what the command said stays in
// the status line.
TEST_F(BackupCommandsTest, WhatTheMenuCommandsSayOutlivesTheMenu)
{
    byKeys = true;
    // The status line as the clerk sees it: the label's text while it shows.
    auto shownStatus = [this] {
        auto *line = w->statusBar()->findChild<QLabel *>(u"StatusText"_s);
        return line && line->isVisible() ? line->text() : QString();
    };
    addName(TableId::Punkt, u"Новосибирск"_s);
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    const QString name = QFileInfo(archive).fileName();
    const QString written = u"Резервная копия записана: "_s + name + u", "_s + fileSizeText(QFileInfo(archive).size());
    EXPECT_EQ(shownStatus(), written);
    browseMenu(*w, menuHolding(*w, w->commands().action(Cmd::copy)));
    EXPECT_EQ(shownStatus(), written);

    restoreFromMenu(archive, true);
    EXPECT_EQ(shownStatus(), u"Восстановлено из "_s + name + u": 12 таблиц"_s);
    browseMenu(*w, menuHolding(*w, w->commands().action(Cmd::help)));
    EXPECT_EQ(shownStatus(), u"Восстановлено из "_s + name + u": 12 таблиц"_s);
}

// An archive of the nine tables (made before the money side): the comparison names the advance
// left without its trip, the restore keeps the money side, and the status line says how many
// tables came back.
TEST_F(BackupCommandsTest, ANineTableArchiveKeepsTheMoneySide)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    EXPECT_TRUE(w->tables().SaveChangedTables(settings.srok).isEmpty());
    QList<CraftFile> nine;
    for (int i = 0; i < kTableCount; ++i)
        nine.append({Tables::fileName(TableId(i)).toUtf8(), readAll(tableFile(TableId(i)))});
    const QString archive = folder + u"K20240301-1000.cab"_s;
    QDir().mkpath(folder);
    ASSERT_TRUE(writeBytes(archive, craftCabinet(nine)));

    // Now: a trip of Петров with an advance of 5 000 rubles, which the archive does not know.
    MemTable &kom = w->tables().kbm_kom;
    kom.append();
    kom.setString(u"fiokr", u"Петров П.П."_s);
    kom.setDateTime(u"datn", toDayCount(QDate(2024, 3, 11)));
    ASSERT_TRUE(kom.post());
    EXPECT_TRUE(w->tables().MarkTableChanged(TableId::Kom));
    Tavans issued;
    issued.sum = Money::fromRubles(5000);
    EXPECT_TRUE(setTripAdvances(w->tables(), u"Петров П.П."_s, toDayCount(QDate(2024, 3, 11)), {issued}));
    EXPECT_TRUE(w->tables().SaveChangedTables(settings.srok).isEmpty());

    QString advancesLine, avansNote;
    auto *timer = new QTimer(w.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto *d = qobject_cast<TF_compare *>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        advancesLine = d->Lab_advances->isVisibleTo(d) ? d->Lab_advances->text() : QString();
        avansNote = d->LV_compare->item(int(TableId::Avans), 3)->text();
        d->Btn_go->click();
    });
    timer->start(10);
    onFileDialog(u"OD"_s, [=](QFileDialog *d) {
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(archive);
        static_cast<QDialog *>(d)->accept();
    });
    messages.answer(true);
    w->commands().action(Cmd::backup)->trigger();
    EXPECT_EQ(avansNote, u"нет в копии: останется как есть"_s);
    EXPECT_TRUE(advancesLine.contains(u"Петров П.П., командировка с %1"_s.arg(shortDate(QDate(2024, 3, 11)))))
        << qPrintable(advancesLine);
    EXPECT_EQ(w->statusText(), u"Восстановлено из K20240301-1000.cab: 9 таблиц из 12 (остальные оставлены как есть)"_s);
    EXPECT_EQ(w->tables().kbm_kom.recordCount(), 0);
    EXPECT_EQ(tripAdvances(w->tables(), u"Петров П.П."_s, toDayCount(QDate(2024, 3, 11))).size(), 1);
}

TEST_F(BackupCommandsTest, NoToTheQuestionChangesNothing)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    const QString archive = backupFromMenu();
    addName(TableId::Punkt, u"Омск"_s);
    const Stamp before = stamp(TableId::Punkt);
    restoreFromMenu(archive, false);
    EXPECT_EQ(w->tables().kbm_punkt.recordCount(), 2);
    EXPECT_EQ(stamp(TableId::Punkt), before);
}

// «Проверить резервную копию...» names each table of the archive with its rows; the comparison
// before a restore shows rows now and after, and «Отмена» there restores nothing.
TEST_F(BackupCommandsTest, CheckTheCopyAndCompareBeforeARestore)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    addName(TableId::Punkt, u"Омск"_s);
    addName(TableId::Punkt, u"Томск"_s);
    EXPECT_TRUE(w->commands().isAvailable(Cmd::checkcopy));

    QStringList rows;
    QString verdict;
    onFileDialog(u"OD"_s, [=](QFileDialog *d) {
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(archive);
        static_cast<QDialog *>(d)->accept();
    });
    auto *timer = new QTimer(w.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto *d = qobject_cast<TF_checkcopy *>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        timer->deleteLater();
        verdict = d->Lab_result->text();
        for (int r = 0; r < d->LV_tables->rowCount(); ++r)
            rows << d->LV_tables->item(r, 0)->text() + u": "_s + d->LV_tables->item(r, 1)->text();
        d->Btn_close->click();
    });
    timer->start(10);
    w->commands().action(Cmd::checkcopy)->trigger();
    EXPECT_TRUE(verdict.contains(u"исправна"_s)) << qPrintable(verdict);
    ASSERT_EQ(rows.size(), kAllTableCount);
    EXPECT_EQ(rows[2], u"Пункты.dbm: 1 запись"_s);
    EXPECT_TRUE(messages.empty());

    const Stamp before = stamp(TableId::Punkt);
    QString tripsLine, punktRow;
    onFileDialog(u"OD"_s, [=](QFileDialog *d) {
        d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(archive);
        static_cast<QDialog *>(d)->accept();
    });
    auto *compare = new QTimer(w.get());
    QObject::connect(compare, &QTimer::timeout, compare, [&, compare] {
        auto *d = qobject_cast<TF_compare *>(QApplication::activeModalWidget());
        if (!d)
            return;
        compare->stop();
        compare->deleteLater();
        tripsLine = d->Lab_trips->text();
        punktRow = d->LV_compare->item(2, 0)->text() + u' ' + d->LV_compare->item(2, 1)->text() + u" → "_s +
                   d->LV_compare->item(2, 2)->text();
        d->Btn_cancel->click();
    });
    compare->start(10);
    w->commands().action(Cmd::backup)->trigger();
    EXPECT_EQ(punktRow, u"Пункты.dbm 3 → 1"_s);
    EXPECT_EQ(tripsLine, u"Командировок сейчас 0, после восстановления 0: добавится 0, исчезнет 0, изменится 0."_s);
    EXPECT_TRUE(messages.empty()) << "no question after «Отмена»";
    EXPECT_EQ(w->tables().kbm_punkt.recordCount(), 3);
    EXPECT_EQ(stamp(TableId::Punkt), before);
}

// A hostile archive: a Russian message; the files and the tables in memory stay as they were.
TEST_F(BackupCommandsTest, RefusedArchiveKeepsFilesAndMemory)
{
    addName(TableId::Punkt, u"Новосибирск"_s);
    const QString archive = backupFromMenu();
    addName(TableId::Punkt, u"Омск"_s);
    fill_punkt(w->tables(), controls(*w).CB1);
    std::map<TableId, Stamp> before;
    for (TableId id : kAllTables)
        before[id] = stamp(id);

    QList<CraftFile> files;
    for (TableId id : kAllTables)
        files.append({Tables::fileName(id).toUtf8(), readAll(tableFile(id))});
    files.append(CraftFile("..\\..\\evil.txt", "pwned"));
    const QString hostile = folder + u"K20240315-1100.cab"_s;
    ASSERT_TRUE(writeBytes(hostile, craftCabinet(files)));
    restoreFromMenu(hostile, true);

    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().icon, MessageIcon::Error);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_TRUE(messages.last().text.contains(u"недопустимым именем"_s)) << qPrintable(messages.last().text);
    for (TableId id : kAllTables)
        EXPECT_EQ(stamp(id), before[id]) << qPrintable(Tables::fileName(id));
    EXPECT_EQ(w->tables().kbm_punkt.recordCount(), 2);
    EXPECT_TRUE(w->tables().isChanged(TableId::Punkt));
    EXPECT_EQ(items(controls(*w).CB1), (QStringList{u"Новосибирск"_s, u"Омск"_s}));
    EXPECT_FALSE(QFileInfo::exists(root() + u"evil.txt"_s));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Q_UNUSED(archive);
}

// An archive of an earlier version whose employees file has the older layout (number as an
// integer, position 50 characters wide) is converted on loading.
TEST_F(BackupCommandsTest, OlderEmployeesLayoutIsConvertedOnRestore)
{
    MemTable old;
    old.addFieldDef(u"fiokr"_s, FieldType::String, 30);
    old.addFieldDef(u"fio"_s, FieldType::String, 60);
    old.addFieldDef(u"tabn"_s, FieldType::Integer);
    old.addFieldDef(u"dolgn"_s, FieldType::String, 50);
    old.addFieldDef(u"otdel"_s, FieldType::String, 50);
    old.addIndexDef(u"first"_s, u"fiokr"_s, ixPrimary | ixUnique);
    old.createTable();
    old.open();
    old.append();
    old.setString(u"fiokr", u"Яшин Я.Я."_s);
    old.setString(u"fio", u"Яшин Яков Яковлевич"_s);
    old.setInteger(u"tabn", 17);
    old.setString(u"dolgn", u"Инженер-конструктор"_s);
    ASSERT_TRUE(old.post());
    const CabinetBuild cab = buildCabinet({{Tables::fileName(TableId::Sotr), old.toBytes()}});
    ASSERT_TRUE(cab);
    QDir().mkpath(folder);
    ASSERT_TRUE(writeBytes(folder + u"K20010101-0000.cab"_s, cab.bytes));

    restoreFromMenu(folder + u"K20010101-0000.cab"_s, true);
    ASSERT_EQ(messages.count(), 1) << qPrintable(messages.last().text);
    MemTable &t = w->tables().kbm_sotr;
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.findField(u"tabn")->type, FieldType::String);
    EXPECT_EQ(t.findField(u"dolgn")->size, 70);
    t.first();
    EXPECT_EQ(t.asString(u"tabn"), u"17"_s);
    MemTable reread;
    ASSERT_TRUE(reread.loadFromFile(tableFile(TableId::Sotr)));
    EXPECT_EQ(reread.findField(u"tabn")->type, FieldType::String) << "the converted file is written back";
}

// At closing, with copy_auto on: the tables are saved first, then packed into the folder set.
TEST_F(BackupCommandsTest, AutomaticBackupAtClosing)
{
    settings.copy_auto = true;
    settings.copy_dir = root() + u"auto"_s; // no closing separator, not made yet
    addName(TableId::Cel, u"Наладка оборудования"_s);
    w->close();
    EXPECT_TRUE(w->isDataClosed());
    EXPECT_TRUE(messages.empty()) << qPrintable(messages.last().text);
    const QStringList found = listArchives(root() + u"auto/"_s);
    ASSERT_EQ(found, QStringList{root() + u"auto/K20240315-1000.cab"_s});
    CabinetReader r;
    ASSERT_TRUE(r.open(found.first()));
    ASSERT_EQ(r.entries().size(), kAllTableCount);
    const QString out = root() + u"out"_s;
    QDir().mkpath(out);
    ASSERT_TRUE(r.extract(out, {{5, u"cel.dbm"_s}}));
    MemTable cel;
    ASSERT_TRUE(cel.loadFromFile(out + u"/cel.dbm"_s));
    EXPECT_EQ(cel.recordCount(), 1);
}

TEST_F(BackupCommandsTest, AutomaticBackupToAFloppyAsksForTheMedium)
{
    settings.copy_auto = true;
    settings.copy_dir = u"a:\\"_s;
    w->close();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.entries()[0].text, u"Установить носитель для резервной копии в устройство a:"_s);
    EXPECT_EQ(messages.entries()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages.entries()[1].text, backupWriteFailedMessage());
    EXPECT_FALSE(QFileInfo::exists(u"a:"_s));
    EXPECT_FALSE(QFileInfo::exists(root() + u"a:"_s));
}

// A partial archive that a backup killed in an earlier run left in the backup folder goes at
// the program's start (once the settings name the folder); the user's own files there stay.
TEST_F(AppFolder, TheStartRemovesPartialArchivesOfTheBackupFolder)
{
    const QString copies = root() + u"copies/"_s;
    QDir().mkpath(copies);
    ASSERT_TRUE(writeBytes(root() + u"trv.ini"_s, "[Param]\r\ncopy_dir=" + QFile::encodeName(copies) + "\r\n"));
    const QString partial = copies + u".K20240314-1800.cab.trv-tmp-Ab12Cd"_s;
    ASSERT_TRUE(writeBytes(partial, QByteArray(4096, 'x')));
    const QStringList users = {u"K20240314-1700.cab"_s, u".K20240314-1800.cab.bak"_s, u"заметки.txt"_s};
    for (const QString &n : users)
        ASSERT_TRUE(writeBytes(copies + n, n.toUtf8()));
    MessageRecorder messages;
    Program program(messages);
    ASSERT_TRUE(program.started());
    EXPECT_FALSE(QFileInfo::exists(partial));
    for (const QString &n : users)
        EXPECT_EQ(readAll(copies + n), n.toUtf8()) << qPrintable(n);
    program.mainWindow().close();
}

// The journal of commits through the real window: a program that ends without its closing save
// (a crash: the window goes without closing) loses nothing at the next start, which says so; a
// backup folds the journal into the tables it archives; a restore gives the journal up with the
// data the clerk agreed to lose, and the next start finds nothing to replay.
TEST_F(BackupCommandsTest, TheJournalKeepsChangesAcrossACrashAndFollowsBackupAndRestore)
{
    const QString journal = root() + u"Base/trv.journal"_s;
    addName(TableId::Cel, u"Участие в выставке"_s);
    EXPECT_TRUE(QFileInfo::exists(journal));
    const QByteArray celBefore = readAll(tableFile(TableId::Cel));
    // The crash.
    w.reset();
    EXPECT_EQ(readAll(tableFile(TableId::Cel)), celBefore) << "nothing was saved";
    messages.clear();
    w = std::make_unique<test::WindowUnderTest>(messages, &settings);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.entries()[0].icon, MessageIcon::Information);
    EXPECT_TRUE(messages.entries()[0].text.contains(u"Восстановлены изменения, не записанные в таблицы: 1"_s))
        << qPrintable(messages.entries()[0].text);
    EXPECT_EQ(w->tables().kbm_cel.recordCount(), 1);
    EXPECT_TRUE(items(controls(*w).CB3).contains(u"Участие в выставке"_s));

    // A backup writes the tables first: the journal is folded, the archive holds the purpose.
    messages.clear();
    const QString archive = backupFromMenu();
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_NE(readAll(tableFile(TableId::Cel)), celBefore);

    // A change after the backup, then the restore of the backup: the change goes with the
    // current data, the journal with it.
    addName(TableId::Cel, u"Обучение персонала"_s);
    EXPECT_TRUE(QFileInfo::exists(journal));
    restoreFromMenu(archive, true);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(w->tables().kbm_cel.recordCount(), 1);
    w.reset();
    messages.clear();
    w = std::make_unique<test::WindowUnderTest>(messages, &settings);
    EXPECT_TRUE(messages.empty()) << qPrintable(messages.entries().value(0).text);
    EXPECT_EQ(w->tables().kbm_cel.recordCount(), 1);
}

} // namespace
} // namespace trv::test
