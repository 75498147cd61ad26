// The money side's dialogs driven as a clerk would: the norms (typed values, refusals at the
// field, exceptions by destination), the advance issued in payments, and the advance estimate
// with its printed page.
#include "documents/report_host.h"
#include "expenses/advance_dialogs.h"
#include "platform/clock.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/view.h"
#include "tests/expenses/typing.h"
#include "tests/support/controls.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

QStringList pageTexts(const report::PreparedReport &r, int page)
{
    QStringList out;
    for (const report::TextOp &op : r.pages.at(page).texts) {
        QStringList lines;
        for (const report::TextLine &l : op.lines)
            lines.append(l.text);
        out.append(lines.join(u' '));
    }
    return out;
}

const QString kIvanov = u"Иванов И.И."_s;

class AdvanceDialogs : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(QDateTime(QDate(2024, 6, 18), QTime(9, 30)));
        data.employee(kIvanov, u"Иванов Иван Иванович"_s, u"1234"_s, u"Инженер-технолог"_s, u"ОГМ"_s)
            .name(TableId::Punkt, u"Казахстан, Астана"_s)
            .name(TableId::Punkt, u"г. Тверь"_s);
        test::TripRow row(kIvanov, QDate(2024, 6, 3), 5);
        row.otdel = u"Отдел главного механика"_s;
        row.punkts = u"г. Тверь"_s;
        row.punktorgk = u"г. Тверь, ОАО «Тверьмаш»"_s;
        row.cel = u"наладка оборудования"_s;
        data.trip(row);
        data.save();
        data.tables().kbm_kom.first();
        trip = TripFromRow(data.tables().kbm_kom);
        settings.pname = u"ОАО «Северный завод»"_s;
        settings.dolgn = u"Генеральный директор"_s;
        settings.fio = u"П.П. Петров"_s;
        report::setPreviewHookForTests([this](const report::PreparedReport &r) { printed.append(r); });
    }
    void TearDown() override
    {
        report::setPreviewHookForTests({});
        clearFixedNow();
    }
    static void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        test::typeText(e, text);
    }

    Tkom trip;
    Settings settings;
    test::MessageRecorder messages;
    QList<report::PreparedReport> printed;
};

TEST_F(AdvanceDialogs, NormsAreTypedRefusedAtTheFieldAndWrittenOnOk)
{
    TF_norm d(data.tables(), messages);
    EXPECT_EQ(d.Edit_sutr->text(), u"700,00"_s) << "the tax-free limits are the defaults";
    EXPECT_EQ(d.Edit_sutz->text(), u"2 500,00"_s);
    ASSERT_EQ(d.CB_punkt->count(), 2);

    for (const QString &bad : {u"12,345"_s, u"-5"_s, u"1000000000"_s, u"сто"_s}) {
        retype(d.Edit_kvr, bad);
        messages.clear();
        QTest::mouseClick(d.B_ok, Qt::LeftButton);
        ASSERT_EQ(messages.count(), 1) << bad.toStdString();
        EXPECT_TRUE(messages.last().text.startsWith(u"Проживание по России: «"_s))
            << messages.last().text.toStdString();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(data.tables().kbm_norm.recordCount(), 0) << "nothing is written while a field is refused";
    }
    retype(d.Edit_kvr, u"1 500,5"_s);
    d.CB_odnodn->setChecked(true);
    EXPECT_EQ(d.SE_odnodnz->value(), 50) << "the defaults of trips abroad";
    EXPECT_TRUE(d.CB_vozvr->isChecked());
    d.SE_odnodnz->setValue(75);
    d.CB_vozvr->setChecked(false);
    d.CB_punkt->setCurrentText(u"Казахстан, Астана"_s);
    d.CB_zagr->setCurrentIndex(1);
    retype(d.Edit_sut, u"3000"_s);
    retype(d.Edit_kv, u"4000"_s);
    QTest::mouseClick(d.B_add, Qt::LeftButton);
    ASSERT_EQ(d.LV_isk->topLevelItemCount(), 1);
    EXPECT_EQ(d.LV_isk->topLevelItem(0)->text(1), u"за границей"_s);
    messages.clear();
    QTest::mouseClick(d.B_ok, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));

    const Norms n = readNorms(data.tables());
    EXPECT_EQ(n.lodgingRussia, Money::fromUnits(15005000));
    EXPECT_TRUE(n.oneDayDaily);
    EXPECT_EQ(n.oneDayAbroadPercent, 75);
    EXPECT_FALSE(n.returnDayRussia);
    ASSERT_EQ(n.exceptions.size(), 1);
    EXPECT_EQ(n.exceptions[0],
              (NormException{u"Казахстан, Астана"_s, true, Money::fromRubles(3000), Money::fromRubles(4000)}));
    EXPECT_TRUE(data.tables().isChanged(TableId::Norm));
    data.save();
    data.reload();
    EXPECT_EQ(readNorms(data.tables()), n);
}

