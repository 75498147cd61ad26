// The expense dialog TF_avans: typical expenses in kbm_rash (duplicates, correcting, deleting),
// the run-wide list of positions with its total, and the print command of the advance report
// (the reported sum brought into line, the numbers of documents and sheets, the values printed).
#include "documents/blank_forms.h"
#include "documents/report_host.h"
#include "expenses/advance_report.h"
#include "expenses/expense_dialog.h"
#include "expenses/reported_sum_dialog.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/report/loader.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/report/template.h"
#include "platform/report/view.h"
#include "templates/templates.h"
#include "tests/expenses/fake_trip_list.h"
#include "tests/expenses/typing.h"
#include "tests/support/controls.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

const QDateTime kNow(QDate(2024, 6, 18), QTime(9, 30));

// Every text of a prepared page, in drawing order, each object's lines joined by a space.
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

class ExpenseDialog : public test::DataFolderTest
{
protected:
    void SetUp() override
    {
        setFixedNow(kNow);
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"1234"_s, u"Инженер-технолог"_s, u"ОГМ"_s);
        test::TripRow row(u"Иванов И.И."_s, QDate(2024, 6, 3), 5);
        row.otdel = u"Отдел главного механика"_s;
        data.trip(row);
        data.save(); // no table starts changed
        data.tables().kbm_kom.first();
        list.rows = {TripFromRow(data.tables().kbm_kom)};
        list.selected = {0};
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

    std::unique_ptr<TF_avans> open()
    {
        auto d = std::make_unique<TF_avans>(data.tables(), messages, expenses, list, host, settings);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    void addPosition(TF_avans &d, const QString &naim, const QString &sum, bool dated = true)
    {
        d.Ed_naim->setText(naim);
        d.CE_sum->setText(sum);
        d.DTP_check->setChecked(dated);
        QTest::mouseClick(d.SpeedButton5, Qt::LeftButton);
    }
    static void select(QTreeWidget *list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    // Runs `action` on the modal dialog that the next command opens.
    static void onModal(std::function<void(QWidget *)> action)
    {
        QTimer::singleShot(0, [action] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            action(w);
        });
    }

    test::MessageRecorder messages;
    ExpenseList expenses;
    test::FakeTripList list;
    Settings settings;
    TF_fr host{settings, messages};
    QList<report::PreparedReport> printed;
};

TEST_F(ExpenseDialog, OpensOnTheSelectedTripWithYesterdayInTheDateField)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), u"Формирование данных для авансового отчета"_s);
    EXPECT_EQ(d->property("helpContext").toInt(), 26);
    EXPECT_EQ(d->Lab_fiokr->text(), u"Иванов И.И."_s);
    EXPECT_EQ(d->DTP->date(), QDate(2024, 6, 17));
    EXPECT_TRUE(d->DTP_check->isChecked());
    EXPECT_TRUE(d->Edit1->text().isEmpty());
    EXPECT_GE(d->width(), 706);
    EXPECT_GE(d->height(), 341);
}

// Tab goes along the document's line, then along the expense's; Enter in a field of the
// expense being entered puts it into the list, as «В список» does, and the window stays.
TEST_F(ExpenseDialog, TabFollowsTheFieldsAndEnterPutsTheExpenseIntoTheList)
{
    auto d = open();
    const QString walk = test::tabWalk(d->DTP_check, 10);
    EXPECT_TRUE(walk.startsWith(u"DTP_check DTP Ed_nomd Edit1 Edit2 Ed_naim CE_sum LV_rash"_s)) << walk.toStdString();
    int rows = 0;
    for (QWidget *field : {static_cast<QWidget *>(d->CE_sum), static_cast<QWidget *>(d->Ed_naim),
                           static_cast<QWidget *>(d->Ed_nomd), static_cast<QWidget *>(d->DTP)}) {
        d->Ed_naim->setText(u"Такси"_s);
        d->CE_sum->setText(u"350"_s);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(d->LV_trash->topLevelItemCount(), ++rows) << field->objectName().toStdString();
        EXPECT_TRUE(d->isVisible()) << field->objectName().toStdString();
    }
    EXPECT_EQ(d->LV_trash->topLevelItem(0)->text(2), u"Такси"_s);
    // The report's numbers keep their own Enter: from the documents to the sheets, nothing added.
    d->Edit1->setFocus();
    QTest::keyClick(d->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d->Edit2);
    EXPECT_EQ(d->LV_trash->topLevelItemCount(), rows);
}

