// Composing, correcting, deleting and listing trips through the real main window.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/trip_commands.h"
#include "app/trip_editor.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "settings/settings.h"
#include "store/trip.h"
#include "tests/app/main_controls.h"
#include "tests/app/window_under_test.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace trv::test {
namespace {

const QDate kToday(2024, 3, 15);
const QDate kTomorrow(2024, 3, 16);

// A trip as the editor stores one: with the department of its day.
TripRow stored(const QString &fiokr, QDate start, int days = 1)
{
    TripRow r(fiokr, start, days);
    r.otdel = u"ОГТ"_s;
    return r;
}

class TripFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(kToday, QTime(10, 0)));
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s)
            .employee(u"Петров П.П."_s, u"Петров Петр Петрович"_s, u"18"_s, u"Техник"_s, u"Бухгалтерия"_s)
            .employee(u"Сидоров С.С."_s, u"Сидоров Сидор Сидорович"_s, u"19"_s, u"Мастер"_s, u"Цех № 2"_s)
            .topic(u"Ремонт"_s, u"12"_s)
            .topic(u"Без кода"_s)
            .name(TableId::Punkt, u"г. Киров"_s)
            .name(TableId::Org, u"АО «Прибор»"_s)
            .name(TableId::Cel, u"Наладка оборудования"_s);
    }
    void TearDown() override
    {
        if (w)
            w->close();
        clearFixedNow();
    }

    // The main window over the data saved so far.
    TF_main &open()
    {
        data.save();
        w = std::make_unique<test::WindowUnderTest>(messages, &settings);
        return *w;
    }

    void choose(const QString &fiokr)
    {
        const auto items = controls(*w).LV1->findItems(fiokr, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << qPrintable(fiokr);
        // With the mouse, as a user chooses: the row may already be selected.
        if (!w->isVisible()) {
            w->resize(1024, 768);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        }
        controls(*w).LV1->scrollToItem(items.first());
        QTest::mouseClick(controls(*w).LV1->viewport(), Qt::LeftButton, {},
                          controls(*w).LV1->visualItemRect(items.first()).center());
        ASSERT_TRUE(items.first()->isSelected());
    }

    // Fills the editor the way a user does: places through the buttons, purpose and topic.
    void compose()
    {
        controls(*w).CB1->setCurrentIndex(0);
        controls(*w).CB2->setCurrentIndex(0);
        controls(*w).SpeedButton3->click();  // destination into the order
        controls(*w).SpeedButton19->click(); // organisation into the order
        controls(*w).SB10->click();          // destination into the certificate
        controls(*w).CB3->setCurrentIndex(0);
        controls(*w).CB4->setCurrentIndex(controls(*w).CB4->findText(u"Ремонт"_s));
    }

    void store() { controls(*w).SpeedButton17->click(); }

    QTreeWidgetItem *row(int i) const { return controls(*w).LV2->topLevelItem(i); }
    void selectOnly(int i)
    {
        controls(*w).LV2->clearSelection();
        row(i)->setSelected(true);
    }
    void trigger(Cmd id) { w->commands().action(id)->trigger(); }

    // The trips of the table file after the window closed.
    QList<Tkom> tripsOnDisk()
    {
        w->close();
        w.reset();
        data.reload();
        QList<Tkom> out;
        MemTable &t = data.tables().kbm_kom;
        for (t.first(); !t.eof(); t.next())
            out.append(TripFromRow(t));
        return out;
    }

    DataFolder data;
    MessageRecorder messages;
    Settings settings;
    std::unique_ptr<TF_main> w;
};

TEST_F(TripFlow, AddedTripIsListedAndSaved)
{
    TF_main &m = open();
    choose(u"Петров П.П."_s);
    EXPECT_EQ(controls(m).Edit_sotr->text(), u"Петров Петр Петрович"_s);
    EXPECT_EQ(controls(m).Edit_tn->text(), u"18"_s);
    EXPECT_EQ(controls(m).Edit_prof->text(), u"Техник"_s);
    EXPECT_EQ(controls(m).Edit_otdel->text(), u"Бухгалтерия"_s);
    compose();
    EXPECT_EQ(controls(m).Edit_pr->text(), u"г. Киров, АО «Прибор»"_s);
    EXPECT_EQ(controls(m).Edit_kom->text(), u"г. Киров"_s);
    EXPECT_EQ(editorOf(m).punkts(), u"г. Киров"_s);
    EXPECT_EQ(editorOf(m).orgs(), u"АО «Прибор»"_s);
    store();
    EXPECT_TRUE(messages.empty());

    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 1);
    EXPECT_EQ(row(0)->text(0), u"Петров П.П."_s);
    EXPECT_EQ(row(0)->text(1), u"16.03.2024"_s);
    EXPECT_EQ(row(0)->text(2), u"17.03.2024"_s);
    EXPECT_EQ(row(0)->text(3), u"г. Киров, АО «Прибор»"_s);
    EXPECT_EQ(row(0)->text(6), QString()); // numbering is off
    EXPECT_TRUE(m.tables().isChanged(TableId::Kom));
    // The editor keeps its contents.
    EXPECT_EQ(controls(m).Edit_pr->text(), u"г. Киров, АО «Прибор»"_s);

    const QList<Tkom> saved = tripsOnDisk();
    ASSERT_EQ(saved.size(), 1);
    const Tkom &t = saved.first();
    EXPECT_EQ(t.fiokr, u"Петров П.П."_s);
    EXPECT_EQ(t.otdel, u"Бухгалтерия"_s);
    EXPECT_EQ(t.punkts, u"г. Киров"_s);
    EXPECT_EQ(t.orgs, u"АО «Прибор»"_s);
    EXPECT_EQ(t.punktorgk, u"г. Киров"_s);
    EXPECT_EQ(t.srok, 2);
    EXPECT_EQ(t.datn, toDayCount(kTomorrow));
    EXPECT_EQ(t.datk, toDayCount(kTomorrow.addDays(1)));
    EXPECT_EQ(t.cel, u"Наладка оборудования"_s);
    EXPECT_EQ(t.tema, u"12"_s); // the topic's code
    EXPECT_EQ(t.dat_kom, 0);
}

