// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnectionPart.h"

#include "JoinArguments.h"
#include "LabelClicks.h"
#include "PartLayout.h"
#include "base/AddressText.h"
#include "base/TextHelpers.h"
#include "platform/DesktopOpen.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Announcer.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace ot::ui {

// Shows the connected server and links this view to one WatchedServer at a time, which carries its
// polls and commands; pings go through m_pinger. connectTo and handOver raise m_generation, and
// pings, commands and detail requests carry its value, so that answers meant for an earlier
// connection can be told apart. m_firstPending marks a first status query whose outcome is still
// open, and m_polling decides whether later poll results change anything here. When watch yields
// no server, m_watched is null and m_refused serves as the error text for whatever is sent.
ConnectionPart::ConnectionPart(QWidget* parent)
    : QGroupBox(QStringLiteral("Server Info"), parent), m_noLink(App().budgets)
{
    setObjectName(QStringLiteral("SvrInfo_GB"));
    const int valueX = 88;
    const int valueW = 156;
    Caption(QStringLiteral("Servername:"), this, 8, 20);
    SvrValue_Label = ValueLabel("SvrValue_Label", this, valueX, 20, valueW);
    Caption(QStringLiteral("Server IP:"), this, 8, 38);
    IPValue_Label = ValueLabel("IPValue_Label", this, valueX, 38, valueW);
    Caption(QStringLiteral("Server Port:"), this, 8, 56);
    PortValue_Label = ValueLabel("PortValue_Label", this, valueX, 56, valueW);
    Caption(QStringLiteral("Ping:"), this, 8, 74);
    PingValue_Label = ValueLabel("PingValue_Label", this, valueX, 74, valueW);
    Caption(QStringLiteral("Map:"), this, 8, 92);
    MapValue_Label = ValueLabel("MapValue_Label", this, valueX, 92, valueW);

    Extended_Label = new QLabel(QStringLiteral("Full Details"), this);
    Extended_Label->setObjectName(QStringLiteral("Extended_Label"));
    Extended_Label->setGeometry(8, 120, 80, 16);
    MakeLink(Extended_Label);
    PassProt_Image = new QLabel(this);
    PassProt_Image->setObjectName(QStringLiteral("PassProt_Image"));
    PassProt_Image->setPixmap(PadlockPixmap());
    PassProt_Image->setGeometry(118, 119, 16, 16);
    PassProt_Image->setToolTip(QStringLiteral("A password is required to join this server."));
    PassProt_Image->hide();
    JoinServer_Label = new QLabel(QStringLiteral("Join Server"), this);
    JoinServer_Label->setObjectName(QStringLiteral("JoinServer_Label"));
    JoinServer_Label->setGeometry(150, 120, 90, 16);
    MakeLink(JoinServer_Label);
    IsPassProt_Label = new QLabel(this);
    IsPassProt_Label->setObjectName(QStringLiteral("IsPassProt_Label"));
    IsPassProt_Label->setTextFormat(Qt::PlainText); // the server's word
    IsPassProt_Label->hide();
    OnClick(Extended_Label, [this] { Extended_LabelClick(); });
    OnClick(JoinServer_Label, [this] { JoinSvr_LabelClick(); });
    MakeKeyboardClickable(Extended_Label, QStringLiteral("Full Details"));
    MakeKeyboardClickable(JoinServer_Label, QStringLiteral("Join Server"));

    ServerNotice = new Announcer(this);
    ServerNotice->setObjectName(QStringLiteral("ServerNotice"));

    m_noTimer.setObjectName(QStringLiteral("InfoTimer"));
    m_noTimer.setInterval(kPollMs);
    // Every ping is tagged with the connection that sent it: a late answer of
    // an earlier server never speaks for the one connected now.
    connect(&m_pinger, &IcmpPinger::replied, this, [this](int ms, quint64 tag) {
        if (tag == m_generation)
            PingValue_Label->setText(QStringLiteral("%1 ms").arg(ms));
    });
    connect(&m_pinger, &IcmpPinger::lookupFailed, this, [this](const QString& text, quint64 tag) {
        if (tag == m_generation)
            PingValue_Label->setText(text);
    });
    // Unlike the two signals above, this one has no tag and is shown whichever server is
    // connected.
    connect(&m_pinger, &IcmpPinger::unavailable, this, [this](const QString& reason) {
        PingValue_Label->setText(QStringLiteral("Unavailable"));
        PingValue_Label->setToolTip(reason);
    });
}

