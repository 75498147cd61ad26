// The report host's value providers, the group order's cursor and form count, and the blank-form
// commands with the flag they set and clear.
#include "documents/blank_forms.h"
#include "documents/report_host.h"
#include "platform/clock.h"
#include "platform/numfmt.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "templates/templates.h"
#include "tests/documents/document_samples.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using trv::report::Value;

namespace trv {
namespace {

// Renders a provider's answer with its type in front, so a failure message tells text "5" from
// integer 5; a bare value would print the same for both. An unanswered name comes out as
// "(nothing)", while an empty text shows as a pair of quotes.
QString describe(const std::optional<Value> &v)
{
    // Has to come before the visit: dereferencing an empty optional is undefined behaviour.
    if (!v)
        return u"(nothing)"_s;
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            // The branches are chosen at compile time for each alternative of Value. The last else
            // takes whatever is left and hands it to QString::number, so a new non-numeric
            // alternative needs a branch of its own.
            if constexpr (std::is_same_v<T, QString>)
                return u"text \""_s + x + u'"';
            else if constexpr (std::is_same_v<T, qint64>)
                return u"integer "_s + QString::number(x);
            else if constexpr (std::is_same_v<T, QDate>)
                return u"date "_s + x.toString(u"dd.MM.yyyy"_s);
            else if constexpr (std::is_same_v<T, Money>)
                return u"money "_s + QString::number(x.units);
            else
                return u"double "_s + QString::number(x);
        },
        *v);
}

// Wraps an expected text in the type the providers return, so the two compare directly.
// text(QString()) means "the name is known and its text is empty", which is a different answer
// from std::nullopt, "the name is not known".
std::optional<Value> text(const QString &s)
{
    return Value(s);
}
// The qint64 parameter fixes which alternative is held. Variants of different alternatives never
// compare equal, so integer(5) does not match a provider that answers with the text "5".
std::optional<Value> integer(qint64 i)
{
    return Value(i);
}

class ReportHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the clock fixed, the row that falls back on the current date can expect 18 June
        // 2024 on whatever day the tests run.
        setFixedNow(QDateTime(QDate(2024, 6, 18), QTime(9, 30)));
        host.datkp = test::sampleTrip();
    }
    void TearDown() override
    {
        // The clock and the preview hook both live outside the fixture. The hooks set by the tests
        // capture locals by reference, so they must be gone before another test shows a report.
        clearFixedNow();
        report::setPreviewHookForTests({});
    }

    // Members are built in the order of declaration: host is given settings and messages, and
    // blanks is given host, so these four lines cannot be reordered freely. Tests change settings
    // after host exists and expect its answers to follow.
    Settings settings = test::sampleSettings();
    test::MessageRecorder messages;
    TF_fr host{settings, messages};
    BlankForms blanks{host, nullptr};
};

TEST(TwoDigitYear, FollowsTheCenturyRule)
{
    // The years below 2010 check that the leading zero is kept: 2005 gives "05", not "5", and 2000
    // gives "00".
    const struct
    {
        int year;
        const char16_t *expected;
    } cases[] = {{2000, u"00"}, {2005, u"05"}, {2009, u"09"}, {2010, u"10"}, {2017, u"17"}, {2099, u"99"}};
    for (const auto &c : cases)
        EXPECT_EQ(twoDigitYear(c.year), QString::fromUtf16(c.expected)) << c.year;
}

TEST(GenitiveMonth, NamesEveryMonthAndNothingElse)
{
    EXPECT_EQ(genitiveMonth(1), u"января"_s);
    EXPECT_EQ(genitiveMonth(3), u"марта"_s);
    EXPECT_EQ(genitiveMonth(5), u"мая"_s);
    EXPECT_EQ(genitiveMonth(12), u"декабря"_s);
    // 0 and 13 are the nearest numbers outside the months; they yield an empty string rather than
    // a neighbouring month.
    EXPECT_TRUE(genitiveMonth(0).isEmpty());
    EXPECT_TRUE(genitiveMonth(13).isEmpty());
}

