// TF_nastr driven through its widgets: filling, OK, the counter, clamping, failures.
#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "settings/settings_dialog.h"
#include "tests/support/files.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using trv::SettingsStore;
using trv::TF_nastr;
using trv::test::readAll;
using trv::test::writeBytes;

namespace {

class SettingsDialog : public ::testing::Test
{
protected:
    void TearDown() override { trv::setSaveFaultHook({}); }

    TF_nastr &open(const QByteArray &file = {})
    {
        if (!file.isNull())
            writeBytes(path, file);
        dlg = std::make_unique<TF_nastr>(store, messages, nullptr);
        show();
        return *dlg;
    }
    void show()
    {
        dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    template<class W> W *w(const char *name)
    {
        W *found = dlg->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *edit(const char *name) { return w<QLineEdit>(name); }
    QCheckBox *check(const char *name) { return w<QCheckBox>(name); }
    QSpinBox *spin(const char *name) { return w<QSpinBox>(name); }
    void clickOk() { QTest::mouseClick(w<QPushButton>("Button1"), Qt::LeftButton); }
    void click(QCheckBox *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }
    void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        keys(field, text);
    }
    // Types any text, one character (code point) a key press; QTest::keyClicks knows ASCII only.
    static void keys(QWidget *field, const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
    trv::IniFile reread()
    {
        trv::IniFile ini(path);
        EXPECT_TRUE(ini.load());
        return ini;
    }

    trv::test::TempDir dir;
    QString path = dir.file(u"trv.ini"_s);
    trv::test::MessageRecorder messages;
    SettingsStore store{path};
    std::unique_ptr<TF_nastr> dlg;
};

const char *const allCheckBoxes[] = {"CB_tema",   "CB_pr9a",   "CB_num",     "CB_date",
                                     "CB_avtvib", "CB_is_rsp", "CB_autocopy"};
const char *const allTextFields[] = {"Edit1",    "Edit2",       "Edit3",      "ED_vibiz", "Ed_v_dolgn",
                                     "Ed_v_fio", "Ed_dolg_rsp", "Ed_fio_rsp", "Ed_osn",   "Edit_dir"};

TEST_F(SettingsDialog, FirstRunWithoutAFileShowsTheDefaults)
{
    open();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg->windowTitle(), u"Настройка параметров"_s);
    EXPECT_EQ(dlg->property("helpContext").toInt(), 18);
    for (const char *name : {"Edit1", "Edit2", "Edit3"})
        EXPECT_EQ(edit(name)->text(), QString()) << name;
    EXPECT_EQ(spin("SE")->value(), 730);
    EXPECT_EQ(spin("SE_beg")->value(), 1);
    EXPECT_EQ(spin("SE_gen")->value(), 10);
    EXPECT_EQ(edit("Edit_dir")->text(), u"A:\\"_s);
    for (const char *name : allCheckBoxes)
        EXPECT_EQ(check(name)->isChecked(), std::string_view(name) == "CB_tema") << name;
    // Enabling at creation: the department head's fields and "Выбыл из" follow their flags.
    EXPECT_FALSE(edit("Ed_dolg_rsp")->isEnabled());
    EXPECT_FALSE(edit("Ed_fio_rsp")->isEnabled());
    EXPECT_FALSE(edit("ED_vibiz")->isEnabled());
    EXPECT_TRUE(edit("Ed_v_dolgn")->isEnabled());
    EXPECT_TRUE(edit("Ed_v_fio")->isEnabled());
    EXPECT_TRUE(edit("Ed_osn")->isEnabled());
    EXPECT_FALSE(QFile::exists(path)); // showing writes nothing

    dlg->close();
    ASSERT_TRUE(store.saveNum());
    EXPECT_EQ(readAll(path), "[Param]\r\nnum=1\r\n");
}

TEST_F(SettingsDialog, CaptionsAndGroupsAreAsDesigned)
{
    open();
    const std::pair<const char *, QString> labels[] = {
        {"Edit1", u"Наименование предприятия"_s},
        {"Edit2", u"Должность руководителя"_s},
        {"Edit3", u"И.О.Фамилия руководителя"_s},
        {"SE", u"Срок хранения данных о командировках (дней)"_s},
        {"SE_beg", u"Начинать с №"_s},
        {"ED_vibiz", u"Выбыл из"_s},
        {"Ed_v_dolgn", u"Должность лица, отмечающего выбытие"_s},
        {"Ed_v_fio", u"Расшифровка подписи"_s},
        {"Ed_dolg_rsp", u"Должность руководителя\nподразделения"_s},
        {"Ed_fio_rsp", u"И.О.Фамилия руководителя\nподразделения"_s},
        {"Ed_osn", u"Основание"_s},
        {"SE_gen", u"Количество сохраняемых поколений резервных копий"_s},
        {"Edit_dir", u"Устройство, каталог для копий"_s},
    };
    for (const auto &[name, text] : labels) {
        QWidget *field = w<QWidget>(name);
        const auto all = dlg->findChildren<QLabel *>();
        const auto it = std::find_if(all.begin(), all.end(), [&](QLabel *l) { return l->buddy() == field; });
        ASSERT_NE(it, all.end()) << name;
        EXPECT_EQ((*it)->text(), text) << name;
    }
    const std::pair<const char *, QString> boxes[] = {
        {"CB_tema", u"Добавлять слово \"тема\" в графу \"за счет средств\""_s},
        {"CB_pr9a", u"Использовать форму № 9а приказа для групповых командировок"_s},
        {"CB_num", u"Автоматическая нумерация командировок"_s},
        {"CB_date", u"Проставлять текущую дату в командировках"_s},
        {"CB_avtvib", u"Автоматическое заполнение выбытия"_s},
        {"CB_is_rsp", u"Вносить данные о руководителе структурного подразделения"_s},
        {"CB_autocopy", u"Автоматическое резервное копирование при выходе из программы"_s},
    };
    for (const auto &[name, text] : boxes)
        EXPECT_EQ(check(name)->text(), text) << name;

    // Group boxes top to bottom, each holding its controls.
    const std::pair<const char *, QString> groups[] = {
        {"GroupBox3", u"Для приказа"_s},
        {"GroupBox4", u"Для командировочного удостоверения"_s},
        {"GroupBox2", u"Для служебного задания"_s},
        {"GroupBox1", u"Параметры резервного копирования"_s},
    };
    int lastY = spin("SE")->mapTo(dlg.get(), QPoint()).y();
    for (const auto &[name, title] : groups) {
        QGroupBox *g = w<QGroupBox>(name);
        EXPECT_EQ(g->title(), title);
        EXPECT_GT(g->y(), lastY) << name;
        lastY = g->y();
    }
    EXPECT_EQ(check("CB_pr9a")->parentWidget()->objectName(), u"GroupBox3"_s);
    EXPECT_EQ(spin("SE_beg")->parentWidget()->objectName(), u"GroupBox4"_s);
    EXPECT_EQ(edit("Ed_osn")->parentWidget()->objectName(), u"GroupBox2"_s);
    EXPECT_EQ(w<QToolButton>("SpeedButton1")->parentWidget()->objectName(), u"GroupBox1"_s);
    EXPECT_EQ(w<QToolButton>("SpeedButton1")->text(), u"..."_s);

    // One button only, "ОК" in Cyrillic letters, below the last group.
    const auto buttons = dlg->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QString::fromUtf16(u"\u041E\u041A"));
    EXPECT_GT(buttons.front()->y(), lastY);
    const auto ranges = {std::tuple{"SE", 31, 1826}, std::tuple{"SE_beg", 1, 65000}, std::tuple{"SE_gen", 1, 50}};
    for (const auto &[name, lo, hi] : ranges) {
        EXPECT_EQ(spin(name)->minimum(), lo) << name;
        EXPECT_EQ(spin(name)->maximum(), hi) << name;
    }
}

// The retention term keeps its label; its hint, on the field and on the label, says that older
// trips go into the archive and are not deleted.
TEST_F(SettingsDialog, TheRetentionTermSaysOldTripsAreArchivedNotDeleted)
{
    open();
    QSpinBox *SE = spin("SE");
    const auto all = dlg->findChildren<QLabel *>();
    const auto label = std::find_if(all.begin(), all.end(), [&](QLabel *l) { return l->buddy() == SE; });
    ASSERT_NE(label, all.end());
    for (const QString &hint : {SE->toolTip(), (*label)->toolTip()}) {
        EXPECT_TRUE(hint.contains(u"не удаляются"_s)) << qPrintable(hint);
        EXPECT_TRUE(hint.contains(u"переносятся в архив"_s)) << qPrintable(hint);
    }
}

TEST_F(SettingsDialog, OkWithNothingChangedRewritesAllTwentyKeysAndKeepsTheRest)
{
    open("; hand-made\r\n[Other]\r\nx=1\r\n[param]\r\nSROK=100\r\n");
    clickOk();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(messages.empty());
    const trv::IniFile ini = reread();
    QStringList expected;
    for (const trv::SettingKey &k : trv::settingKeys())
        expected.append(k.name.toString());
    expected.replace(expected.indexOf(u"srok"_s), u"SROK"_s); // the file's spelling stays
    expected.move(expected.indexOf(u"SROK"_s), 0);
    EXPECT_EQ(ini.keyNames(u"Param"), expected);
    EXPECT_EQ(ini.readInteger(u"Param", u"srok", 0), 100);
    EXPECT_EQ(ini.readString(u"Other", u"x", {}), u"1"_s);
    EXPECT_TRUE(readAll(path).startsWith("; hand-made\r\n[Other]\r\nx=1\r\n[param]\r\n"));

    // Again, with the file removed in between: every OK writes the whole set.
    QFile::remove(path);
    show();
    clickOk();
    EXPECT_EQ(reread().keyNames(u"Param").size(), 20);
}

TEST_F(SettingsDialog, EveryControlIsStoredOnOk)
{
    open();
    const std::pair<const char *, QString> texts[] = {
        {"Edit1", u"ООО «Вектор»"_s},   {"Edit2", u"Директор"_s},        {"Edit3", u"А.Б.Петров"_s},
        {"Ed_v_dolgn", u"Секретарь"_s}, {"Ed_v_fio", u"В.Г.Сидорова"_s}, {"Ed_osn", u"Приказ № 5"_s},
        {"Edit_dir", u"/mnt/копии"_s},
    };
    for (const auto &[name, text] : texts)
        type(edit(name), text);
    click(check("CB_avtvib"));
    click(check("CB_is_rsp"));
    type(edit("ED_vibiz"), u"г. Тула"_s);
    type(edit("Ed_dolg_rsp"), u"Начальник цеха"_s);
    type(edit("Ed_fio_rsp"), u"Д.Е.Ершов"_s);
    for (const char *name : {"CB_tema", "CB_pr9a", "CB_num", "CB_date", "CB_autocopy"})
        click(check(name));
    type(spin("SE"), u"365"_s);
    type(spin("SE_beg"), u"42"_s);
    type(spin("SE_gen"), u"7"_s);
    clickOk();
    ASSERT_TRUE(messages.empty());
    const trv::IniFile ini = reread();
    const std::pair<const char *, QString> stored[] = {
        {"pname", u"ООО «Вектор»"_s},
        {"dolgn", u"Директор"_s},
        {"fio", u"А.Б.Петров"_s},
        {"srok", u"365"_s},
        {"param_tema", u"0"_s},
        {"use_9a", u"1"_s},
        {"auto", u"1"_s},
        {"num", u"42"_s},
        {"cur_date", u"1"_s},
        {"auto_vib", u"1"_s},
        {"vib_is", u"г. Тула"_s},
        {"vib_dolgn", u"Секретарь"_s},
        {"vib_fio", u"В.Г.Сидорова"_s},
        {"rsp_is", u"1"_s},
        {"rsp_dolg", u"Начальник цеха"_s},
        {"rsp_fio", u"Д.Е.Ершов"_s},
        {"osn", u"Приказ № 5"_s},
        {"copy_auto", u"1"_s},
        {"copy_gen", u"7"_s},
        {"copy_dir", u"/mnt/копии"_s},
    };
    for (const auto &[key, value] : stored)
        EXPECT_EQ(ini.readString(u"Param", QString::fromLatin1(key), u"<нет>"_s), value) << key;
    EXPECT_EQ(store.values().pname, u"ООО «Вектор»"_s);
    EXPECT_EQ(store.values().num, 42);

    // A new dialog over the same file shows what was stored.
    SettingsStore again(path);
    TF_nastr second(again, messages, nullptr);
    EXPECT_EQ(second.findChild<QLineEdit *>(u"Ed_fio_rsp"_s)->text(), u"Д.Е.Ершов"_s);
    EXPECT_TRUE(second.findChild<QLineEdit *>(u"Ed_fio_rsp"_s)->isEnabled());
    EXPECT_TRUE(second.findChild<QLineEdit *>(u"ED_vibiz"_s)->isEnabled());
    EXPECT_EQ(second.findChild<QSpinBox *>(u"SE_gen"_s)->value(), 7);
}

TEST_F(SettingsDialog, CounterFollowsSpinEditWhileNumberingIsOn)
{
    open();
    QCheckBox *num = check("CB_num");
    QSpinBox *beg = spin("SE_beg");

    type(beg, u"9"_s); // numbering off: the counter stays
    EXPECT_EQ(store.values().num, 1);
    click(num); // becomes checked: copies at once
    EXPECT_EQ(store.values().num, 9);
    type(beg, u"25"_s);
    EXPECT_EQ(store.values().num, 25);

    dlg->close(); // by the frame, no OK
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(store.takeNextNumber(), 25);
    ASSERT_TRUE(store.saveNum());
    EXPECT_GE(reread().readInteger(u"Param", u"num", 0), 25);

    show();
    click(num); // unchecked: no change
    EXPECT_FALSE(num->isChecked());
    type(beg, u"40"_s);
    EXPECT_EQ(store.values().num, 26);
    click(num); // checked again: copies
    EXPECT_EQ(store.values().num, 40);

    // OK copies the spin edit whether or not numbering is on.
    click(num);
    type(beg, u"50"_s);
    EXPECT_EQ(store.values().num, 40);
    clickOk();
    EXPECT_EQ(store.values().num, 50);
    EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), 50);
}

