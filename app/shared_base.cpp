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
    watchSocket();
}

SharedBase::~SharedBase()
{
    tables_.setCommitFailureHandler({});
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
        lost(server_.connection().error());
        return;
    }
    if (!any)
        return;
    std::optional<QString> problem;
    tables_.applyRemoteChanges(&problem);
    if (server_.lostConnection()) {
        lost(problem.value_or(server_.connection().error()));
        return;
    }
    if (problem)
        messages_.error(*problem);
}

void SharedBase::lost(const QString &why, bool tell)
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
            u"Сервер базы данных недоступен (%1). Изменения сохранить нельзя, пока связь не восстановится; программа подключится к серверу сама."_s
                .arg(why));
}

void SharedBase::tryReconnect()
{
    if (server_.open())
        return;
    reconnect_.stop();
    connected_ = true;
    // What happened while this copy was away is read whole: the base again, in one snapshot.
    const std::optional<QString> problem = tables_.loadFromServer();
    watchSocket();
    Q_EMIT connectionChanged(true);
    if (problem)
        messages_.error(*problem);
}

void SharedBase::commitRefused(TableId, const QString &message, bool lostServer)
{
    messages_.error(message);
    if (lostServer) {
        // The refused command's message has told the outage; it is not told twice.
        lost(message, false);
        return;
    }
    // The refused change is put back (announced with it); the other copy's change that caused
    // it is read now.
    std::optional<QString> problem;
    tables_.applyRemoteChanges(&problem);
}

} // namespace trv