// One row: what to change in the settings and the document values, the name asked, the answer.
struct KomCase
{
    const char *title;
    // Runs after the sample state has been restored and may change the settings, the document
    // values or the host's own flags.
    std::function<void(Settings &, Tdatkp &, TF_fr &)> setup;
    QString name;
    // std::nullopt here expects the name to be left unanswered; a row that expects an empty field
    // uses text(QString()).
    std::optional<Value> expected;
};

TEST_F(ReportHostTest, CertificateAndOrderProviderAnswersItsTable)
{
    const auto none = [](Settings &, Tdatkp &, TF_fr &) {};
    // Rows marked none run on the untouched samples. The sample trip lasts from 5 to 14 March
    // 2005, and srok counts both end days, hence 10. The days s_d and po_d are integers, while
    // month and year are texts.
    const KomCase cases[] = {
        {"fio", none, u"fio"_s, text(u"Иванов Иван Иванович"_s)},
        {"tabn", none, u"tabn"_s, text(u"1234"_s)},
        {"dolg", none, u"dolg"_s, text(u"Инженер-технолог"_s)},
        {"otdel", none, u"otdel"_s, text(u"Отдел главного механика"_s)},
        {"topic with param_tema", none, u"tema"_s, text(u"темы 12"_s)},
        {"topic without param_tema", [](Settings &s, Tdatkp &, TF_fr &) { s.param_tema = false; }, u"tema"_s,
         text(u"12"_s)},
        {"empty topic gives its name", [](Settings &, Tdatkp &d, TF_fr &) { d.tema.clear(); }, u"tema"_s,
         text(u"темы Ремонт котельной"_s)},
        {"empty topic, no name, no param_tema",
         [](Settings &s, Tdatkp &d, TF_fr &) {
             // All three changes are needed for an empty answer: param_tema adds the word "темы "
             // in front, and a cleared tema alone falls back on tema_naim.
             s.param_tema = false;
             d.tema.clear();
             d.tema_naim.clear();
         },
         u"tema"_s, text(QString())},
        {"zadanie", none, u"zadanie"_s, text(u"служебное задание"_s)},
        {"nomer_kom", none, u"nomer_kom"_s, text(u"N77"_s)},
        {"certificate date", none, u"date_kom"_s, Value(QDate(2005, 3, 3))},
        {"no date, cur_date set",
         [](Settings &s, Tdatkp &d, TF_fr &) {
             // A day count of 0 stands for "no date". Only then does cur_date matter; with it
             // clear, the answer is an empty text instead of a date.
             d.date_kom = 0;
             s.cur_date = true;
         },
         u"date_kom"_s, Value(QDate(2024, 6, 18))},
        {"no date, cur_date clear", [](Settings &, Tdatkp &d, TF_fr &) { d.date_kom = 0; }, u"date_kom"_s,
         text(QString())},
        {"punkt for the certificate", [](Settings &, Tdatkp &, TF_fr &h) { h.for_certificate = true; }, u"punkt"_s,
         text(u"г. Архангельск, ОАО «Порт»"_s)},
        {"punkt for the order", none, u"punkt"_s, text(u"Архангельск, ОАО «Порт»"_s)},
        {"cel", none, u"cel"_s, text(u"Наладка оборудования"_s)},
        {"srok", none, u"srok"_s, integer(10)},
        {"s_d", none, u"s_d"_s, integer(5)},
        {"s_m", none, u"s_m"_s, text(u"марта"_s)},
        {"s_y", none, u"s_y"_s, text(u"05"_s)},
        {"po_d", none, u"po_d"_s, integer(14)},
        {"po_m", none, u"po_m"_s, text(u"марта"_s)},
        {"po_y", none, u"po_y"_s, text(u"05"_s)},
        {"param_pname", none, u"param_pname"_s, text(u"ООО «Северный завод»"_s)},
        {"param_dolgn", none, u"param_dolgn"_s, text(u"Генеральный директор"_s)},
        {"param_fio", none, u"param_fio"_s, text(u"П.П. Петров"_s)},
        {"vibis with auto_vib", none, u"vibis"_s, text(u"Северодвинск"_s)},
        {"s_dv with auto_vib", none, u"s_dv"_s, integer(5)},
        {"s_mv with auto_vib", none, u"s_mv"_s, text(u"марта"_s)},
        {"s_yv with auto_vib", none, u"s_yv"_s, text(u"05"_s)},
        {"vibis without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"vibis"_s,
         text(QString())},
        {"s_dv without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"s_dv"_s,
         text(QString())},
        {"s_mv without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"s_mv"_s,
         text(QString())},
        {"s_yv without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"s_yv"_s,
         text(QString())},
        {"v_dolgn without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"v_dolgn"_s,
         text(u"Начальник отдела кадров"_s)},
        {"v_fio without auto_vib", [](Settings &s, Tdatkp &, TF_fr &) { s.auto_vib = false; }, u"v_fio"_s,
         text(u"С.С. Сидорова"_s)},
        {"unknown name", none, u"PAGE#"_s, std::nullopt},
        {"names are case-sensitive", none, u"Fio"_s, std::nullopt},
    };
    for (const KomCase &c : cases) {
        // Changes made by a row's setup stay in the shared fixture, so the state is restored
        // before each row. A row that changes a further host flag needs that flag reset here too.
        settings = test::sampleSettings();
        host.datkp = test::sampleTrip();
        host.for_certificate = false;
        c.setup(settings, host.datkp, host);
        const auto got = host.rep_komGetValue(c.name);
        EXPECT_EQ(got, c.expected) << c.title << ": got " << describe(got).toStdString() << ", expected "
                                   << describe(c.expected).toStdString();
    }
}