TEST_F(SettingsDialog, ShowingDisplaysTheAdvancedCounterSoOkCannotSetItBack)
{
    open("[Param]\r\nauto=1\r\nnum=10\r\n");
    dlg->close();
    EXPECT_EQ(store.takeNextNumber(), 10); // two numbered trips while the dialog is hidden
    EXPECT_EQ(store.takeNextNumber(), 11);
    show();
    EXPECT_EQ(spin("SE_beg")->value(), 12);
    clickOk();
    EXPECT_EQ(store.takeNextNumber(), 12);
    EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), 12);
}

// Showing again keeps a start number the user typed (the controls show what they held), unless
// the counter has moved past it meanwhile: then the counter, so that OK cannot hand out a
// number twice.
TEST_F(SettingsDialog, ShowingAgainKeepsATypedStartNumberUnlessTheCounterPassedIt)
{
    struct Case
    {
        const char *name;
        int counterWhileHidden; // 0: unchanged
        int shown;
    };
    const Case cases[] = {
        {"counter unchanged", 0, 25},
        {"counter below the typed number", 24, 25},
        {"counter at the typed number", 25, 25},
        {"counter past the typed number", 31, 31},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        store = SettingsStore(path);
        open();
        ASSERT_FALSE(check("CB_num")->isChecked());
        type(spin("SE_beg"), u"25"_s);
        EXPECT_EQ(store.values().num, 1); // numbering off: the counter stays
        dlg->close();                     // by the frame
        if (c.counterWhileHidden)
            store.values().num = c.counterWhileHidden;
        show();
        EXPECT_EQ(spin("SE_beg")->value(), c.shown);
        clickOk();
        EXPECT_EQ(store.values().num, c.shown);
        EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), c.shown);
    }
}

