// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerPanel.h"

#include "MenuIcons.h"
#include "PartLayout.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Announcer.h"
#include "ui/common/GradientBar.h"
#include "ui/common/Look.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace ot::ui {

namespace {

// Shows the live player table and turns mouse, keys and menu entries on it into signals for the
// window; which slot an action means is left to PlayerSlots. Working on the grid emits
// pollingHeld(true) and shows the pause in title and selection; leaving it or picking an entry of
// kPlayerMenu undoes both. However the menu opens, aboutToShow stores the current row's player
// before the entries read it. Each model reset puts the column widths and the current row back, so
// both survive a refresh.
struct PlayerMenuEntry
{
    const char* name;
    const char* caption;
    ActionPicture picture;
    const char* verb;
    // Brings its own leading space, since the command is joined as verb, space, target, after:
    // "forceteam", slot 4 and " red" give "forceteam 4 red", and an empty one leaves no trailing
    // space.
    const char* after;
};

// The player menu: each entry names the player after its verb (by slot, or
// by the name between double quotes), with the team word after it for the
// teams. Each caption marks its mnemonic; messages show it without.
const PlayerMenuEntry kPlayerMenu[] = {
    {"DumpPlayer1", "&Dump User", ActionPicture::Dump, "dumpuser", ""},
    {"SlapPlayer1", "&Slap User", ActionPicture::Slap, "slap", ""},
    {"KickPlayer1", "&Kick User", ActionPicture::Kick, "kick", ""},
    {"MutePlayer1", "&Mute User", ActionPicture::Mute, "mute", ""},
    {"oggleMutePlayer1", "&ToggleMute User", ActionPicture::ToggleMute, "togglemute", ""},
    {"Movetoredteam1", "Move To &Red Team", ActionPicture::RedTeam, "forceteam", " red"},
    {"MoveToBlueTeam1", "Move To &Blue Team", ActionPicture::BlueTeam, "forceteam", " blue"},
    {"MoveToSpectators1", "Move To S&pectators", ActionPicture::Spectators, "forceteam",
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
    // The keypad flag is dropped before the comparison, so a key reported with it still matches;
    // any other extra modifier makes the match fail, as with Ctrl+Shift+F10.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

} // namespace

PlayerPanel::PlayerPanel(QWidget* parent) : QGroupBox(QStringLiteral("Live Player Info"), parent)
{
    setObjectName(QStringLiteral("Players_GB"));
    m_slots = new PlayerSlots(m_players, this);
    connect(m_slots, &PlayerSlots::commandTyped, this, &PlayerPanel::commandTyped);
    connect(m_slots, &PlayerSlots::detailsRequested, this, &PlayerPanel::detailsRequested);
    connect(m_slots, &PlayerSlots::detailColumnsShown, this, &PlayerPanel::restoreNameColumnWidth);
    PlayersGrid = new QTableView(this);
    PlayersGrid->setObjectName(QStringLiteral("PlayersGrid"));
    PlayersGrid->setAccessibleName(QStringLiteral("Players"));
    // The arrows move between the players; Tab moves on to the next control.
    PlayersGrid->setTabKeyNavigation(false);
    PlayersGrid->setGeometry(8, 20, 236, 340);
    PlayersGrid->setModel(&m_players);
    PlayersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlayersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PlayersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PlayersGrid->verticalHeader()->hide();
    PlayersGrid->verticalHeader()->setDefaultSectionSize(18);
    PlayersGrid->horizontalHeader()->setHighlightSections(false);
    PlayersGrid->setWordWrap(false);
    m_columnWidths = {PlayerTableModel::kScoreColWidth, PlayerTableModel::kPingColWidth,
                      PlayerTableModel::kNameColWidth,  PlayerTableModel::kSlotColWidth,
                      PlayerTableModel::kTeamColWidth,  PlayerTableModel::kIpColWidth};
    restoreNameColumnWidth();
    connect(&m_players, &QAbstractItemModel::modelReset, this,
            &PlayerPanel::restoreNameColumnWidth);
    connect(PlayersGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                const int at = columnWidthIndex(column);
                if (!m_settingWidths && at >= 0 && width > 0)
                    m_columnWidths[at] = width;
            });

    m_countCaption = Caption(QStringLiteral("Players: "), this, 8, 366, 46);
    PlayersOn_Label = new QLabel(QStringLiteral("0"), this);
    PlayersOn_Label->setObjectName(QStringLiteral("PlayersOn_Label"));
    PlayersOn_Label->setGeometry(54, 366, 24, 16);
    PlayersOn_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MaxPlayers_Label = new QLabel(this);
    MaxPlayers_Label->setObjectName(QStringLiteral("MaxPlayers_Label"));
    MaxPlayers_Label->setGeometry(80, 366, 60, 16);
    PlayersPB = new GradientBar(this);
    PlayersPB->setObjectName(QStringLiteral("PlayersPB"));
    PlayersPB->setGeometry(8, 386, 236, 16);

    buildPlayerMenu();
    PlayersGrid->installEventFilter(this);
    PlayersGrid->viewport()->installEventFilter(this);
    // The grid's current row outlives the refreshes: the menu takes its player.
    connect(PlayersGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_currentGridRow = current.row() + 1;
            });
    // A poll changes the rows in place and the grid keeps its current row by
    // itself; only a change of the columns resets the table and loses it.
    connect(&m_players, &QAbstractItemModel::modelReset, this, [this] {
        const int rows = m_players.rowCount();
        if (rows == 0)
            return;
        const int row = std::clamp(m_currentGridRow - 1, 0, rows - 1);
        PlayersGrid->selectionModel()->setCurrentIndex(
            m_players.index(row, PlayerTableModel::NameCol),
            m_pollPaused ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                         : QItemSelectionModel::NoUpdate);
    });
    WatchNotice = new Announcer(this);
    WatchNotice->setObjectName(QStringLiteral("WatchNotice"));
    setPollPaused(false);
}