// With blank_form set, the flag outranks the name lookup: all four providers give an empty text
// even for names they would otherwise leave unanswered, such as "PAGE#" and "whatever".
TEST_F(ReportHostTest, BlankFormAnswersEveryNameWithEmptyText)
{
    host.blank_form = true;
    const QStringList names = {u"fio"_s,  u"param_pname"_s, u"srok"_s,    u"date_kom"_s, u"v_fio"_s,   u"zadanie"_s,
                               u"fio1"_s, u"gorod"_s,       u"naimorg"_s, u"PAGE#"_s,    u"whatever"_s};
    for (const QString &n : names) {
        EXPECT_EQ(host.rep_komGetValue(n), text(QString())) << n.toStdString();
        EXPECT_EQ(host.rep_pr9aGetValue(n), text(QString())) << n.toStdString();
        EXPECT_EQ(host.rep_szGetValue(n), text(QString())) << n.toStdString();
        EXPECT_EQ(host.rep_avansGetValue(n), text(QString())) << n.toStdString();
    }
    // With the flag cleared, these two providers leave the names unanswered again, which shows
    // that the empty texts above came from the flag alone.
    host.blank_form = false;
    EXPECT_EQ(host.rep_szGetValue(u"fio"_s), std::nullopt);
    EXPECT_EQ(host.rep_avansGetValue(u"naimorg"_s), std::nullopt);
}

