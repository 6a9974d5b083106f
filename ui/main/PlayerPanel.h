// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlayerSlots.h"
#include "protocol/Packets.h"

#include <QGroupBox>
#include <QHash>
#include <QStringList>
#include <QVariant>

class QAction;
class QLabel;
class QMenu;
class QTableView;

namespace ot::ui {

class Announcer;
class GradientBar;

// The "Live Player Info" group: the live player table with its player menu,
// the pause of the list while the user works on it, and the player slots of
// Rcon mode (PlayerSlots). A menu action takes the player the menu was
// opened on, never the row as it reads later.
class PlayerPanel final : public QGroupBox
{
    Q_OBJECT
public:
    explicit PlayerPanel(QWidget* parent = nullptr);

    // Where the panel learns whether the link is free for a slot list request.
    void setLinkState(std::function<LinkState()> state) { m_slots->setLinkState(std::move(state)); }
    void setMode(ConnectionMode mode) { m_slots->setRconMode(mode == ConnectionMode::Rcon); }

    PlayerTableModel& players() { return m_players; }
    // The table a status answer fills: the shown one while the list is
    // live; while the user holds it still, one kept aside that the list
    // shows when it goes live again.
    PlayerTableModel& statusTable();
    // The watched players of the latest poll, by shown name, and a line
    // for each one who arrived, told to a screen reader.
    void showWatchNews(const QHash<QByteArray, QString>& marks, const QStringList& arrivals);
    QByteArrayList playerNames() const;
    const PlayerDetails& playerDetails() const { return m_slots->details(); }
    // Whether the latest slot list is as new as the last poll.
    bool detailsCurrent() const { return m_slots->detailsCurrent(); }

    void PlayersGridClick();
    void PlayersGridExit();
    void RefreshDetailsClick();

    // The connection's news.
    void resetDetails() { m_slots->reset(); }
    // `rawNames`: the players' names as the status answer sent them.
    void statusApplied(QByteArrayList rawNames);
    void setServerSilent(bool silent);
    void emptyDisplays();
    void windowRestored();
    void onDetailsAnswer(const CommandExchange& exchange, quint64 number)
    {
        m_slots->onDetailsAnswer(exchange, number);
    }
    void onDetailsOutdated() { m_slots->onDetailsOutdated(); }
    void onDetailsUnsent(quint64 number) { m_slots->onDetailsUnsent(number); }

    // Status displays of this group.
    void setMaxPlayersText(const QByteArray& text);
    void setBarMaximum(int maximum);
    void setPlayerCountText(const QByteArray& text);
    void setBarPosition(int position);
    void restoreNameColumnWidth();
    // The widths of the grid's columns: Score, Ping, Name, and Slot, Team
    // and IP (kept while the slot columns are hidden). The grid keeps them
    // through its refreshes, and a user's resizing changes them.
    QList<int> columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QList<int>& widths);

signals:
    // A command for the command box, sent as if typed there.
    void commandTyped(const QByteArray& command);
    // A slot list is wanted: `command` asked for it, `number` names it.
    void detailsRequested(const QByteArray& command, quint64 number);
    // "History of this player": the player history searched for `text`.
    void historyRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The grid takes the group's room; the count and the bar stay below it.
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPlayerMenu();
    // Where a grid column's width is kept in the widths, or -1.
    int columnWidthIndex(int column) const;
    void buildDetailsMenu();
    void setPollPaused(bool paused);
    void showTitle();
    void playerMenuOpened();
    void openPlayerMenuAtCurrentRow();
    void playerMenuAction(const QByteArray& verb, const QByteArray& after, const QString& caption);

    PlayerTableModel m_players;
    PlayerTableModel m_heldTable; // the latest answer while the list holds still
    bool m_heldFilled = false;    // it holds one the list has not shown
    // The players' names as sent, of the shown table and of the held one.
    QByteArrayList m_shownRawNames;
    QByteArrayList m_heldRawNames;
    QVariant m_watchPicture; // the eye by a watched player's name, drawn once
    PlayerSlots* m_slots = nullptr;
    bool m_pollPaused = false;
    bool m_silent = false;
    int m_currentGridRow = 1; // the player grid's current row, header row being 0
    QList<int> m_columnWidths;
    bool m_settingWidths = false;
    QLabel* m_countCaption = nullptr;

public:
    QTableView* PlayersGrid = nullptr;
    QLabel* PlayersOn_Label = nullptr;
    QLabel* MaxPlayers_Label = nullptr;
    GradientBar* PlayersPB = nullptr;
    QMenu* UserPopup = nullptr;
    QAction* TrackIPPlayer1 = nullptr;
    QAction* RefreshDetails1 = nullptr;
    QAction* PlayerHistory1 = nullptr;
    Announcer* WatchNotice = nullptr;
};

} // namespace ot::ui
