// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OverviewModel.h"
#include "OverviewPlayersModel.h"
#include "SeveralSend.h"
#include "protocol/Packets.h"
#include "protocol/RequestScheduler.h"

#include <QDialog>
#include <QPointer>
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
// several servers. Every request takes its turn in the program's budgets.
class TOverviewForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TOverviewForm(QWidget* parent = nullptr);
    ~TOverviewForm() override;

    // Tools > Servers Overview, and the connect window's button.
    void showOverview();

    // Polls every server now (the timer calls it every period).
    void pollNow();
    // The period of the polls; from the settings unless a test sets it.
    void setPollPeriodMs(int ms);
    int pollPeriodMs() const { return m_pollTimer.interval(); }
    bool polling() const { return m_polling; }
    int pollsDone() const { return m_pollsDone; }

    OverviewModel& model() { return m_model; }
    QSortFilterProxyModel& sorted() { return m_sorted; }

    // Marks the watched players of the last answer of `key`'s row (indexes
    // of the players that answer named, with their watchlist notes).
    void setWatchMarks(ot::ui::ServerListModel::RowKey key,
                       const QHash<qsizetype, QString>& watched);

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
    // A row was opened (double-click, Enter or the context menu): the server
    // list's current record is that row's now.
    void serverChosen(const ot::ServerRecord& server, ot::ConnectionMode mode);
    // A poll's status answer of `server`, the stored record as it was when
    // the poll was sent (the answer read once), `periodMs` after the one
    // before. `key` is the row that shows the answer, or 0 when no row shows
    // that server any more (the list was saved meanwhile). The players it
    // names are listed once every slot connected to this has run.
    void statusApplied(ot::ui::ServerListModel::RowKey key, const ot::ServerRecord& server,
                       const ot::ServerStatus& status, int periodMs);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void applyPoll(const QList<OverviewServer>& asked, const QList<ScheduledResult>& results);
    void selectionChanged();
    void chooseRow(int sourceRow, ConnectionMode mode);
    void showOutcomes(const QList<SendOutcome>& outcomes);
    int selectedSourceRow() const;
    // All servers ticked exactly when every row is.
    void showAllChecked();

    OverviewModel m_model;
    OverviewServerFilter m_sorted;
    OverviewPlayersModel m_players;
    RequestScheduler m_pollScheduler;
    SeveralSend m_send;
    QTimer m_pollTimer;
    bool m_periodFromSettings = true;
    bool m_polling = false;
    bool m_applyingPoll = false;
    int m_pollsDone = 0;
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