class GroupOrderTest : public ReportHostTest
{
protected:
    // A group of `n` trips in host_list; trip i has the full name "Работник i".
    void makeGroup(int n)
    {
        // host_list receives raw pointers while items keeps the ownership. Moving the unique_ptr
        // afterwards leaves the trip at the same address, so the stored pointer remains valid.
        for (int i = 0; i < n; ++i) {
            auto g = std::make_unique<Tdatgr>();
            g->gorod = u"Архангельск"_s;
            g->org = u"ОАО «Порт»"_s;
            g->vals = test::sampleTrip();
            // Names count from 1 and personnel numbers from 100, so the trip at index 3 is
            // "Работник 4" with number 103 and starts on 8 March. The end date and srok stay those
            // of the sample.
            g->vals.fio = u"Работник "_s + QString::number(i + 1);
            g->vals.tabn = QString::number(100 + i);
            g->vals.datn = toDayCount(QDate(2005, 3, 5 + i));
            host.host_list.append(g.get());
            items.push_back(std::move(g));
        }
    }
    // Owns the trips that host_list points to, so it has to keep them for as long as the provider
    // is asked about them.
    std::vector<std::unique_ptr<Tdatgr>> items;
};

TEST_F(GroupOrderTest, GroupOfTwoLeavesTheThirdTripEmptyAndCountsTwoForms)
{
    makeGroup(2);
    host.group_cursor = 0;
    host.group_count = 0;
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio1"_s), text(u"Работник 1"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio2"_s), text(u"Работник 2"_s));
    // A column past the end of the group is still a known name, so it gives an empty text and not
    // std::nullopt. Asking for it leaves the form count at 2.
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio3"_s), text(QString()));
    EXPECT_EQ(host.group_count, 2);
    for (const char16_t *base : {u"tabn", u"otdel", u"prof", u"datn", u"datk", u"srok", u"cel", u"tema"})
        EXPECT_EQ(host.rep_pr9aGetValue(QString::fromUtf16(base) + u'3'), text(QString()))
            << QString::fromUtf16(base).toStdString();
    EXPECT_EQ(host.group_count, 2) << "only fio<n> sets the form count";
}

// Column n reads the trip at group_cursor + n - 1. With the cursor at 3 in a group of five, column
// 1 is index 3, column 2 is index 4, and column 3 would be index 5, past the end.
TEST_F(GroupOrderTest, TripsAreCountedFromTheCursor)
{
    makeGroup(5);
    host.group_cursor = 3;
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio1"_s), text(u"Работник 4"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"tabn2"_s), text(u"104"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio2"_s), text(u"Работник 5"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio3"_s), text(QString()));
    EXPECT_EQ(host.group_count, 2);
    // The start is 5 March plus index 3, so 8 March. The dates and srok are texts here, unlike the
    // certificate's typed values, and srok1 remains the stored 10 although 8 to 14 March spans
    // seven days.
    EXPECT_EQ(host.rep_pr9aGetValue(u"datn1"_s), text(shortDate(QDate(2005, 3, 8))));
    EXPECT_EQ(host.rep_pr9aGetValue(u"datk1"_s), text(shortDate(QDate(2005, 3, 14))));
    EXPECT_EQ(host.rep_pr9aGetValue(u"srok1"_s), text(u"10"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"prof1"_s), text(u"Инженер-технолог"_s));
    // The topic as stored, whatever param_tema says.
    EXPECT_EQ(host.rep_pr9aGetValue(u"tema1"_s), text(u"12"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"gorod"_s), text(u"Архангельск"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"org"_s), text(u"ОАО «Порт»"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"zadanie"_s), text(u"служебное задание"_s));
    EXPECT_EQ(host.rep_pr9aGetValue(u"param_pname"_s), text(u"ООО «Северный завод»"_s));
    // Only the column numbers 1 to 3 exist, and the trip fields need one: both "fio4" and a bare
    // "fio" go unanswered.
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio4"_s), std::nullopt);
    EXPECT_EQ(host.rep_pr9aGetValue(u"fio"_s), std::nullopt);
    EXPECT_EQ(host.rep_pr9aGetValue(u"PAGE#"_s), std::nullopt);
}

// The five commands of the menu "Бланки" and the components they show.
struct BlankCommand
{
    const char *component;
    // A pointer to member, so one loop can run all the commands on the fixture's blanks object.
    bool (BlankForms::*command)();
    int pages;
};
const BlankCommand kBlankCommands[] = {
    {"rep_kom", &BlankForms::N_bkomClick, 1},  {"rep_pr", &BlankForms::N_bprClick, 1},
    {"rep_pr9a", &BlankForms::N_bpraClick, 1}, {"rep_sz", &BlankForms::N_bszClick, 1},
    {"rep_avans", &BlankForms::N_baoClick, 2},
};