TEST_F(AdvanceDialogs, TheDateAdvancesAreRecordedFromIsANormThePaymentsFollow)
{
    // 1 April: 5 000 issued, 2 000 spent; 6 May: no advance, 2 500 spent; 3 June: this trip.
    test::TripRow april(kIvanov, QDate(2024, 4, 1), 3), may(kIvanov, QDate(2024, 5, 6), 3);
    april.sum = Money::fromRubles(2000);
    april.datot = toDayCount(QDate(2024, 4, 5)) + 0.5;
    may.sum = Money::fromRubles(2500);
    may.datot = toDayCount(QDate(2024, 5, 10)) + 0.5;
    data.trip(april).trip(may);
    Tavans issued;
    issued.sum = Money::fromRubles(5000);
    EXPECT_TRUE(setTripAdvances(data.tables(), kIvanov, toDayCount(april.datn), {issued}));
    auto itogOf = [&](QDate datn) {
        MemTable &kom = data.tables().kbm_kom;
        kom.setIndexName(u"first"_s);
        EXPECT_TRUE(kom.findKey({QVariant(toDayCount(datn)), QVariant(kIvanov)}));
        TF_vydacha d(data.tables(), messages, TripFromRow(kom));
        return d.L_itog->text();
    };
    EXPECT_TRUE(itogOf(QDate(2024, 6, 3)).contains(u"С прежних командировок остаток: 500,00 руб."_s))
        << itogOf(QDate(2024, 6, 3)).toStdString();

    {
        TF_norm d(data.tables(), messages);
        EXPECT_FALSE(d.CB_avfrom->isChecked()) << "not set: from the first advance";
        EXPECT_FALSE(d.DTP_avfrom->isEnabled());
        EXPECT_TRUE(d.L_avfrom->text().contains(u"(01.04.2024)"_s)) << d.L_avfrom->text().toStdString();
        d.CB_avfrom->setChecked(true);
        d.DTP_avfrom->setDate(QDate(2024, 6, 19));
        messages.clear();
        QTest::mouseClick(d.B_ok, Qt::LeftButton);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(u"Дата начала учета авансов: 19.06.2024 — позже"_s))
            << messages.last().text.toStdString();
        EXPECT_EQ(d.result(), 0);
        d.DTP_avfrom->setDate(QDate(2024, 5, 6));
        messages.clear();
        QTest::mouseClick(d.B_ok, Qt::LeftButton);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(readNorms(data.tables()).advancesFrom, toDayCount(QDate(2024, 5, 6)));
    data.save();
    data.reload();
    EXPECT_EQ(readNorms(data.tables()).advancesFrom, toDayCount(QDate(2024, 5, 6))) << "kept in Нормы.dbm";
    EXPECT_EQ(readNorms(data.tables()).dailyRussia, kTaxFreeDailyRussia) << "the row is not a norm";
    EXPECT_TRUE(itogOf(QDate(2024, 6, 3)).contains(u"С прежних командировок перерасход: 2 500,00 руб."_s))
        << "only the trip of 6 May counts";
    EXPECT_TRUE(itogOf(QDate(2024, 4, 1)).contains(u"Командировка начата до начала учета авансов (06.05.2024)"_s))
        << itogOf(QDate(2024, 4, 1)).toStdString();

    {
        TF_norm d(data.tables(), messages);
        EXPECT_TRUE(d.CB_avfrom->isChecked());
        EXPECT_EQ(d.DTP_avfrom->date(), QDate(2024, 5, 6));
        d.CB_avfrom->setChecked(false);
        QTest::mouseClick(d.B_ok, Qt::LeftButton);
    }
    EXPECT_EQ(readNorms(data.tables()).advancesFrom, 0.0) << "back to the first advance";

    // A date the file holds unreadably is named in the dialog, and the first advance holds.
    MemTable &norm = data.tables().kbm_norm;
    norm.append();
    norm.setString(u"punkt", u"31.02.2024"_s);
    norm.setInteger(u"zagr", kNormRowAdvancesFrom);
    ASSERT_TRUE(norm.post());
    EXPECT_EQ(advancesRecordedFrom(data.tables()), toDayCount(QDate(2024, 4, 1)));
    TF_norm d(data.tables(), messages);
    EXPECT_TRUE(d.L_avfrom->text().contains(u"записана неверно («31.02.2024»)"_s)) << d.L_avfrom->text().toStdString();
}