ConnectionPart::~ConnectionPart()
{
    // The registry knows this view by its address, so the share is given back before that address
    // goes stale.
    App().watched.release(m_watched, this);
}

// Taken by value: connectTo builds the new server partly from m_server, which is replaced as a
// whole here.
void ConnectionPart::takeServer(ConnectedServer server)
{
    m_server = std::move(server);
    SvrValue_Label->setText(QString::fromLatin1(m_server.name));
    IPValue_Label->setText(QString::fromLatin1(m_server.ip));
    PortValue_Label->setText(QString::fromLatin1(m_server.port));
    emit serverTaken(m_server);
}

void ConnectionPart::watch(const ServerRecord& record)
{
    WatchedServer* before = m_watched;
    // Cuts all signals from the server before to this view; otherwise watching the same one again
    // would connect each slot twice.
    if (before)
        disconnect(before, nullptr, this, nullptr);
    // Emptied first, so that it can only hold the reason given by the call below.
    m_refused.clear();
    // Taken before the one before is left: the same server stays watched.
    m_watched = App().watched.watch(record, this, m_polling ? kPollMs : 0,
                                    WatchedServer::kAfterPeriod, &m_refused);
    // When the registry returns the same object, a release would give up the share just taken.
    if (before && before != m_watched)
        App().watched.release(before, this);
    WatchedServer* w = m_watched;
    // The command box follows the exchanges of the server shown now.
    emit commandBusyChanged(w && w->commandPending());
    if (!w)
        return;
    // Pings keep step with the polls, but polls sent while this view is not polling cause none.
    connect(w, &WatchedServer::pollSent, this, [this] {
        if (m_polling)
            startPing();
    });
    connect(w, &WatchedServer::answered, this, &ConnectionPart::onAnswered);
    connect(w, &WatchedServer::unanswered, this, &ConnectionPart::onUnanswered);
    connect(w, &WatchedServer::pollFailed, this, &ConnectionPart::onPollFailed);
    connect(w, &WatchedServer::commandBusyChanged, this, &ConnectionPart::commandBusyChanged);
    connect(w, &WatchedServer::budgetWait, this, &ConnectionPart::budgetWaiting);
}

// The server and the generation are set before startPing, which reads both. m_polling stays as it
// was: the first status, asked for by queryFirstStatus, is what starts the polling.
void ConnectionPart::handOver(ConnectionMode mode, const ServerRecord& record)
{
    takeServer({record.ServerName, record.IP, record.Port, mode, record.RconPass, record.ModPass});
    ++m_generation;
    m_firstPending = false;
    watch(record);
    emit serverChanged();
    startPing();
    Extended_Label->setVisible(mode == ConnectionMode::Rcon);
}

void ConnectionPart::applySettings()
{
    const ProgramSettings& s = App().settings;
    setReadTimeout(s.receiveTimeoutMs);
    setAnswerSilence(s.answerSilenceMs);
}

void ConnectionPart::setReadTimeout(int ms)
{
    App().watched.setReadTimeout(ms);
    m_noLink.setReadTimeout(ms);
}

void ConnectionPart::setAnswerSilence(int ms)
{
    App().watched.setAnswerSilence(ms);
    m_noLink.setAnswerSilence(ms);
}

void ConnectionPart::queryFirstStatus()
{
    // A refused address is reported just like a first query that failed.
    if (!m_watched) {
        failFirstShow(m_refused);
        return;
    }
    // Set before the poll goes out, so that its outcome counts as the first however soon it comes.
    m_firstPending = true;
    m_watched->pollNow();
}

// Reading and clearing m_firstPending in one step lets only one outcome count as the first;
// onUnanswered and onPollFailed do the same. Later answers are judged by m_polling alone.
void ConnectionPart::onAnswered(const ServerStatus& status)
{
    // An answer that arrives while polling is paused or stopped changes
    // nothing here (the server may be polled for another view).
    const bool first = std::exchange(m_firstPending, false);
    if (first) {
        // A silent server (down, or one datagram lost) is asked again by the
        // poll, so the displays fill as soon as it answers.
        startPolling();
    } else if (!m_polling) {
        return;
    }
    // The silence mark is brought up to date before the listeners get the new status.
    showServerSilence();
    emit statusArrived(status, first);
}

void ConnectionPart::onUnanswered()
{
    // No answer to the first query is not a failure: polling starts all the same, and this call
    // leaves the silence display alone.
    if (std::exchange(m_firstPending, false)) {
        startPolling();
        return;
    }
    if (m_polling)
        showServerSilence();
}

