// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnectionPart.h"

#include "JoinArguments.h"
#include "LabelClicks.h"
#include "PartLayout.h"
#include "base/AddressText.h"
#include "base/TextHelpers.h"
#include "platform/DesktopOpen.h"
#include "protocol/StatusQuery.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Announcer.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace ot::ui {

ConnectionPart::ConnectionPart(QWidget* parent)
    : QGroupBox(QStringLiteral("Server Info"), parent), m_link(App().budgets)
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

    m_infoTimer.setObjectName(QStringLiteral("InfoTimer"));
    m_infoTimer.setInterval(2500);
    connect(&m_infoTimer, &QTimer::timeout, this, &ConnectionPart::InfoTimerTimer);
    connect(&m_link, &ServerLink::commandBusyChanged, this, &ConnectionPart::commandBusyChanged);
    connect(&m_link, &ServerLink::budgetWait, this, &ConnectionPart::budgetWaiting);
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
    connect(&m_pinger, &IcmpPinger::unavailable, this, [this](const QString& reason) {
        PingValue_Label->setText(QStringLiteral("Unavailable"));
        PingValue_Label->setToolTip(reason);
    });
}

void ConnectionPart::takeServer(ConnectedServer server)
{
    m_server = std::move(server);
    SvrValue_Label->setText(QString::fromLatin1(m_server.name));
    IPValue_Label->setText(QString::fromLatin1(m_server.ip));
    PortValue_Label->setText(QString::fromLatin1(m_server.port));
    emit serverTaken(m_server);
}

void ConnectionPart::handOver(ConnectionMode mode, const ServerRecord& record)
{
    takeServer({record.ServerName, record.IP, record.Port, mode, record.RconPass, record.ModPass,
                std::nullopt});
    ++m_generation;
    emit serverChanged();
    startPing();
    Extended_Label->setVisible(mode == ConnectionMode::Rcon);
}

void ConnectionPart::noteNeedsPassword(std::optional<bool> needsPassword)
{
    m_server.needsPassword = needsPassword;
}

void ConnectionPart::applySettings()
{
    const ProgramSettings& s = App().settings;
    m_link.setReadTimeout(s.receiveTimeoutMs);
    m_link.setAnswerSilence(s.answerSilenceMs);
}

void ConnectionPart::queryFirstStatus()
{
    const quint64 generation = m_generation;
    const QString error = QueryStatus(
        m_link, m_server.ip, m_server.port,
        [this, generation](const StatusAnswer& answer) { onFirstStatus(answer, generation); });
    if (!error.isEmpty())
        failFirstShow(error);
}

void ConnectionPart::onFirstStatus(const StatusAnswer& answer, quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!answer.error.isEmpty()) {
        failFirstShow(answer.error);
        return;
    }
    // A silent server (down, or one datagram lost) is asked again by the
    // poll, so the displays fill as soon as it answers.
    m_infoTimer.start();
    if (answer.answer.isEmpty())
        return;
    statusAnswered();
    emit statusArrived(answer.answer, true);
}

void ConnectionPart::failFirstShow(const QString& error)
{
    Dialogs::instance().error(window(), error);
    PingValue_Label->clear();
    MapValue_Label->clear();
    m_infoTimer.stop();
}

void ConnectionPart::connectTo(const ServerRecord& record)
{
    ++m_generation;
    m_lastAnswer = QDateTime();
    m_unansweredPolls = 0;
    m_silenceSaid = false; // nothing to say of the server before
    showServerSilence();
    emit serverChanged();
    if (!IsValidIPv4(record.IP)) {
        m_infoTimer.stop();
        Extended_Label->setEnabled(false);
        takeServer({{}, {}, {}, m_server.mode, {}, {}, std::nullopt});
        PingValue_Label->clear();
        MapValue_Label->clear();
        emit connectRefused();
        return;
    }
    m_infoTimer.start();
    Extended_Label->setEnabled(true);
    takeServer({record.ServerName, record.IP, record.Port, m_server.mode, record.RconPass,
                record.ModPass, std::nullopt});
    MapValue_Label->clear();
    startPing();
    emit connected();
}

void ConnectionPart::startPing()
{
    m_pinger.ping(m_server.ip, m_generation);
}