TEST_F(TripFlow, NumberingSkipsRefusedDuplicatesAndDatesTheCertificate)
{
    settings.autoNum = true;
    settings.num = 41;
    settings.cur_date = true;
    TF_main &m = open();
    choose(u"Иванов И.И."_s);
    compose();
    store();
    store(); // the same trip again: refused, no number used
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Такая командировка уже существует и не будет добавлена!"_s);
    EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
    EXPECT_EQ(messages.last().icon, MessageIcon::Information);
    EXPECT_EQ(controls(m).LV2->topLevelItemCount(), 1);
    EXPECT_EQ(settings.num, 42);

    // Another employee and the same editor: the same trip for him.
    choose(u"Сидоров С.С."_s);
    store();
    EXPECT_EQ(messages.count(), 1);
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    EXPECT_EQ(row(0)->text(6), u"41"_s);
    EXPECT_EQ(row(1)->text(6), u"42"_s);
    EXPECT_EQ(settings.num, 43);

    const QList<Tkom> saved = tripsOnDisk();
    ASSERT_EQ(saved.size(), 2);
    for (const Tkom &t : saved)
        EXPECT_EQ(t.dat_kom, toDayCount(kToday));
}

TEST_F(TripFlow, StoreRefusesWhileARequiredFieldIsEmpty)
{
    TF_main &m = open();
    choose(u"Иванов И.И."_s);
    compose();
    // The message names the empty field and the cursor goes into it.
    struct Field
    {
        QString caption;
        std::function<void()> empty;
        QWidget *focused;
    };
    const Field fields[] = {
        {u"Цель командировки"_s, [&] { controls(m).CB3->setEditText(u"   "_s); }, controls(m).CB3},
        {u"В командировку"_s, [&] { controls(m).Edit_kom->clear(); }, controls(m).Edit_kom},
        {u"В приказ"_s, [&] { controls(m).SpeedButton25->click(); }, controls(m).Edit_pr},
        {u"Расходы отнести на тему"_s, [&] { controls(m).CB4->setEditText(QString()); }, controls(m).CB4},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.caption.toStdString());
        compose();
        messages.clear();
        f.empty();
        controls(m).SpeedButton17->setFocus();
        store();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text,
                  u"Не вся требуемая информация занесена. Не заполнено поле «"_s + f.caption + u"»."_s);
        EXPECT_EQ(QApplication::focusWidget(), f.focused->focusProxy() ? f.focused->focusProxy() : f.focused);
        EXPECT_EQ(controls(m).LV2->topLevelItemCount(), 0);
    }
    // No employee chosen: the employee's fields are empty.
    TF_main &fresh = (w.reset(), open());
    messages.clear();
    compose();
    store();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Не вся требуемая информация занесена. Не заполнено поле «Сотрудник»."_s);
    EXPECT_EQ(fresh.focusWidget(), controls(fresh).LV1) << "the employee is chosen in the list";
    EXPECT_EQ(controls(fresh).LV2->topLevelItemCount(), 0);
}

