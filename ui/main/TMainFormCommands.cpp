// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's command entry: Send with its local commands (the hidden
// phrases and TrackIP), the player action buttons, the player menu and the
// pause of the live player list.
#include "TMainForm.h"

#include "CommandLineValidator.h"
#include "GeoIpReply.h"
#include "IpInfoPanel.h"
#include "MaskMatch.h"
#include "MenuIcons.h"
#include "TrackIpClient.h"
#include "base/TextHelpers.h"
#include "storage/ProgramSettings.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace ot::ui {

namespace {

// How long the GeoIP service and its flag pictures may take.

const QByteArray kHiddenPhrases[] = {"vimbo prang", "dunfe glorp"};

struct PlayerMenuEntry
{
    const char* name;
    const char* caption;
    ActionPicture picture;
    const char* verb;
    const char* after;
};

// The player menu: each entry names the player after its verb (by slot, or
// by the name between double quotes), with the team word after it for the
// teams.
const PlayerMenuEntry kPlayerMenu[] = {
    {"DumpPlayer1", "Dump User", ActionPicture::Dump, "dumpuser", ""},
    {"SlapPlayer1", "Slap User", ActionPicture::Slap, "slap", ""},
    {"KickPlayer1", "Kick User", ActionPicture::Kick, "kick", ""},
    {"MutePlayer1", "Mute User", ActionPicture::Mute, "mute", ""},
    {"oggleMutePlayer1", "ToggleMute User", ActionPicture::ToggleMute, "togglemute", ""},
    {"Movetoredteam1", "Move To Red Team", ActionPicture::RedTeam, "forceteam", " red"},
    {"MoveToBlueTeam1", "Move To Blue Team", ActionPicture::BlueTeam, "forceteam", " blue"},
    {"MoveToSpectators1", "Move To Spectators", ActionPicture::Spectators, "forceteam",
     " spectator"},
};

// The keyboard's ways to the context menu: the Menu key and Shift+F10, and
// the context-menu event a platform makes of them.
bool IsPlayerMenuKey(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

} // namespace

void TMainForm::wireCommands()
{
    m_trackIp = new TrackIpClient(this);
    connect(m_trackIp, &TrackIpClient::lookupFinished, this, &TMainForm::onLookupFinished);
    connect(m_trackIp, &TrackIpClient::lookupFailed, this, &TMainForm::onLookupFailed);
    connect(m_trackIp, &TrackIpClient::flagArrived, this, &TMainForm::onFlagArrived);
    connect(SendBtn, &QPushButton::clicked, this, &TMainForm::SendBtnClick);
    // Enter in the box is a click on Send, so it does nothing while Send is
    // locked.
    connect(rcon_mod_CB->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (SendBtn->isEnabled())
            SendBtnClick();
    });
    rcon_mod_CB->setValidator(
        new CommandLineValidator([this](const QString& text) { pastedLines(text); }, rcon_mod_CB));
    connect(StatusBtn, &QPushButton::clicked, this, &TMainForm::StatusBtnClick);
    connect(DUserBtn, &QPushButton::clicked, this, &TMainForm::DUserBtnClick);
    connect(SlapBtn, &QPushButton::clicked, this, &TMainForm::SlapBtnClick);
    connect(KickBtn, &QPushButton::clicked, this, &TMainForm::KickBtnClick);
    connect(MuteBtn, &QPushButton::clicked, this, &TMainForm::MuteBtnClick);
    connect(TgMuteBtn, &QPushButton::clicked, this, &TMainForm::TgMuteBtnClick);
    connect(FTeamBtn, &QPushButton::clicked, this, &TMainForm::FTeamBtnClick);
    connect(BanUser_Btn, &QPushButton::clicked, this, &TMainForm::BanUser_BtnClick);

