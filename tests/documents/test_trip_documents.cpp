// The trip documents from the trips up: a trip's values for the certificate, the orders and the
// service assignment; the grouping of orders under use_9a; the print run read back from the
// PDF a printer wrote; and which selections the preview commands show.
#include "documents/group_orders.h"
#include "documents/report_host.h"
#include "documents/trip_documents.h"
#include "documents/trip_values.h"
#include "documents/value_providers.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/print.h"
#include "platform/report/print_queue.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using trv::report::Value;

namespace trv {
namespace {

// Builds a trip with fixed topic, number and purpose. The two destination wordings differ on
// purpose, "Архангельск, ОАО «Порт»" in punktorgp and "в Архангельск, в ОАО «Порт»" in punktorgk,
// so a test can tell which one a form used.
Tkom makeTrip(const QString &fiokr, QDate datn, QDate datk, const QString &punkts = u"Архангельск"_s,
              const QString &orgs = u"ОАО «Порт»"_s)
{
    Tkom t;
    t.fiokr = fiokr;
    t.datn = toDayCount(datn);
    t.datk = toDayCount(datk);
    // Both end days count: 5 to 14 March is daysTo 9 plus 1, so 10, and a one-day trip gives 1.
    // The cast to quint8 limits a trip to 255 days.
    t.srok = quint8(datn.daysTo(datk) + 1);
    t.otdel = u"Цех № 3"_s;
    t.punkts = punkts;
    t.orgs = orgs;
    t.punktorgp = punkts + u", "_s + orgs;
    t.punktorgk = u"в "_s + punkts + u", в "_s + orgs;
    t.cel = u"Наладка оборудования"_s;
    t.tema = u"12"_s;
    t.nomk = u"77"_s;
    return t;
}

// An unanswered name and a value of another type both become a marker text, so a comparison with
// the expected text fails with a readable message instead of throwing.
QString textOf(const std::optional<Value> &v)
{
    return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : u"(not a text)"_s;
}

class TripValuesTest : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        // The employee's department, "ОГМ", differs from the "Цех № 3" that makeTrip stores, so it
        // shows which of the two is used. The topic's code "12" matches the trip's tema, which
        // lets its name be looked up.
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"1234"_s, u"Инженер"_s, u"ОГМ"_s)
            .topic(u"Ремонт котельной"_s, u"12"_s);
    }
    // Filled several times within one test, so values left over from an earlier trip would show
    // up.
    Tdatkp d;
};

TEST_F(TripValuesTest, CertificateAndOrderValuesComeFromTheTripAndItsEmployee)
{
    const Tkom trip = makeTrip(u"Иванов И.И."_s, QDate(2005, 3, 5), QDate(2005, 3, 14));
    // A marker put in beforehand: if fill_trip_values wrote to punkts, this text would be gone.
    d.punkts = u"прежние"_s;
    fill_trip_values(data.tables(), trip, d);
    EXPECT_EQ(d.fio, u"Иванов Иван Иванович"_s);
    EXPECT_EQ(d.tabn, u"1234"_s);
    EXPECT_EQ(d.dolg, u"Инженер"_s);
    EXPECT_EQ(d.otdel, u"Цех № 3"_s) << "the trip's department, not the employee's";
    EXPECT_EQ(d.tema_naim, u"Ремонт котельной"_s);
    EXPECT_EQ(d.punktorgp, trip.punktorgp);
    EXPECT_EQ(d.punktorgk, trip.punktorgk);
    EXPECT_EQ(d.punkts, u"прежние"_s) << "the certificate and the order leave the lists alone";
    EXPECT_EQ(d.nomer_kom, u"77"_s);
    EXPECT_EQ(d.srok, 10);
    EXPECT_EQ((std::tuple(d.s_d, d.s_m, d.s_y)), std::tuple(quint16(5), u"марта"_s, u"05"_s));
    EXPECT_EQ((std::tuple(d.po_d, d.po_m, d.po_y)), std::tuple(quint16(14), u"марта"_s, u"05"_s));

    // Refills the same d with a one-day trip of another year, so the month and the two-digit year
    // must both be replaced.
    fill_trip_values(data.tables(), makeTrip(u"Иванов И.И."_s, QDate(2017, 12, 1), QDate(2017, 12, 1)), d);
    EXPECT_EQ((std::tuple(d.s_d, d.s_m, d.s_y)), std::tuple(quint16(1), u"декабря"_s, u"17"_s));
}

