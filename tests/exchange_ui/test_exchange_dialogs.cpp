// The find dialog, the import preview and the export file choice, driven as a user would.
#include "exchange/archived_trip_dialog.h"
#include "exchange/export_dialog.h"
#include "exchange/find_dialog.h"
#include "exchange/import_dialog.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/numfmt.h"
#include "platform/report/preview.h"
#include "platform/text.h"
#include "refbooks/ref_ops.h"
#include "tests/support/fixture_base.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

class ExchangeDialogs : public DataFolderTest
{
protected:
    void SetUp() override
    {
        data.employee(u"Иванов И.И."_s, u"Иванов Иван Иванович"_s, u"17"_s, u"Инженер"_s, u"ОГТ"_s);
        TripRow a(u"Иванов И.И."_s, QDate(2026, 3, 1), 3);
        a.punktorgp = u"г. Тула"_s;
        a.sum = Money::fromDouble(100);
        data.trip(a);
        TripRow b(u"Петров П.П."_s, QDate(2026, 4, 2), 2);
        b.punktorgp = u"г. Орел"_s;
        data.trip(b);
        data.save();
    }
    MessageRecorder messages;
};

TEST_F(ExchangeDialogs, FindShowsTripsAndEnterChoosesOne)
{
    TF_find dialog(data.tables(), messages);
    EXPECT_EQ(dialog.windowTitle(), u"Поиск командировок"_s);
    dialog.findChild<QLineEdit *>(u"Edit_place"_s)->setText(u"ОРЕЛ"_s);
    dialog.findChild<QPushButton *>(u"Btn_find"_s)->click();
    ASSERT_EQ(dialog.found().trips().size(), 1);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"Lab_count"_s)->text(), u"Найдено командировок: 1"_s);
    auto *view = dialog.findChild<QTableView *>(u"LV_found"_s);
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), shortDate(QDate(2026, 4, 2)));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), u"Дата начала"_s);
    EXPECT_TRUE(messages.empty());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->fiokr.str(), u"Петров П.П."_s);
}

// A click on a column head of the found trips sorts them by its values (sums by amount, not as
// texts), a second click the other way; the next search keeps the order; the trip chosen is the
// one in the row shown.
TEST_F(ExchangeDialogs, FoundTripsSortByAClickedColumnHead)
{
    TripRow c(u"Сидоров С.С."_s, QDate(2026, 3, 15), 1);
    c.punktorgp = u"г. Архангельск"_s;
    c.sum = Money::fromDouble(20.5);
    data.trip(c);
    TripRow d(u"Белов Б.Б."_s, QDate(2026, 3, 20), 1);
    d.punktorgp = u"г. Яранск"_s;
    d.sum = Money::fromDouble(1000);
    data.trip(d);
    data.save();
    TF_find dialog(data.tables(), messages);
    dialog.resize(900, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QTableView *>(u"LV_found"_s);
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, 0).data().toString();
        return out;
    };
    auto clickHead = [&](int column) {
        QHeaderView *h = view->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    };
    dialog.findChild<QPushButton *>(u"Btn_find"_s)->click();
    const QStringList byStart = {u"Иванов И.И."_s, u"Сидоров С.С."_s, u"Белов Б.Б."_s, u"Петров П.П."_s};
    ASSERT_EQ(names(), byStart) << "by start date until a head is clicked";

    struct Case
    {
        int column;
        QStringList ascending;
    };
    const Case cases[] = {
        {4, {u"Петров П.П."_s, u"Сидоров С.С."_s, u"Иванов И.И."_s, u"Белов Б.Б."_s}}, // 0, 20.50, 100, 1000
        {3, {u"Сидоров С.С."_s, u"Петров П.П."_s, u"Иванов И.И."_s, u"Белов Б.Б."_s}}, // the places
        {0, {u"Белов Б.Б."_s, u"Иванов И.И."_s, u"Петров П.П."_s, u"Сидоров С.С."_s}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.column);
        clickHead(k.column);
        EXPECT_EQ(names(), k.ascending);
        clickHead(k.column);
        QStringList descending = k.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(names(), descending);
    }

    // Sorted by the sum, most first; a new search comes in that order too.
    clickHead(4);
    clickHead(4);
    dialog.findChild<QPushButton *>(u"Btn_find"_s)->click();
    EXPECT_EQ(names(), (QStringList{u"Белов Б.Б."_s, u"Иванов И.И."_s, u"Сидоров С.С."_s, u"Петров П.П."_s}));
    EXPECT_EQ(view->model()->index(0, 4).data().toString(), formatMoney(Money::fromDouble(1000), u"###0.00"));
    view->selectRow(2);
    QApplication::setActiveWindow(&dialog);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->fiokr.str(), u"Сидоров С.С."_s);
    EXPECT_EQ(dialog.chosen()->datn, toDayCount(QDate(2026, 3, 15)));
}