TEST_F(ExpenseDialog, TypicalExpensesRefuseADuplicateOfNameAndSum)
{
    auto d = open();
    d->Ed_naim->setText(u"Гостиница"_s);
    d->CE_sum->setText(u"1500"_s);
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, u"Такая запись уже есть и добавлена не будет"_s);
    EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
    EXPECT_EQ(messages.last().icon, MessageIcon::Information);
    d->CE_sum->setText(u"1700"_s);
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(messages.count(), 1);
    ASSERT_EQ(d->LV_rash->topLevelItemCount(), 2);
    EXPECT_EQ(d->LV_rash->topLevelItem(0)->text(1), u"1 500,00"_s);
    EXPECT_EQ(typicalExpenses(data.tables()), (QList<TypicalExpense>{{u"Гостиница"_s, Money::fromRubles(1500)},
                                                                     {u"Гостиница"_s, Money::fromRubles(1700)}}));
    EXPECT_TRUE(data.tables().isChanged(TableId::Rash));

    // Correcting without a change is a duplicate of itself.
    select(d->LV_rash, 0);
    QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, u"Такая запись уже есть и добавлена не будет"_s);
    d->Ed_naim->setText(u"Гостиница «Двина»"_s);
    QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(typicalExpenses(data.tables()).at(0).naim, u"Гостиница"_s); // 1700 now sorts first
    EXPECT_EQ(typicalExpenses(data.tables()).at(1).naim, u"Гостиница «Двина»"_s);

    // Deleting asks; No keeps the row, Yes deletes it.
    select(d->LV_rash, 1);
    QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(messages.last().text, u"Запись будет удалена. Вы уверены?"_s);
    EXPECT_EQ(messages.last().caption, u"Запрос"_s);
    EXPECT_EQ(messages.last().icon, MessageIcon::Question);
    EXPECT_EQ(d->LV_rash->topLevelItemCount(), 2);
    messages.answer(true);
    select(d->LV_rash, 1);
    QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(typicalExpenses(data.tables()), (QList<TypicalExpense>{{u"Гостиница"_s, Money::fromRubles(1700)}}));
}

TEST_F(ExpenseDialog, SelectingATypicalExpenseFillsNameAndSumAndEmptiesTheNumber)
{
    data.expense(u"Проезд"_s, Money::fromUnits(12345000));
    auto d = open();
    d->Ed_nomd->setText(u"17"_s);
    select(d->LV_rash, 0);
    EXPECT_EQ(d->Ed_naim->text(), u"Проезд"_s);
    EXPECT_EQ(d->sumField(), Money::fromUnits(12345000));
    EXPECT_EQ(d->CE_sum->text(), u"1234,50"_s);
    EXPECT_TRUE(d->Ed_nomd->text().isEmpty());
    EXPECT_EQ(d->LV_rash->topLevelItem(0)->text(1), u"1 234,50"_s);
}