TEST_F(SettingsDialog, OutOfRangeFileValuesShowClampedAndStayUntilOk)
{
    struct Case
    {
        const char *spin;
        const char *key;
        int inFile;
        int shown;
    };
    const Case cases[] = {
        {"SE", "srok", 5000, 1826},   {"SE", "srok", 10, 31},   {"SE_gen", "copy_gen", 99, 50},
        {"SE_gen", "copy_gen", 0, 1}, {"SE_beg", "num", -3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.inFile);
        // Numbering on, so that a careless fill would copy the clamped value into the counter.
        open("[Param]\r\nauto=1\r\n" + QByteArray(c.key) + '=' + QByteArray::number(c.inFile) + "\r\n");
        const QString key = QString::fromLatin1(c.key);
        const trv::SettingKey *k = trv::findSettingKey(key);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(spin(c.spin)->value(), c.shown);
        EXPECT_EQ(k->text(store.values()), QString::number(c.inFile));
        dlg->close();
        show();
        EXPECT_EQ(k->text(store.values()), QString::number(c.inFile));
        clickOk();
        EXPECT_EQ(k->text(store.values()), QString::number(c.shown));
        EXPECT_EQ(reread().readInteger(u"Param", key, 0), c.shown);
    }
}

// Numbers up to the counter have been handed out; a counter past the spin edit's range is shown
// clamped, and leaving that clamped value alone must not set the counter back onto used numbers.
TEST_F(SettingsDialog, CounterPastTheSpinEditsRangeIsNeverSetBack)
{
    open("[Param]\r\nauto=1\r\nnum=64999\r\n");
    dlg->close();
    EXPECT_EQ(store.takeNextNumber(), 64999);
    EXPECT_EQ(store.takeNextNumber(), 65000);
    show();
    QSpinBox *beg = spin("SE_beg");
    QCheckBox *num = check("CB_num");
    EXPECT_EQ(beg->value(), 65000);
    click(num); // off
    click(num); // on again: copies the spin edit, which stands for the counter
    EXPECT_EQ(store.values().num, 65001);
    clickOk();
    EXPECT_EQ(store.values().num, 65001);
    EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), 65001);
    EXPECT_EQ(store.takeNextNumber(), 65001);

    // A number the user types is taken as always.
    show();
    type(beg, u"100"_s);
    EXPECT_EQ(store.values().num, 100);
    clickOk();
    EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), 100);

    // Likewise a counter read from the file beyond the range.
    open("[Param]\r\nnum=70000\r\n");
    EXPECT_EQ(spin("SE_beg")->value(), 65000);
    clickOk();
    EXPECT_EQ(store.values().num, 70000);
    EXPECT_EQ(reread().readInteger(u"Param", u"num", 0), 70000);
}