TEST_F(AdvanceDialogs, TheAdvanceIsIssuedInPaymentsAndKeptOnOk)
{
    {
        TF_vydacha d(data.tables(), messages, trip, Money::fromRubles(6300));
        EXPECT_EQ(d.Edit_sum->text(), u"6 300,00"_s) << "the estimate's total is proposed";
        retype(d.Edit_nomko, u"17"_s);
        QTest::mouseClick(d.B_add, Qt::LeftButton);
        retype(d.Edit_sum, u"-100"_s);
        QTest::mouseClick(d.B_add, Qt::LeftButton);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(u"отрицательной"_s));
        retype(d.Edit_sum, u"2000"_s);
        QTest::mouseClick(d.B_add, Qt::LeftButton);
        ASSERT_EQ(d.LV_pl->topLevelItemCount(), 2);
        EXPECT_TRUE(d.L_itog->text().contains(u"8 300,00"_s)) << d.L_itog->text().toStdString();
        QTest::mouseClick(d.B_cancel, Qt::LeftButton);
    }
    EXPECT_TRUE(tripAdvances(data.tables(), kIvanov, trip.datn).isEmpty()) << "Cancel keeps nothing";
    {
        TF_vydacha d(data.tables(), messages, trip, Money::fromRubles(6300));
        QTest::mouseClick(d.B_add, Qt::LeftButton);
        retype(d.Edit_sum, u"2000"_s);
        QTest::mouseClick(d.B_add, Qt::LeftButton);
        QTest::mouseClick(d.B_ok, Qt::LeftButton);
    }
    const QList<Tavans> got = tripAdvances(data.tables(), kIvanov, trip.datn);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].sum, Money::fromRubles(6300));
    EXPECT_EQ(got[0].datv, toDayCount(QDate(2024, 6, 18)));
    EXPECT_EQ(got[1].sum, Money::fromRubles(2000));
}

