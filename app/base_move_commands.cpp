#include "app/base_move_commands.h"

#include "app/commands.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "store/server_base.h"
#include "store/tables.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace trv {

QString askPassword(QWidget *parent, const QString &text)
{
    bool ok = false;
    const QString p =
        QInputDialog::getText(parent, u"Подключение к серверу"_s, text, QLineEdit::Password, QString(), &ok);
    return ok ? p : QString();
}

std::optional<QString> openWithPassword(ServerBase &server, QWidget *parent,
                                        const std::function<QString(QWidget *, const QString &)> &prompt)
{
    std::optional<QString> e = server.open();
    for (int attempt = 0; e && server.needsPassword() && prompt && attempt < 3; ++attempt) {
        const QString password = prompt(parent, u"Пароль пользователя \"%1\" для базы данных \"%2\":"_s.arg(
                                                    server.params().user, server.params().dbname));
        if (password.isEmpty())
            break;
        PgParams p = server.params();
        p.password = password;
        server.setParams(p);
        e = server.open();
    }
    return e;
}

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool sameDatabase(const PgParams &a, const PgParams &b)
{
    return a.host == b.host && a.port == b.port && a.dbname == b.dbname;
}

} // namespace

std::optional<QString> setAsideMovedFolder(const QString &folder, QDate day, QString &renamedTo)
{
    const QFileInfo at(QDir::cleanPath(folder));
    const QString stem =
        at.absoluteDir().filePath(at.fileName() + u" (перенесена на сервер %1)"_s.arg(day.toString(u"dd.MM.yyyy"_s)));
    renamedTo = stem;
    for (int n = 2; QFileInfo::exists(renamedTo) || QFileInfo(renamedTo).isSymLink(); ++n)
        renamedTo = stem + u' ' + QString::number(n);
    if (QDir().rename(at.absoluteFilePath(), renamedTo))
        return std::nullopt;
    return u"Папку \"%1\" не удалось переименовать в \"%2\". Переименуйте или удалите ее сами: при работе с файлами программа показала бы из нее данные, которые теперь ведутся на сервере."_s
        .arg(QDir::toNativeSeparators(at.absoluteFilePath()), QDir::toNativeSeparators(renamedTo));
}

BaseMoveCommands::BaseMoveCommands(CommandSet &commands, Messages &messages, QWidget *owner)
    : QObject(owner)
    , commands_(commands)
    , messages_(messages)
    , owner_(owner)
    , chooseFolder_([](QWidget *parent, const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    })
    , prompt_(askPassword)
{
    commands.bind(Cmd::moveToServer, [this] { N_toserverClick(); });
    commands.bind(Cmd::exportToFolder, [this] { N_tofolderClick(); });
    commands.setAvailable(Cmd::moveToServer, true);
    commands.setAvailable(Cmd::exportToFolder, true);
}

std::unique_ptr<ServerBase> BaseMoveCommands::connectServer()
{
    const BaseLocation l = location_ ? location_() : BaseLocation{};
    if (l.dbname.isEmpty() || l.user.isEmpty()) {
        messages_.warning(
            u"Сервер PostgreSQL не указан. Укажите в настройках параметров (\"Сервис\" → \"Настройка параметров...\") сервер, имя базы данных и пользователя."_s);
        return nullptr;
    }
    auto server = std::make_unique<ServerBase>(l.params());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> e = openWithPassword(*server, owner_, [this](QWidget *w, const QString &t) {
        QApplication::restoreOverrideCursor();
        const QString p = prompt_ ? prompt_(w, t) : QString();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return p;
    });
    QApplication::restoreOverrideCursor();
    if (e) {
        messages_.error(*e);
        return nullptr;
    }
    return server;
}

void BaseMoveCommands::N_toserverClick()
{
    const QString folder =
        chooseFolder_(owner_, u"Выбрать папку базы данных для переноса на сервер"_s, defaultBaseDir());
    if (folder.isEmpty())
        return;
    std::unique_ptr<ServerBase> server = connectServer();
    if (!server)
        return;
    if (!messages_.question(
            u"Таблицы из папки \"%1\" будут перенесены в базу данных \"%2\" на сервере. Продолжить?"_s.arg(
                QDir::toNativeSeparators(folder), server->params().dbname),
            u"Запрос подтверждения"_s))
        return;
    if (beforeMove_) {
        if (const QStringList problems = beforeMove_(folder); !problems.isEmpty()) {
            messages_.error(
                u"База данных не перенесена: изменения, сделанные в этой работе, не удалось записать в таблицы.\n"_s +
                problems.join(u'\n'));
            return;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int counter = folderCounter_ ? folderCounter_(folder) : 1;
    const std::optional<QString> e = moveBaseToServer(folder, *server, counter);
    QList<qint64> counts;
    SharedSettings shared;
    if (!e) {
        server->rowCounts(counts);
        server->readShared(shared);
    }
    QApplication::restoreOverrideCursor();
    if (e) {
        messages_.error(*e);
        return;
    }
    QString text =
        u"База данных перенесена на сервер: сотрудников %1, командировок %2; следующий номер командировочного удостоверения — %3."_s
            .arg(counts.value(0))
            .arg(counts.value(1))
            .arg(shared.num);
    if (running_ && sameDatabase(running_->params(), server->params()))
        text += u" Программа уже работает с этой базой данных на сервере: перенесенные данные показаны в окне."_s;
    else
        text +=
            u" Чтобы работать с ней, выберите в настройках параметров базу данных \"сервер PostgreSQL\" и запустите программу снова."_s;
    // The program's own folder of table files is set aside: a switch back to files would show
    // its rows, which go on changing on the server only.
    if (sameFolder(folder, defaultBaseDir())) {
        QString renamed;
        if (const std::optional<QString> refused = setAsideMovedFolder(folder, today(), renamed))
            text += u"\n"_s + *refused;
        else
            text +=
                u"\nПапка базы данных \"%1\" переименована в \"%2\": при работе с файлами программа не покажет устаревшие данные. Если понадобится работать с файлами снова, выгрузите базу с сервера (\"Сервис\" → \"Выгрузить базу в папку...\")."_s
                    .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), QDir::toNativeSeparators(renamed));
    }
    messages_.information(text);
}

void BaseMoveCommands::N_tofolderClick()
{
    const QString folder = chooseFolder_(owner_, u"Выбрать пустую папку для выгрузки базы данных"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    std::unique_ptr<ServerBase> own;
    ServerBase *server = running_;
    if (!server) {
        own = connectServer();
        server = own.get();
        if (!server)
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int next = 1;
    const std::optional<QString> e = exportBaseToFolder(*server, folder, &next);
    QApplication::restoreOverrideCursor();
    if (e) {
        messages_.error(*e);
        return;
    }
    // The counter goes back with the base: a clerk who works with these files again numbers on
    // from it, not from an older counter of the settings.
    const std::optional<QString> kept = keepFileCounter_ ? keepFileCounter_(next) : std::nullopt;
    QString text = u"База данных выгружена в папку \"%1\"; следующий номер командировочного удостоверения — %2."_s
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(next);
    if (kept)
        text += u"\n"_s + *kept;
    messages_.information(text);
}

} // namespace trv
