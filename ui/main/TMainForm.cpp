// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: lays out its parts and wires them, the server box of the
// header, the menus, the first show, minimise and restore, closing.
#include "TMainForm.h"

#include "CompletionWords.h"
#include "MainStatusView.h"
#include "PartLayout.h"
#include "PollRecording.h"
#include "ShareSplitter.h"
#include "WindowPlace.h"
#include "core/StatusTable.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/PasswordEdit.h"
#include "ui/common/ServerListModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace ot::ui {

namespace {

// Builds four panels around a splitter and joins them by signals: a command goes from the command
// panel to the connection, and the finished exchange comes back to the console and command panels.
// The parts must exist before they are wired, and the first show then fills the command box and
// sends the first status query. Each status answer passes through the status view into the player
// table, and the slot list is then handed to the watched server. Minimising stops the polling and
// takes the program's other windows down; restoring undoes both.
constexpr int kClientWidth = 898;
constexpr int kClientHeight = 649;
constexpr int kStatusBarHeight = 19;
constexpr int kWatchNoticeMs = 15000; // a watch alert said in the status bar

} // namespace

// The order of the steps matters: the status view takes references to the connection and the
// player panel, which buildLayout creates, and wiring dereferences all four parts. The place is
// restored last, since it needs the splitter, the player panel and the height of the filled menu
// bar.
TMainForm::TMainForm(ServerListModel& servers, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_servers(servers)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)"));
    ApplyWindowLook(this);
    buildLayout();
    m_menus.build(menuBar(), this);
    m_statusView = std::make_unique<MainStatusView>(*m_connection, *m_playerPanel);
    wireParts();
    wireMenus();
    restorePlace();
}

// The parts are child widgets, so the base class deletes them after this class's own members are
// gone. A signal sent by a part at that point would run a lambda on a half-destroyed window;
// disconnect() without arguments cuts every connection on which the part is the sender.
TMainForm::~TMainForm()
{
    // The parts go down one after another: none may hear of another's end.
    for (QObject* part :
         std::initializer_list<QObject*>{m_connection, m_playerPanel, m_consolePanel, m_commands})
        part->disconnect();
}