// «включая архив»: the archive's trips join the result in italics, and one chosen is marked as
// archived; its read-only view prints its documents and offers nothing to correct.
TEST_F(ExchangeDialogs, FindIncludingTheArchiveAndTheArchivedTripsView)
{
    setFixedNow(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    EXPECT_TRUE(data.tables().MarkTableChanged(TableId::Kom));
    TripRow c(u"Сидоров С.С."_s, QDate(2026, 6, 10), 2);
    c.punktorgp = u"г. Тула"_s;
    data.trip(c);
    ASSERT_TRUE(data.tables().SaveChangedTables(31).isEmpty());
    ASSERT_EQ(data.tables().kbm_kom.recordCount(), 1);
    clearFixedNow();

    TF_find dialog(data.tables(), messages);
    dialog.findChild<QLineEdit *>(u"Edit_place"_s)->setText(u"тула"_s);
    dialog.search();
    ASSERT_EQ(dialog.found().trips().size(), 1) << "the table alone";
    auto *arch = dialog.findChild<QCheckBox *>(u"CB_arch"_s);
    ASSERT_TRUE(arch);
    EXPECT_EQ(arch->text(), u"включая архив"_s);
    arch->setChecked(true);
    dialog.search();
    ASSERT_EQ(dialog.found().trips().size(), 2);
    EXPECT_EQ(dialog.found().trips()[0].fiokr.str(), u"Иванов И.И."_s);
    EXPECT_TRUE(dialog.found().isArchived(0));
    EXPECT_FALSE(dialog.found().isArchived(1));
    EXPECT_EQ(dialog.findChild<QLabel *>(u"Lab_count"_s)->text(), u"Найдено командировок: 2, из них в архиве: 1"_s);
    auto *view = dialog.findChild<QTableView *>(u"LV_found"_s);
    EXPECT_TRUE(view->model()->index(0, 0).data(Qt::FontRole).value<QFont>().italic());
    dialog.choose(0);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_TRUE(dialog.chosenIsArchived());

    QList<QString> printed;
    auto print = [&printed](const QString &what) {
        return [&printed, what](const QList<Tkom> &trips) {
            printed << what + u':' + (trips.size() == 1 ? trips[0].fiokr.str() : QString());
        };
    };
    TF_archkom view2(*dialog.chosen(), print(u"kom"_s), print(u"pr"_s), print(u"sz"_s));
    EXPECT_EQ(view2.windowTitle(), u"Командировка из архива"_s);
    for (QLineEdit *e : view2.findChildren<QLineEdit *>())
        EXPECT_TRUE(e->isReadOnly()) << qPrintable(e->objectName());
    for (QPlainTextEdit *e : view2.findChildren<QPlainTextEdit *>())
        EXPECT_TRUE(e->isReadOnly()) << qPrintable(e->objectName());
    EXPECT_EQ(view2.findChild<QLineEdit *>(u"Ed_fio"_s)->text(), u"Иванов И.И."_s);
    view2.Btn_kom->click();
    view2.Btn_pr->click();
    view2.Btn_sz->click();
    EXPECT_EQ(printed, (QList<QString>{u"kom:Иванов И.И."_s, u"pr:Иванов И.И."_s, u"sz:Иванов И.И."_s}));
}

TEST_F(ExchangeDialogs, FindSaysWhenNothingIsFound)
{
    TF_find dialog(data.tables(), messages);
    dialog.findChild<QCheckBox *>(u"CB_from"_s)->setChecked(true);
    dialog.findChild<QDateEdit *>(u"DTP_from"_s)->setDate(QDate(2026, 4, 3));
    dialog.search();
    EXPECT_TRUE(dialog.found().trips().isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, nothingFoundMessage());
    EXPECT_EQ(messages.last().caption, u"Сообщение"_s);
    EXPECT_FALSE(dialog.findChild<QPushButton *>(u"Btn_excel"_s)->isEnabled());
}

TEST_F(ExchangeDialogs, FoundTripsSaveToTheChosenFile)
{
    TempDir dir;
    const QString path = dir.file(u"найденные.csv"_s);
    setExportPathForTests([&](const QString &suggested) {
        EXPECT_EQ(suggested, u"Найденные командировки.xlsx"_s);
        return path;
    });
    TF_find dialog(data.tables(), messages);
    dialog.search();
    dialog.findChild<QPushButton *>(u"Btn_excel"_s)->click();
    setExportPathForTests({});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(u"Иванов И.И.;01.03.2026;03.03.2026;г. Тула;100,00;;"_s)) << text.toStdString();
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExchangeDialogs, ExportFailureIsShownAsAnError)
{
    TempDir dir;
    setExportPathForTests([&](const QString &) { return dir.file(u"нет/файл.xlsx"_s); });
    const bool ok = exportWithDialog(nullptr, messages, foundTripsTable({}, u"x"_s), u"x"_s);
    setExportPathForTests({});
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_FALSE(QFile::exists(dir.file(u"нет/файл.xlsx"_s)));
}