    buildPlayerMenu();
    PlayersGrid->installEventFilter(this);
    PlayersGrid->viewport()->installEventFilter(this);
    // The grid's current row outlives the refreshes: the menu takes its player.
    connect(PlayersGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_currentGridRow = current.row() + 1;
            });
    connect(&m_players, &QAbstractItemModel::modelReset, this, [this] {
        const int rows = m_players.rowCount();
        if (rows == 0)
            return;
        const int row = std::clamp(m_currentGridRow - 1, 0, rows - 1);
        PlayersGrid->selectionModel()->setCurrentIndex(
            m_players.index(row, PlayerTableModel::NameCol),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    setPollPaused(false);
}

void TMainForm::buildPlayerMenu()
{
    UserPopup = new QMenu(this);
    UserPopup->setObjectName(QStringLiteral("UserPopup"));
    QAction* title = UserPopup->addAction(QStringLiteral("          - Actions -"));
    title->setObjectName(QStringLiteral("Actions1"));
    title->setEnabled(false);
    UserPopup->addSeparator();
    for (const PlayerMenuEntry& entry : kPlayerMenu) {
        QAction* action =
            UserPopup->addAction(ActionIcon(entry.picture), QLatin1String(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        const QByteArray verb = entry.verb;
        const QByteArray after = entry.after;
        const QString caption = QLatin1String(entry.caption);
        connect(action, &QAction::triggered, this,
                [this, verb, after, caption] { playerMenuAction(verb, after, caption); });
    }
    // However it opens, the menu takes hold of the current row's player and
    // the list holds still; the title names that player.
    connect(UserPopup, &QMenu::aboutToShow, this, [this, title] {
        playerMenuOpened();
        const QByteArray name = m_playerActions.menuPlayer().name;
        QString caption = QStringLiteral("          - Actions -");
        if (!name.isEmpty())
            caption =
                QStringLiteral("          - Actions: %1 -")
                    .arg(QString::fromLatin1(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        title->setText(caption);
    });
    buildDetailsMenu();
    PlayersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PlayersGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        UserPopup->popup(PlayersGrid->viewport()->mapToGlobal(pos));
    });
}

void TMainForm::sendThroughCommandBox(const QByteArray& command)
{
    sendAsTyped(QString::fromLatin1(command));
}

void TMainForm::sendAsTyped(const QString& command)
{
    rcon_mod_CB->setEditText(command);
    SendBtnClick();
}

// The command box refused text with line breaks (a paste of several lines):
// one line takes the box's place; several go out as separate commands, one
// exchange each and in order, if the user wants that.
void TMainForm::pastedLines(const QString& text)
{
    const QStringList lines = CommandLineValidator::NonEmptyLines(text);
    if (lines.size() == 1) {
        rcon_mod_CB->setEditText(lines.front());
        return;
    }
    if (lines.isEmpty() || rcon_mod_CB->lineEdit()->isReadOnly())
        return;
    constexpr int kShownLines = 10;
    QString question =
        QStringLiteral("The pasted text holds %1 lines. Send them to the server as %1 separate "
                       "commands, one after another?\n\n")
            .arg(lines.size()) +
        lines.mid(0, kShownLines).join(QLatin1Char('\n'));
    if (lines.size() > kShownLines)
        question += QStringLiteral("\n...");
    if (!Dialogs::instance().question(this, QStringLiteral("Send Several Commands"), question))
        return;
    for (const QString& line : lines)
        sendInMode(line.toLatin1());
}

void TMainForm::SendBtnClick()
{
    const QByteArray text = rcon_mod_CB->currentText().toLatin1();
    if (text.isEmpty())
        return;
    for (int page = 0; page < 2; ++page) {
        if (MatchesMask(text, kHiddenPhrases[page])) {
            clearCommandBox();
            emit hiddenPhraseEntered(page);
            return;
        }
    }
    if (MatchesMask(text, "TrackIP *") && modeText() == QLatin1String("/rcon")) {
        runTrackIp(text);
        return;
    }
    sendInMode(text);
}

void TMainForm::runTrackIp(const QByteArray& text)
{
    const QDateTime when = QDateTime::currentDateTime();
    const QByteArray header = "Command: " + text + " - " + TimestampText(when).toLatin1() + "\r\n";
    m_console.appendText(header);
    logConsoleLines(header, when);
    m_console.highlightAll("Command", HighlightStyle::BoldWhite);
    m_console.highlightAll(text, HighlightStyle::BoldYellow);
    scrollConsoleToEnd();

    const QString endpoint = ReadEndpoints(SettingsFilePath()).geoIpEndpoint;
    if (endpoint.isEmpty()) {
        m_console.appendText("The GeoIP service is not configured: set GeoIpEndpoint in the "
                             "[Endpoints] section of settings.ini to look up addresses.");
        scrollConsoleToEnd();
        clearCommandBox();
        return;
    }
    const QByteArray lower = text.toLower();
    rcon_mod_CB->setEditText(QString::fromLatin1(lower));
    m_trackIp->lookUp(endpoint, WordAfter("trackip", lower, 1));
    updateCommandLock();
}

void TMainForm::onLookupFinished(const QByteArray& plain)
{
    updateCommandLock();
    IPInfo_Label->setText(GeoIpLabelHtml(plain));
    IPInfo_Panel->show();
    IPInfo_Panel->raise();
    clearCommandBox();
}

void TMainForm::onLookupFailed(const QString& message)
{
    updateCommandLock();
    Dialogs::instance().error(this, message);
}

void TMainForm::onFlagArrived(const QByteArray& image)
{
    QPixmap flag;
    if (!image.isEmpty())
        flag.loadFromData(image);
    // A picture that cannot be had leaves the place empty.
    FlagImage->setPixmap(flag);
}

void TMainForm::StatusBtnClick()
{
    sendInMode("status");
}

void TMainForm::promptAndSend(const QString& caption, const QString& prompt, const QByteArray& verb)
{
    const QString entry = Dialogs::instance().input(this, caption, prompt).value_or(QString());
    if (entry.isEmpty())
        return;
    sendInMode(verb + entry.toLatin1());
}

void TMainForm::DUserBtnClick()
{
    promptAndSend(
        QStringLiteral("Dump User"),
        QStringLiteral("Enter the player number for the player you want more info about."),
        "dumpuser ");
}

void TMainForm::SlapBtnClick()
{
    promptAndSend(QStringLiteral("Slap User"),
                  QStringLiteral("Enter the player number for the player you want to slap."),
                  "slap ");
}

void TMainForm::KickBtnClick()
{
    promptAndSend(QStringLiteral("Kick User"),
                  QStringLiteral("Enter the player number for the player you want to kick."),
                  "kick ");
}

void TMainForm::MuteBtnClick()
{
    promptAndSend(QStringLiteral("Mute User"),
                  QStringLiteral("Enter the player number for the player you want to mute."),
                  "mute ");
}

void TMainForm::TgMuteBtnClick()
{
    promptAndSend(QStringLiteral("Togglemute User"),
                  QStringLiteral("Enter the player number for the player you want to togglemute."),
                  "togglemute ");
}

void TMainForm::FTeamBtnClick()
{
    emit forceTeamRequested();
}

void TMainForm::BanUser_BtnClick()
{
    emit banRequested();
}

void TMainForm::playerMenuOpened()
{
    m_playerActions.menuOpened(playerAt(m_currentGridRow));
    m_infoTimer.stop();
    setPollPaused(true);
}

// The Menu key and Shift+F10 open the player menu on the current row, under
// that row.
void TMainForm::openPlayerMenuAtCurrentRow()
{
    if (UserPopup->isVisible())
        return;
    QRect row = PlayersGrid->visualRect(PlayersGrid->currentIndex());
    if (!row.isValid() || !PlayersGrid->viewport()->rect().intersects(row))
        row = QRect(QPoint(0, 0), QSize(1, 1));
    UserPopup->popup(PlayersGrid->viewport()->mapToGlobal(row.bottomLeft()));
}

// The action takes the player the menu was opened on. In Rcon mode with
// player slots it waits for a slot list asked for now, behind any action
// picked before it; otherwise the quoted name goes out at once.
void TMainForm::playerMenuAction(const QByteArray& verb, const QByteArray& after,
                                 const QString& caption)
{
    PlayerAction action{verb, after, caption, m_playerActions.menuPlayer()};
    PlayersGridExit();
    const bool withSlots = isRconMode() && App().settings.playerSlots;
    if (!withSlots && !m_playerActions.waiting()) {
        runPlayerAction(action, std::nullopt);
        return;
    }
    m_playerActions.pick(std::move(action));
    requestDetails(true);
}

void TMainForm::PlayersGridClick()
{
    m_infoTimer.stop();
    setPollPaused(true);
}

void TMainForm::PlayersGridExit()
{
    m_infoTimer.start();
    setPollPaused(false);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PlayersGrid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            // A right click makes the row under the pointer current and pauses
            // the list, so the player menu acts on the player it was opened on.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                const QModelIndex at = PlayersGrid->indexAt(mouse->position().toPoint());
                if (at.isValid())
                    PlayersGrid->selectionModel()->setCurrentIndex(
                        m_players.index(at.row(), PlayerTableModel::NameCol),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // With the focus here, leaving the list resumes it as after a left click.
                PlayersGrid->setFocus(Qt::MouseFocusReason);
                PlayersGridClick();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            PlayersGridClick();
        }
    } else if (watched == PlayersGrid && IsPlayerMenuKey(event)) {
        openPlayerMenuAtCurrentRow();
        return true;
    } else if (watched == PlayersGrid && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window counts: a popup menu
        // or another window taking the focus leaves the list paused.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            PlayersGridExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ot::ui