TEST_F(TripFlow, PlaceButtonsAndClearing)
{
    TF_main &m = open();
    controls(m).Edit_pr->setText(u"   "_s);
    controls(m).CB1->setCurrentIndex(0);
    controls(m).SpeedButton3->click();
    EXPECT_EQ(controls(m).Edit_pr->text(), u"   г. Киров"_s); // no ", " after blanks
    controls(m).SpeedButton3->click();
    EXPECT_EQ(editorOf(m).punkts(), u"г. Киров, г. Киров"_s);

    // A key that changes the order wording's text empties both place lists, not the wording;
    // a key that changes no text keeps them.
    controls(m).CB2->setCurrentIndex(0);
    controls(m).SpeedButton19->click();
    ASSERT_FALSE(editorOf(m).orgs().isEmpty());
    const QString composed = controls(m).Edit_pr->text();
    ASSERT_EQ(composed, u"   г. Киров, г. Киров, АО «Прибор»"_s);
    QGuiApplication::clipboard()->setText(u" и др."_s);
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool changes;
    } keys[] = {
        {"Left", Qt::Key_Left, Qt::NoModifier, false},          {"Shift", Qt::Key_Shift, Qt::ShiftModifier, false},
        {"Ctrl", Qt::Key_Control, Qt::ControlModifier, false},  {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},      {"End", Qt::Key_End, Qt::NoModifier, false},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, true}, {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, true},
        {"a letter", Qt::Key_A, Qt::NoModifier, true},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        controls(m).Edit_pr->setText(composed);
        controls(m).Edit_pr->end(false);
        controls(m).SpeedButton3->click();
        controls(m).SpeedButton19->click();
        const QString before = controls(m).Edit_pr->text();
        ASSERT_FALSE(editorOf(m).punkts().isEmpty());
        ASSERT_FALSE(editorOf(m).orgs().isEmpty());
        QTest::keyClick(controls(m).Edit_pr, k.key, k.mods);
        EXPECT_EQ(controls(m).Edit_pr->text() != before, k.changes);
        EXPECT_EQ(editorOf(m).punkts().isEmpty(), k.changes);
        EXPECT_EQ(editorOf(m).orgs().isEmpty(), k.changes);
    }

    controls(m).SB12->click();
    EXPECT_EQ(controls(m).Edit_kom->text(), u"АО «Прибор»"_s);
    controls(m).SpeedButton30->click();
    EXPECT_TRUE(controls(m).Edit_kom->text().isEmpty());
    controls(m).SpeedButton3->click();
    controls(m).SpeedButton25->click();
    EXPECT_TRUE(controls(m).Edit_pr->text().isEmpty());
    EXPECT_TRUE(editorOf(m).punkts().isEmpty());
}

// Trips composed with «П» and stored by Ctrl+Enter from the order wording, after Tab, Shift and
// the arrows passed through it, keep the place lists the buttons made: the trips of one
// destination and organisation print on one group order Т-9а.
TEST_F(TripFlow, StoredFromTheWordingByCtrlEnterTheTripsShareOneGroupOrder)
{
    settings.use_9a = true;
    TF_main &m = open();
    for (const QString &fiokr : {u"Иванов И.И."_s, u"Петров П.П."_s}) {
        SCOPED_TRACE(fiokr.toStdString());
        choose(fiokr);
        controls(m).SpeedButton25->click();
        controls(m).SpeedButton30->click();
        compose();
        QLineEdit *pr = controls(m).Edit_pr;
        pr->setFocus();
        QTest::keyClick(pr, Qt::Key_Tab); // out to the certificate wording and back
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), pr);
        QTest::keyClick(pr, Qt::Key_Home);
        QTest::keyClick(pr, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(pr, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(messages.empty()) << qPrintable(messages.last().text);
    }
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    const QList<Tkom> all = controls(m).LV2->allTrips();
    for (const Tkom &t : all) {
        EXPECT_EQ(t.punkts, u"г. Киров"_s);
        EXPECT_EQ(t.orgs, u"АО «Прибор»"_s);
    }

    QStringList shown;
    report::setPreviewHookForTests([&](const report::PreparedReport &r) { shown << r.name; });
    controls(m).LV2->clearSelection();
    row(0)->setSelected(true);
    row(1)->setSelected(true);
    trigger(Cmd::showp);
    report::setPreviewHookForTests({});
    EXPECT_EQ(shown, QStringList{u"rep_pr9a"_s});
    EXPECT_TRUE(messages.empty());
}