void ConnectionPart::InfoTimerTimer()
{
    // A tick that falls due while an answer is awaited runs once afterwards:
    // at most one status query waits in the queue.
    if (m_link.statusPending())
        return;
    startPing();
    const quint64 generation = m_generation;
    const QString error =
        QueryStatus(m_link, m_server.ip, m_server.port,
                    [this, generation](const StatusAnswer& a) { onPollStatus(a, generation); });
    if (!error.isEmpty())
        pollFailed();
}

void ConnectionPart::onPollStatus(const StatusAnswer& answer, quint64 generation)
{
    // An answer for another server, or one that arrives after polling was
    // paused or stopped, changes nothing.
    if (generation != m_generation || !m_infoTimer.isActive())
        return;
    if (!answer.error.isEmpty()) {
        pollFailed();
        return;
    }
    if (answer.answer.isEmpty()) {
        statusUnanswered();
        return;
    }
    statusAnswered();
    emit statusArrived(answer.answer, false);
}

void ConnectionPart::pollFailed()
{
    PingValue_Label->clear();
    m_infoTimer.stop();
}

LinkState ConnectionPart::linkState() const
{
    return {m_infoTimer.isActive(), m_link.commandPending(), m_link.backgroundPending()};
}

// Two unanswered polls in a row mark the server as not responding, so the list
// and map left on screen are never taken for current; the next answer clears
// the mark.
void ConnectionPart::statusAnswered()
{
    m_lastAnswer = QDateTime::currentDateTime();
    m_unansweredPolls = 0;
    showServerSilence();
}

void ConnectionPart::statusUnanswered()
{
    ++m_unansweredPolls;
    showServerSilence();
}

void ConnectionPart::showServerSilence()
{
    const bool silent = m_unansweredPolls >= 2;
    const QString server = SvrValue_Label->text();
    if (!silent) {
        setTitle(QStringLiteral("Server Info"));
        setStyleSheet(QString());
        if (std::exchange(m_silenceSaid, false))
            ServerNotice->say(QStringLiteral("Server %1 answers again.").arg(server));
    } else {
        const QString since =
            m_lastAnswer.isValid()
                ? QStringLiteral("No answer since %1")
                      .arg(m_lastAnswer.time().toString(QStringLiteral("HH:mm:ss")))
                : QStringLiteral("No answer yet");
        setTitle(QStringLiteral("Server Info (%1)").arg(since));
        setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
        if (!std::exchange(m_silenceSaid, true))
            ServerNotice->say(
                QStringLiteral("Server %1 is not responding. %2.").arg(server, since));
    }
    emit silenceChanged(silent);
}

void ConnectionPart::sendInMode(const QByteArray& command)
{
    sendWith(m_server.mode, command);
}

void ConnectionPart::sendWith(ConnectionMode mode, const QByteArray& command)
{
    const bool rcon = mode == ConnectionMode::Rcon;
    const quint64 generation = m_generation;
    const QString error = m_link.sendCommand(
        mode, m_server.ip, m_server.port, rcon ? m_server.rconPass : m_server.modPass, command,
        [this, generation](const CommandExchange& e) { onExchangeDone(e, generation); });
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
    if (!exchange.error.isEmpty()) {
        Dialogs::instance().error(window(), exchange.error);
        return;
    }
    emit exchangeDone(exchange);
}

void ConnectionPart::requestDetails(const QByteArray& command, quint64 number)
{
    const quint64 generation = m_generation;
    const QString error =
        m_link.sendBackground(ConnectionMode::Rcon, m_server.ip, m_server.port, m_server.rconPass,
                              command, [this, generation, number](const CommandExchange& e) {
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
    std::optional<QString> password;
    if (m_server.needsPassword.value_or(false)) {
        password = Dialogs::instance().input(
            window(), QStringLiteral("Enter Password"),
            QStringLiteral("Enter your password to join this server."), QString(), true);
        if (!password)
            return;
    }
    const QStringList arguments = JoinArguments(QString::fromLatin1(m_server.ip),
                                                QString::fromLatin1(m_server.port), password);
    const QString folder = QFileInfo(game).absolutePath();
    if (!DesktopOpen::instance().startProgram(game, arguments, folder))
        Dialogs::instance().error(
            window(), QStringLiteral("The game could not be started: %1\r\nPlease click Tools > "
                                     "Settings and check the path to your games exe file.")
                          .arg(QDir::toNativeSeparators(game)));
}

} // namespace ot::ui