TEST_F(SettingsDialog, SpinEditsTakeDigitsOnlyAndEmptyTextGivesTheLowerBound)
{
    open();
    type(spin("SE_beg"), u"12345"_s); // at most four digits
    EXPECT_EQ(spin("SE_beg")->value(), 1234);
    type(spin("SE_gen"), u"1x2"_s);
    EXPECT_EQ(spin("SE_gen")->value(), 12);
    type(spin("SE"), QString()); // left empty
    clickOk();
    EXPECT_EQ(store.values().srok, 31);
    EXPECT_EQ(reread().readInteger(u"Param", u"srok", 0), 31);
}

TEST_F(SettingsDialog, ClearedBackupFolderIsStoredEmpty)
{
    open(trv::toCp1251(u"[Param]\r\ncopy_dir=D:\\Архив\r\n"_s));
    EXPECT_EQ(edit("Edit_dir")->text(), u"D:\\Архив"_s);
    type(edit("Edit_dir"), QString());
    clickOk();
    EXPECT_EQ(store.values().copy_dir, QString());
    EXPECT_TRUE(readAll(path).contains("\r\ncopy_dir=\r\n"));
    EXPECT_EQ(reread().value(u"Param", u"copy_dir"), QString());
}

TEST_F(SettingsDialog, EnablingFollowsTheTwoFlagsOnly)
{
    open();
    click(check("CB_is_rsp"));
    EXPECT_TRUE(edit("Ed_dolg_rsp")->isEnabled());
    EXPECT_TRUE(edit("Ed_fio_rsp")->isEnabled());
    EXPECT_FALSE(edit("ED_vibiz")->isEnabled());
    click(check("CB_avtvib"));
    EXPECT_TRUE(edit("ED_vibiz")->isEnabled());
    click(check("CB_is_rsp"));
    click(check("CB_avtvib"));
    EXPECT_FALSE(edit("Ed_dolg_rsp")->isEnabled());
    EXPECT_FALSE(edit("Ed_fio_rsp")->isEnabled());
    EXPECT_FALSE(edit("ED_vibiz")->isEnabled());
    for (int i = 0; i < 2; ++i) {
        click(check("CB_num"));
        EXPECT_TRUE(spin("SE_beg")->isEnabled());
        EXPECT_TRUE(edit("Ed_v_dolgn")->isEnabled());
        EXPECT_TRUE(edit("Ed_v_fio")->isEnabled());
    }
}