// Types text key by key, as a keyboard with any layout does.
void typeText(QWidget *target, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST_F(TripFlow, TextFieldsTakeOnlyCodePage1251AndTheirWidths)
{
    TF_main &m = open();
    typeText(controls(m).Edit_pr, u"Киров €"_s);
    EXPECT_EQ(controls(m).Edit_pr->text(), u"Киров €"_s); // € is in code page 1251
    typeText(controls(m).Edit_pr, u"✓"_s);
    EXPECT_EQ(controls(m).Edit_pr->text(), u"Киров €"_s);
    EXPECT_EQ(controls(m).Edit_pr->maxLength(), 250);
    EXPECT_EQ(controls(m).Edit_kom->maxLength(), 250);
    EXPECT_EQ(controls(m).CB3->lineEdit()->maxLength(), 200);
    EXPECT_EQ(controls(m).CB4->lineEdit()->maxLength(), 40);
    // (A text no purpose begins with: a purpose's beginning is completed to the whole purpose.)
    typeText(controls(m).CB3->lineEdit(), u"Настройка ✓"_s);
    EXPECT_EQ(controls(m).CB3->currentText(), u"Настройка "_s);
}

// Typing the beginning of a purpose or a topic completes it as the book spells it, whatever
// case was typed; a topic's code typed into the topic list becomes the topic's name when the
// field is left, and a text that is no code stays as typed.
TEST_F(TripFlow, ThePurposeAndTheTopicCompleteAsTheBookSpellsThem)
{
    data.name(TableId::Cel, u"Участие в выставке"_s);
    TF_main &m = open();
    struct Case
    {
        QComboBox *box;
        QString typed;
        QString shown;
        QString selected; // the part not typed, to be typed over
    } cases[] = {
        {controls(m).CB3, u"уча"_s, u"Участие в выставке"_s, u"стие в выставке"_s},
        {controls(m).CB3, u"НАЛ"_s, u"Наладка оборудования"_s, u"адка оборудования"_s},
        {controls(m).CB4, u"рем"_s, u"Ремонт"_s, u"онт"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        c.box->setEditText(QString());
        c.box->lineEdit()->setFocus();
        typeText(c.box->lineEdit(), c.typed);
        EXPECT_EQ(c.box->currentText(), c.shown);
        EXPECT_EQ(c.box->lineEdit()->selectedText(), c.selected);
    }

    QComboBox *topic = controls(m).CB4;
    for (const auto &[typed, shown] : {std::pair{u"12"_s, u"Ремонт"_s}, std::pair{u"99"_s, u"99"_s}}) {
        topic->setEditText(QString());
        topic->lineEdit()->setFocus();
        typeText(topic->lineEdit(), typed);
        QTest::keyClick(topic->lineEdit(), Qt::Key_Return); // the field is left with its text
        EXPECT_EQ(topic->currentText(), shown) << typed.toStdString();
    }
}

// ---- the period through the widgets

struct DaysTyped
{
    const char *name;
    QString typed; // after the field is emptied; empty: only emptied
    int shown;
    int endOffset;
};

class PeriodTyped : public TripFlow, public ::testing::WithParamInterface<DaysTyped>
{
};

TEST_P(PeriodTyped, DaysFieldHoldsItsRangeAndMovesTheEnd)
{
    const DaysTyped &c = GetParam();
    TF_main &m = open();
    controls(m).DTP1->setDate(QDate(2024, 4, 10));
    QLineEdit *edit = controls(m).SE1->findChild<QLineEdit *>();
    edit->selectAll();
    if (c.typed.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        // While the field is empty the days count as 1; leaving it shows 1.
        EXPECT_EQ(controls(m).DTP2->date(), QDate(2024, 4, 10));
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        QTest::keyClicks(edit, c.typed); // replaces the selected text
    }
    EXPECT_EQ(controls(m).SE1->text(), QString::number(c.shown));
    EXPECT_EQ(controls(m).SE1->value(), c.shown);
    EXPECT_EQ(controls(m).DTP2->date(), QDate(2024, 4, 10).addDays(c.endOffset));
}

INSTANTIATE_TEST_SUITE_P(Period, PeriodTyped,
                         ::testing::Values(DaysTyped{"typed_45", u"45"_s, 31, 30}, DaysTyped{"typed_0", u"0"_s, 1, 0},
                                           DaysTyped{"emptied", QString(), 1, 0}, DaysTyped{"typed_7", u"7"_s, 7, 6},
                                           DaysTyped{"typed_31", u"31"_s, 31, 30},
                                           DaysTyped{"three_digits", u"123"_s, 12, 11}),
                         [](const auto &tc) { return std::string(tc.param.name); });

TEST_F(TripFlow, PeriodFollowsTheStartAndTheEndCalendar)
{
    TF_main &m = open();
    controls(m).SE1->setValue(5);
    controls(m).DTP1->setDate(QDate(2024, 5, 1));
    EXPECT_EQ(controls(m).DTP2->date(), QDate(2024, 5, 5));

    // The end typed with the keyboard changes nothing else.
    controls(m).DTP2->setDate(QDate(2024, 5, 20));
    EXPECT_EQ(controls(m).SE1->value(), 5);
    EXPECT_EQ(controls(m).DTP1->date(), QDate(2024, 5, 1));

    // Chosen in the calendar: before the start it becomes the start; far after, start + 30.
    struct Case
    {
        QDate chosen;
        int days;
        QDate end;
    };
    for (const Case &c :
         {Case{QDate(2024, 4, 20), 1, QDate(2024, 5, 1)}, Case{QDate(2024, 5, 10), 10, QDate(2024, 5, 10)},
          Case{QDate(2024, 7, 1), 31, QDate(2024, 5, 31)}}) {
        controls(m).DTP2->setDate(c.chosen);
        editorOf(m).DTP2CloseUp();
        EXPECT_EQ(controls(m).SE1->value(), c.days) << qPrintable(c.chosen.toString());
        EXPECT_EQ(controls(m).DTP2->date(), c.end) << qPrintable(c.chosen.toString());
    }

    // The calendar pop-up itself: picking a day and closing runs the rule.
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    QCalendarWidget *calendar = controls(m).DTP2->calendarWidget();
    ASSERT_TRUE(calendar);
    QWidget *popup = calendar->window();
    popup->show();
    controls(m).DTP2->setDate(QDate(2024, 4, 1));
    popup->hide();
    EXPECT_EQ(controls(m).DTP2->date(), QDate(2024, 5, 1));
    EXPECT_EQ(controls(m).SE1->value(), 1);
}

// A trip's dates keep to the years 2000 to 2099, which the forms print as "20" and two digits:
// a year typed outside them does not go in.
TEST_F(TripFlow, TripDatesKeepToTheYears2000To2099)
{
    TF_main &m = open();
    for (QDateEdit *d : {controls(m).DTP1, controls(m).DTP2}) {
        EXPECT_EQ(d->minimumDate(), QDate(2000, 1, 1)) << qPrintable(d->objectName());
        EXPECT_EQ(d->maximumDate(), QDate(2099, 12, 31)) << qPrintable(d->objectName());
        for (const QDate &outside : {QDate(1999, 12, 31), QDate(2100, 1, 1)}) {
            d->setDate(QDate(2024, 5, 1));
            d->setFocus();
            d->setSelectedSection(QDateTimeEdit::YearSection);
            QTest::keyClicks(d, QString::number(outside.year()));
            QTest::keyClick(d, Qt::Key_Tab);
            EXPECT_GE(d->date().year(), 2000) << qPrintable(d->objectName());
            EXPECT_LE(d->date().year(), 2099) << qPrintable(d->objectName());
        }
    }
}

// ---- the trip list

TEST_F(TripFlow, ListShowsTheTripsOfTheDayInCodeOrder)
{
    TripRow withSum(u"Сидоров С.С."_s, kTomorrow, 3);
    withSum.sum = Money::fromDouble(1234.5);
    withSum.datot = toDayCount(QDateTime(QDate(2024, 3, 20), QTime(15, 45)));
    withSum.nomk = u"77"_s;
    withSum.punktorgp = u"г. Киров"_s;
    data.trip(u"Петров П.П."_s, kTomorrow)
        .trip(withSum)
        .trip(u"абрамов а.а."_s, kTomorrow)
        .trip(u"Иванов И.И."_s, kTomorrow)
        .trip(u"Иванов И.И."_s, kTomorrow.addDays(-1))
        .trip(u"Иванов И.И."_s, kTomorrow.addDays(1));
    TF_main &m = open();
    QStringList names;
    for (int i = 0; i < controls(m).LV2->topLevelItemCount(); ++i)
        names << row(i)->text(0);
    EXPECT_EQ(names, (QStringList{u"Иванов И.И."_s, u"Петров П.П."_s, u"Сидоров С.С."_s, u"абрамов а.а."_s}));
    const QTreeWidgetItem *s = row(2);
    EXPECT_EQ(s->text(3), u"г. Киров"_s);
    EXPECT_EQ(s->text(4), u"1234,50"_s);
    EXPECT_EQ(s->text(5), u"20.03.2024"_s);
    EXPECT_EQ(s->text(6), u"77"_s);
    for (int col : {4, 5, 6})
        EXPECT_TRUE(row(0)->text(col).isEmpty()) << col;

    controls(m).DTP3->setDate(kTomorrow.addDays(-1));
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 1);
    EXPECT_EQ(row(0)->text(1), u"15.03.2024"_s);
    controls(m).DTP3->setDate(QDate(2030, 1, 1));
    EXPECT_EQ(controls(m).LV2->topLevelItemCount(), 0);
    EXPECT_FALSE(tripListOf(m).hasCurrentTrip());
}

// The employee list follows the user's locale (Ё among the Е), not the code page (Ё first).
TEST(EmployeeListOrder, LocaleOrderCaseSensitive)
{
    setFixedNow(QDateTime(kToday, QTime(10, 0)));
    DataFolder data;
    for (const QString &name :
         {u"Жуков Ж.Ж."_s, u"Ёлкин Е.Е."_s, u"Абрамов А.А."_s, u"Елисеев Е.Е."_s, u"абрамов а.а."_s})
        data.employee(name, name, u"1"_s, u"Инженер"_s, u"ОГТ"_s);
    data.save();
    MessageRecorder messages;
    test::WindowUnderTest w(messages);
    QStringList names;
    for (int i = 0; i < controls(w).LV1->topLevelItemCount(); ++i)
        names << controls(w).LV1->topLevelItem(i)->text(0);
    EXPECT_EQ(names,
              (QStringList{u"абрамов а.а."_s, u"Абрамов А.А."_s, u"Елисеев Е.Е."_s, u"Ёлкин Е.Е."_s, u"Жуков Ж.Ж."_s}));
    EXPECT_FALSE(controls(w).LV1->hasSelection());
    w.close();
    clearFixedNow();
}

// A trips file that could not be read: the window opens with the message, the list is empty,
// and composing a trip neither crashes nor touches the file.
TEST_F(TripFlow, UnreadableTripsFileListsNothing)
{
    data.save();
    QFile f(data.path(TableId::Kom));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a table");
    f.close();
    w = std::make_unique<test::WindowUnderTest>(messages, &settings);
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(controls(*w).LV2->topLevelItemCount(), 0);
    controls(*w).DTP3->setDate(kTomorrow.addDays(3));
    EXPECT_EQ(controls(*w).LV2->topLevelItemCount(), 0);
    choose(u"Иванов И.И."_s);
    compose();
    store();
    w->close();
    w.reset();
    QFile again(data.path(TableId::Kom));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("not a table"));
}