TEST_F(ExpenseDialog, TotalFollowsTheTickedPositionsAndTheListOutlivesTheDialog)
{
    {
        auto d = open();
        addPosition(*d, u"Билет"_s, u"100"_s);
        addPosition(*d, u"Гостиница"_s, u"200"_s);
        addPosition(*d, u"Такси"_s, u"300"_s, false);
        EXPECT_EQ(d->CE_all->text(), u"600,00"_s);
        EXPECT_EQ(d->LV_trash->topLevelItem(1)->text(3), u"200,00"_s);
        EXPECT_EQ(d->LV_trash->topLevelItem(0)->text(0), u"17.06.2024"_s);
        EXPECT_TRUE(d->LV_trash->topLevelItem(2)->text(0).isEmpty());

        d->LV_trash->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(expenses.ExpenseTotal(), Money::fromRubles(400));
        EXPECT_EQ(d->CE_all->text(), u"400,00"_s);
        d->LV_trash->topLevelItem(1)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(d->CE_all->text(), u"600,00"_s);

        // Selecting the undated row unticks the date field.
        select(d->LV_trash, 2);
        EXPECT_FALSE(d->DTP_check->isChecked());
        EXPECT_EQ(d->Ed_naim->text(), u"Такси"_s);
        d->LV_trash->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    }
    list.rows.append(list.rows[0]);
    list.rows[1].fiokr = u"Петров П.П."_s;
    list.selected = {1};
    auto d = open();
    EXPECT_EQ(d->Lab_fiokr->text(), u"Петров П.П."_s);
    ASSERT_EQ(d->LV_trash->topLevelItemCount(), 3);
    EXPECT_EQ(d->LV_trash->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(d->CE_all->text(), u"500,00"_s);
    QTest::mouseClick(d->SpeedButton10, Qt::LeftButton);
    EXPECT_EQ(d->LV_trash->topLevelItemCount(), 0);
    EXPECT_EQ(d->CE_all->text(), u"0,00"_s);
    EXPECT_TRUE(expenses.ExpenseTotal().isZero());
}

TEST_F(ExpenseDialog, CorrectDeleteAndMovePositions)
{
    auto d = open();
    addPosition(*d, u"Первый"_s, u"1"_s);
    addPosition(*d, u"Второй"_s, u"2"_s);
    addPosition(*d, u"Третий"_s, u"3"_s);
    const auto names = [&] {
        QStringList n;
        for (const Tpos &p : expenses.ExpensePositions())
            n.append(p.naimd);
        return n;
    };
    select(d->LV_trash, 0);
    QTest::mouseClick(d->SpeedButton6, Qt::LeftButton); // the first row up: nothing
    EXPECT_EQ(names(), (QStringList{u"Первый"_s, u"Второй"_s, u"Третий"_s}));
    select(d->LV_trash, 2);
    QTest::mouseClick(d->SpeedButton7, Qt::LeftButton); // the last row down: nothing
    EXPECT_EQ(names(), (QStringList{u"Первый"_s, u"Второй"_s, u"Третий"_s}));
    select(d->LV_trash, 1);
    QTest::mouseClick(d->SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{u"Второй"_s, u"Первый"_s, u"Третий"_s}));
    EXPECT_TRUE(d->LV_trash->selectedItems().isEmpty());

    select(d->LV_trash, 1);
    d->Ed_naim->setText(u"Исправленный"_s);
    d->CE_sum->setText(u"10,5"_s);
    QTest::mouseClick(d->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(d->LV_trash->topLevelItem(1)->text(2), u"Исправленный"_s);
    EXPECT_EQ(expenses.ExpenseTotal(), Money::fromUnits(155000));

    select(d->LV_trash, 0);
    QTest::mouseClick(d->SpeedButton9, Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{u"Исправленный"_s, u"Третий"_s}));
    EXPECT_EQ(d->CE_all->text(), u"13,50"_s);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExpenseDialog, ReportNumbersTakeDigitsOnlyAndRefuseMoreThan65535)
{
    auto d = open();
    test::typeText(d->Edit1, u"1a2б"_s);
    EXPECT_EQ(d->Edit1->text(), u"12"_s);
    d->Edit1->clear();
    test::typeText(d->Edit2, u"65536"_s);
    EXPECT_EQ(d->Edit2->text(), u"6553"_s);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains(u"65535"_s));
}