TEST(PreviewSave, ExcelStandsBesidePdfAndRuns)
{
    report::PreviewDialog preview(report::PreparedReport{}, 0);
    int runs = 0;
    preview.addSaveAction(u"actExtraSave"_s, u"Excel"_s, u"Сохранить в Excel..."_s, [&] { ++runs; });
    QStringList texts;
    for (QAction *a : preview.findChild<QToolBar *>(u"previewToolBar"_s)->actions())
        texts.append(a->text());
    const qsizetype pdf = texts.indexOf(u"PDF"_s);
    ASSERT_GE(pdf, 0);
    EXPECT_EQ(texts.value(pdf + 1), u"Excel"_s);
    EXPECT_EQ(texts.value(pdf + 2), u"Печать"_s);
    auto *excel = preview.findChild<QAction *>(u"actExtraSave"_s);
    EXPECT_EQ(excel->toolTip(), u"Сохранить в Excel..."_s);
    excel->trigger();
    EXPECT_EQ(runs, 1);
}

class ImportDialog : public ExchangeDialogs
{
protected:
    QString file(const QByteArray &bytes)
    {
        const QString path = dir.file(u"staff.csv"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList names()
    {
        QStringList out;
        MemTable &t = data.tables().kbm_sotr;
        for (t.first(); !t.eof(); t.next())
            out.append(t.asString(u"fiokr"));
        return out;
    }
    TempDir dir;
};

TEST_F(ImportDialog, PreviewThenLoadWritesThePreviewedRows)
{
    const QString path = file(toCp1251(u"Фамилия, И.О.;Табельный номер;Должность\r\nСидоров С.С.;8;Инженер\r\n"
                                       u"Иванов И.И.;18;Инженер\r\n;9;\r\n"_s));
    TF_import::setOpenPathForTests([&] { return path; });
    TF_import dialog(data.tables(), messages);
    EXPECT_EQ(dialog.windowTitle(), u"Импорт справочника"_s);
    dialog.setKind(RefKind::Sotr);
    dialog.findChild<QPushButton *>(u"Btn_browse"_s)->click();
    TF_import::setOpenPathForTests({});
    auto *tabs = dialog.findChild<QTabWidget *>(u"tabs"_s);
    // The new employee, and the position and department not yet in their lists (Иванов's
    // department comes from his stored row: the file has no such column).
    EXPECT_EQ(tabs->tabText(0), u"Будут добавлены (3)"_s);
    EXPECT_EQ(tabs->tabText(1), u"Будут изменены (1)"_s);
    EXPECT_EQ(tabs->tabText(2), u"Пропущены (1)"_s);
    auto *skips = dialog.findChild<QTableWidget *>(u"LV_skip"_s);
    EXPECT_EQ(skips->item(0, 0)->text(), u"4"_s);
    EXPECT_EQ(skips->horizontalHeaderItem(1)->text(), u"Причина"_s);
    EXPECT_TRUE(skips->item(0, 1)->text().startsWith(u"пустое значение"_s));
    EXPECT_TRUE(dialog.findChild<QLabel *>(u"Lab_info"_s)->text().contains(u"Windows-1251"_s));
    EXPECT_EQ(names(), QStringList{u"Иванов И.И."_s}); // nothing written yet
    dialog.findChild<QPushButton *>(u"Btn_load"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(names(), (QStringList{u"Иванов И.И."_s, u"Сидоров С.С."_s}));
    EXPECT_TRUE(dialog.changedKinds().contains(RefKind::Sotr));
    EXPECT_TRUE(messages.empty());
}

// A payroll program's staff list has no short-name column: the short names are made from the
// full names, shown in the preview before anything is written, and what was loaded is said.
TEST_F(ImportDialog, APayrollExportWithoutShortNamesGetsThemBuiltFromTheFullName)
{
    const QString path = file(toCp1251(u"Таб.номер;ФИО;Должность;Подразделение\r\n"
                                       u"101;Петрова-Водкина Анна Сергеевна;Бухгалтер;Бухгалтерия\r\n"
                                       u"102;Ким Сергей;Инженер;ОГТ\r\n"
                                       u"17;Иванов Иван Иванович;Ведущий инженер;ОГТ\r\n"_s));
    TF_import dialog(data.tables(), messages, nullptr);
    dialog.setKind(RefKind::Sotr);
    dialog.setFile(path);
    ASSERT_TRUE(dialog.plan()) << (messages.empty() ? std::string() : messages.last().text.toStdString());
    EXPECT_TRUE(dialog.plan()->builtShortNames);
    EXPECT_TRUE(dialog.findChild<QLabel *>(u"Lab_info"_s)->text().contains(u"краткие имена составлены"_s));
    auto *adds = dialog.findChild<QTableWidget *>(u"LV_add"_s);
    QStringList shown;
    for (int r = 0; r < adds->rowCount(); ++r)
        for (int c = 0; c < adds->columnCount(); ++c)
            if (adds->item(r, c))
                shown << adds->item(r, c)->text();
    EXPECT_TRUE(shown.contains(u"Петрова-Водкина А.С."_s)) << shown.join(u" | "_s).toStdString();
    EXPECT_TRUE(shown.contains(u"Ким С."_s));
    auto *changes = dialog.findChild<QTableWidget *>(u"LV_change"_s);
    EXPECT_EQ(changes->rowCount(), 1); // Иванов И.И. is there already: his position changes
    dialog.findChild<QPushButton *>(u"Btn_load"_s)->click();
    EXPECT_EQ(names(), (QStringList{u"Иванов И.И."_s, u"Ким С."_s, u"Петрова-Водкина А.С."_s}));
    EXPECT_EQ(importDoneText(*dialog.plan(), dialog.written()),
              u"Загружено: добавлено 2, изменено 1; в списки должностей и подразделений добавлено 5"_s);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImportDialog, CancelWritesNothingAndABadFileSaysSo)
{
    TF_import dialog(data.tables(), messages);
    dialog.setKind(RefKind::Sotr);
    dialog.setFile(file(u"Сидоров С.С.;Сидоров;8;;\n"_s.toUtf8()));
    EXPECT_TRUE(dialog.findChild<QPushButton *>(u"Btn_load"_s)->isEnabled());
    dialog.findChild<QPushButton *>(u"Btn_cancel"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(names(), QStringList{u"Иванов И.И."_s});
    EXPECT_FALSE(data.tables().isChanged(TableId::Sotr));

    dialog.setFile(file(QByteArray("\x00\x01\x02 binary", 10)));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().caption, u"Ошибка"_s);
    EXPECT_TRUE(messages.last().text.contains(u"staff.csv"_s));
    EXPECT_FALSE(dialog.findChild<QPushButton *>(u"Btn_load"_s)->isEnabled());
}

} // namespace
} // namespace trv::test