TEST_F(TripFlow, TripListAnswersInTrips)
{
    data.trip(u"Петров П.П."_s, kTomorrow).trip(u"Иванов И.И."_s, kTomorrow).trip(u"Сидоров С.С."_s, kTomorrow);
    TF_main &m = open();
    TripListView &view = tripListOf(m);
    EXPECT_EQ(view.rowCount(), 3);
    EXPECT_FALSE(view.setCurrentFromSelection());
    row(2)->setSelected(true);
    row(0)->setSelected(true);
    EXPECT_EQ(view.selectedCount(), 2);
    const QList<Tkom> sel = view.selectedTrips();
    ASSERT_EQ(sel.size(), 2);
    EXPECT_EQ(sel[0].fiokr, u"Иванов И.И."_s); // top to bottom
    EXPECT_EQ(sel[1].fiokr, u"Сидоров С.С."_s);
    ASSERT_TRUE(view.setCurrentFromSelection());
    Tkom t = view.currentTrip();
    t.sum = Money::fromRubles(500);
    view.rewriteCurrent(t);
    EXPECT_EQ(row(0)->text(4), u"500,00"_s);
    EXPECT_EQ(view.allTrips()[0].sum, Money::fromRubles(500));
}

TEST_F(TripFlow, CommandsFollowTheSelection)
{
    data.trip(u"Петров П.П."_s, kTomorrow).trip(u"Иванов И.И."_s, kTomorrow);
    TF_main &m = open();
    partOf<TripListCommands>(m).follow(Cmd::print);
    partOf<TripListCommands>(m).follow(Cmd::showp);
    struct Case
    {
        QList<int> rows;
        bool one, some;
    };
    for (const Case &c : {Case{{}, false, false}, Case{{0}, true, true}, Case{{0, 1}, false, true}}) {
        controls(m).LV2->clearSelection();
        for (int i : c.rows)
            row(i)->setSelected(true);
        for (Cmd id : {Cmd::kor, Cmd::del}) {
            EXPECT_EQ(m.commands().action(id)->isEnabled(), c.one) << c.rows.size();
            EXPECT_EQ(m.commands().popupAction(id)->isEnabled(), c.one) << c.rows.size();
        }
        for (Cmd id : {Cmd::print, Cmd::showp})
            EXPECT_EQ(m.commands().action(id)->isEnabled(), c.some) << c.rows.size();
        // The reported sum keeps its own rule (one trip) and follows the same list.
        EXPECT_EQ(m.commands().action(Cmd::sum)->isEnabled(), c.one) << c.rows.size();
        EXPECT_TRUE(m.commands().action(Cmd::selectall)->isEnabled());
    }
    // A refilling leaves nothing selected.
    selectOnly(0);
    controls(m).DTP3->setDate(kTomorrow.addDays(1));
    EXPECT_FALSE(m.commands().action(Cmd::print)->isEnabled());
    EXPECT_FALSE(m.commands().action(Cmd::sum)->isEnabled());
    EXPECT_FALSE(m.commands().action(Cmd::kor)->isEnabled());
    EXPECT_EQ(selectionNeed(Cmd::gur), TripSelectionNeed::None);
}

