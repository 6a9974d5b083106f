// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: lays out its parts and wires them, the server box of the
// header, the menus, the first show, minimise and restore, closing.
#include "TMainForm.h"

#include "CompletionWords.h"
#include "MainStatusView.h"
#include "PartLayout.h"
#include "protocol/StatusQuery.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/ServerListModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>

#include <utility>

namespace ot::ui {

namespace {

constexpr int kClientWidth = 898;
constexpr int kClientHeight = 649;
constexpr int kStatusBarHeight = 19;

} // namespace

TMainForm::TMainForm(ServerListModel& servers, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_servers(servers)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)"));
    ApplyWindowLook(this);
    buildLayout();
    buildMenus(menuBar(), this);
    // A fixed window: the menu bar sits above the client area.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    takeControls(*m_connection, *m_playerPanel, *m_consolePanel, *m_commands);
    m_statusView = std::make_unique<MainStatusView>(*m_connection, *m_playerPanel);
    wireParts();
    wireMenus();
}

TMainForm::~TMainForm()
{
    // The parts go down one after another: none may hear of another's end.
    for (QObject* part :
         std::initializer_list<QObject*>{m_connection, m_playerPanel, m_consolePanel, m_commands})
        part->disconnect();
}

void TMainForm::buildLayout()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainClient"));
    central->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
    setCentralWidget(central);
    buildHeader(central);

    const int panelHeight = kClientHeight - kStatusBarHeight - 64;
    auto* left = new QWidget(central);
    m_connection = new ConnectionPart(left);
    m_connection->setGeometry(0, 0, 252, 150);
    m_playerPanel = new PlayerPanel(left);
    m_playerPanel->setGeometry(0, 156, 252, 410);
    left->setGeometry(6, 60, 252, panelHeight);
    auto* right = new QWidget(central);
    m_consolePanel = new ConsolePanel(right);
    m_consolePanel->setGeometry(0, 0, 628, 436);
    m_commands = new CommandPanel(right);
    m_commands->setGeometry(0, 442, 628, 124);
    right->setGeometry(264, 60, 628, panelHeight);

    VersionStatus_Label =
        new QLabel(QStringLiteral(" Version: ") + QLatin1String(OT_VERSION_TEXT), this);
    VersionStatus_Label->setObjectName(QStringLiteral("VersionStatus_Label"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->addWidget(VersionStatus_Label, 1);
}

void TMainForm::buildHeader(QWidget* central)
{
    auto* header = new HeaderBand(central);
    header->setGeometry(0, 0, kClientWidth, 55);
    Caption(QStringLiteral("Servername:"), header, 520, 19, 90)
        ->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    SvrsCB2 = new QComboBox(header);
    SvrsCB2->setObjectName(QStringLiteral("SvrsCB2"));
    SvrsCB2->setEditable(false);
    SvrsCB2->setModel(&m_servers);
    SvrsCB2->setGeometry(612, 16, 190, 22);
    SvrConnect_Btn = Button("SvrConnect_Btn", QStringLiteral("Connect"), header);
    SvrConnect_Btn->setGeometry(810, 15, 78, 24);
    auto hidden = [header](const char* name, bool password) {
        auto* edit = new QLineEdit(header);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        if (password)
            edit->setEchoMode(QLineEdit::Password);
        edit->hide();
        return edit;
    };
    SvrIP_Edit2 = hidden("SvrIP_Edit2", false);
    SvrPort_Edit2 = hidden("SvrPort_Edit2", false);
    SvrModPass_Edit2 = hidden("SvrModPass_Edit2", true);
    SvrRconPass_Edit2 = hidden("SvrRconPass_Edit2", true);
}

// The parts hear of each other only here, each through its own signals and
// slots.
void TMainForm::wireParts()
{
    ConnectionPart* c = m_connection;
    PlayerPanel* p = m_playerPanel;
    ConsolePanel* k = m_consolePanel;
    CommandPanel* m = m_commands;

    connect(c, &ConnectionPart::serverChanged, p, &PlayerPanel::resetDetails);
    connect(c, &ConnectionPart::serverShown, m, &CommandPanel::setServer);
    connect(c, &ConnectionPart::serverShown, k, &ConsolePanel::setServer);
    connect(c, &ConnectionPart::connected, this, [this] {
        m_commands->setEnabled(true);
        m_commands->resetRecall();
        console().clear();
        m_playerPanel->emptyDisplays();
        if (App().settings.statusOnConnect) {
            console().clear();
            sendInMode("status");
        }
    });
    connect(c, &ConnectionPart::connectRefused, this, [this] {
        m_commands->setEnabled(false);
        MaxPlayers_Label->clear();
        m_playerPanel->emptyDisplays();
        console().clear();
        console().appendText("The IP address for this server is not valid. Please click Tools > "
                             "Manage Servers");
        console().appendText("and revise the IP address for this server and try again.");
    });
    connect(c, &ConnectionPart::statusArrived, this, &TMainForm::applyStatus);
    connect(c, &ConnectionPart::silenceChanged, p, &PlayerPanel::setServerSilent);
    connect(c, &ConnectionPart::commandSent, m, &CommandPanel::commandSent);
    connect(c, &ConnectionPart::exchangeDone, k, &ConsolePanel::showExchange);
    connect(c, &ConnectionPart::exchangeDone, m, &CommandPanel::exchangeFinished);
    connect(c, &ConnectionPart::commandBusyChanged, m, &CommandPanel::setLinkBusy);
    connect(c, &ConnectionPart::budgetWaiting, k, [k](int ms) {
        k->showNote(QStringLiteral("Waiting %1 s for the server's request limit.")
                        .arg((ms + 999) / 1000)
                        .toLatin1());
    });
    connect(c, &ConnectionPart::detailsAnswered, p, &PlayerPanel::onDetailsAnswer);
    connect(c, &ConnectionPart::detailsOutdated, p, &PlayerPanel::onDetailsOutdated);
    connect(c, &ConnectionPart::detailsUnsent, p, &PlayerPanel::onDetailsUnsent);

    p->setLinkState([c] { return c->linkState(); });
    connect(p, &PlayerPanel::pollingHeld, c, &ConnectionPart::holdPolling);
    connect(p, &PlayerPanel::detailsRequested, c, &ConnectionPart::requestDetails);
    connect(p, &PlayerPanel::commandTyped, m,
            [m](const QByteArray& command) { m->sendAsTyped(QString::fromLatin1(command)); });

    m->setPlayerNameSource([p] { return p->playerNames(); });
    connect(m, &CommandPanel::sendRequested, c, &ConnectionPart::sendInMode);
    connect(m, &CommandPanel::hiddenPhraseEntered, this, &TMainForm::hiddenPhraseEntered);
    connect(m, &CommandPanel::forceTeamRequested, this, &TMainForm::forceTeamRequested);
    connect(m, &CommandPanel::banRequested, this, &TMainForm::banRequested);
    connect(m, &CommandPanel::localCommandShown, k, &ConsolePanel::showLocalCommand);
    connect(m, &CommandPanel::noteShown, k, &ConsolePanel::showNote);
    connect(m, &CommandPanel::lookupShown, k, &ConsolePanel::showLookup);
    connect(m, &CommandPanel::flagArrived, k, &ConsolePanel::showFlag);

    connect(k, &ConsolePanel::variablesNamed, m, &CommandPanel::noteVariables);
}

void TMainForm::wireMenus()
{
    ConsolePanel* k = m_consolePanel;
    connect(SaveConsoleAs_MI, &QAction::triggered, k, &ConsolePanel::Console_Savelog_ImageClick);
    connect(Copy_MI, &QAction::triggered, k, &ConsolePanel::Console_Copy_ImageClick);
    connect(Clear_MI, &QAction::triggered, k, &ConsolePanel::Console_Clear_ImageClick);
    connect(Find_MI, &QAction::triggered, k, &ConsolePanel::Console_Find_IamgeClick);
    connect(SelectAll_MI, &QAction::triggered, k, &ConsolePanel::SelectAll2Click);
    connect(OpenLogsFolder_MI, &QAction::triggered, k, &ConsolePanel::OpenLogsFolder_MIClick);
    connect(Help_MI, &QAction::triggered, this, &TMainForm::N1Click);

    connect(&m_servers, &ServerListModel::currentChanged, this,
            &TMainForm::showCurrentRecordFields);
    connect(&m_servers, &ServerListModel::reloaded, this, &TMainForm::refillServerBox);
    connect(SvrsCB2, &QComboBox::activated, this, &TMainForm::SvrsCB2Change);
    connect(SvrConnect_Btn, &QPushButton::clicked, this, &TMainForm::SvrConnect_BtnClick);
}

void TMainForm::handOver(ConnectionMode mode, const QByteArray& serverName, const QByteArray& ip,
                         const QByteArray& port)
{
    const bool rcon = mode == ConnectionMode::Rcon;
    m_commands->setMode(mode);
    m_playerPanel->setMode(mode);
    setWindowTitle(rcon ? QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)")
                        : QStringLiteral("Ostrel Tarvex - Main (Moderator Mode)"));
    m_connection->handOver(mode, serverName, ip, port);
}