TEST_F(SettingsDialog, TextFieldsRefuseWhatTheFileCannotHold)
{
    open();
    for (const char *name : allTextFields) {
        QLineEdit *e = edit(name);
        e->setEnabled(true);
        type(e, u"Ёж €1"_s);
        keys(e, u"漢😀"_s); // refused
        EXPECT_EQ(e->text(), u"Ёж €1"_s) << name;
    }
}

TEST_F(SettingsDialog, FolderButtonTakesTheChosenFolder)
{
    open();
    QStringList asked;
    QString answer;
    dlg->setFolderChooser([&](QWidget *parent, const QString &caption, const QString &start) {
        EXPECT_EQ(parent, dlg.get());
        asked << caption << start;
        return answer;
    });
    auto *button = w<QToolButton>("SpeedButton1");

    answer = u"/srv/резерв"_s;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, (QStringList{u"Выбрать каталог для хранения копий"_s, u"A:\\"_s}));
    EXPECT_EQ(edit("Edit_dir")->text(), u"/srv/резерв"_s); // as returned, no separator added

    answer = QString(); // cancelled
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit("Edit_dir")->text(), u"/srv/резерв"_s);

    answer = u"/srv/漢字"_s; // cannot be kept in the file
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit("Edit_dir")->text(), u"/srv/резерв"_s);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, trv::MessageIcon::Warning);

    EXPECT_FALSE(QFile::exists(path)); // nothing stored until OK
    clickOk();
    EXPECT_EQ(store.values().copy_dir, u"/srv/резерв"_s);
}

