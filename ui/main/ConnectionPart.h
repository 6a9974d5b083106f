// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ConnectedServer.h"
#include "core/WatchedServer.h"
#include "platform/IcmpPinger.h"
#include "protocol/ServerLink.h"
#include "storage/Records.h"

#include <QGroupBox>
#include <QTimer>

class QLabel;

namespace ot::ui {

class Announcer;
class ElidedLabel;

// What the player panel asks of the link before it puts a background request
// in the queue.
struct LinkState
{
    bool polling = false;           // the status poll runs
    bool commandPending = false;    // a command the user waits for is queued
    bool backgroundPending = false; // a background request is queued
};

// The main window's connection: a view of the watched server it is connected
// to (shown in the "Server Info" group). The watched server polls it, decides
// whether it answers and carries every exchange in order; this part shows its
// answers, its ping and the marks of a server that stopped answering, and
// keeps the mode and passwords taken at the connection. An answer of a server
// connected to before never reaches the other parts: each exchange carries
// the connection it was sent for.
class ConnectionPart final : public QGroupBox
{
    Q_OBJECT
public:
    explicit ConnectionPart(QWidget* parent = nullptr);
    ~ConnectionPart() override;

    // Takes over the server the connect window connected to, in `mode`.
    void handOver(ConnectionMode mode, const ServerRecord& record);
    // Connects to `record` (the Connect button), in the connection's mode.
    void connectTo(const ServerRecord& record);
    // Asks the first status of the window's first show.
    void queryFirstStatus();
    // A first show that cannot go on: the error is shown and polling stops.
    void failFirstShow(const QString& error);
    void applySettings();
    void setReadTimeout(int ms);
    void setAnswerSilence(int ms);

    // Sends `command` in the connection's mode with its password.
    void sendInMode(const QByteArray& command);
    void sendWith(ConnectionMode mode, const QByteArray& command);
    // Puts a player slot list request (`command`, "players" or "status") in
    // the background queue; answered by detailsAnswered or detailsOutdated.
    void requestDetails(const QByteArray& command, quint64 number);

    // Polling: each poll of the watched server pings it too. A tick asks
    // the status now.
    void InfoTimerTimer();
    void startPolling();
    void stopPolling();
    bool polling() const { return m_polling; }
    LinkState linkState() const;
    // How often the connection asks its server's status.
    static constexpr int kPollMs = 2500;

    // The connected server: where every poll and command goes.
    const ConnectedServer& server() const { return m_server; }
    // The watched server this connection shows; null when refused.
    WatchedServer* watched() const { return m_watched; }
    // The watched server's link and poll timer (an idle one without it).
    ServerLink& link() { return m_watched ? m_watched->link() : m_noLink; }
    QTimer& infoTimer() { return m_watched ? m_watched->pollTimer() : m_noTimer; }
    IcmpPinger& pinger() { return m_pinger; }

    // The links under the server information.
    void Extended_LabelClick();
    void JoinSvr_LabelClick();

    // Status displays of this group.
    void setMapText(const QByteArray& text);
    void setPassFlagText(const QByteArray& text);
    void setPadlockVisible(bool visible);

signals:
    // The connected server changed (hand-over or Connect): what belongs to
    // the one before is dropped.
    void serverChanged();
    // The connected server, taken now (address and port "" when refused).
    void serverTaken(const ot::ConnectedServer& server);
    // Connect found a valid address and polls it now; connectRefused: it did
    // not and nothing is polled.
    void connected();
    void connectRefused();
    // A status answer of the connected server (`first`: the window's first).
    void statusArrived(const ot::ServerStatus& status, bool first);
    // Two unanswered polls in a row, or the first answer after them.
    void silenceChanged(bool silent);
    void commandSent(const QByteArray& command);
    void exchangeDone(const CommandExchange& exchange);
    void commandBusyChanged(bool busy);
    // A request waits `ms` (over a second) for its turn in the server's
    // budget, which other windows share.
    void budgetWaiting(int ms);
    void detailsAnswered(const CommandExchange& exchange, quint64 number);
    // The answer came for the server before: the list must be asked again.
    void detailsOutdated();
    // The request could not be queued: no list comes for `number`.
    void detailsUnsent(quint64 number);

private:
    // Takes `server` as the connected one, shows it and says so.
    void takeServer(ConnectedServer server);
    // Views the watched server of `record` (none when it does not parse),
    // leaving the one before.
    void watch(const ServerRecord& record);
    void startPing();
    void onAnswered(const ServerStatus& status);
    void onUnanswered();
    void onPollFailed(const QString& error);
    void onExchangeDone(const CommandExchange& exchange, quint64 generation);
    void pollFailed();
    void showServerSilence();

    WatchedServer* m_watched = nullptr;
    QString m_refused; // why there is none
    ServerLink m_noLink;
    QTimer m_noTimer;
    IcmpPinger m_pinger;
    ConnectedServer m_server;
    quint64 m_generation = 0;    // bumped whenever the connected server changes
    bool m_polling = false;      // this view wants the server polled
    bool m_firstPending = false; // the window's first status is asked
    bool m_silenceSaid = false;  // the screen reader was told the server stopped answering

public:
    // Tells a screen reader when the server stops answering and when it
    // answers again.
    Announcer* ServerNotice = nullptr;
    ElidedLabel* SvrValue_Label = nullptr;
    ElidedLabel* IPValue_Label = nullptr;
    ElidedLabel* PortValue_Label = nullptr;
    ElidedLabel* PingValue_Label = nullptr;
    ElidedLabel* MapValue_Label = nullptr;
    QLabel* Extended_Label = nullptr;
    QLabel* JoinServer_Label = nullptr;
    QLabel* PassProt_Image = nullptr;
    QLabel* IsPassProt_Label = nullptr;
};

} // namespace ot::ui
