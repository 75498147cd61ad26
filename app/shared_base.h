#pragma once
// The running copy's side of a shared base: it watches the server's connection for the other
// copies' notifications and applies their changes, tells the user once when the server goes
// away and reconnects by itself (reading the base again). Whatever shows a table that changed,
// or that a refused commit put back, follows the tables' announcements.
#include "store/server_base.h"
#include "store/tables.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace trv {

class Messages;

class SharedBase : public QObject
{
    Q_OBJECT
public:
    SharedBase(ServerBase &server, Tables &tables, Messages &messages, QObject *parent = nullptr);
    ~SharedBase() override;

    bool isConnected() const { return connected_; }
    // Reads what the server has sent and applies the other copies' changes now.
    void poll();
    // How often a lost server is tried again, in milliseconds.
    void setReconnectInterval(int ms) { reconnect_.setInterval(ms); }

Q_SIGNALS:
    void connectionChanged(bool connected);

private:
    void watchSocket();
    void lost(const QString &why, bool tell = true);
    void tryReconnect();
    void commitRefused(TableId id, const QString &message, bool lostServer);

    ServerBase &server_;
    Tables &tables_;
    Messages &messages_;
    QSocketNotifier *notifier_ = nullptr;
    QTimer reconnect_;
    bool connected_ = true;
};

} // namespace trv