// Through the whole program start: the documents follow the selection.
TEST_F(TripFlow, DocumentCommandsFollowTheSelectionAfterStart)
{
    data.trip(u"Петров П.П."_s, kTomorrow).trip(u"Иванов И.И."_s, kTomorrow);
    data.save();
    Program program(messages);
    ASSERT_TRUE(program.started());
    TF_main &m = program.mainWindow();
    auto enabled = [&](Cmd id) { return m.commands().action(id)->isEnabled(); };
    EXPECT_FALSE(enabled(Cmd::showk) || enabled(Cmd::showp) || enabled(Cmd::print) || enabled(Cmd::showsz));
    controls(m).LV2->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(enabled(Cmd::showk) && enabled(Cmd::showp) && enabled(Cmd::print) && enabled(Cmd::showsz));
    controls(m).LV2->topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(enabled(Cmd::showk) || enabled(Cmd::showsz));
    EXPECT_TRUE(enabled(Cmd::showp) && enabled(Cmd::print));
    m.close();
}

TEST_F(TripFlow, SelectAllOnAnEmptyListOnlyMovesTheFocus)
{
    TF_main &m = open();
    m.show();
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    controls(m).Edit_pr->setFocus();
    trigger(Cmd::selectall);
    EXPECT_TRUE(controls(m).LV2->hasFocus());
    EXPECT_EQ(tripListOf(m).selectedCount(), 0);
}

// ---- correcting

