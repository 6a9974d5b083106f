// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's construction: layout, menus and wiring.
#include "TMainForm.h"
#include "TrackIpClient.h"

#include "CommandRecall.h"
#include "IpInfoPanel.h"
#include "MainStatusView.h"
#include "MenuIcons.h"
#include "ui/common/AppContext.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/GradientBar.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/ServerListModel.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>

namespace ot::ui {

namespace {

constexpr int kClientWidth = 898;
constexpr int kClientHeight = 649;
constexpr int kStatusBarHeight = 19;

// The padlock shown when the server needs a password to join.
QPixmap PadlockPixmap()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
    p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(236, 180, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setBrush(QColor(80, 50, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(7, 10, 2, 2.5));
    return pm;
}

QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 80)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 16);
    return label;
}

ElidedLabel* ValueLabel(const char* name, QWidget* parent, int x, int y, int w)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, w, 16);
    return label;
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

TMainForm::TMainForm(ServerListModel& servers, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_servers(servers), m_statusView(std::make_unique<MainStatusView>(*this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)"));
    ApplyWindowLook(this);
    m_infoTimer.setObjectName(QStringLiteral("InfoTimer"));
    m_infoTimer.setInterval(2500);
    buildLayout();
    buildMenus();

    connect(&m_infoTimer, &QTimer::timeout, this, &TMainForm::InfoTimerTimer);
    connect(&m_link, &ServerLink::commandBusyChanged, this, &TMainForm::onCommandBusy);
    connect(&m_servers, &ServerListModel::currentChanged, this,
            &TMainForm::showCurrentRecordFields);
    connect(&m_servers, &ServerListModel::reloaded, this, &TMainForm::refillServerBox);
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
    connect(SvrsCB2, &QComboBox::activated, this, &TMainForm::SvrsCB2Change);
    connect(SvrConnect_Btn, &QPushButton::clicked, this, &TMainForm::SvrConnect_BtnClick);
    wireCommands();
    wireTools();
    wireRecords();
}

TMainForm::~TMainForm()
{
    // The console's document is a member and dies before the widgets do:
    // the view must not reach for it while the window is taken down.
    ConsoleRE->setDocument(nullptr);
    // Lookups still under way must not call back into a half-destroyed window.
    if (m_trackIp)
        m_trackIp->disconnect(this);
}

void TMainForm::buildLayout()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainClient"));
    central->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
    setCentralWidget(central);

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

    buildLeftPanel(central)->setGeometry(6, 60, 252, kClientHeight - kStatusBarHeight - 64);
    buildRightPanel(central)->setGeometry(264, 60, 628, kClientHeight - kStatusBarHeight - 64);

    VersionStatus_Label =
        new QLabel(QStringLiteral(" Version: ") + QLatin1String(OT_VERSION_TEXT), this);
    VersionStatus_Label->setObjectName(QStringLiteral("VersionStatus_Label"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(kStatusBarHeight);
    statusBar()->addWidget(VersionStatus_Label, 1);
}

QWidget* TMainForm::buildLeftPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* info = new QGroupBox(QStringLiteral("Server Info"), panel);
    info->setObjectName(QStringLiteral("SvrInfo_GB"));
    SvrInfo_GB = info;
    info->setGeometry(0, 0, 252, 150);
    const int valueX = 88;
    const int valueW = 156;
    Caption(QStringLiteral("Servername:"), info, 8, 20);
    SvrValue_Label = ValueLabel("SvrValue_Label", info, valueX, 20, valueW);
    Caption(QStringLiteral("Server IP:"), info, 8, 38);
    IPValue_Label = ValueLabel("IPValue_Label", info, valueX, 38, valueW);
    Caption(QStringLiteral("Server Port:"), info, 8, 56);
    PortValue_Label = ValueLabel("PortValue_Label", info, valueX, 56, valueW);
    Caption(QStringLiteral("Ping:"), info, 8, 74);
    PingValue_Label = ValueLabel("PingValue_Label", info, valueX, 74, valueW);
    Caption(QStringLiteral("Map:"), info, 8, 92);
    MapValue_Label = ValueLabel("MapValue_Label", info, valueX, 92, valueW);

    Extended_Label = new QLabel(QStringLiteral("Full Details"), info);
    Extended_Label->setObjectName(QStringLiteral("Extended_Label"));
    Extended_Label->setGeometry(8, 120, 80, 16);
    MakeLink(Extended_Label);
    PassProt_Image = new QLabel(info);
    PassProt_Image->setObjectName(QStringLiteral("PassProt_Image"));
    PassProt_Image->setPixmap(PadlockPixmap());
    PassProt_Image->setGeometry(118, 119, 16, 16);
    PassProt_Image->setToolTip(QStringLiteral("A password is required to join this server."));
    PassProt_Image->hide();
    JoinServer_Label = new QLabel(QStringLiteral("Join Server"), info);
    JoinServer_Label->setObjectName(QStringLiteral("JoinServer_Label"));
    JoinServer_Label->setGeometry(150, 120, 90, 16);
    MakeLink(JoinServer_Label);
    IsPassProt_Label = new QLabel(info);
    IsPassProt_Label->setObjectName(QStringLiteral("IsPassProt_Label"));
    IsPassProt_Label->hide();

    Players_GB = new QGroupBox(QStringLiteral("Live Player Info"), panel);
    Players_GB->setObjectName(QStringLiteral("Players_GB"));
    Players_GB->setGeometry(0, 156, 252, 410);
    PlayersGrid = new QTableView(Players_GB);
    PlayersGrid->setObjectName(QStringLiteral("PlayersGrid"));
    PlayersGrid->setGeometry(8, 20, 236, 340);
    PlayersGrid->setModel(&m_players);
    PlayersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlayersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PlayersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PlayersGrid->verticalHeader()->hide();
    PlayersGrid->verticalHeader()->setDefaultSectionSize(18);
    PlayersGrid->horizontalHeader()->setHighlightSections(false);
    PlayersGrid->setWordWrap(false);
    m_statusView->restoreNameColumnWidth();
    connect(&m_players, &QAbstractItemModel::modelReset, this,
            [this] { m_statusView->restoreNameColumnWidth(); });

    Caption(QStringLiteral("Players: "), Players_GB, 8, 366, 46);
    PlayersOn_Label = new QLabel(QStringLiteral("0"), Players_GB);
    PlayersOn_Label->setObjectName(QStringLiteral("PlayersOn_Label"));
    PlayersOn_Label->setGeometry(54, 366, 24, 16);
    PlayersOn_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MaxPlayers_Label = new QLabel(Players_GB);
    MaxPlayers_Label->setObjectName(QStringLiteral("MaxPlayers_Label"));
    MaxPlayers_Label->setGeometry(80, 366, 60, 16);
    PlayersPB = new GradientBar(Players_GB);
    PlayersPB->setObjectName(QStringLiteral("PlayersPB"));
    PlayersPB->setGeometry(8, 386, 236, 16);
    return panel;
}

QWidget* TMainForm::buildRightPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* consoleGroup = new QGroupBox(QStringLiteral("Console"), panel);
    consoleGroup->setObjectName(QStringLiteral("Console_GB"));
    consoleGroup->setGeometry(0, 0, 628, 436);
    ConsoleRE = new QTextEdit(consoleGroup);
    ConsoleRE->setObjectName(QStringLiteral("ConsoleRE"));
    ConsoleRE->setGeometry(8, 20, 612, 386);
    ConsoleRE->setReadOnly(true);
    ConsoleRE->setUndoRedoEnabled(false);
    ConsoleRE->setDocument(m_console.document());
    ConsoleRE->setLineWrapMode(QTextEdit::WidgetWidth);
    ConsoleRE->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Over the lower left of the console, hidden until a lookup.
    IPInfo_Panel = new IpInfoPanel(consoleGroup);
    IPInfo_Panel->move(ConsoleRE->x(), ConsoleRE->geometry().bottom() + 1 - IpInfoPanel::kHeight);
    IPInfo_Panel->hide();
    FlagImage = IPInfo_Panel->FlagImage;
    IPInfo_Label = IPInfo_Panel->IPInfo_Label;
    buildConsoleTools(consoleGroup)->setGeometry(8, 410, 612, 20);

    Rcon_Mod_GB = new QGroupBox(QStringLiteral("Rcon Control Panel"), panel);
    Rcon_Mod_GB->setObjectName(QStringLiteral("Rcon_Mod_GB"));
    Rcon_Mod_GB->setGeometry(0, 442, 628, 124);
    rcon_mod_label = new QLabel(QStringLiteral("/rcon"), Rcon_Mod_GB);
    rcon_mod_label->setObjectName(QStringLiteral("rcon_mod_label"));
    rcon_mod_label->setGeometry(10, 28, 40, 16);
    QFont bold = rcon_mod_label->font();
    bold.setBold(true);
    rcon_mod_label->setFont(bold);
    rcon_mod_CB = new QComboBox(Rcon_Mod_GB);
    rcon_mod_CB->setObjectName(QStringLiteral("rcon_mod_CB"));
    rcon_mod_CB->setEditable(true);
    rcon_mod_CB->setInsertPolicy(QComboBox::NoInsert);
    rcon_mod_CB->setGeometry(52, 25, 478, 22);
    SendBtn = Button("SendBtn", QStringLiteral("Send"), Rcon_Mod_GB);
    SendBtn->setGeometry(540, 24, 80, 24);

    StatusBtn = Button("StatusBtn", QStringLiteral("Status"), Rcon_Mod_GB);
    DUserBtn = Button("DUserBtn", QStringLiteral("Dumpuser"), Rcon_Mod_GB);
    SlapBtn = Button("SlapBtn", QStringLiteral("Slap"), Rcon_Mod_GB);
    KickBtn = Button("KickBtn", QStringLiteral("Kick"), Rcon_Mod_GB);
    MuteBtn = Button("MuteBtn", QStringLiteral("Mute"), Rcon_Mod_GB);
    TgMuteBtn = Button("TgMuteBtn", QStringLiteral("ToggleMute"), Rcon_Mod_GB);
    FTeamBtn = Button("FTeamBtn", QStringLiteral("ForceTeam"), Rcon_Mod_GB);
    BanUser_Btn = Button("BanUser_Btn", QStringLiteral("Ban User"), Rcon_Mod_GB);
    int x = 10;
    for (QPushButton* b :
         {StatusBtn, DUserBtn, SlapBtn, KickBtn, MuteBtn, TgMuteBtn, FTeamBtn, BanUser_Btn}) {
        b->setGeometry(x, 62, 72, 24);
        x += 76;
    }
    BanUser_Btn->hide();
    return panel;
}

