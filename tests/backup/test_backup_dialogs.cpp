// The file dialogs of backup and restore, driven as a user would, and the busy cursor.
#include "backup/backup_dialogs.h"
#include "tests/backup/cab_craft.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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