void PlayerPanel::buildPlayerMenu()
{
    // The menu belongs to the window, as a window's own popup does.
    UserPopup = new QMenu(parentWidget() ? parentWidget()->window() : this);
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
        const QString caption = ShownText(QLatin1String(entry.caption));
        connect(action, &QAction::triggered, this,
                [this, verb, after, caption] { playerMenuAction(verb, after, caption); });
    }
    // However it opens, the menu takes hold of the current row's player and
    // the list holds still; the title names that player.
    connect(UserPopup, &QMenu::aboutToShow, this, [this, title] {
        // Has to come first: it stores the player that the title below and the details entries'
        // own aboutToShow handler read. That handler is connected later, in buildDetailsMenu, and
        // so runs after this one.
        playerMenuOpened();
        const QByteArray name = m_slots->menuPlayer().name;
        QString caption = QStringLiteral("          - Actions -");
        // An ampersand in the name is doubled, since a single one would mark a mnemonic: "A&B" is
        // set as "A&&B" and shows as "A&B".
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

void PlayerPanel::buildDetailsMenu()
{
    UserPopup->addSeparator();
    TrackIPPlayer1 = UserPopup->addAction(QStringLiteral("Track &IP"));
    TrackIPPlayer1->setObjectName(QStringLiteral("TrackIPPlayer1"));
    connect(TrackIPPlayer1, &QAction::triggered, this, [this] {
        const QByteArray ip = m_slots->menuPlayer().ip;
        if (!ip.isEmpty())
            emit commandTyped("TrackIP " + ip);
    });
    RefreshDetails1 = UserPopup->addAction(QStringLiteral("Re&fresh player details"));
    RefreshDetails1->setObjectName(QStringLiteral("RefreshDetails1"));
    connect(RefreshDetails1, &QAction::triggered, this, &PlayerPanel::RefreshDetailsClick);
    PlayerHistory1 = UserPopup->addAction(QStringLiteral("&History of this player"));
    PlayerHistory1->setObjectName(QStringLiteral("PlayerHistory1"));
    connect(PlayerHistory1, &QAction::triggered, this, [this] {
        const QByteArray name = m_slots->menuPlayer().name;
        if (!name.isEmpty())
            emit historyRequested(QString::fromLatin1(name));
    });
    connect(UserPopup, &QMenu::aboutToShow, this, [this] {
        // Outside Rcon mode PlayerSlots asks for no slot list, so the entries that depend on one
        // are hidden. Track IP also stays disabled while the player's IP is unknown, as with a
        // name that several players share.
        const bool rcon = m_slots->isRconMode();
        TrackIPPlayer1->setVisible(rcon);
        RefreshDetails1->setVisible(rcon);
        TrackIPPlayer1->setEnabled(!m_slots->menuPlayer().ip.isEmpty());
    });
}

QByteArrayList PlayerPanel::playerNames() const
{
    QByteArrayList names;
    for (int row = 1; row < m_players.gridRowCount(); ++row) {
        const QByteArray name = m_players.cell(row, PlayerTableModel::NameCol);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void PlayerPanel::emptyDisplays()
{
    m_heldFilled = false;
    m_players.clearPlayerCells();
    PlayersOn_Label->setText(QStringLiteral("0"));
    PlayersPB->setBarValue(0);
}

void PlayerPanel::setServerSilent(bool silent)
{
    m_silent = silent;
    showTitle();
}

void PlayerPanel::showTitle()
{
    QString caption = QStringLiteral("Live Player Info");
    // The pause wins over the silence. m_silent is kept meanwhile, so "(Not responding)" shows
    // once the pause ends if the server is still silent.
    if (m_pollPaused)
        caption += QStringLiteral(" (Paused)");
    else if (m_silent)
        caption += QStringLiteral(" (Not responding)");
    setTitle(caption);
    setStyleSheet(m_pollPaused || m_silent ? QStringLiteral("QGroupBox { color: red; }")
                                           : QString());
}

PlayerTableModel& PlayerPanel::statusTable()
{
    if (!m_pollPaused)
        return m_players;
    m_heldFilled = true;
    return m_heldTable;
}

void PlayerPanel::showWatchNews(const QHash<QByteArray, QString>& marks,
                                const QStringList& arrivals)
{
    if (!m_watchPicture.isValid())
        m_watchPicture = QIcon(ActionPixmap(ActionPicture::Watched));
    m_players.setWatchMarks(marks, QBrush(kWatchMark), m_watchPicture);
    for (const QString& line : arrivals)
        WatchNotice->say(line);
}

void PlayerPanel::setPollPaused(bool paused)
{
    const bool resumed = m_pollPaused && !paused;
    m_pollPaused = paused;
    showTitle();
    if (resumed && std::exchange(m_heldFilled, false)) {
        // The list shows the latest answer, the rows changing in place.
        m_players.setGrid(m_heldTable.grid(), m_heldTable.gridColumnCount());
        m_shownRawNames = std::move(m_heldRawNames);
        m_slots->statusApplied(isVisible(), m_shownRawNames);
    }
    // The selected row shows only while the list holds still: a live list
    // keeps its current row without a selection, which would hide the
    // watched mark under it.
    if (!paused)
        PlayersGrid->clearSelection();
    QPalette palette = QApplication::palette(PlayersGrid);
    if (!paused) {
        palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    }
    PlayersGrid->setPalette(palette);
}

void PlayerPanel::statusApplied(QByteArrayList rawNames)
{
    // A held list keeps the names of the players it shows.
    if (m_pollPaused) {
        m_heldRawNames = std::move(rawNames);
        m_slots->statusApplied(false, m_shownRawNames);
        return;
    }
    m_shownRawNames = rawNames;
    m_slots->statusApplied(isVisible(), std::move(rawNames));
}

void PlayerPanel::RefreshDetailsClick()
{
    m_slots->refresh();
}

void PlayerPanel::windowRestored()
{
    setPollPaused(false);
}

// The list holds still for the user; the polls, the history and the watch
// alerts go on, and the list shows the latest answer when it goes live.
void PlayerPanel::PlayersGridClick()
{
    setPollPaused(true);
}

void PlayerPanel::PlayersGridExit()
{
    setPollPaused(false);
}

void PlayerPanel::playerMenuOpened()
{
    m_slots->menuOpened(m_currentGridRow);
    setPollPaused(true);
}

// The Menu key and Shift+F10 open the player menu on the current row, under
// that row.
void PlayerPanel::openPlayerMenuAtCurrentRow()
{
    // One key press may arrive both as a key event and as a context-menu event; the second must
    // not open the menu again.
    if (UserPopup->isVisible())
        return;
    // With no current row, or one scrolled out of view, a one-pixel rectangle stands in: its
    // bottom left is (0, 0), so the menu opens at the viewport's top left corner.
    QRect row = PlayersGrid->visualRect(PlayersGrid->currentIndex());
    if (!row.isValid() || !PlayersGrid->viewport()->rect().intersects(row))
        row = QRect(QPoint(0, 0), QSize(1, 1));
    UserPopup->popup(PlayersGrid->viewport()->mapToGlobal(row.bottomLeft()));
}

// The list goes live again as the action leaves for the menu's player.
void PlayerPanel::playerMenuAction(const QByteArray& verb, const QByteArray& after,
                                   const QString& caption)
{
    // Resuming first does not change the target, as pick takes the player stored when the menu
    // opened, not the row. The list is thus live again before pick sends the command or asks for a
    // slot list.
    PlayersGridExit();
    m_slots->pick(verb, after, caption);
}

bool PlayerPanel::eventFilter(QObject* watched, QEvent* event)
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
        // Consumed, or the grid's custom context-menu policy could answer the same key with a
        // second popup.
        return true;
    } else if (watched == PlayersGrid && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window counts: a popup menu
        // or another window taking the focus leaves the list paused.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            PlayersGridExit();
    }
    return QGroupBox::eventFilter(watched, event);
}

void PlayerPanel::setMaxPlayersText(const QByteArray& text)
{
    MaxPlayers_Label->setText(QString::fromLatin1(text));
}

void PlayerPanel::setBarMaximum(int maximum)
{
    PlayersPB->setMaximum(maximum);
}

void PlayerPanel::setPlayerCountText(const QByteArray& text)
{
    PlayersOn_Label->setText(QString::fromLatin1(text));
}

void PlayerPanel::setBarPosition(int position)
{
    PlayersPB->setBarValue(position);
}

int PlayerPanel::columnWidthIndex(int column) const
{
    if (column == PlayerTableModel::ScoreCol)
        return 0;
    if (column == PlayerTableModel::PingCol)
        return 1;
    if (column == PlayerTableModel::NameCol)
        return 2;
    // The detail columns have a place only while they are shown, and the model is asked for their
    // position each time. The number column has none.
    if (!m_players.detailsShown())
        return -1;
    if (column == m_players.detailColumn(PlayerTableModel::SlotDetail))
        return 3;
    if (column == m_players.detailColumn(PlayerTableModel::TeamDetail))
        return 4;
    if (column == m_players.detailColumn(PlayerTableModel::IpDetail))
        return 5;
    return -1;
}

void PlayerPanel::setColumnWidths(const QList<int>& widths)
{
    // A zero or negative width keeps the present one, a short list leaves the rest, and surplus
    // entries are ignored: {0, 50} changes Ping alone.
    for (qsizetype i = 0; i < std::min(widths.size(), m_columnWidths.size()); ++i)
        if (widths.at(i) > 0)
            m_columnWidths[i] = widths.at(i);
    restoreNameColumnWidth();
}

void PlayerPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // Agrees with the constructor's positions: a group of 252 by 410 gives a grid of 236 by 340,
    // the count at 366 and the bar at 386.
    PlayersGrid->setGeometry(8, 20, width() - 16, height() - 70);
    const int countY = height() - 44;
    m_countCaption->move(8, countY);
    PlayersOn_Label->move(54, countY);
    MaxPlayers_Label->move(80, countY);
    PlayersPB->setGeometry(8, height() - 24, width() - 16, 16);
}

void PlayerPanel::restoreNameColumnWidth()
{
    QTableView* grid = PlayersGrid;
    // Setting a width makes the header emit sectionResized; without the flag the handler in the
    // constructor would store these as the user's own.
    m_settingWidths = true;
    grid->setColumnHidden(PlayerTableModel::NumCol, true);
    grid->setColumnWidth(PlayerTableModel::ScoreCol, m_columnWidths.at(0));
    grid->setColumnWidth(PlayerTableModel::PingCol, m_columnWidths.at(1));
    grid->setColumnWidth(PlayerTableModel::NameCol, m_columnWidths.at(2));
    if (m_players.detailsShown()) {
        grid->setColumnWidth(m_players.detailColumn(PlayerTableModel::SlotDetail),
                             m_columnWidths.at(3));
        grid->setColumnWidth(m_players.detailColumn(PlayerTableModel::TeamDetail),
                             m_columnWidths.at(4));
        grid->setColumnWidth(m_players.detailColumn(PlayerTableModel::IpDetail),
                             m_columnWidths.at(5));
    }
    m_settingWidths = false;
}

} // namespace ot::ui
