#pragma once
// The running copy's side of a shared base: it watches the server's connection for the other
// copies' notifications and applies their changes, tells the user once when the server goes
// away and reconnects by itself (reading the base again). Whatever shows a table that changed,
// or that a refused commit put back, follows the tables' announcements.
#include "store/server_base.h"
#include "store/table_changes.h"
#include "store/tables.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace trv {

class Messages;

class SharedBase : public QObject, private TableListener
{
    Q_OBJECT
public:
    SharedBase(ServerBase &server, Tables &tables, Messages &messages, QObject *parent = nullptr);
    ~SharedBase() override;

    // Runs the application of other copies' changes (and the reading again after a restore or a
    // reconnection), so that the owner keeps what is typed in its windows across it.
    using Around = std::function<void(const std::function<void()> &apply)>;
    void setAround(Around around) { around_ = std::move(around); }

    bool isConnected() const { return connected_; }
    // Reads what the server has sent and applies the other copies' changes now.
    void poll();
    // How often a lost server is tried again, in milliseconds.
    void setReconnectInterval(int ms) { reconnect_.setInterval(ms); }

Q_SIGNALS:
    void connectionChanged(bool connected);

private:
    void watchSocket();
    // A table was written here (or anywhere): the statements of that write may have read other
    // copies' notifications off the socket, which then shows nothing for them; they are taken
    // once the write is over.
    void tableChanged(TableId id) override;
    void around(const std::function<void()> &apply);
    void lost(bool tell = true);
    void tryReconnect();
    void commitRefused(TableId id, const QString &message, bool lostServer);

    ServerBase &server_;
    Tables &tables_;
    Messages &messages_;
    Around around_;
    QSocketNotifier *notifier_ = nullptr;
    QTimer reconnect_;
    // Notifications another statement read meanwhile (a reading of the archive, the shared
    // settings) are looked for now and then: no input or output, only libpq's queue.
    QTimer pending_;
    bool pollScheduled_ = false;
    bool connected_ = true;
};

} // namespace trv