TEST_F(TripFlow, LoadingATripFillsTheEditorAndStoringCorrectsIt)
{
    TripRow r(u"Петров П.П."_s, kTomorrow, 3);
    r.otdel = u"Старый отдел"_s; // the employee has moved since
    r.punktorgp = u"г. Киров"_s;
    r.punktorgk = u"Киров"_s;
    r.punkts = u"г. Киров"_s;
    r.cel = u"Цель, которой нет в списке"_s;
    r.tema = u"12"_s;
    r.sum = Money::fromRubles(300);
    r.datot = toDayCount(QDate(2024, 3, 19));
    data.trip(r).trip(u"Иванов И.И."_s, kTomorrow);
    TF_main &m = open();
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    ASSERT_EQ(row(1)->text(0), u"Петров П.П."_s);

    // Neither no row nor two rows load anything.
    trigger(Cmd::kor);
    controls(m).LV2->selectAll();
    trigger(Cmd::kor);
    EXPECT_FALSE(editorOf(m).isCorrecting());

    selectOnly(1);
    trigger(Cmd::kor);
    ASSERT_TRUE(editorOf(m).isCorrecting());
    EXPECT_EQ(controls(m).LV1->selectedName(), u"Петров П.П."_s);
    EXPECT_EQ(controls(m).Edit_sotr->text(), u"Петров Петр Петрович"_s);
    EXPECT_EQ(controls(m).Edit_otdel->text(), u"Старый отдел"_s);
    EXPECT_EQ(controls(m).Edit_pr->text(), u"г. Киров"_s);
    EXPECT_EQ(controls(m).Edit_kom->text(), u"Киров"_s);
    EXPECT_EQ(controls(m).CB3->currentText(), u"Цель, которой нет в списке"_s);
    EXPECT_EQ(controls(m).CB4->currentText(), u"Ремонт"_s);
    EXPECT_EQ(controls(m).DTP1->date(), kTomorrow);
    EXPECT_EQ(controls(m).DTP2->date(), kTomorrow.addDays(2));
    EXPECT_EQ(controls(m).SE1->value(), 3);
    EXPECT_EQ(editorOf(m).punkts(), u"г. Киров"_s);
    EXPECT_EQ(tripListOf(m).currentTrip().fiokr, u"Петров П.П."_s);

    controls(m).CB1->setCurrentIndex(0);
    controls(m).SB10->click();
    controls(m).SE1->setValue(4);
    store();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(editorOf(m).isCorrecting());
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    EXPECT_EQ(row(1)->text(2), u"19.03.2024"_s);
    EXPECT_EQ(row(1)->text(4), u"300,00"_s);
    EXPECT_EQ(row(1)->text(5), u"19.03.2024"_s); // the report date stays shown

    const QList<Tkom> saved = tripsOnDisk();
    ASSERT_EQ(saved.size(), 2);
    const Tkom &t = saved[1];
    EXPECT_EQ(t.fiokr, u"Петров П.П."_s);
    EXPECT_EQ(t.punktorgk, u"Киров, г. Киров"_s);
    EXPECT_EQ(t.srok, 4);
    EXPECT_EQ(t.otdel, u"Старый отдел"_s);
    EXPECT_EQ(t.sum, Money::fromRubles(300));
    EXPECT_EQ(t.tema, u"12"_s);
}

TEST_F(TripFlow, CorrectionMovesATripOnlyToAFreeDay)
{
    data.trip(stored(u"Иванов И.И."_s, kTomorrow)).trip(stored(u"Иванов И.И."_s, kTomorrow.addDays(3)));
    TF_main &m = open();
    selectOnly(0);
    trigger(Cmd::kor);
    controls(m).CB3->setEditText(u"Наладка"_s);
    controls(m).CB4->setEditText(u"Свободная тема"_s);
    controls(m).Edit_pr->setText(u"г. Киров"_s);
    controls(m).Edit_kom->setText(u"г. Киров"_s);

    controls(m).DTP1->setDate(kTomorrow.addDays(3)); // the employee's other trip starts that day
    store();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Такая командировка уже существует и не будет добавлена!"_s);
    EXPECT_TRUE(editorOf(m).isCorrecting());

    controls(m).DTP1->setDate(kTomorrow.addDays(5));
    store();
    EXPECT_EQ(messages.count(), 1);
    EXPECT_FALSE(editorOf(m).isCorrecting());
    EXPECT_EQ(row(0)->text(1), u"21.03.2024"_s); // rewritten in place, not re-sorted
    EXPECT_LT(FindTrip(m.tables(), u"Иванов И.И."_s, toDayCount(kTomorrow)), 0);

    const QList<Tkom> saved = tripsOnDisk();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].datn, toDayCount(kTomorrow.addDays(3)));
    EXPECT_EQ(saved[1].datn, toDayCount(kTomorrow.addDays(5)));
    EXPECT_EQ(saved[1].tema, u"Свободная тема"_s);
    EXPECT_EQ(saved[1].cel, u"Наладка"_s);
}

// The loaded trip receives the edits even when another row was selected before storing.
TEST_F(TripFlow, TheLoadedTripReceivesTheEdits)
{
    data.trip(stored(u"Иванов И.И."_s, kTomorrow)).trip(stored(u"Петров П.П."_s, kTomorrow));
    TF_main &m = open();
    selectOnly(0);
    trigger(Cmd::kor);
    controls(m).Edit_pr->setText(u"г. Киров"_s);
    controls(m).Edit_kom->setText(u"г. Киров"_s);
    controls(m).CB3->setEditText(u"Наладка"_s);
    controls(m).CB4->setEditText(u"Ремонт"_s);
    selectOnly(1);
    store();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(row(0)->text(3), u"г. Киров"_s);
    EXPECT_EQ(row(1)->text(3), QString());
}

