// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's connection: hand-over, first show, Connect, the status
// poll with its ping, minimise and restore, closing.
#include "TMainForm.h"
#include "TrackIpClient.h"

#include "CommandRecall.h"
#include "CompletionWords.h"
#include "MainStatusView.h"
#include "base/TextHelpers.h"
#include "protocol/StatusQuery.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/GradientBar.h"
#include "ui/common/QtColors.h"
#include "ui/common/ServerListModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <utility>

namespace ot::ui {

// Ties the main window to one game server at a time: it shows that server's details, polls its
// status and carries commands to it. The IP and port labels double as the address that pings,
// polls and commands read, so new label text redirects whatever is sent next. handOver fills them,
// then the first showEvent runs FormShow, which loads passwords and commands and asks for a first
// status; later timer ticks run through InfoTimerTimer to onPollStatus. Commands pass from
// sendInMode through sendWith to onExchangeDone. m_generation goes up when the connection is
// replaced, and status and command callbacks drop answers carrying an older number.
void TMainForm::handOver(ConnectionMode mode, const QByteArray& serverName, const QByteArray& ip,
                         const QByteArray& port)
{
    const bool rcon = mode == ConnectionMode::Rcon;
    rcon_mod_label->setText(rcon ? QStringLiteral("/rcon") : QStringLiteral("/mod"));
    Rcon_Mod_GB->setTitle(rcon ? QStringLiteral("Rcon Control Panel")
                               : QStringLiteral("Mod Control Panel"));
    setWindowTitle(rcon ? QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)")
                        : QStringLiteral("Ostrel Tarvex - Main (Moderator Mode)"));
    // fillCommandBox reads this path, so it has to be set before the first show runs FormShow.
    m_commandFile = DataFilePath(QLatin1String(rcon ? kRconCommandsFile : kModCommandsFile));
    SvrValue_Label->setText(QString::fromLatin1(serverName));
    IPValue_Label->setText(QString::fromLatin1(ip));
    PortValue_Label->setText(QString::fromLatin1(port));
    // Must come before startPing, which passes the number on. A status query sent under generation
    // 3 is ignored once this makes it 4.
    ++m_generation;
    resetDetails();
    startPing();
    Extended_Label->setVisible(rcon);
    BanUser_Btn->setVisible(rcon);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends show events again when a window is hidden and shown, so the flag limits FormShow to
    // the first. It is set before the call, so a show event arriving during FormShow cannot start
    // it twice.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// Copies the settings into the link and the console. A later change in App().settings reaches them
// only when this runs again, except the read timeout, which changeEvent also refreshes.
void TMainForm::applySettings()
{
    const ProgramSettings& s = App().settings;
    m_link.setReadTimeout(s.receiveTimeoutMs);
    m_link.setAnswerSilence(s.quickAnswerMs);
    QPalette palette = ConsoleRE->palette();
    palette.setColor(QPalette::Base, ConsoleBgQColor(s));
    palette.setColor(QPalette::Text, ConsoleFontQColor(s));
    ConsoleRE->setPalette(palette);
    m_console.setBackground(ConsoleBgQColor(s));
    // A style sheet on the application would override the palette alone.
    ConsoleRE->setStyleSheet(
        QStringLiteral("QTextEdit#ConsoleRE { background-color: %1; color: %2; }")
            .arg(ConsoleBgQColor(s).name(), ConsoleFontQColor(s).name()));
}

void TMainForm::FormShow()
{
    // The connection's passwords are those of the record connected to.
    const ServerRecord record = m_servers.current();
    // Kept as copies because SvrsCB2Change can move the current record while commands still go to
    // the connected server.
    m_rconPass = record.RconPass;
    m_modPass = record.ModPass;
    applySettings();
    refillServerBox();
    // A command list that cannot be read ends the first show here, before any status query is
    // sent.
    const CommandListResult commands = fillCommandBox();
    if (!commands.ok()) {
        firstShowFailed(commands.error);
        return;
    }
    rcon_mod_CB->setFocus();

    const quint64 generation = m_generation;
    // An error can arrive in two ways: returned at once from this call, or later inside the
    // answer, where onFirstStatus looks for it. Both end in firstShowFailed.
    const QString error = QueryStatus(
        m_link, IPValue_Label->text().toLatin1(), PortValue_Label->text().toLatin1(),
        [this, generation](const StatusAnswer& answer) { onFirstStatus(answer, generation); });
    if (!error.isEmpty())
        firstShowFailed(error);
}

// The file is read before anything is changed, so a failed read leaves m_commands and the box as
// they were. m_commands keeps the order it was read in while the box is sorted, so a row number in
// the box is not an index into m_commands.
CommandListResult TMainForm::fillCommandBox()
{
    CommandListResult commands = ReadCommandList(m_commandFile);
    if (!commands.ok())
        return commands;
    m_commands = commands.commands;
    QStringList items;
    for (const CommandRecord& c : m_commands)
        items.append(QString::fromLatin1(c.Command));
    // The list is kept in alphabetical order, letter case ignored.
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Clearing the box also wipes its edit text, so a half-typed command is saved here and put
    // back after the refill.
    const QString typed = rcon_mod_CB->currentText();
    rcon_mod_CB->clear();
    rcon_mod_CB->addItems(items);
    rcon_mod_CB->setEditText(typed);
    return commands;
}

// Unlike at the first show, a failure here only brings a message: the old list stays and polling
// is not touched.
void TMainForm::reloadCommandList()
{
    const CommandListResult commands = fillCommandBox();
    if (!commands.ok())
        Dialogs::instance().error(this, commands.error);
}

void TMainForm::onFirstStatus(const StatusAnswer& answer, quint64 generation)
{
    // Tested before the error, so a failed query to a replaced connection raises no dialog.
    if (generation != m_generation)
        return;
    if (!answer.error.isEmpty()) {
        firstShowFailed(answer.error);
        return;
    }
    if (answer.answer.isEmpty()) {
        // A silent server (down, or one datagram lost): keep asking, so the
        // displays fill as soon as it answers.
        m_infoTimer.start();
        return;
    }
    statusAnswered();
    noteVariables(StatusVariableNames(answer.answer));
    // The hook is set just for this one call and removed straight after, so later polls cannot
    // send the status command through it.
    m_statusView->onFirstShow = [this] {
        if (App().settings.statusOnConnect)
            sendInMode("status");
    };
    ApplyStatusReply(answer.answer, true, *m_statusView, m_players);
    m_statusView->onFirstShow = nullptr;
    m_infoTimer.start();
    statusApplied();
}

// The server's name and address stay on screen; only ping and map go blank. Polling stays off
// until something starts the timer again, such as Connect or a restore from minimised.
void TMainForm::firstShowFailed(const QString& error)
{
    Dialogs::instance().error(this, error);
    PingValue_Label->clear();
    MapValue_Label->clear();
    m_infoTimer.stop();
}

void TMainForm::refillServerBox()
{
    // The box shows the list itself; only its row follows the current record.
    SvrsCB2->setCurrentIndex(m_servers.currentIndex());
    showCurrentRecordFields();
}

void TMainForm::showCurrentRecordFields()
{
    const ServerRecord r = m_servers.current();
    SvrIP_Edit2->setText(QString::fromLatin1(r.IP));
    SvrPort_Edit2->setText(QString::fromLatin1(r.Port));
    SvrModPass_Edit2->setText(QString::fromLatin1(r.ModPass));
    SvrRconPass_Edit2->setText(QString::fromLatin1(r.RconPass));
    // The box may have fewer rows than the index needs: with 3 rows, index 2 is selected and index
    // 3 leaves the box alone.
    if (m_servers.currentIndex() < SvrsCB2->count())
        SvrsCB2->setCurrentIndex(m_servers.currentIndex());
}

void TMainForm::SvrsCB2Change(int index)
{
    // Only the current record moves; packets keep going to the connected
    // server until Connect. The entry's position picks it: names may repeat.
    m_servers.setCurrentIndex(index);
}

void TMainForm::SvrConnect_BtnClick()
{
    const ServerRecord record = m_servers.current();
    // Raised before the address is checked, so even a refused Connect cuts off answers still due
    // from the former server.
    ++m_generation;
    resetServerSilence();
    resetDetails();
    // A bad address leaves the window with no server: polling stops, the command panel is disabled
    // and the address labels are emptied. The branch below enables the panel again on a Connect
    // with a valid address.
    if (!IsValidIPv4(record.IP)) {
        m_infoTimer.stop();
        Rcon_Mod_GB->setEnabled(false);
        Extended_Label->setEnabled(false);
        for (ElidedLabel* l :
             {SvrValue_Label, IPValue_Label, PortValue_Label, PingValue_Label, MapValue_Label})
            l->clear();
        MaxPlayers_Label->clear();
        emptyPlayerDisplays();
        m_console.clear();
        m_console.appendText(
            "The IP address for this server is not valid. Please click Tools > Manage Servers");
        m_console.appendText("and revise the IP address for this server and try again.");
        return;
    }
    m_infoTimer.start();
    Rcon_Mod_GB->setEnabled(true);
    Extended_Label->setEnabled(true);
    m_recall->reset();
    m_console.clear();
    SvrValue_Label->setText(SvrsCB2->currentText());
    // Address and passwords must be replaced before startPing and sendInMode below, which read
    // them back from the labels and members.
    IPValue_Label->setText(QString::fromLatin1(record.IP));
    PortValue_Label->setText(QString::fromLatin1(record.Port));
    m_rconPass = record.RconPass;
    m_modPass = record.ModPass;
    MapValue_Label->clear();
    startPing();
    emptyPlayerDisplays();
    if (App().settings.statusOnConnect) {
        m_console.clear();
        sendInMode("status");
    }
}

// Both outcomes of Connect call this, so the former server's players do not stay on screen under
// the new details.
void TMainForm::emptyPlayerDisplays()
{
    m_players.clearPlayerCells();
    PlayersOn_Label->setText(QStringLiteral("0"));
    PlayersPB->setBarValue(0);
}

void TMainForm::startPing()
{
    m_pinger.ping(IPValue_Label->text().toLatin1(), m_generation);
}

void TMainForm::InfoTimerTimer()
{
    // A tick that falls due while an answer is awaited runs once afterwards:
    // at most one status query waits in the queue.
    if (m_link.statusPending())
        return;
    // Placed after the pending test, so a skipped tick sends neither a ping nor a query.
    startPing();
    const quint64 generation = m_generation;
    const QString error =
        QueryStatus(m_link, IPValue_Label->text().toLatin1(), PortValue_Label->text().toLatin1(),
                    [this, generation](const StatusAnswer& a) { onPollStatus(a, generation); });
    if (!error.isEmpty())
        pollFailed();
}

void TMainForm::onPollStatus(const StatusAnswer& answer, quint64 generation)
{
    // An answer for another server, or one that arrives after polling was
    // paused or stopped, changes nothing.
    if (generation != m_generation || !m_infoTimer.isActive())
        return;
    // An error and an empty answer differ: an error ends polling, while an empty answer counts as
    // one silent poll and the timer runs on.
    if (!answer.error.isEmpty()) {
        pollFailed();
        return;
    }
    if (answer.answer.isEmpty()) {
        statusUnanswered();
        return;
    }
    statusAnswered();
    noteVariables(StatusVariableNames(answer.answer));
    ApplyStatusReply(answer.answer, false, *m_statusView, m_players);
    statusApplied();
}

// Two unanswered polls in a row mark the server as not responding, so the list
// and map left on screen are never taken for current; the next answer clears
// the mark.
void TMainForm::statusAnswered()
{
    m_lastAnswer = QDateTime::currentDateTime();
    m_unansweredPolls = 0;
    showServerSilence();
}

void TMainForm::statusUnanswered()
{
    ++m_unansweredPolls;
    showServerSilence();
}

void TMainForm::resetServerSilence()
{
    // A null date is invalid, which makes showServerSilence write "No answer yet" instead of a
    // time that belongs to the former server.
    m_lastAnswer = QDateTime();
    m_unansweredPolls = 0;
    showServerSilence();
}

// Rebuilds both group titles from m_unansweredPolls, m_lastAnswer and m_pollPaused, so code that
// changes one of these has to call it afterwards.
void TMainForm::showServerSilence()
{
    // The first missed poll makes the count 1 and the titles stay normal; the second makes it 2
    // and both turn red. One answer sets it back to 0.
    const bool silent = m_unansweredPolls >= 2;
    const QString red = QStringLiteral("QGroupBox { color: red; }");
    if (!silent) {
        SvrInfo_GB->setTitle(QStringLiteral("Server Info"));
        SvrInfo_GB->setStyleSheet(QString());
    } else {
        SvrInfo_GB->setTitle(
            m_lastAnswer.isValid()
                ? QStringLiteral("Server Info (No answer since %1)")
                      .arg(m_lastAnswer.time().toString(QStringLiteral("HH:mm:ss")))
                : QStringLiteral("Server Info (No answer yet)"));
        SvrInfo_GB->setStyleSheet(red);
    }
    // Here a pause outranks silence: a paused list of a silent server reads "(Paused)", while the
    // server box above still tells of the silence.
    QString caption = QStringLiteral("Live Player Info");
    if (m_pollPaused)
        caption += QStringLiteral(" (Paused)");
    else if (silent)
        caption += QStringLiteral(" (Not responding)");
    Players_GB->setTitle(caption);
    Players_GB->setStyleSheet(m_pollPaused || silent ? red : QString());
}

// Ends polling without a dialog. The unanswered count is not raised, so the titles do not change.
void TMainForm::pollFailed()
{
    PingValue_Label->clear();
    m_infoTimer.stop();
}

// A mode text other than these two sends nothing and gives no message.
void TMainForm::sendInMode(const QByteArray& command)
{
    const QString mode = modeText();
    if (mode == QLatin1String("/rcon"))
        sendWith(ConnectionMode::Rcon, command);
    else if (mode == QLatin1String("/mod"))
        sendWith(ConnectionMode::Moderator, command);
}

void TMainForm::sendWith(ConnectionMode mode, const QByteArray& command)
{
    const bool rcon = mode == ConnectionMode::Rcon;
    const quint64 generation = m_generation;
    const QString error = m_link.sendCommand(
        mode, IPValue_Label->text().toLatin1(), PortValue_Label->text().toLatin1(),
        rcon ? m_rconPass : m_modPass, command,
        [this, generation](const CommandExchange& e) { onExchangeDone(e, generation); });
    // A command is recorded as soon as the link takes it, without waiting for its answer; one
    // refused here is not recorded.
    if (!error.isEmpty())
        Dialogs::instance().error(this, error);
    else
        recordSent(command);
}

void TMainForm::onExchangeDone(const CommandExchange& exchange, quint64 generation)
{
    // The answer of a connection that has since been replaced (Connect was
    // pressed meanwhile) has no place in the new console.
    if (generation != m_generation)
        return;
    // Returning before clearCommandBox leaves the failed command in the box, ready to be corrected
    // or sent again.
    if (!exchange.error.isEmpty()) {
        Dialogs::instance().error(this, exchange.error);
        return;
    }
    // One time is taken for both console and log, so the two entries agree.
    const QDateTime when = QDateTime::currentDateTime();
    ShowCommandReply(m_console, exchange, when);
    logExchange(exchange, when);
    scrollConsoleToEnd();
    clearCommandBox();
}

// The flag is ignored because it tells of the link alone: a command may be done while a GeoIP
// lookup still runs, so the lock is worked out from both.
void TMainForm::onCommandBusy(bool)
{
    updateCommandLock();
}

void TMainForm::updateCommandLock()
{
    // The command box keeps its focus and text but takes no typing until the
    // answer (or the GeoIP lookup) is in, so clearing it afterwards never eats
    // new input.
    const bool busy = m_link.commandPending() || m_trackIp->busy();
    rcon_mod_CB->lineEdit()->setReadOnly(busy);
    for (QPushButton* b : {SendBtn, StatusBtn, DUserBtn, SlapBtn, KickBtn, MuteBtn, TgMuteBtn,
                           FTeamBtn, BanUser_Btn})
        b->setEnabled(!busy);
    if (busy)
        Rcon_Mod_GB->setCursor(Qt::BusyCursor);
    else
        Rcon_Mod_GB->unsetCursor();
}

// Sets the flag, the titles and the grid's colours but does not touch m_infoTimer; callers that
// halt or resume polling stop or start the timer themselves.
void TMainForm::setPollPaused(bool paused)
{
    m_pollPaused = paused;
    showServerSilence();
    // The selected row shows only while the list holds still.
    QPalette palette = QApplication::palette(PlayersGrid);
    // The row stays selected but is painted in the ordinary colours. Each call begins from the
    // application's palette, so pausing brings the normal highlight back.
    if (!paused) {
        palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    }
    PlayersGrid->setPalette(palette);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_link.setReadTimeout(App().settings.receiveTimeoutMs);
    } else if (event->type() == QEvent::WindowStateChange) {
        // This event also comes for changes such as maximising. Comparing with m_minimized lets
        // only real transitions through: from normal to maximised both are false and nothing
        // happens.
        const bool minimized = windowState() & Qt::WindowMinimized;
        if (minimized && !m_minimized)
            applicationMinimized();
        else if (!minimized && m_minimized)
            applicationRestored();
    }
}

void TMainForm::applicationMinimized()
{
    m_minimized = true;
    m_infoTimer.stop();
    // The whole application goes down together, and comes back together.
    m_minimizedWithMe.clear();
    // Windows that are hidden or already minimised are left out, so the restore does not open what
    // the user had put away.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isMinimized()) {
            m_minimizedWithMe.append(w);
            w->showMinimized();
        }
}

void TMainForm::applicationRestored()
{
    m_minimized = false;
    // Takes the list and empties the member in one step, so the loop works on its own copy
    // whatever showNormal sets off.
    const QList<QPointer<QWidget>> windows = std::exchange(m_minimizedWithMe, {});
    // The QPointer is null if a window was destroyed meanwhile; windows since hidden or already
    // brought back are skipped too.
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && w->isMinimized())
            w->showNormal();
    // Polling resumes even if the list was paused when the window went down, so the paused mark
    // and the selection are cleared with it.
    m_infoTimer.start();
    setPollPaused(false);
    PlayersGrid->clearSelection();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The close is accepted without a question; ending the program is left to whatever is
    // connected to the signal.
    event->accept();
    emit endProgramRequested();
}

} // namespace ot::ui