TEST_F(TripValuesTest, AnEmployeeNoLongerInTheTableLeavesTheShortName)
{
    // The known employee goes first so that d already holds a number and a post; the second call
    // has to empty them, not merely skip them.
    fill_trip_values(data.tables(), makeTrip(u"Иванов И.И."_s, QDate(2024, 1, 9), QDate(2024, 1, 9)), d);
    fill_trip_values(data.tables(), makeTrip(u"Уволенный У.У."_s, QDate(2024, 1, 9), QDate(2024, 1, 9)), d);
    EXPECT_EQ(d.fio, u"Уволенный У.У."_s);
    EXPECT_TRUE(d.tabn.isEmpty()) << "not the previous employee's";
    EXPECT_TRUE(d.dolg.isEmpty());
}

TEST_F(TripValuesTest, ServiceAssignmentDatesAndPurpose)
{
    const Settings s;
    const struct
    {
        // The expected day has no leading zero while the month and year keep two digits: 5 March
        // 2005 is "5.03.05" and 1 December 2010 is "1.12.10".
        QDate from, to;
        const char16_t *datn, *datk;
    } cases[] = {{QDate(2005, 3, 5), QDate(2005, 3, 14), u"5.03.05", u"14.03.05"},
                 {QDate(2010, 11, 10), QDate(2010, 12, 1), u"10.11.10", u"1.12.10"}};
    for (const auto &c : cases) {
        fill_sz_values(data.tables(), makeTrip(u"Иванов И.И."_s, c.from, c.to), d);
        EXPECT_EQ(textOf(szvarValue(u"datn"_s, d, s)), QString::fromUtf16(c.datn));
        EXPECT_EQ(textOf(szvarValue(u"datk"_s, d, s)), QString::fromUtf16(c.datk));
    }
    // Unlike fill_trip_values, this filling does set the separate lists of places and
    // organisations, which the assignment prints as gorod and predpr.
    EXPECT_EQ(d.punkts, u"Архангельск"_s);
    EXPECT_EQ(d.orgs, u"ОАО «Порт»"_s);
    // The purpose gets the topic's name in parentheses, found through the code "12" in the topic
    // table.
    EXPECT_EQ(textOf(szvarValue(u"cel"_s, d, s)), u"Наладка оборудования (Ремонт котельной)"_s);

    Tkom noTopic = makeTrip(u"Иванов И.И."_s, QDate(2005, 3, 5), QDate(2005, 3, 14));
    // No topic has the code "99", so the parentheses are dropped altogether. As d still held the
    // previous topic's name, this also checks that it does not linger.
    noTopic.tema = u"99"_s;
    fill_sz_values(data.tables(), noTopic, d);
    EXPECT_EQ(textOf(szvarValue(u"cel"_s, d, s)), u"Наладка оборудования"_s);
}

// Calls the provider function directly with hand-filled values, so neither the tables nor a host
// take part.
TEST(ServiceAssignmentProvider, AnswersItsTable)
{
    setFixedNow(QDateTime(QDate(2024, 6, 18), QTime(12, 0)));
    Settings s;
    s.pname = u"ООО «Завод»"_s;
    s.dolgn = u"Директор"_s;
    s.fio = u"П.П. Петров"_s;
    // Filled in from the start although the table below expects both rsp names to be empty: rsp_is
    // decides whether they are shown, not whether they have text.
    s.rsp_dolg = u"Начальник цеха"_s;
    s.rsp_fio = u"К.К. Кузнецов"_s;
    s.osn = u"Договор 17"_s;
    Tdatkp d;
    d.fio = u"Иванов Иван Иванович"_s;
    d.tabn = u"1234"_s;
    d.dolg = u"Инженер"_s;
    d.otdel = u"ОГМ"_s;
    d.punkts = u"Архангельск"_s;
    d.orgs = u"ОАО «Порт»"_s;
    d.srok = 10;
    // Differs from the fixed clock, so the "now" row proves that the current day is used and not
    // the certificate's date.
    d.date_kom = toDayCount(QDate(2005, 3, 3));
    const struct
    {
        const char16_t *name;
        Value expected;
    } cases[] = {{u"org", Value(u"ООО «Завод»"_s)},
                 {u"fio", Value(u"Иванов Иван Иванович"_s)},
                 {u"now", Value(QDate(2024, 6, 18))},
                 {u"tabn", Value(u"1234"_s)},
                 {u"otdel", Value(u"ОГМ"_s)},
                 {u"dolgn", Value(u"Инженер"_s)},
                 {u"gorod", Value(u"Архангельск"_s)},
                 {u"predpr", Value(u"ОАО «Порт»"_s)},
                 {u"srok", Value(qint64(10))},
                 {u"param_dolgn", Value(u"Директор"_s)},
                 {u"param_fio", Value(u"П.П. Петров"_s)},
                 {u"osn", Value(u"Договор 17"_s)},
                 {u"rsp_dolg", Value(QString())},
                 {u"rsp_fio", Value(QString())}};
    for (const auto &c : cases)
        EXPECT_EQ(szvarValue(QString::fromUtf16(c.name), d, s), c.expected) << QString::fromUtf16(c.name).toStdString();
    s.rsp_is = true;
    EXPECT_EQ(szvarValue(u"rsp_dolg"_s, d, s), Value(u"Начальник цеха"_s));
    EXPECT_EQ(szvarValue(u"rsp_fio"_s, d, s), Value(u"К.К. Кузнецов"_s));
    EXPECT_EQ(szvarValue(u"PAGE#"_s, d, s), std::nullopt);
    // This test has no fixture, so no TearDown releases the clock for the tests that follow.
    clearFixedNow();
}