TEST_F(TripFlow, CorrectionEndsByChoosingAnEmployeeOrChangingTheListDate)
{
    data.trip(u"Иванов И.И."_s, kTomorrow.addDays(1));
    TF_main &m = open();
    controls(m).DTP3->setDate(kTomorrow.addDays(1));
    struct Way
    {
        const char *name;
        std::function<void()> end;
    };
    const Way ways[] = {
        {"employee", [&] { choose(u"Иванов И.И."_s); }},
        {"employee_empty_area",
         [&] {
             m.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
             const QString before = controls(m).Edit_sotr->text();
             QTest::mouseClick(controls(m).LV1->viewport(), Qt::LeftButton, {},
                               QPoint(10, controls(m).LV1->viewport()->height() - 5));
             EXPECT_FALSE(controls(m).LV1->hasSelection());
             EXPECT_EQ(controls(m).Edit_sotr->text(), before);
         }},
        {"list_date", [&] { controls(m).DTP3->setDate(kTomorrow.addDays(2)); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        controls(m).DTP3->setDate(kTomorrow.addDays(1));
        ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 1);
        selectOnly(0);
        trigger(Cmd::kor);
        ASSERT_TRUE(editorOf(m).isCorrecting());
        way.end();
        EXPECT_FALSE(editorOf(m).isCorrecting());
    }
    // The next store adds a new trip instead of correcting the loaded one.
    controls(m).DTP3->setDate(kTomorrow.addDays(1));
    selectOnly(0);
    trigger(Cmd::kor);
    choose(u"Петров П.П."_s);
    compose();
    store();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    EXPECT_GE(FindTrip(m.tables(), u"Петров П.П."_s, toDayCount(kTomorrow.addDays(1))), 0);
    EXPECT_GE(FindTrip(m.tables(), u"Иванов И.И."_s, toDayCount(kTomorrow.addDays(1))), 0);
}

TEST_F(TripFlow, TripOfAVanishedEmployeeLoadsWithEmptyFieldsAndIsNotStored)
{
    data.trip(u"Уволенный У.У."_s, kTomorrow);
    TF_main &m = open();
    selectOnly(0);
    trigger(Cmd::kor);
    EXPECT_EQ(controls(m).Edit_sotr->text(), u"Уволенный У.У."_s);
    EXPECT_TRUE(controls(m).Edit_tn->text().isEmpty());
    EXPECT_FALSE(controls(m).LV1->hasSelection());
    compose();
    store();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Не вся требуемая информация занесена. Не заполнено поле «Таб. №»."_s);
}

// ---- deleting

TEST_F(TripFlow, DeleteAsksAndRemovesRowAndTableRow)
{
    data.trip(u"Иванов И.И."_s, kTomorrow).trip(u"Петров П.П."_s, kTomorrow);
    TF_main &m = open();
    selectOnly(1);
    trigger(Cmd::kor);
    ASSERT_TRUE(editorOf(m).isCorrecting());
    // The status line says that a trip is being corrected, and which.
    const QString day = kTomorrow.toString(u"dd.MM.yyyy"_s);
    auto *correction = m.findChild<QLabel *>(u"Lab_correction"_s);
    ASSERT_NE(correction, nullptr);
    EXPECT_FALSE(correction->isHidden());
    EXPECT_EQ(correction->text(), u"Корректировка: Петров П.П., "_s + day + u" – "_s + day);

    messages.answer(false);
    trigger(Cmd::del);
    ASSERT_EQ(messages.count(), 1);
    // The question names the trip, as the reference books name the entry.
    EXPECT_EQ(messages.last().text, u"Удаляется запись. Вы уверены?\n«Петров П.П., "_s + day + u" – "_s + day + u"»"_s);
    EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
    EXPECT_EQ(messages.last().icon, MessageIcon::Question);
    EXPECT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    EXPECT_FALSE(m.tables().isChanged(TableId::Kom));

    messages.answer(true);
    trigger(Cmd::del);
    EXPECT_EQ(messages.count(), 2);
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 1);
    EXPECT_EQ(row(0)->text(0), u"Иванов И.И."_s);
    EXPECT_FALSE(editorOf(m).isCorrecting()); // it was the loaded trip
    EXPECT_TRUE(correction->isHidden()) << "the status line no longer says a correction";
    EXPECT_TRUE(m.tables().isChanged(TableId::Kom));

    const QList<Tkom> saved = tripsOnDisk();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].fiokr, u"Иванов И.И."_s);
}

TEST_F(TripFlow, DeletingAnotherTripKeepsTheCorrection)
{
    data.trip(u"Иванов И.И."_s, kTomorrow).trip(u"Петров П.П."_s, kTomorrow).trip(u"Сидоров С.С."_s, kTomorrow);
    TF_main &m = open();
    selectOnly(0);
    trigger(Cmd::kor);
    selectOnly(1);
    messages.answer(true);
    trigger(Cmd::del);
    EXPECT_TRUE(editorOf(m).isCorrecting());
    ASSERT_EQ(controls(m).LV2->topLevelItemCount(), 2);
    // Two rows selected: nothing is asked.
    controls(m).LV2->selectAll();
    trigger(Cmd::del);
    EXPECT_EQ(messages.count(), 1);
}

} // namespace
} // namespace trv::test