TEST_F(SettingsDialog, ASaveThatFailsStopsOkKeepsTheDialogOpenAndTheFileAsItWas)
{
    const QByteArray before = "[Param]\r\npname=Old\r\nfio=Old\r\nsrok=100\r\n";
    open(before);
    type(edit("Edit1"), u"New"_s);
    type(edit("Edit3"), u"New"_s);
    int saves = 0;
    trv::setSaveFaultHook([&](trv::SaveStep step, int) {
        saves += step == trv::SaveStep::Open;
        return step == trv::SaveStep::Rename;
    });
    clickOk();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, trv::MessageIcon::Error);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_EQ(messages.last().text, u"Unable to write to "_s + QDir::toNativeSeparators(path));
    EXPECT_EQ(saves, 1); // the twenty keys go in one save
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(store.values().fio, u"New"_s); // taken from the controls all the same

    trv::setSaveFaultHook({});
    clickOk();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(reread().readString(u"Param", u"fio", {}), u"New"_s);
    EXPECT_EQ(reread().readString(u"Param", u"pname", {}), u"New"_s);
}

TEST_F(SettingsDialog, AnUnreadableFileIsReportedAndNeverOverwritten)
{
    ASSERT_TRUE(QDir().mkdir(path)); // a folder where the file should be
    open();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, trv::MessageIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(spin("SE")->value(), 730);
    clickOk();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(messages.last().text, u"Unable to write to "_s + QDir::toNativeSeparators(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty());
    EXPECT_FALSE(store.saveNum());
}

TEST_F(SettingsDialog, ClosingByTheFrameKeepsTheControlsAndWritesNothing)
{
    open("[Param]\r\npname=A\r\n");
    type(edit("Edit1"), u"B"_s);
    dlg->close();
    EXPECT_EQ(store.values().pname, u"A"_s);
    EXPECT_EQ(readAll(path), "[Param]\r\npname=A\r\n");
    show();
    EXPECT_EQ(edit("Edit1")->text(), u"B"_s); // what it held when last closed
    EXPECT_EQ(dlg->property("helpContext").toInt(), 18);
}

} // namespace