// ---- grouping

// One form as group_orders handed it on: the component and the names on it.
struct Form
{
    QString component;
    // Holds three entries for rep_pr9a, with an empty string for an unused column, and a single
    // one for the other form.
    QStringList names;
    // Comparing all members lets EXPECT_EQ compare whole lists of forms, including their order.
    friend bool operator==(const Form &, const Form &) = default;
};

// Found by GoogleTest through the namespace of Form, so a failed comparison prints the component
// and its names instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Form &f)
{
    return os << f.component.toStdString() << '(' << f.names.join(u',').toStdString() << ')';
}

class GroupOrdersTest : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        // Gives each letter a short name such as "А А.А." and a full name "А полное". The trips
        // carry the short one and the forms show the full one, so the lookup in the employee table
        // is exercised too.
        for (const char16_t *n : {u"А", u"Б", u"В", u"Г", u"Д", u"Е", u"Ж", u"З"})
            data.employee(QString::fromUtf16(n) + u" А.А."_s, QString::fromUtf16(n) + u" полное"_s);
    }

    // Runs group_orders, preparing each form and reading off the names it carries.
    QList<Form> run(const QList<Tkom> &trips)
    {
        QList<Form> forms;
        // The names must be read inside the callback: the host's list and cursor describe the
        // current form only while it is being handed on, and the list is empty once group_orders
        // returns.
        const bool ok = group_orders(host, data.tables(), trips, [&](report::Report &component) {
            Form f{component.templateName(), {}};
            if (component.templateName() == u"rep_pr9a") {
                for (int n = 1; n <= 3; ++n)
                    f.names << textOf(host.rep_pr9aGetValue(u"fio"_s + QString::number(n)));
            } else {
                // The single order covers one trip, whose values are in datkp rather than in the
                // group list.
                f.names << host.datkp.fio;
            }
            EXPECT_TRUE(component.prepare());
            forms << f;
            return true;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(host.host_list.count(), 0) << "the host keeps no pointer to the released trips";
        return forms;
    }

    Tkom trip(const char16_t *who, const QString &punkts = u"Архангельск"_s, const QString &orgs = u"Порт"_s)
    {
        // All trips share the same dates, so only the place and the organisation can separate them
        // into groups.
        return makeTrip(QString::fromUtf16(who) + u" А.А."_s, QDate(2024, 3, 4), QDate(2024, 3, 6), punkts, orgs);
    }

    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
};

// Trips are sorted by place, then organisation, keeping list order within a key. Each group is cut
// into threes: a remainder of two still makes a group form, a remainder of one becomes a single
// order. Four trips thus give rep_pr9a and rep_pr, five give rep_pr9a twice.
TEST_F(GroupOrdersTest, SplitsEachGroupIntoFormsOfThreeInListOrder)
{
    const QString pr9a = u"rep_pr9a"_s, pr = u"rep_pr"_s;
    // In the interleaved row the empty key sorts first and gives two single orders, Г and З.
    // Архангельск has А, В, Д and Ж, so a form of three and a single order for Ж. Мурманск has Б
    // and Е, so one group form with an empty third column.
    const struct
    {
        const char *title;
        QList<Tkom> trips;
        QList<Form> forms;
    } cases[] = {
        {"one trip", {trip(u"А")}, {{pr, {u"А полное"_s}}}},
        {"two", {trip(u"А"), trip(u"Б")}, {{pr9a, {u"А полное"_s, u"Б полное"_s, QString()}}}},
        {"three", {trip(u"А"), trip(u"Б"), trip(u"В")}, {{pr9a, {u"А полное"_s, u"Б полное"_s, u"В полное"_s}}}},
        {"four",
         {trip(u"А"), trip(u"Б"), trip(u"В"), trip(u"Г")},
         {{pr9a, {u"А полное"_s, u"Б полное"_s, u"В полное"_s}}, {pr, {u"Г полное"_s}}}},
        {"five",
         {trip(u"А"), trip(u"Б"), trip(u"В"), trip(u"Г"), trip(u"Д")},
         {{pr9a, {u"А полное"_s, u"Б полное"_s, u"В полное"_s}}, {pr9a, {u"Г полное"_s, u"Д полное"_s, QString()}}}},
        {"five, not in alphabetical list order",
         {trip(u"Д"), trip(u"Б"), trip(u"Г"), trip(u"А"), trip(u"В")},
         {{pr9a, {u"Д полное"_s, u"Б полное"_s, u"Г полное"_s}}, {pr9a, {u"А полное"_s, u"В полное"_s, QString()}}}},
        {"two places: a single order each, in key order",
         {trip(u"А", u"Мурманск"_s), trip(u"Б", u"Архангельск"_s)},
         {{pr, {u"Б полное"_s}}, {pr, {u"А полное"_s}}}},
        {"same place, organisations decide",
         {trip(u"А", u"Мурманск"_s, u"Порт"_s), trip(u"Б", u"Мурманск"_s, u"Верфь"_s)},
         {{pr, {u"Б полное"_s}}, {pr, {u"А полное"_s}}}},
        {"capitals before small letters (code page order)",
         {trip(u"А", u"архангельск"_s), trip(u"Б", u"Мурманск"_s)},
         {{pr, {u"Б полное"_s}}, {pr, {u"А полное"_s}}}},
        {"no destinations: never on a group form",
         {trip(u"А", QString()), trip(u"Б", QString())},
         {{pr, {u"А полное"_s}}, {pr, {u"Б полное"_s}}}},
        {"a group and a lone trip",
         {trip(u"А"), trip(u"Б", u"Мурманск"_s), trip(u"В")},
         {{pr9a, {u"А полное"_s, u"В полное"_s, QString()}}, {pr, {u"Б полное"_s}}}},
        {"interleaved keys: each key's trips in list order",
         {trip(u"А"), trip(u"Б", u"Мурманск"_s), trip(u"В"), trip(u"Г", QString()), trip(u"Д"),
          trip(u"Е", u"Мурманск"_s), trip(u"Ж"), trip(u"З", QString())},
         {{pr, {u"Г полное"_s}},
          {pr, {u"З полное"_s}},
          {pr9a, {u"А полное"_s, u"В полное"_s, u"Д полное"_s}},
          {pr, {u"Ж полное"_s}},
          {pr9a, {u"Б полное"_s, u"Е полное"_s, QString()}}}},
    };
    // All rows run on the same host, so a cursor or list left over from one row would spoil the
    // next.
    for (const auto &c : cases)
        EXPECT_EQ(run(c.trips), c.forms) << c.title;
}

TEST_F(GroupOrdersTest, GroupFormShowsTheStoredTopicAndLeavesTheThirdColumnEmpty)
{
    // Switched on so that the prefix would appear if the group form took it into account.
    settings.param_tema = true;
    QStringList texts;
    group_orders(host, data.tables(), {trip(u"А"), trip(u"Б")}, [&](report::Report &component) {
        EXPECT_TRUE(component.prepare());
        // Two trips of one group make a single form, so the assignment happens once and texts
        // describes that form's first page.
        texts = component.prepared().pages.value(0).allTexts();
        return true;
    });
    EXPECT_EQ(texts.count(u"12"_s), 2) << "the stored topic, no \"темы \"";
    EXPECT_FALSE(texts.contains(u"темы 12"_s));
    EXPECT_EQ(host.group_count, 2);
    EXPECT_EQ(texts.count(u"А полное"_s) + texts.count(u"Б полное"_s), 2);
}

// ---- the commands

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is also false when the program could not be started or runs longer than 60
    // seconds. These cases and a non-zero exit code all give an empty string, which the page loop
    // takes as its end.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class TripDocumentsTest : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        data.employee(u"Первый П.П."_s, u"Первый Пётр Петрович"_s)
            .employee(u"Второй В.В."_s, u"Второй Василий Васильевич"_s)
            .employee(u"Третий Т.Т."_s, u"Третий Тарас Тарасович"_s);
        // The trips end on different days but share place and organisation, so use_9a puts all
        // three on one group form.
        trips = {makeTrip(u"Первый П.П."_s, QDate(2024, 3, 4), QDate(2024, 3, 6)),
                 makeTrip(u"Второй В.В."_s, QDate(2024, 3, 4), QDate(2024, 3, 7)),
                 makeTrip(u"Третий Т.Т."_s, QDate(2024, 3, 4), QDate(2024, 3, 8))};
        // Records each preview's component name and the texts of its first page. value(0) gives an
        // empty page instead of failing when a report has no pages.
        report::setPreviewHookForTests([this](const report::PreparedReport &r) {
            shown << r.name;
            shownTexts << r.pages.value(0).allTexts();
        });
    }
    // The hook captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { report::setPreviewHookForTests({}); }

    // The pages of the print run as pdftotext reads them back.
    QStringList printedPages()
    {
        // A real QPrinter writing PDF takes the place of a device, so the run goes through the
        // printing code and is judged by the text in the resulting file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir.file(u"run.pdf"_s);
        printer.setOutputFileName(pdf);
        docs.setPrinter(&printer);
        EXPECT_TRUE(docs.N_printClick(trips));
        QStringList pages;
        // Page numbers start at 1 and the page count is not known beforehand. Asked for a page
        // past the last, pdftotext fails, run returns an empty string and the loop ends.
        for (int i = 1;; ++i) {
            const QString t =
                run(u"pdftotext"_s, {u"-f"_s, QString::number(i), u"-l"_s, QString::number(i), pdf, u"-"_s});
            if (t.isEmpty())
                break;
            // Turns line breaks and runs of spaces into single spaces, so a phrase that was
            // wrapped on the page can still be found by contains.
            pages << t.simplified();
        }
        return pages;
    }

    // What a printed page is: its form and whose it is.
    static QString describe(const QString &page)
    {
        // The two order forms differ only in "работников" against "работника", and neither phrase
        // contains the other, so the page text alone identifies the form. Anything else is marked
        // "?".
        const QString form = page.contains(u"КОМАНДИРОВОЧНОЕ УДОСТОВЕРЕНИЕ"_s)             ? u"Т-10"_s
                             : page.contains(u"о направлении работников в командировку"_s) ? u"Т-9а"_s
                             : page.contains(u"о направлении работника в командировку"_s)  ? u"Т-9"_s
                                                                                           : u"?"_s;
        QStringList who;
        for (const char16_t *n : {u"Первый", u"Второй", u"Третий"})
            if (page.contains(QString::fromUtf16(n) + u' '))
                who << QString::fromUtf16(n);
        return form + u' ' + who.join(u'+');
    }

    test::TempDir dir;
    test::MessageRecorder messages;
    Settings settings;
    TF_fr host{settings, messages};
    // Takes the host and the messages declared above, so it has to come after them.
    TripDocuments docs{data.tables(), host, messages, nullptr};
    QList<Tkom> trips;
    QStringList shown;
    QList<QStringList> shownTexts;
};