QWidget* TMainForm::buildConsoleTools(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    auto picture = [strip](const char* name, ActionPicture kind, const QString& hint, int x) {
        auto* image = new QLabel(strip);
        image->setObjectName(QLatin1String(name));
        image->setPixmap(ActionPixmap(kind));
        image->setGeometry(x, 2, 16, 16);
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(hint);
        return image;
    };
    Console_Copy_Image = picture("Console_Copy_Image", ActionPicture::Copy,
                                 QStringLiteral("Copy selected text."), 528);
    Console_Clear_Image = picture("Console_Clear_Image", ActionPicture::Clear,
                                  QStringLiteral("Clear console contents."), 550);
    Console_Find_Image =
        picture("Console_Find_Image", ActionPicture::Find,
                QStringLiteral("Search for one or more words in the console."), 572);
    Console_Savelog_Image = picture("Console_Savelog_Image", ActionPicture::SaveLog,
                                    QStringLiteral("Save console to log."), 594);
    return strip;
}

void TMainForm::buildMenus()
{
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    SaveConsoleAs_MI = add(file, "SaveConsoleAs_MI", QStringLiteral("Save Console As..."));
    OpenLogsFolder_MI = add(file, "OpenLogsFolder_MI", QStringLiteral("Open Session Logs Folder"));
    connect(add(file, "Exit_MI", QStringLiteral("Exit")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    Copy_MI = add(edit, "Copy_MI", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    Copy_MI->setToolTip(QStringLiteral("Copy"));
    Copy_MI->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    Clear_MI = add(edit, "Clear_MI", QStringLiteral("Clear"), QKeySequence(Qt::Key_Delete));
    Find_MI = add(edit, "Find_MI", QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")));
    SelectAll_MI = add(edit, "SelectAll_MI", QStringLiteral("Select All"),
                       QKeySequence(QStringLiteral("Ctrl+A")));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    ManageServers_MI = add(tools, "ManageServers_MI", QStringLiteral("Manage Servers"),
                           QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    ManageCommands_MI = add(tools, "ManageCommands_MI", QStringLiteral("Manage Commands"),
                            QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    VoteCalc_MI = add(tools, "VoteCalc_MI", QStringLiteral("Vote Calculator"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    GearCalc_MI = add(tools, "GearCalc_MI", QStringLiteral("Gear Calculator"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    Settings_MI = add(tools, "Settings_MI", QStringLiteral("Settings"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+O")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    Help_MI = add(help, "Help_MI", QStringLiteral("Ostrel Rcon Help"), QKeySequence(Qt::Key_F1));
    CheckUpdate_MI = add(help, "CheckUpdate_MI", QStringLiteral("Check for update"),
                         QKeySequence(QStringLiteral("Ctrl+U")));
    About_MI = add(help, "About_MI", QStringLiteral("About"));

    // These open other windows; each is enabled once its window exists.
    for (QAction* opener : {ManageServers_MI, ManageCommands_MI, VoteCalc_MI, GearCalc_MI,
                            Settings_MI, CheckUpdate_MI, About_MI})
        opener->setEnabled(false);

    // A fixed window: the menu bar sits above the client area.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

QString TMainForm::modeText() const
{
    return rcon_mod_label->text();
}

bool TMainForm::isRconMode() const
{
    return modeText() == QLatin1String("/rcon");
}

void TMainForm::scrollConsoleToEnd()
{
    ConsoleRE->moveCursor(QTextCursor::End);
    ConsoleRE->ensureCursorVisible();
}

void TMainForm::clearCommandBox()
{
    rcon_mod_CB->setEditText(QString());
    m_recall->reset();
}

} // namespace ot::ui
