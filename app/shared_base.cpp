#include "app/shared_base.h"

#include "platform/messages.h"

#include <QSocketNotifier>

using namespace Qt::StringLiterals;

namespace trv {

SharedBase::SharedBase(ServerBase &server, Tables &tables, Messages &messages, QObject *parent)
    : QObject(parent)
    , server_(server)
    , tables_(tables)
    , messages_(messages)
{
    reconnect_.setInterval(2000);
    connect(&reconnect_, &QTimer::timeout, this, &SharedBase::tryReconnect);
    tables_.setCommitFailureHandler(
        [this](TableId id, const QString &message, bool lostServer) { commitRefused(id, message, lostServer); });
    tables_.changes().addListener(this);
    pending_.setInterval(500);
    connect(&pending_, &QTimer::timeout, this, [this] {
        if (connected_ && server_.connection().hasPendingNotifications())
            poll();
    });
    pending_.start();
    watchSocket();
}

SharedBase::~SharedBase()
{
    tables_.changes().removeListener(this);
    tables_.setCommitFailureHandler({});
}

void SharedBase::tableChanged(TableId)
{
    if (pollScheduled_)
        return;
    pollScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        pollScheduled_ = false;
        if (server_.connection().hasPendingNotifications())
            poll();
    });
}

void SharedBase::watchSocket()
{
    delete notifier_;
    notifier_ = nullptr;
    const int fd = server_.connection().socket();
    if (fd < 0)
        return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SharedBase::poll);
}

void SharedBase::poll()
{
    if (!connected_)
        return;
    const bool any = server_.takeNotifications();
    if (server_.lostConnection()) {
        lost();
        return;
    }
    if (!any)
        return;
    std::optional<QString> problem;
    bool gone = false;
    around([&] {
        tables_.applyRemoteChanges(&problem);
        gone = server_.lostConnection();
    });
    if (gone) {
        // The outage is told once, in its own words; the failed read's message would repeat it.
        lost();
        return;
    }
    if (problem)
        messages_.error(*problem);
    if (const std::optional<QString> restore = server_.takeRestoreNotice())
        messages_.information(*restore);
}

void SharedBase::around(const std::function<void()> &apply)
{
    if (around_)
        around_(apply);
    else
        apply();
}

void SharedBase::lost(bool tell)
{
    if (!connected_)
        return;
    connected_ = false;
    delete notifier_;
    notifier_ = nullptr;
    reconnect_.start();
    Q_EMIT connectionChanged(false);
    if (tell)
        messages_.warning(
            u"Сервер базы данных недоступен: связь с ним потеряна. Изменения сохранить нельзя, пока связь не восстановится; программа подключится к серверу сама."_s);
}

void SharedBase::tryReconnect()
{
    if (server_.open())
        return;
    reconnect_.stop();
    connected_ = true;
    // What happened while this copy was away is read whole: the base again, in one snapshot.
    std::optional<QString> problem;
    around([&] { problem = tables_.loadFromServer(); });
    watchSocket();
    Q_EMIT connectionChanged(true);
    if (problem) {
        messages_.error(*problem);
        return;
    }
    if (const std::optional<QString> restore = server_.takeRestoreNotice())
        messages_.information(*restore);
}

void SharedBase::commitRefused(TableId, const QString &message, bool lostServer)
{
    messages_.error(message);
    if (lostServer) {
        // The refused command's message has told the outage; it is not told twice.
        lost(false);
        return;
    }
    // The refused change is put back (announced with it); the other copy's change that caused
    // it is read now.
    std::optional<QString> problem;
    tables_.applyRemoteChanges(&problem);
}

} // namespace trv
