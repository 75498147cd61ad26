// Where the base lives: section [Server] of trv.ini read with its defaults and checks, and the
// settings dialog's «База данных» choice with the server dialog, written only when changed and
// never with a password.
#include "platform/ini.h"
#include "settings/base_location.h"
#include "settings/settings_dialog.h"
#include "tests/support/files.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace trv;

namespace {

struct Case
{
    const char *name;
    QByteArray section;
    bool onServer;
    QString port;
    QString sslmode;
    bool problem;
};

TEST(BaseLocation, ReadsTheSectionWithItsDefaultsAndNamesWhatIsWrong)
{
    const Case cases[] = {
        {"missing", "", false, u"5432"_s, u"prefer"_s, false},
        {"server", "mode=server\r\nhost=db.local\r\nport=6543\r\nsslmode=require\r\n", true, u"6543"_s, u"require"_s,
         false},
        {"case and blanks", "MODE= Server \r\nsslmode=VERIFY-FULL\r\n", true, u"5432"_s, u"verify-full"_s, false},
        {"bad port", "mode=server\r\nport=54a\r\n", true, u"5432"_s, u"prefer"_s, true},
        {"port out of range", "port=70000\r\n", false, u"5432"_s, u"prefer"_s, true},
        {"unknown sslmode", "sslmode=always\r\n", false, u"5432"_s, u"prefer"_s, true},
        {"unknown mode", "mode=cloud\r\n", false, u"5432"_s, u"prefer"_s, true},
    };
    for (const Case &c : cases) {
        test::TempDir dir;
        test::writeBytes(dir.file(u"trv.ini"_s), "[Server]\r\n" + c.section);
        IniFile ini(dir.file(u"trv.ini"_s));
        ASSERT_TRUE(ini.load());
        QString problem;
        const BaseLocation l = readBaseLocation(ini, &problem);
        EXPECT_EQ(l.onServer, c.onServer) << c.name;
        EXPECT_EQ(l.port, c.port) << c.name;
        EXPECT_EQ(l.sslmode, c.sslmode) << c.name;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.name << " " << problem.toStdString();
    }
}

TEST(BaseLocation, TheSettingsDialogWritesTheServerOnlyWhenChangedAndNoPassword)
{
    test::TempDir dir;
    const QString path = dir.file(u"trv.ini"_s);
    SettingsStore store(path);
    test::MessageRecorder messages;
    TF_nastr dlg(store, messages);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto *base = dlg.findChild<QComboBox *>(u"CB_base"_s);
    auto *button = dlg.findChild<QToolButton *>(u"SB_server"_s);
    ASSERT_TRUE(base && button);
    EXPECT_EQ(base->currentText(), u"папка Base"_s);
    EXPECT_FALSE(button->isEnabled());

    // OK with nothing changed leaves the section out.
    dlg.findChild<QPushButton *>(u"Button1"_s)->click();
    EXPECT_FALSE(test::readAll(path).contains("[Server]"));

    dlg.show();
    base->setCurrentIndex(1);
    ASSERT_TRUE(button->isEnabled());
    QTimer::singleShot(0, [&] {
        auto *server = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(server);
        EXPECT_EQ(server->objectName(), u"F_server"_s);
        server->findChild<QLineEdit *>(u"Ed_host"_s)->setText(u"/run/postgresql"_s);
        server->findChild<QLineEdit *>(u"Ed_dbname"_s)->setText(u"trv_office"_s);
        server->findChild<QLineEdit *>(u"Ed_user"_s)->setText(u"kadry"_s);
        server->findChild<QComboBox *>(u"CB_sslmode"_s)->setCurrentText(u"require"_s);
        server->accept();
    });
    button->click();
    dlg.findChild<QPushButton *>(u"Button1"_s)->click();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.last().text,
              u"Место базы данных изменено. Оно будет использовано при следующем запуске программы."_s);

    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    const BaseLocation l = readBaseLocation(ini);
    EXPECT_TRUE(l.onServer);
    EXPECT_EQ(l.host, u"/run/postgresql"_s);
    EXPECT_EQ(l.dbname, u"trv_office"_s);
    EXPECT_EQ(l.user, u"kadry"_s);
    EXPECT_EQ(l.sslmode, u"require"_s);
    EXPECT_EQ(ini.keyNames(u"Server"),
              (QStringList{u"mode"_s, u"host"_s, u"port"_s, u"dbname"_s, u"user"_s, u"sslmode"_s}));
}

} // namespace
