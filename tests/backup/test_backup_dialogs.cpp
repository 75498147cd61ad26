// The file dialogs of backup and restore, driven as a user would, and the busy cursor.
#include "backup/backup_dialogs.h"
#include "backup/check_dialogs.h"
#include "tests/backup/cab_craft.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace trv::test {
namespace {

// Runs `act` on the modal file dialog once it is shown (or fails after three seconds).
void onFileDialog(std::function<void(QFileDialog *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        } else if (++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no file dialog was shown";
        }
    });
    timer->start(10);
}

QString typed(QFileDialog *d)
{
    auto *e = d->findChild<QLineEdit *>(u"fileNameEdit"_s);
    return e ? e->text() : QString();
}

void type(QFileDialog *d, const QString &text)
{
    auto *e = d->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(e, nullptr);
    e->setText(text);
}

TEST(BackupFolderDialog, OffersFoldersOnlyAndGivesTheChoice)
{
    TempDir dir;
    QDir().mkpath(dir.file(u"копии"_s));
    QString title, startedIn;
    bool dirsOnly = false;
    onFileDialog([&](QFileDialog *d) {
        title = d->windowTitle();
        startedIn = d->directory().absolutePath();
        dirsOnly = d->fileMode() == QFileDialog::Directory && d->testOption(QFileDialog::ShowDirsOnly);
        type(d, dir.file(u"копии"_s));
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(chooseBackupFolder(nullptr, dir.path()), dir.file(u"копии"_s));
    EXPECT_EQ(title, u"Выбрать каталог для копии"_s);
    EXPECT_EQ(startedIn, dir.path());
    EXPECT_TRUE(dirsOnly);

    onFileDialog([](QFileDialog *d) { d->reject(); });
    EXPECT_EQ(chooseBackupFolder(nullptr, dir.path()), QString());
}

TEST(ArchiveOpenDialog, OffersTheLastChosenArchiveAgain)
{
    TempDir dir;
    const QString archive = dir.file(u"K20240305-0907.cab"_s);
    ASSERT_TRUE(writeBytes(archive, "MSCF"));
    ArchiveOpenDialog od;

    onFileDialog([](QFileDialog *d) { d->reject(); });
    EXPECT_EQ(od.execute(nullptr, dir.path()), QString());

    QStringList filters;
    onFileDialog([&](QFileDialog *d) {
        filters = d->nameFilters();
        EXPECT_EQ(d->windowTitle(), u"Выбрать копию"_s);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        type(d, archive);
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(od.execute(nullptr, dir.path()), archive);
    EXPECT_EQ(filters, QStringList{u"Файл копии (K20*.cab)"_s});

    // No preset folder (copy_dir emptied): the dialog opens where the last archive was, on it.
    QString offered, startedIn;
    onFileDialog([&](QFileDialog *d) {
        offered = typed(d);
        startedIn = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_EQ(od.execute(nullptr, QString()), QString());
    EXPECT_EQ(offered, u"K20240305-0907.cab"_s);
    EXPECT_EQ(startedIn, dir.path());
    EXPECT_EQ(od.lastChosen(), archive) << "a cancelled choice keeps the last one";
}

// Whether a cell shows its whole text: as wide as the text, or its row tall enough for it wrapped.
bool cellShowsAll(QTableWidget *t, int row, int col)
{
    const QTableWidgetItem *item = t->item(row, col);
    const QFontMetrics fm(t->font());
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const int width = t->columnWidth(col) - 2 * margin;
    const QRect need = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, item->text());
    return need.width() <= width && need.height() <= t->rowHeight(row);
}

// The comparison before a restore with the longest values a base has: names of the longest
// fields, every table and fifteen files of the archive, every kind of change. Every cell and line
// shows its whole text at the dialog's size.
TEST(CompareDialog, ShowsTheLongestValuesWhole)
{
    BaseComparison c;
    const QString longName = QString(u"Наладка и испытания оборудования "_s).repeated(6).left(200);
    for (int i = 0; i < kAllTableCount; ++i) {
        TableChange t;
        t.name = Tables::fileName(TableId(i));
        t.rowsNow = 123456;
        t.rowsAfter = 99999;
        t.replaced = i != int(TableId::Avans);
        t.byEntry = t.replaced && TableId(i) != TableId::Kom;
        if (t.byEntry) {
            t.added = 12345;
            t.removed = 23456;
            t.changed = 345;
            for (int k = 0; k < kComparisonNamesShown; ++k) {
                t.addedNames << longName;
                t.removedNames << u"Константинопольский-Задунайский К.К."_s.left(30);
            }
        }
        c.tables.append(t);
    }
    for (int y = 2010; y < 2025; ++y) {
        TableChange t;
        t.name = u"Архив\\Командировки-%1.dbm"_s.arg(y);
        t.rowsNow = 4000;
        t.rowsAfter = 4100;
        t.replaced = true;
        c.tables.append(t);
    }
    c.tripsNow = c.tripsAfter = 1234567;
    c.tripsAdded = c.tripsRemoved = c.tripsChanged = 123456;
    c.advancesWithoutTrip = 56300;
    c.advancesWithoutTripNow = 120;
    for (int k = 0; k < kComparisonNamesShown; ++k)
        c.advancesWithoutTripNames << u"Константинопольский-Задунайский К.К."_s.left(30) +
                                          u", командировка с 31.12.2024"_s;
    c.problems
        << u"Файл \"/home/user/Трипвед/Base/Архив/Командировки-2009.dbm\" поврежден: нет подписи файла таблицы."_s;
    const QString archive = u"/home/user/Документы/Резервные копии базы командировок/K20241231-2359.cab"_s;
    TF_compare d(archive, c);
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.Lab_advances->isVisible());
    // A purpose 200 characters long is shortened in the note, whole in its hint.
    const QTableWidgetItem *cel = d.LV_compare->item(int(TableId::Cel), 3);
    EXPECT_TRUE(cel->text().contains(longName.left(59).trimmed() + u'…')) << qPrintable(cel->text());
    EXPECT_TRUE(cel->toolTip().contains(longName)) << qPrintable(cel->toolTip());
    for (int r = 0; r < d.LV_compare->rowCount(); ++r)
        for (int col = 0; col < d.LV_compare->columnCount(); ++col)
            EXPECT_TRUE(cellShowsAll(d.LV_compare, r, col))
                << r << ":" << col << " " << qPrintable(d.LV_compare->item(r, col)->text()) << " width "
                << d.LV_compare->columnWidth(col) << " row " << d.LV_compare->rowHeight(r) << " needs "
                << QFontMetrics(d.LV_compare->font()).horizontalAdvance(d.LV_compare->item(r, col)->text());
    for (QLabel *l : d.findChildren<QLabel *>()) {
        if (l->isVisible() && l->wordWrap()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << qPrintable(l->text());
        }
    }
    if (const QByteArray shot = qgetenv("TRV_SHOT"); !shot.isEmpty())
        d.grab().save(QString::fromLocal8Bit(shot));
}

TEST(BusyCursor, IsShownWhileTheObjectLives)
{
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor busy;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace trv::test