void TMainForm::buildLayout()
{
    // The client area at its smallest is the window's default; on a
    // smaller screen it scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("MainScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The client widget grows with the window, but not below its minimum size; under that the
    // scroll bars appear.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* central = new QWidget(scroll);
    central->setObjectName(QStringLiteral("MainClient"));
    // The width is the sum of what lies inside it: 252 for the player side, 6 for the handle, 628
    // for the console side and 6 of margin at each end make 898. The height is 649 - 19 = 630, as
    // the status bar lies outside the scroll area. A change to a side's width, the handle or the
    // margins has to be carried into these constants.
    central->setMinimumSize(kClientWidth, kClientHeight - kStatusBarHeight);
    scroll->setWidget(central);
    setCentralWidget(scroll);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    buildHeader(central, column);

    // The player side and the console side share the room below the header;
    // the console side takes the most of any extra width.
    m_splitter = new ShareSplitter(central);
    m_splitter->setObjectName(QStringLiteral("Main_Splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(6);
    m_splitter->setContentsMargins(6, 0, 6, 4);
    column->addWidget(m_splitter, 1);

    auto* left = new QWidget(m_splitter);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(6);
    m_connection = new ConnectionPart(left);
    m_connection->setMinimumSize(ShareSplitter::kPlayerSideWidth, 150);
    // Minimum and maximum are both 150, so the height is fixed and extra height goes to the player
    // panel below. Both columns need the same height at their smallest: 150 + 6 + 410 on this side
    // and 436 + 6 + 124 on the other, 566 each.
    m_connection->setMaximumHeight(150);
    leftColumn->addWidget(m_connection);
    m_playerPanel = new PlayerPanel(left);
    m_playerPanel->setMinimumSize(ShareSplitter::kPlayerSideWidth, 410);
    leftColumn->addWidget(m_playerPanel, 1);

    auto* right = new QWidget(m_splitter);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(6);
    m_consolePanel = new ConsolePanel(right);
    m_consolePanel->setMinimumSize(ShareSplitter::kConsoleSideWidth, 436);
    rightColumn->addWidget(m_consolePanel, 1);
    m_commands = new CommandPanel(right);
    m_commands->setMinimumSize(ShareSplitter::kConsoleSideWidth, 124);
    m_commands->setMaximumHeight(124);
    rightColumn->addWidget(m_commands);

    // The order of adding makes the player side index 0 and the console side index 1; the sizes
    // that follow are given in that order.
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setSizes({ShareSplitter::kPlayerSideWidth, ShareSplitter::kConsoleSideWidth});

    auto* version = new QLabel(QStringLiteral(" Version: ") + QLatin1String(OT_VERSION_TEXT), this);
    version->setObjectName(QStringLiteral("VersionStatus_Label"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->addWidget(version, 1);
}

void TMainForm::buildHeader(QWidget* central, QVBoxLayout* column)
{
    auto* header = new HeaderBand(central);
    column->addWidget(header);
    // The server box and its button stay at the band's right end.
    auto* tools = new QWidget(header);
    tools->setFixedSize(378, 43);
    // The band's own layout places the tools widget, while the controls inside it have fixed
    // positions. The Connect button ends at 298 + 78 = 376, just inside the width of 378.
    header->layout()->addWidget(tools);
    QLabel* serverCaption = Caption(QStringLiteral("Server&name:"), tools, 8, 13, 90);
    serverCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_serverBox = new QComboBox(tools);
    m_serverBox->setObjectName(QStringLiteral("SvrsCB2"));
    LabelField(serverCaption, m_serverBox);
    m_serverBox->setEditable(false);
    // The box shows the server list model directly, so its rows and the records have the same
    // positions and an index can be passed between them unchanged.
    m_serverBox->setModel(&m_servers);
    m_serverBox->setGeometry(100, 10, 190, 22);
    m_connectButton = Button("SvrConnect_Btn", QStringLiteral("Connect"), tools);
    m_connectButton->setGeometry(298, 9, 78, 24);
    // A generic lambda, so that each call returns the type it was given: the password fields keep
    // their PasswordEdit type, whose showStored is needed later.
    auto hidden = [](auto* edit, const char* name) {
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->hide();
        return edit;
    };
    m_recordIp = hidden(new QLineEdit(header), "SvrIP_Edit2");
    m_recordPort = hidden(new QLineEdit(header), "SvrPort_Edit2");
    m_recordModPass = hidden(new PasswordEdit(header), "SvrModPass_Edit2");
    m_recordRconPass = hidden(new PasswordEdit(header), "SvrRconPass_Edit2");
}

// The parts hear of each other only here, each through its own signals and
// slots.
void TMainForm::wireParts()
{
    // Short names for the lambdas below, which copy the pointers; capturing these locals by
    // reference would leave them dangling once this method returns.
    ConnectionPart* c = m_connection;
    PlayerPanel* p = m_playerPanel;
    ConsolePanel* k = m_consolePanel;
    CommandPanel* m = m_commands;

    // The connected server is the connection's; the others take its mode
    // and address from here.
    connect(c, &ConnectionPart::serverTaken, this, [this](const ConnectedServer& server) {
        m_commands->setServer(server);
        m_consolePanel->setServer(server);
        m_playerPanel->setMode(server.mode);
        setWindowTitle(server.isRcon() ? QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)")
                                       : QStringLiteral("Ostrel Tarvex - Main (Moderator Mode)"));
    });
    connect(c, &ConnectionPart::serverChanged, p, &PlayerPanel::resetDetails);
    // The displays are emptied before the status command is sent, so what its answer shows is not
    // wiped by this handler.
    connect(c, &ConnectionPart::connected, this, [this] {
        m_commands->setEnabled(true);
        m_commands->resetRecall();
        m_consolePanel->console().clear();
        m_playerPanel->emptyDisplays();
        if (App().settings.statusOnConnect) {
            m_consolePanel->console().clear();
            m_connection->sendInMode("status");
        }
    });
    // With no server to send to, the command panel is disabled until a later connect succeeds and
    // enables it again.
    connect(c, &ConnectionPart::connectRefused, this, [this] {
        m_commands->setEnabled(false);
        m_playerPanel->MaxPlayers_Label->clear();
        m_playerPanel->emptyDisplays();
        ConsoleDocument& console = m_consolePanel->console();
        console.clear();
        console.appendText("The IP address for this server is not valid. Please click Tools > "
                           "Manage Servers");
        console.appendText("and revise the IP address for this server and try again.");
    });
    connect(c, &ConnectionPart::statusArrived, this, &TMainForm::applyStatus);
    connect(c, &ConnectionPart::silenceChanged, p, &PlayerPanel::setServerSilent);
    connect(c, &ConnectionPart::commandSent, m, &CommandPanel::commandSent);
    // Slots called directly run in the order they were connected, so the console shows the answer
    // before the command panel hears that the exchange is finished.
    connect(c, &ConnectionPart::exchangeDone, k, &ConsolePanel::showExchange);
    connect(c, &ConnectionPart::exchangeDone, m, &CommandPanel::exchangeFinished);
    connect(c, &ConnectionPart::commandBusyChanged, m, &CommandPanel::setLinkBusy);
    // Milliseconds are rounded up to whole seconds, so a short wait is not announced as 0: 1 ms
    // gives 1 s, and 1500 ms gives 2499 / 1000 = 2 s.
    connect(c, &ConnectionPart::budgetWaiting, k, [k](int ms) {
        k->showNote(QStringLiteral("Waiting %1 s for the server's request limit.")
                        .arg((ms + 999) / 1000)
                        .toLatin1());
    });
    connect(c, &ConnectionPart::detailsAnswered, p, &PlayerPanel::onDetailsAnswer);
    connect(c, &ConnectionPart::detailsOutdated, p, &PlayerPanel::onDetailsOutdated);
    connect(c, &ConnectionPart::detailsUnsent, p, &PlayerPanel::onDetailsUnsent);

    // A question instead of a signal: the panel gets the link's state as it is at the moment of
    // asking and keeps no copy that could go stale.
    p->setLinkState([c] { return c->linkState(); });
    connect(p, &PlayerPanel::detailsRequested, c, &ConnectionPart::requestDetails);
    connect(p, &PlayerPanel::historyRequested, this, &TMainForm::playerHistoryRequested);
    // Latin-1 maps each byte to one character, so the bytes of a player's name, colour codes
    // included, survive the way through the text box.
    connect(p, &PlayerPanel::commandTyped, m,
            [m](const QByteArray& command) { m->sendAsTyped(QString::fromLatin1(command)); });

    // The names are fetched from the player panel when the command panel asks, so they follow the
    // table without a signal for each change.
    m->setPlayerNameSource([p] { return p->playerNames(); });
    connect(m, &CommandPanel::sendRequested, c, &ConnectionPart::sendInMode);
    connect(m, &CommandPanel::hiddenPhraseEntered, this, &TMainForm::hiddenPhraseEntered);
    connect(m, &CommandPanel::forceTeamRequested, this, &TMainForm::forceTeamRequested);
    connect(m, &CommandPanel::banRequested, this, &TMainForm::banRequested);
    connect(m, &CommandPanel::localCommandShown, k, &ConsolePanel::showLocalCommand);
    connect(m, &CommandPanel::noteShown, k, &ConsolePanel::showNote);
    connect(m, &CommandPanel::lookupShown, k, &ConsolePanel::showLookup);
    connect(m, &CommandPanel::flagArrived, k, &ConsolePanel::showFlag);

    // The command panel learns variable names from two sources: those the console finds here, and
    // those of each status answer in applyStatus.
    connect(k, &ConsolePanel::variablesNamed, m, &CommandPanel::noteVariables);
}

void TMainForm::wireMenus()
{
    ConsolePanel* k = m_consolePanel;
    const MainMenus& menus = m_menus;
    connect(menus.SaveConsoleAs_MI, &QAction::triggered, k,
            &ConsolePanel::Console_Savelog_ImageClick);
    connect(menus.Copy_MI, &QAction::triggered, k, &ConsolePanel::Console_Copy_ImageClick);
    connect(menus.Clear_MI, &QAction::triggered, k, &ConsolePanel::Console_Clear_ImageClick);
    connect(menus.Find_MI, &QAction::triggered, k, &ConsolePanel::Console_Find_IamgeClick);
    connect(menus.SelectAll_MI, &QAction::triggered, k, &ConsolePanel::SelectAll2Click);
    connect(menus.OpenLogsFolder_MI, &QAction::triggered, k, &ConsolePanel::OpenLogsFolder_MIClick);
    connect(menus.Help_MI, &QAction::triggered, this, [this] { ShowHelpFile(this); });
    connect(menus.PlayerHistory_MI, &QAction::triggered, this,
            [this] { emit playerHistoryRequested(QString()); });

    connect(&m_servers, &ServerListModel::currentChanged, this,
            &TMainForm::showCurrentRecordFields);
    connect(&m_servers, &ServerListModel::reloaded, this, &TMainForm::refillServerBox);
    // `activated` is sent for a choice by the user and not for setCurrentIndex, so setting the row
    // from code does not come back here as a new choice.
    connect(m_serverBox, &QComboBox::activated, this, &TMainForm::SvrsCB2Change);
    connect(m_connectButton, &QPushButton::clicked, this, &TMainForm::SvrConnect_BtnClick);
}

void TMainForm::handOver(ConnectionMode mode, const ServerRecord& server)
{
    m_connection->handOver(mode, server);
}

void TMainForm::sendThroughCommandBox(const QByteArray& command)
{
    m_commands->sendAsTyped(QString::fromLatin1(command));
}

void TMainForm::sendAsTyped(const QString& command)
{
    m_commands->sendAsTyped(command);
}

void TMainForm::reloadCommandList()
{
    m_commands->reloadCommandList();
}

void TMainForm::setReadTimeout(int ms)
{
    m_connection->setReadTimeout(ms);
}

void TMainForm::setAnswerSilence(int ms)
{
    m_connection->setAnswerSilence(ms);
}

void TMainForm::applySettings()
{
    m_connection->applySettings();
    m_consolePanel->applySettings();
}

// Qt can send a show event more than once in a window's life. The flag is set before FormShow
// runs, so a show event arriving during it does not start it again.
void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// The settings are applied first, so that the first query already runs under them. If the command
// list can't be filled, the error goes to the connection and no status is queried.
void TMainForm::FormShow()
{
    applySettings();
    refillServerBox();
    const CommandListResult commands = m_commands->fillCommandBox();
    if (!commands.ok()) {
        m_connection->failFirstShow(commands.error);
        return;
    }
    m_commands->rcon_mod_CB->setFocus();
    m_connection->queryFirstStatus();
}

// The order matters: the table is rebuilt first, then the player panel gets the names as sent,
// which must belong to the rows now in the table, and last the slot list is passed on.
void TMainForm::applyStatus(const ServerStatus& status, bool first)
{
    m_commands->noteVariables(StatusVariableNames(status));
    if (first)
        m_statusView->onFirstShow = [this] {
            if (App().settings.statusOnConnect)
                m_connection->sendInMode("status");
        };
    ApplyStatusReply(status, first, *m_statusView, m_playerPanel->statusTable());
    // The callback belongs to this one answer; left in place, it would still be there when a later
    // answer is applied.
    m_statusView->onFirstShow = nullptr;
    QByteArrayList sentNames;
    // Names are collected in the order of the answer, without sorting or dropping duplicates, as
    // the player panel expects them in that order.
    for (const ServerStatus::Player& p : status.players())
        sentNames.append(p.sentName);
    m_playerPanel->statusApplied(std::move(sentNames));
    announcePoll();
}

void TMainForm::announcePoll()
{
    // The slot list goes with the poll to the player history, which the
    // watched server's answers feed once whoever shows them.
    WatchedServer* server = m_connection->watched();
    // The connection may have no watched server; the slot list then stays with the player panel.
    if (!server)
        return;
    server->setPlayerDetails(m_playerPanel->playerDetails());
}

void TMainForm::showWatchHits(const WatchedServer* server, const QList<history::SeenPlayer>& polled,
                              const QList<WatchHit>& hits)
{
    // Only the answers this window applied: its own server, while it polls.
    if (!server || server != m_connection->watched() || !m_connection->polling())
        return;
    // A poll without matches gets here too and gives empty marks and no arrivals, so the panel is
    // told of that as well. The names are matched without colour codes.
    const WatchNews news = WatchHitNews(hits, polled, server->historyKey());
    m_playerPanel->showWatchNews(news.marks, news.arrivals);
    for (const QString& line : news.arrivals)
        m_consolePanel->showAlert(line);
}

void TMainForm::showWatchNotice(const QString& text)
{
    statusBar()->showMessage(text, kWatchNoticeMs);
}

void TMainForm::refillServerBox()
{
    // The box shows the list itself; only its row follows the current record.
    m_serverBox->setCurrentIndex(m_servers.currentIndex());
    showCurrentRecordFields();
}

// Runs both when another record becomes current and after a reload, so the hidden fields and the
// box follow the list in either case.
void TMainForm::showCurrentRecordFields()
{
    const ServerRecord r = m_servers.current();
    m_recordIp->setText(QString::fromLatin1(r.IP));
    m_recordPort->setText(QString::fromLatin1(r.Port));
    // Only whether a password is stored: the fields never hold one.
    m_recordModPass->showStored(!r.ModPass.isEmpty());
    m_recordRconPass->showStored(!r.RconPass.isEmpty());
    // The check keeps the row as it is when the list's index lies beyond the rows the box has. An
    // index of -1 would pass it and leave the box with nothing chosen.
    if (m_servers.currentIndex() < m_serverBox->count())
        m_serverBox->setCurrentIndex(m_servers.currentIndex());
}

void TMainForm::SvrsCB2Change(int index)
{
    // Only the current record moves; packets keep going to the connected
    // server until Connect. The entry's position picks it: names may repeat.
    m_servers.setCurrentIndex(index);
}

// Takes the record that is current at the click and keeps the connection's mode; a change of mode
// goes through connectInMode.
void TMainForm::SvrConnect_BtnClick()
{
    m_connection->connectTo(m_servers.current());
}

// The mode is handed over before the command list is read again, because the list is chosen by the
// connection's mode. With the mode unchanged both steps are left out. The connection goes to
// `server` as given, while the box shows the list's current record, whichever that is.
void TMainForm::connectInMode(ConnectionMode mode, const ServerRecord& server)
{
    if (mode != m_connection->server().mode) {
        handOver(mode, server);
        reloadCommandList();
    }
    refillServerBox();
    m_connection->connectTo(server);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Each time the window becomes active the time-out is taken from the settings again,
        // replacing a value set meanwhile through setReadTimeout.
        m_connection->setReadTimeout(App().settings.receiveTimeoutMs);
    } else if (event->type() == QEvent::WindowStateChange) {
        // Maximising sends this event too, so the new state is compared with the remembered one
        // and only a real change acts. Going from normal to maximised, both are false and nothing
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
    // Set before the other windows are touched, so a further state event of this window meanwhile
    // is not taken for a second minimise.
    m_minimized = true;
    m_connection->stopPolling();
    // The whole application goes down together, and comes back together.
    m_minimizedWithMe.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isMinimized()) {
            // Hidden windows and those the user had already minimised are left out, so the restore
            // does not bring them up. QPointer turns null if a window is deleted while it waits in
            // the list.
            m_minimizedWithMe.append(w);
            w->showMinimized();
        }
}

void TMainForm::applicationRestored()
{
    m_minimized = false;
    // The list is emptied before any window is shown, so events caused by showing them find no
    // leftovers. A window closed or restored on its own in the meantime is passed over.
    const QList<QPointer<QWidget>> windows = std::exchange(m_minimizedWithMe, {});
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && w->isMinimized())
            w->showNormal();
    // Takes up the polling that applicationMinimized stopped; the player panel is told after that.
    m_connection->startPolling();
    m_playerPanel->windowRestored();
}

// The 649 includes the status bar but not the menu bar, whose height depends on the font and style
// and is therefore asked for. A menu bar of 22 would give 898 by 671.
QSize TMainForm::defaultSize() const
{
    return {kClientWidth, kClientHeight + menuBar()->sizeHint().height()};
}

void TMainForm::restorePlace()
{
    RestoreWindowPlace(*this, defaultSize(), *m_splitter, *m_playerPanel);
}

void TMainForm::savePlace() const
{
    SaveWindowPlace(*this, *m_splitter, *m_playerPanel);
}

// The place is saved while the window still has its final geometry and its parts. The window does
// not end the program itself; the receiver of the signal does.
void TMainForm::closeEvent(QCloseEvent* event)
{
    savePlace();
    event->accept();
    emit endProgramRequested();
}

} // namespace ot::ui