TEST_F(TripDocumentsTest, PrintRunGivesCertificateAndOrderPerTripInListOrder)
{
    // Without pdftotext every page would read as empty and the run would look as if it had printed
    // nothing, so the test is skipped rather than failed.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QStringList got;
    for (const QString &p : printedPages())
        got << describe(p);
    EXPECT_EQ(got, (QStringList{u"Т-10 Первый"_s, u"Т-9 Первый"_s, u"Т-10 Второй"_s, u"Т-9 Второй"_s, u"Т-10 Третий"_s,
                                u"Т-9 Третий"_s}));
    EXPECT_TRUE(messages.empty());
    // The run switches between the two wordings; after the last order the flag must not be left on
    // the certificate's setting.
    EXPECT_FALSE(host.for_certificate);
}

TEST_F(TripDocumentsTest, PrintRunUnderUse9aGivesTheCertificatesThenTheGroupedOrders)
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Set after docs was built: the command reads the setting when it runs, which is also how the
    // preview test switches it midway.
    settings.use_9a = true;
    QStringList got;
    for (const QString &p : printedPages())
        got << describe(p);
    EXPECT_EQ(got, (QStringList{u"Т-10 Первый"_s, u"Т-10 Второй"_s, u"Т-10 Третий"_s, u"Т-9а Первый+Второй+Третий"_s}));

    // Prints again through the same docs to the same file name, so the pages read back are those
    // of the second run. got is cleared because describe results are appended.
    trips = {trips.first()};
    got.clear();
    for (const QString &p : printedPages())
        got << describe(p);
    EXPECT_EQ(got, (QStringList{u"Т-10 Первый"_s, u"Т-9 Первый"_s})) << "a lone trip gets form No. Т-9";
}

