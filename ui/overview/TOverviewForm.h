// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OverviewModel.h"
#include "OverviewPlayersModel.h"
#include "SeveralSend.h"
#include "core/WatchedServer.h"
#include "protocol/Packets.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace ot::ui {

// Every stored server at once: its status from a poll every few seconds
// (getstatus only, no password), its players, a player search over all of
// them, a way into a server in the main window, and one command sent to
// several servers. Each row, while the window is shown, is a view of the
// watched server of its record (App().watched): a server the main window
// shows too is polled once for both, and both show its answer and its
// silence. Every request takes its turn in the program's budgets.
class TOverviewForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TOverviewForm(QWidget* parent = nullptr);
    ~TOverviewForm() override;

    // Tools > Servers Overview, and the connect window's button.
    void showOverview();

    // Asks every row's server now (each is polled every period anyway).
    void pollNow();
    // The period of the polls; from the settings unless a test sets it.
    void setPollPeriodMs(int ms);
    int pollPeriodMs() const { return m_periodMs; }
    // A poll of a row's server is out or due.
    bool polling() const;
    // Rounds in which every row heard from its server (an answer or none).
    int pollsDone() const { return m_pollsDone; }

    OverviewModel& model() { return m_model; }
    QSortFilterProxyModel& sorted() { return m_sorted; }

    // Marks the watched players of the last answer of `server` in its rows
    // (indexes of the players that answer named, with their watchlist notes).
    void setWatchMarks(const ot::WatchedServer* server, const QHash<qsizetype, QString>& watched);

    // The handlers.
    void Overview_GridActivated(const QModelIndex& index);
    void OverviewSend_BtnClick();
    // All servers changed: every row is ticked or none.
    void OverviewAll_CBClick(bool checked);
    void OverviewFilter_EditChange(const QString& text);
    // The preview of the last Send (null once it is closed).
    SendPreviewDialog* sendPreview() const { return m_preview; }
    bool sending() const { return m_send.busy(); }

signals:
    // A row was opened (double-click, Enter or the context menu): `server`
    // is that row's record (the server list's current one now).
    void serverChosen(const ot::ServerRecord& server, ot::ConnectionMode mode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    // Every row views the watched server of its record; servers no row
    // shows any more are left. leaveRows: all are left (hidden).
    void watchRows();
    void leaveRows();
    void onAnswered(WatchedServer* server, const ServerStatus& status);
    void onNoAnswer(WatchedServer* server);
    // `server`'s rows heard from it: a round ends once every row has.
    void heardFrom(WatchedServer* server);
    void selectionChanged();
    void chooseRow(int sourceRow, ConnectionMode mode);
    void showOutcomes(const QList<SendOutcome>& outcomes);
    int selectedSourceRow() const;
    // All servers ticked exactly when every row is.
    void showAllChecked();

    OverviewModel m_model;
    OverviewServerFilter m_sorted;
    OverviewPlayersModel m_players;
    SeveralSend m_send;
    int m_periodMs = 10000;
    bool m_periodFromSettings = true;
    bool m_shown = false;
    // The watched server of each row's key while shown, and the servers.
    QHash<ServerListModel::RowKey, WatchedServer*> m_rowServers;
    QSet<WatchedServer*> m_watching;
    QSet<ServerListModel::RowKey> m_heard; // rows heard from in this round
    int m_pollsDone = 0;
    // The players beside follow the answers, at most every kPlayersRefreshMs
    // and at the end of each round.
    QTimer m_playersRefresh;
    static constexpr int kPlayersRefreshMs = 250;
    QList<SendOutcome> m_outcomes;
    QPointer<SendPreviewDialog> m_preview;

public:
    QLineEdit* OverviewFilter_Edit = nullptr;
    QTableView* Overview_Grid = nullptr;
    QTableView* OverviewPlayers_Grid = nullptr;
    QCheckBox* OverviewAll_CB = nullptr;
    QLineEdit* OverviewCmd_Edit = nullptr;
    QPushButton* OverviewSend_Btn = nullptr;
    QTableWidget* OverviewResults_Grid = nullptr;
    QPlainTextEdit* OverviewAnswer_Memo = nullptr;
    QMenu* OverviewPopup = nullptr;
};

} // namespace ot::ui