TEST_F(ExpenseDialog, PrintingWithTheTripsSumEqualToTheTotalOpensNoDialogAndWritesNothing)
{
    list.rows[0].sum = Money::fromUnits(12652500);
    auto d = open();
    addPosition(*d, u"Железнодорожный билет"_s, u"1000"_s);
    addPosition(*d, u"Гостиница"_s, u"265,25"_s, false);
    addPosition(*d, u"Такси"_s, u"50"_s);
    d->LV_trash->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    test::typeText(d->Edit1, u"3"_s);
    QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);

    EXPECT_EQ(list.rewrites, 0);
    EXPECT_FALSE(data.tables().isChanged(TableId::Kom));
    ASSERT_EQ(printed.size(), 1);
    const report::PreparedReport &r = printed[0];
    ASSERT_EQ(r.pages.size(), 2);
    const QStringList face = pageTexts(r, 0);
    EXPECT_TRUE(face.contains(u"                             Одна тысяча двести шестьдесят пять"_s))
        << face.join(u'|').toStdString();
    EXPECT_TRUE(face.contains(u"Одна тысяча двести шестьдесят пять"_s));
    EXPECT_TRUE(face.contains(u"1265"_s));
    EXPECT_TRUE(face.contains(u"25"_s));
    EXPECT_TRUE(face.contains(u"3"_s));
    EXPECT_TRUE(face.contains(u"ОАО «Северный завод»"_s));
    EXPECT_TRUE(face.contains(u"Иванов И.И."_s));
    EXPECT_TRUE(face.contains(u"1234"_s));
    EXPECT_TRUE(face.contains(u"Инженер-технолог"_s));
    EXPECT_TRUE(face.contains(u"Отдел главного механика"_s));
    const QStringList back = pageTexts(r, 1);
    for (const QString &t : {u"1."_s, u"2."_s, u"3."_s, u"Железнодорожный билет"_s, u"Гостиница"_s, u"Такси"_s,
                             u"17.06.24"_s, u"50.00"_s, u"Итого:"_s})
        EXPECT_TRUE(back.contains(t)) << t.toStdString() << " in " << back.join(u'|').toStdString();
    const QString group = QLocale().groupSeparator();
    EXPECT_TRUE(back.contains(u"1"_s + group + u"265.25"_s)) << back.join(u'|').toStdString();
    EXPECT_TRUE(back.contains(u"1"_s + group + u"000.00"_s));
    EXPECT_FALSE(back.contains(u"4."_s));

    // What the printed pages carry, read back from the PDF.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"ao1.pdf"_s);
    QString error;
    ASSERT_TRUE(report::exportPdf(r, pdf, &error)) << error.toStdString();
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString read = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(read.contains(u"Отчет в сумме Одна тысяча двести шестьдесят пять"_s)) << read.toStdString();
    EXPECT_TRUE(read.contains(u"Итого: 1"_s + group + u"265.25"_s) || read.contains(u"Итого: 1 265.25"_s));
    EXPECT_TRUE(read.contains(u"Приложение 3 документов на"_s));

    // An empty field at the next printing keeps the number of the last one.
    EXPECT_EQ(expenses.DocCount, 3);
    d->Edit1->clear();
    QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(expenses.DocCount, 3);
    EXPECT_EQ(pageTexts(printed[1], 0).count(u"3"_s), pageTexts(printed[0], 0).count(u"3"_s));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExpenseDialog, PrintingBringsADifferentTripSumInLineThroughTheReportedSumDialog)
{
    list.rows[0].nomk = u"17"_s;
    auto d = open();
    addPosition(*d, u"Билет"_s, u"1000"_s);
    addPosition(*d, u"Гостиница"_s, u"265,25"_s);
    // "Отмена" leaves the trip as it was: no sum, no report date, nothing written.
    QString shownSum;
    onModal([&](QWidget *w) {
        auto *sum = qobject_cast<TF_addsum *>(w);
        ASSERT_NE(sum, nullptr);
        shownSum = sum->Edit_sum->text();
        QTest::mouseClick(sum->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
    EXPECT_EQ(shownSum, u"1265.25"_s);
    EXPECT_EQ(list.rewrites, 0);
    EXPECT_TRUE(list.rows[0].sum.isZero());
    EXPECT_DOUBLE_EQ(list.rows[0].datot, 0);
    EXPECT_FALSE(data.tables().isChanged(TableId::Kom));
    EXPECT_EQ(printed.size(), 1);

    // "OK" stores the total.
    onModal([&](QWidget *w) {
        auto *sum = qobject_cast<TF_addsum *>(w);
        ASSERT_NE(sum, nullptr);
        QTest::mouseClick(sum->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
    EXPECT_EQ(list.rewrites, 1);
    EXPECT_EQ(list.rows[0].sum, Money::fromUnits(12652500));
    EXPECT_DOUBLE_EQ(list.rows[0].datot, toDayCount(kNow));
    data.tables().kbm_kom.first();
    const Tkom stored = TripFromRow(data.tables().kbm_kom);
    EXPECT_EQ(stored.sum, Money::fromUnits(12652500));
    EXPECT_EQ(stored.nomk, u"17"_s);
    EXPECT_EQ(printed.size(), 2);
    EXPECT_TRUE(messages.empty());
}

// A trip with a sum entered already: printing from a list with another total (or an empty
// one) shows both and replaces the sum only when the clerk says so; "Отмена" in the sum
// dialog still keeps it.
TEST_F(ExpenseDialog, AnEnteredSumIsReplacedOnlyWhenTheClerkSaysSo)
{
    const DayCount reported = toDayCount(QDateTime(QDate(2024, 6, 10), QTime(11, 0)));
    for (bool emptyList : {false, true}) {
        list.rows[0].sum = Money::fromUnits(154005000);
        list.rows[0].datot = reported;
        list.rows[0].nomk = u"17"_s;
        expenses.clear();
        auto d = open();
        if (!emptyList)
            addPosition(*d, u"Билет"_s, u"8400"_s);
        const QString total = emptyList ? u"0,00"_s : u"8 400,00"_s;

        // No: nothing asked further, nothing changed.
        messages.clear();
        messages.answer(false);
        QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().icon, MessageIcon::Question);
        EXPECT_TRUE(messages.last().text.contains(u"Внесено: 15 400,50; по списку расходов: "_s + total))
            << qPrintable(messages.last().text);
        EXPECT_EQ(list.rows[0].sum, Money::fromUnits(154005000));
        EXPECT_DOUBLE_EQ(list.rows[0].datot, reported);
        EXPECT_EQ(list.rewrites, 0);

        // Yes, then "Отмена" in the sum dialog: still nothing changed.
        messages.answer(true);
        QString shown;
        onModal([&](QWidget *w) {
            auto *sum = qobject_cast<TF_addsum *>(w);
            ASSERT_NE(sum, nullptr);
            shown = sum->Edit_sum->text();
            QTest::mouseClick(sum->Button2, Qt::LeftButton);
        });
        QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
        EXPECT_EQ(shown, emptyList ? QString() : u"8400"_s);
        EXPECT_EQ(list.rows[0].sum, Money::fromUnits(154005000));
        EXPECT_DOUBLE_EQ(list.rows[0].datot, reported);
        EXPECT_EQ(list.rewrites, 0);
        EXPECT_FALSE(data.tables().isChanged(TableId::Kom));
    }
    // Yes, then Enter: the list's total replaces the sum.
    messages.answer(true);
    auto d = open();
    addPosition(*d, u"Гостиница"_s, u"100"_s);
    onModal([&](QWidget *w) {
        auto *sum = qobject_cast<TF_addsum *>(w);
        ASSERT_NE(sum, nullptr);
        QTest::keyClick(sum->Edit_sum, Qt::Key_Return);
    });
    QTest::mouseClick(d->SpeedButton11, Qt::LeftButton);
    EXPECT_EQ(list.rows[0].sum, Money::fromUnits(1000000));
    EXPECT_EQ(list.rewrites, 1);
}

TEST_F(ExpenseDialog, AnEmptyListPrintsZeroAndAMissingEmployeeNoNumberOrPosition)
{
    list.rows[0].fiokr = u"Сидоров С.С."_s;
    list.rows[0].sum = Money();
    AdvanceReport values(expenses, list.rows[0], data.tables(), settings);
    const auto text = [&](const QString &name) {
        const auto v = values.fr_avansvarGetValue(name);
        return v ? report::formatValue(*v, QString(), false) : u"(nothing)"_s;
    };
    EXPECT_EQ(text(u"sump"_s), u"Ноль"_s);
    EXPECT_EQ(text(u"sum"_s), u"0"_s);
    EXPECT_EQ(text(u"sum_kop"_s), u"00"_s);
    EXPECT_EQ(text(u"tabn"_s), QString());
    EXPECT_EQ(text(u"dolgn"_s), QString());
    EXPECT_EQ(text(u"kol_dok"_s), QString());
    EXPECT_EQ(text(u"PAGE#"_s), u"(nothing)"_s);
    values.first();
    EXPECT_TRUE(values.eof());

    // A position without a date or amount prints an empty date and 0.00.
    expenses.append({0, u"б/н"_s, u"Без суммы"_s, Money(), true});
    values.first();
    EXPECT_EQ(text(u"datd"_s), QString());
    EXPECT_EQ(text(u"sumdr"_s), u"0.00"_s);
    EXPECT_EQ(text(u"nompp"_s), u"1."_s);
    expenses.clear();

    // A total with a fraction of a kopeck is stated to the kopeck: never 100 kopecks.
    expenses.append({0, {}, u"Старая запись"_s, Money::fromUnits(12649960), true});
    EXPECT_EQ(text(u"sum"_s), u"1265"_s);
    EXPECT_EQ(text(u"sum_kop"_s), u"00"_s);
}

TEST_F(ExpenseDialog, EveryNameOfTheTemplateIsAnswered)
{
    QString error;
    const auto t = report::loadTemplate(templates::resourcePath(u"fr_avansvar"_s), u"fr_avansvar"_s, &error);
    ASSERT_TRUE(t) << error.toStdString();
    const QStringList answered = AdvanceReport::valueNames();
    for (const QString &name : report::variableNames(*t))
        EXPECT_TRUE(answered.contains(name)) << name.toStdString();
    EXPECT_EQ(t->margins, QMarginsF(13.9, 15.0, 13.9, 13.9));
}

TEST_F(ExpenseDialog, TheBlankFormPrintsNoNameThoughTheSettingsHoldThem)
{
    BlankForms(host, nullptr).N_baoClick();
    ASSERT_EQ(printed.size(), 1);
    for (int page = 0; page < printed[0].pages.size(); ++page)
        for (const QString &t : pageTexts(printed[0], page)) {
            EXPECT_FALSE(t.contains(u"Северный"_s));
            EXPECT_FALSE(t.contains(u"Иванов"_s));
        }
}

} // namespace
} // namespace trv