// Enter in any field of the payment being entered adds it, as «Добавить» does, and does not
// close the window: nothing is stored until OK.
TEST_F(AdvanceDialogs, EnterInThePaymentsFieldsAddsThePayment)
{
    TF_vydacha d(data.tables(), messages, trip, Money::fromRubles(6300));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int rows = 0;
    for (QWidget *field : {static_cast<QWidget *>(d.Edit_sum), static_cast<QWidget *>(d.Edit_nomko),
                           static_cast<QWidget *>(d.DTP_pl), static_cast<QWidget *>(d.CB_vid)}) {
        d.Edit_sum->setText(u"100"_s);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(d.LV_pl->topLevelItemCount(), ++rows) << field->objectName().toStdString();
        EXPECT_TRUE(d.isVisible()) << field->objectName().toStdString();
    }
    d.Edit_sum->setText(u"100"_s);
    d.Edit_sum->setFocus();
    QTest::keyClick(d.Edit_sum, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(d.LV_pl->topLevelItemCount(), ++rows) << "the keypad's Enter too";
    EXPECT_TRUE(tripAdvances(data.tables(), kIvanov, trip.datn).isEmpty()) << "only OK stores";
    const QString walk = test::tabWalk(d.CB_vid, 8);
    EXPECT_TRUE(walk.startsWith(u"CB_vid DTP_pl Edit_nomko Edit_sum B_add"_s)) << walk.toStdString();
}

TEST_F(AdvanceDialogs, TheEstimateFollowsTheNormsAndPrintsOnePage)
{
    Norms n;
    n.lodgingRussia = Money::fromRubles(2500);
    n.dailyRussia = Money::fromRubles(1000);
    EXPECT_TRUE(writeNorms(data.tables(), n));
    TF_fr host(settings, messages);
    TF_raschet d(data.tables(), messages, trip, &host);
    // 5 days × 1 000, 4 nights × 2 500; the part above 700 a day is taxable.
    EXPECT_EQ(d.Edit_sut->text(), u"5 000,00"_s);
    EXPECT_EQ(d.Edit_kv->text(), u"10 000,00"_s);
    EXPECT_TRUE(d.L_sut->text().contains(u"1 500,00"_s)) << d.L_sut->text().toStdString();
    // Ends Friday 7 June 2024: 12 June is a holiday, the report is due on 13 June; nothing of 2024
    // is entered in the production calendar, and the estimate says so once.
    EXPECT_TRUE(d.L_srok->text().startsWith(u"Авансовый отчет — не позднее 13.06.2024"_s))
        << d.L_srok->text().toStdString();
    EXPECT_EQ(d.L_srok->text().count(u"Производственный календарь на 2024 год программе не известен"_s), 1);
    retype(d.Edit_pr, u"3 456,78"_s);
    EXPECT_TRUE(d.L_itog->text().contains(u"18 456,78"_s)) << d.L_itog->text().toStdString();
    retype(d.Edit_dr, u"1,005"_s);
    QTest::mouseClick(d.B_print, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1) << "a refused line prints nothing";
    EXPECT_TRUE(printed.isEmpty());
    retype(d.Edit_dr, u"43,22"_s);
    QTest::mouseClick(d.B_print, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1) << (messages.empty() ? "" : messages.last().text.toStdString());
    ASSERT_EQ(printed[0].pages.size(), 1);
    const QStringList page = pageTexts(printed[0], 0);
    for (
        const QString &t :
        {u"РАСЧЕТ АВАНСА НА КОМАНДИРОВКУ"_s, u"ОАО «Северный завод»"_s, u"Иванов Иван Иванович"_s, u"1234"_s,
         u"г. Тверь, ОАО «Тверьмаш»"_s, u"5 дней: с 03.06.2024 по 07.06.2024"_s, u"5 000,00 "_s, u"10 000,00 "_s,
         u"3 456,78 "_s, u"43,22 "_s, u"18 500,00 "_s, u"Восемнадцать тысяч пятьсот руб.\u00A000\u00A0коп."_s,
         u"от 18.06.2024"_s,
         u"Авансовый отчет представить не позднее 13.06.2024 (в течение трех рабочих дней после возвращения из командировки)"_s})
        EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n" << page.join(u" | "_s).toStdString();
    // An amount inside the wrapped basis of a line never splits across two lines.
    const QString unbroken = u"1\u00A0500,00\u00A0руб."_s;
    EXPECT_TRUE(std::any_of(page.begin(), page.end(), [&](const QString &t) { return t.contains(unbroken); }))
        << page.join(u" | "_s).toStdString();

    // Abroad, without a destination norm, takes the general norm abroad; the day of return
    // into Russia is at the norm within Russia: 4 × 2 500 + 1 000.
    d.CB_mesto->setCurrentIndex(1);
    EXPECT_EQ(d.Edit_sut->text(), u"11 000,00"_s);
    EXPECT_TRUE(d.L_sut->text().contains(u"1 000,00 руб. × 1 дн. — день возвращения в Россию"_s))
        << d.L_sut->text().toStdString();
    EXPECT_EQ(d.Edit_pr->text(), u"3 456,78"_s) << "typed lines stay";
}

// The printed bases of the daily allowance and the lodging: a norm that is not set is said so,
// as the dialog says it; a trip of one day pays no night; amounts as the dialog writes them.
TEST_F(AdvanceDialogs, ThePrintedBasesSayWhatIsMissing)
{
    const struct
    {
        const char *name;
        int srok;
        qint64 daily, lodging; // kopecks
        const char16_t *sut, *kv, *kvSum;
    } cases[] = {
        {"both norms", 3, 70000, 250000, u"700,00\u00A0руб. × 3 дня", u"2\u00A0500,00\u00A0руб. × 2 ночи", u"5 000,00"},
        {"no lodging norm", 3, 70000, 0, u"700,00\u00A0руб. × 3 дня", u"норма не задана; 2 ночи", u"0,00"},
        {"no daily norm", 6, 0, 250000, u"норма не задана; 6 дней", u"2\u00A0500,00\u00A0руб. × 5 ночей", u"12 500,00"},
        {"one day, a lodging norm", 1, 70000, 250000, u"однодневная командировка по России",
         u"однодневная командировка", u"0,00"},
        {"the largest norm", 2, 70000, 99999999999LL, u"700,00\u00A0руб. × 2 дня",
         u"999\u00A0999\u00A0999,99\u00A0руб. × 1 ночь", u"999 999 999,99"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Norms n;
        n.dailyRussia = Money::fromUnits(c.daily * 100);
        n.lodgingRussia = Money::fromUnits(c.lodging * 100);
        Tkom t = trip;
        t.srok = quint8(c.srok);
        const AdvanceEstimateReport r(estimateAdvance(n, t), t, data.tables(), settings);
        auto text = [&](const char16_t *name) {
            const std::optional<report::Value> v = r.rep_raschetGetValue(QString::fromUtf16(name));
            const QString *s = v ? std::get_if<QString>(&*v) : nullptr;
            return s ? *s : u"(none)"_s;
        };
        EXPECT_EQ(text(u"sut_osn"), QString::fromUtf16(c.sut));
        EXPECT_EQ(text(u"kv_osn"), QString::fromUtf16(c.kv));
        EXPECT_EQ(text(u"kv_sum"), QString::fromUtf16(c.kvSum));
    }
}

TEST(AdvanceEstimate, DaysNightsAndNormsByDestination)
{
    Norms n;
    n.lodgingRussia = Money::fromRubles(1500);
    n.exceptions = {{u"г. Москва"_s, false, Money::fromRubles(900), Money::fromRubles(5000)},
                    {u"Казахстан, Астана"_s, true, Money::fromRubles(2500), Money::fromRubles(6000)},
                    {u"Китай, Пекин"_s, true, Money::fromRubles(3333), Money()}};
    struct Case
    {
        const char *name;
        const char *punkts;
        int srok;
        bool oneDay;       // a one-day trip within Russia is paid
        int oneDayAbroad;  // percent of the norm abroad for a one-day trip abroad
        bool returnRussia; // the day of crossing back at the norm within Russia
        double daily;      // rubles
        qint64 lodging;
        bool abroad;
        double taxable; // the daily allowance above the tax-free limits
    } cases[] = {
        {"general", "г. Тверь", 3, false, 50, true, 2100, 3000, false, 0},
        {"one day within Russia", "г. Тверь", 1, false, 50, true, 0, 0, false, 0},
        {"one day paid by the norms", "г. Тверь", 1, true, 50, true, 700, 0, false, 0},
        {"destination norm", "г. Тверь, г. Москва", 2, false, 50, true, 1800, 5000, false, 400},
        // 2 500 for the day abroad, 700 for the day of return.
        {"abroad wins by its allowance", "г. Москва, Казахстан, Астана", 2, false, 50, true, 3200, 6000, true, 0},
        {"the day of return at the norm abroad", "Казахстан, Астана", 3, false, 50, false, 7500, 12000, true, 0},
        {"one day abroad: half the norm", "Казахстан, Астана", 1, false, 50, true, 1250, 0, true, 0},
        {"one day abroad: the share the norms set", "Казахстан, Астана", 1, false, 100, true, 2500, 0, true, 0},
        {"one day abroad, nothing by the norms", "Казахстан, Астана", 1, false, 0, true, 0, 0, true, 0},
        // Half of 3 333 is 1 666,50, within the limit; three days: 2 × 833 above it.
        {"a share to the kopeck", "Китай, Пекин", 1, false, 50, true, 1666.5, 0, true, 0},
        {"above the limit abroad, the day of return within it", "Китай, Пекин", 3, false, 50, true, 7366, 0, true,
         1666},
        {"a name inside another is no match", "г. Москваречье", 2, false, 50, true, 1400, 1500, false, 0},
    };
    for (const Case &c : cases) {
        n.oneDayDaily = c.oneDay;
        n.oneDayAbroadPercent = c.oneDayAbroad;
        n.returnDayRussia = c.returnRussia;
        Tkom t;
        t.punkts = QString::fromUtf8(c.punkts);
        t.srok = quint8(c.srok);
        const AdvanceEstimate e = estimateAdvance(n, t);
        EXPECT_EQ(e.daily, Money::fromUnits(qRound64(c.daily * 10000))) << c.name;
        EXPECT_EQ(e.lodging, Money::fromRubles(c.lodging)) << c.name;
        EXPECT_EQ(e.norm.abroad, c.abroad) << c.name;
        EXPECT_EQ(e.taxableDaily(), Money::fromUnits(qRound64(c.taxable * 10000))) << c.name;
    }
    // The defaults: half the norm for a one-day trip abroad, the day of return at the Russian norm.
    EXPECT_EQ(Norms().oneDayAbroadPercent, 50);
    EXPECT_TRUE(Norms().returnDayRussia);
}

} // namespace
} // namespace trv