void ConnectionPart::onPollFailed(const QString& error)
{
    // Only the first failure opens a dialog; a later one clears the ping and stops the polling
    // without a word, so a running poll does not interrupt the user. With neither flag set,
    // nothing happens.
    if (std::exchange(m_firstPending, false))
        failFirstShow(error);
    else if (m_polling)
        pollFailed();
}

void ConnectionPart::failFirstShow(const QString& error)
{
    Dialogs::instance().error(window(), error);
    PingValue_Label->clear();
    MapValue_Label->clear();
    stopPolling();
}

void ConnectionPart::connectTo(const ServerRecord& record)
{
    // Raised before anything else, so that answers to commands of the connection before no longer
    // match.
    ++m_generation;
    m_firstPending = false;
    m_silenceSaid = false; // nothing to say of the server before
    if (!IsValidIPv4(record.IP)) {
        // Stopped before watch is called, so that no polling period is asked for with the empty
        // record, which only serves to let go of the server before.
        stopPolling();
        watch({});
        showServerSilence();
        emit serverChanged();
        Extended_Label->setEnabled(false);
        // Everything is emptied except the mode, which stays for the next connection.
        takeServer({{}, {}, {}, m_server.mode, {}, {}});
        PingValue_Label->clear();
        MapValue_Label->clear();
        emit connectRefused();
        return;
    }
    // Must come before watch, which hands over kPollMs or 0 depending on this flag.
    m_polling = true;
    watch(record);
    showServerSilence();
    emit serverChanged();
    Extended_Label->setEnabled(true);
    takeServer({record.ServerName, record.IP, record.Port, m_server.mode, record.RconPass,
                record.ModPass});
    MapValue_Label->clear();
    // Must follow takeServer, because the ping goes to the address in m_server.
    startPing();
    emit connected();
}

void ConnectionPart::startPing()
{
    // The tag comes back with the reply: a ping sent as 4 is ignored once m_generation is 5.
    m_pinger.ping(m_server.ip, m_generation);
}

// The flag is set even without a watched server, and the next watch then passes the period on.
void ConnectionPart::startPolling()
{
    m_polling = true;
    if (m_watched)
        m_watched->setViewer(this, kPollMs);
}

// Only the period drops to 0. The server stays watched and its signals stay connected, so commands
// still go out, and onAnswered uses the flag to ignore answers to polls.
void ConnectionPart::stopPolling()
{
    m_polling = false;
    if (m_watched)
        m_watched->setViewer(this, 0);
}

void ConnectionPart::InfoTimerTimer()
{
    // A poll still out answers for this tick: at most one status query
    // waits in the queue. An address that cannot be asked fails the poll.
    if (m_watched)
        m_watched->pollNow();
    else
        pollFailed();
}

// The map text is left in place here, unlike in failFirstShow.
void ConnectionPart::pollFailed()
{
    PingValue_Label->clear();
    stopPolling();
}

// Without a watched server both pending marks are false, but the polling flag is still reported as
// it is.
LinkState ConnectionPart::linkState() const
{
    return {m_polling, m_watched && m_watched->commandPending(),
            m_watched && m_watched->backgroundPending()};
}

// The watched server decides when it stopped answering (WatchedServer's
// silence), so every view of it says so together; the list and map left on
// screen are never taken for current, and the next answer clears the mark.
void ConnectionPart::showServerSilence()
{
    const bool silent = m_watched && m_watched->silent();
    const QString server = QString::fromLatin1(m_server.name);
    if (!silent) {
        setTitle(QStringLiteral("Server Info"));
        setStyleSheet(QString());
        // The flag's old value tells whether the silence was announced, so the return is said
        // once, however many answers follow, and never for a server whose silence was not
        // announced.
        if (std::exchange(m_silenceSaid, false))
            ServerNotice->say(QStringLiteral("Server %1 answers again.").arg(server));
    } else {
        const QString since = m_watched->silenceText();
        // Title and colour are set again at each call, which keeps the time text current; the
        // spoken notice goes out only when the silence begins.
        setTitle(QStringLiteral("Server Info (%1)").arg(since));
        setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
        if (!std::exchange(m_silenceSaid, true))
            ServerNotice->say(
                QStringLiteral("Server %1 is not responding. %2.").arg(server, since));
    }
    // Sent on every call, changed or not, so listeners must cope with the same value twice.
    emit silenceChanged(silent);
}

void ConnectionPart::sendInMode(const QByteArray& command)
{
    sendWith(m_server.mode, command);
}