TEST_F(TripDocumentsTest, NoPrinterIsToldOnceAndNothingSelectedPrintsNothing)
{
    // An empty selection counts as success and is settled before a printer is looked for, so no
    // message appears even on a system without one.
    EXPECT_TRUE(docs.N_printClick({}));
    EXPECT_TRUE(messages.empty());
    // The rest depends on the machine: with a printer installed the command would have somewhere
    // to print, so the refusal could not be observed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer";
    // This test never calls setPrinter, so the command depends on the system's own printers. It
    // fails with one message for the whole run, not one for each of the six documents.
    EXPECT_FALSE(docs.N_printClick(trips));
    ASSERT_EQ(messages.count(), 1);
    // No queue, or no print system answering: what the queue check says, once.
    EXPECT_EQ(messages.last().text, report::queueMessage(report::checkQueue(QString())));
    EXPECT_EQ(messages.last().caption, captionError());
}

TEST_F(TripDocumentsTest, PreviewsShowOnlyTheSelectionsThatFit)
{
    // Each of these previews takes one trip here, because use_9a is still off. A refused selection
    // returns false and opens nothing, which the empty shown list confirms.
    const QList<Tkom> one = {trips[1]}, two = {trips[0], trips[1]};
    EXPECT_FALSE(docs.N_showkClick(two));
    EXPECT_FALSE(docs.N_showpClick(two)) << "several trips without use_9a";
    EXPECT_FALSE(docs.N_showszClick(two));
    EXPECT_FALSE(docs.N_showkClick({}));
    EXPECT_TRUE(shown.isEmpty());

    EXPECT_TRUE(docs.N_showkClick(one));
    EXPECT_TRUE(host.for_certificate);
    // The certificate preview leaves for_certificate set, so the order preview must clear it
    // itself; otherwise the order would carry the "в Архангельск" wording.
    EXPECT_TRUE(docs.N_showpClick(one));
    EXPECT_FALSE(host.for_certificate);
    EXPECT_TRUE(docs.N_showszClick(one));
    EXPECT_EQ(shown, (QStringList{u"rep_kom"_s, u"rep_pr"_s, u"rep_szvar"_s}));
    EXPECT_TRUE(shownTexts[0].contains(trips[1].punktorgk)) << "the certificate wording";
    EXPECT_TRUE(shownTexts[1].contains(trips[1].punktorgp)) << "the order wording";
    EXPECT_TRUE(shownTexts[2].contains(u"Второй Василий Васильевич"_s));

    settings.use_9a = true;
    shown.clear();
    EXPECT_TRUE(docs.N_showkClick(one));
    EXPECT_TRUE(docs.N_showpClick(one));
    EXPECT_EQ(shown, (QStringList{u"rep_kom"_s, u"rep_pr"_s})) << "a lone trip under use_9a: form No. Т-9";
    // Only shown was cleared, so the texts of earlier previews are still in the list and the
    // newest must be taken with last().
    EXPECT_TRUE(shownTexts.last().contains(trips[1].punktorgp)) << "after a certificate, still the order wording";
    shown.clear();
    // Three trips to the same destination fit one group form, so a single preview is expected.
    EXPECT_TRUE(docs.N_showpClick(trips));
    EXPECT_EQ(shown, (QStringList{u"rep_pr9a"_s}));
}

} // namespace
} // namespace trv