void TMainForm::applySettings()
{
    m_connection->applySettings();
    m_consolePanel->applySettings();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // The connection's passwords are those of the record connected to.
    const ServerRecord record = m_servers.current();
    m_connection->setPasswords(record.RconPass, record.ModPass);
    applySettings();
    refillServerBox();
    const CommandListResult commands = m_commands->fillCommandBox();
    if (!commands.ok()) {
        m_connection->failFirstShow(commands.error);
        return;
    }
    rcon_mod_CB->setFocus();
    m_connection->queryFirstStatus();
}

void TMainForm::applyStatus(const QByteArray& answer, bool first)
{
    m_commands->noteVariables(StatusVariableNames(answer));
    if (first)
        m_statusView->onFirstShow = [this] {
            if (App().settings.statusOnConnect)
                sendInMode("status");
        };
    ApplyStatusReply(answer, first, *m_statusView, players());
    m_statusView->onFirstShow = nullptr;
    m_playerPanel->statusApplied();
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
    m_connection->connectTo(m_servers.current(), SvrsCB2->currentText());
}

void TMainForm::connectInMode(ConnectionMode mode)
{
    if (mode != (isRconMode() ? ConnectionMode::Rcon : ConnectionMode::Moderator)) {
        const ServerRecord record = m_servers.current();
        handOver(mode, record.ServerName, record.IP, record.Port);
        reloadCommandList();
    }
    refillServerBox();
    SvrConnect_BtnClick();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_connection->setReadTimeout(App().settings.receiveTimeoutMs);
    } else if (event->type() == QEvent::WindowStateChange) {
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
    m_connection->stopPolling();
    // The whole application goes down together, and comes back together.
    m_minimizedWithMe.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isMinimized()) {
            m_minimizedWithMe.append(w);
            w->showMinimized();
        }
}

void TMainForm::applicationRestored()
{
    m_minimized = false;
    const QList<QPointer<QWidget>> windows = std::exchange(m_minimizedWithMe, {});
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && w->isMinimized())
            w->showNormal();
    m_connection->startPolling();
    m_playerPanel->windowRestored();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit endProgramRequested();
}

} // namespace ot::ui