void ConnectionPart::sendWith(ConnectionMode mode, const QByteArray& command)
{
    const bool rcon = mode == ConnectionMode::Rcon;
    // Copied for the callback, because the member may have moved on by the time the answer comes:
    // a command sent under 4 is dropped by onExchangeDone if Connect has made it 5.
    const quint64 generation = m_generation;
    const QString error =
        !m_watched ? m_refused
                   : m_watched->sendCommand(mode, rcon ? m_server.rconPass : m_server.modPass,
                                            command, [this, generation](const CommandExchange& e) {
                                                onExchangeDone(e, generation);
                                            });
    // No error means only that the command was taken for sending. Its answer, or a later failure,
    // arrives through onExchangeDone.
    if (!error.isEmpty())
        Dialogs::instance().error(window(), error);
    else
        emit commandSent(command);
}

void ConnectionPart::onExchangeDone(const CommandExchange& exchange, quint64 generation)
{
    // The answer of a connection that has since been replaced (Connect was
    // pressed meanwhile) has no place in the new console.
    if (generation != m_generation)
        return;
    // A failed exchange ends with the dialog, so listeners of exchangeDone only get exchanges
    // without an error.
    if (!exchange.error.isEmpty()) {
        Dialogs::instance().error(window(), exchange.error);
        return;
    }
    emit exchangeDone(exchange);
}

// Uses the rcon password whatever the mode, and reports by signals instead of dialogs. The number
// goes back with detailsAnswered and detailsUnsent so the caller can match it to its request. An
// exchange that failed also arrives as detailsAnswered, with its error still inside.
void ConnectionPart::requestDetails(const QByteArray& command, quint64 number)
{
    const quint64 generation = m_generation;
    const QString error =
        !m_watched
            ? m_refused
            : m_watched->sendBackground(ConnectionMode::Rcon, m_server.rconPass, command,
                                        [this, generation, number](const CommandExchange& e) {
                                            if (generation != m_generation)
                                                emit detailsOutdated();
                                            else
                                                emit detailsAnswered(e, number);
                                        });
    // No list can come: the waiting actions go out by name, and the send
    // reports the same error.
    if (!error.isEmpty())
        emit detailsUnsent(number);
}

void ConnectionPart::setMapText(const QByteArray& text)
{
    MapValue_Label->setText(QString::fromLatin1(text));
}

void ConnectionPart::setPassFlagText(const QByteArray& text)
{
    IsPassProt_Label->setText(QString::fromLatin1(text));
}

void ConnectionPart::setPadlockVisible(bool visible)
{
    PassProt_Image->setVisible(visible);
}

void ConnectionPart::Extended_LabelClick()
{
    // Full server information takes the rcon password: the link is shown in
    // Rcon mode only.
    sendWith(ConnectionMode::Rcon, "serverinfo");
}

void ConnectionPart::JoinSvr_LabelClick()
{
    const QString game = App().settings.gameExePath;
    if (game.isEmpty()) {
        Dialogs::instance().message(
            window(),
            QStringLiteral("Games exe path is incorrect. Please click Tools > Settings\r\n"
                           "and set the correct path to your games exe file."));
        return;
    }
    // The game would read digits and dots that are no dotted quad in a short
    // or octal form and join another server.
    const QString refused = RefusedAddressMessage(m_server.ip);
    if (!refused.isEmpty()) {
        Dialogs::instance().message(window(), refused);
        return;
    }
    // Stays without a value when no password is needed, so JoinArguments can tell that from an
    // entered one.
    std::optional<QString> password;
    // The password flag of the watched server's last answer.
    const bool needsPassword = m_watched && m_watched->lastStatus() &&
                               m_watched->lastStatus()->needsPassword().value_or(false);
    // Before the first answer, or when the answer lacks the flag, this is false and the game
    // starts without a question. Cancelling the prompt gives up the join.
    if (needsPassword) {
        password = Dialogs::instance().input(
            window(), QStringLiteral("Enter Password"),
            QStringLiteral("Enter your password to join this server."), QString(), true);
        if (!password)
            return;
    }
    const QStringList arguments = JoinArguments(QString::fromLatin1(m_server.ip),
                                                QString::fromLatin1(m_server.port), password);
    // The folder that holds the game's exe, made absolute even when the setting is a relative
    // path.
    const QString folder = QFileInfo(game).absolutePath();
    if (!DesktopOpen::instance().startProgram(game, arguments, folder))
        Dialogs::instance().error(
            window(), QStringLiteral("The game could not be started: %1\r\nPlease click Tools > "
                                     "Settings and check the path to your games exe file.")
                          .arg(QDir::toNativeSeparators(game)));
}

} // namespace ot::ui