TEST_F(ReportHostTest, BlankCommandsShowNoVariableTextAndClearTheFlag)
{
    // Filled state, so that a leak of any value would show.
    auto g = std::make_unique<Tdatgr>(Tdatgr{u"Архангельск"_s, u"ОАО «Порт»"_s, test::sampleTrip()});
    host.host_list.append(g.get());
    for (const BlankCommand &c : kBlankCommands) {
        // Declared afresh for each command: if a command returns true without showing anything,
        // shown stays empty and the assertion below catches it.
        std::optional<report::PreparedReport> shown;
        bool flagWhileShown = false;
        // The flag is already cleared when the command returns, so its value during the showing
        // can only be sampled from inside the hook. The hook refers to this iteration's locals and
        // is therefore set again for every command.
        report::setPreviewHookForTests([&](const report::PreparedReport &r) {
            shown = r;
            flagWhileShown = host.blank_form;
        });
        EXPECT_TRUE((blanks.*c.command)()) << c.component;
        EXPECT_FALSE(host.blank_form) << c.component;
        ASSERT_TRUE(shown) << c.component;
        EXPECT_TRUE(flagWhileShown) << c.component;
        EXPECT_EQ(shown->name, QString::fromLatin1(c.component));
        EXPECT_EQ(shown->pages.size(), c.pages) << c.component;
        for (const QString &v : test::sampleVariableTexts())
            EXPECT_FALSE(test::anyTextContains(*shown, v)) << c.component << " shows " << v.toStdString();
    }
    // The host belongs to the fixture and outlives g, so the pointer is taken out before g is
    // destroyed at the end of the test.
    host.host_list.clear();
}

// The blank and the filled certificate go through the same host, so this shows that neither the
// flag nor the emptied texts carry over into the next showing.
TEST_F(ReportHostTest, CertificateAfterABlankOneShowsTheTripsValues)
{
    std::optional<report::PreparedReport> shown;
    report::setPreviewHookForTests([&](const report::PreparedReport &r) { shown = r; });
    ASSERT_TRUE(blanks.N_bkomClick());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(test::anyTextContains(*shown, u"Иванов"_s));

    // Without the reset, the blank report from the first showing would satisfy the next assertion
    // even if the second one showed nothing.
    shown.reset();
    // Selects the certificate's wording of the destination, the one with "г. " in front, which is
    // checked below.
    host.for_certificate = true;
    ASSERT_TRUE(report::show(host.rep_kom, messages));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->pages.size(), 1);
    const QStringList texts = test::pageTexts(*shown);
    EXPECT_TRUE(texts.contains(u"Иванов Иван Иванович"_s));
    EXPECT_TRUE(texts.contains(u"ООО «Северный завод»"_s));
    EXPECT_TRUE(texts.contains(u"03.03.2005"_s));
    EXPECT_TRUE(test::anyTextContains(*shown, u"г. Архангельск, ОАО «Порт»"_s));
    EXPECT_TRUE(texts.contains(u"Северодвинск"_s));
}

// The template does not exist, so the showing fails; the flag must be cleared on that path as
// well, or later documents would come out blank.
TEST_F(ReportHostTest, FailedShowingClearsTheFlagToo)
{
    report::setPreviewHookForTests([](const report::PreparedReport &) {});
    report::Report missing(u"no_such_template"_s, templates::resourcePath(u"no_such_template"_s));
    missing.setValueProvider([this](const QString &n) { return host.rep_komGetValue(n); });
    EXPECT_FALSE(blanks.showBlank(missing));
    EXPECT_FALSE(host.blank_form);
}

} // namespace
} // namespace trv
