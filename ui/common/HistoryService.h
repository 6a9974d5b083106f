// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/HistoryRecorder.h"
#include "history/PlayerHistory.h"
#include "storage/ProgramSettings.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace ot {
class ServerStatus;
class WatchedServer;
class WatchedServers;
struct PlayerDetails;
} // namespace ot

namespace ot::ui {

// A watchlist entry that matched a player of a poll.
struct WatchHit
{
    int player = 0; // index into the poll's players
    history::WatchEntry entry;
    bool arrived = false; // not matched by the poll before on that server
};

// The run's player history: players.sqlite of the program folder, opened
// once, with its daily retention purge and the watchlist that the polls are
// matched against. It follows the run's watched servers (follow): each
// answered poll of a watched server is recorded once, whoever shows it,
// through recordPoll:
// the writes, the searches, the purge and "forget" run on the recorder's
// thread with a connection of its own, so a busy database never holds up a
// window; the watchlist is matched here, on the window thread, against the
// list kept in memory. A watched player's arrival is notified on the
// desktop (or said through notificationUnavailable) and, unless switched
// off, played as a sound. It never acts on a player by itself.
class HistoryService final : public QObject
{
    Q_OBJECT
public:
    explicit HistoryService(QObject* parent = nullptr);
    ~HistoryService() override;

    // Opens players.sqlite in `programDir` and purges what is older than the
    // retention period. A database that was unusable and moved aside is told
    // to the user once, through the Dialogs, with where it went. False when
    // the run has no history (the rest of the program works on).
    bool open(const QString& programDir);
    // The same without holding up the window thread: the file is checked,
    // migrated and purged on the recorder's thread (a large history takes
    // most of a second), and opened() is emitted. Polls recorded meanwhile
    // are kept and written then.
    void openInBackground(const QString& programDir);
    void close();
    bool isOpen() const { return m_db.isOpen() && m_recorder.isOpen(); }
    bool isOpening() const { return m_recorder.isOpening(); }
    // The watchlist's own connection, on the window thread: it waits at most
    // kWindowBusyMs for a lock, then fails with lastError().
    history::PlayerHistory& database() { return m_db; }
    // The writes and searches off the window thread.
    history::HistoryRecorder& recorder() { return m_recorder; }

    // Recording on or off, the retention days and the sound.
    void applySettings(const ProgramSettings& settings);
    bool soundOn() const { return m_sound; }

    // Why the history cannot be used or written now, or that it reached its
    // size limit, as last said; empty when all is well.
    const QString& problem() const { return m_problem; }

    // Deletes what is older than the retention period now (also done at
    // open and once a day), on the recorder's thread.
    void purgeNow();

    // Records one applied poll of `server` ("address:port") and matches its
    // players against the watchlist. Nothing is recorded with recording off
    // or without a database; the watchlist is matched all the same while
    // the database is open.
    QList<WatchHit> recordPoll(const QByteArray& server, int periodMs,
                               const QList<history::SeenPlayer>& players);

    // The watchlist was edited: the next polls match the new one.
    void reloadWatchlist();

    // Whether a watcher (ostrel-tarvex-cli watch) records into this history
    // too, as its mark beside the file says; looked at every few seconds.
    bool watcherRecords() const { return m_watcherRecords; }
    static constexpr int kWatcherCheckMs = 5000;
    // Looks at the mark now.
    void checkWatcher();

    // Records every answered poll of `servers` (with the slot list a viewer
    // gave its server) and says it with pollRecorded.
    void follow(WatchedServers& servers);

signals:
    // openInBackground ended: isOpen() tells how.
    void opened();
    // An answered poll of `server` was recorded: its players as recorded
    // and the watchlist's matches among them, for the views to mark.
    void pollRecorded(const ot::WatchedServer* server, const QList<ot::history::SeenPlayer>& polled,
                      const QList<ot::ui::WatchHit>& hits);
    // A watched player came onto `server`: the desktop notification and the
    // sound have been started.
    void watchedPlayerArrived(const QByteArray& server, const QString& name,
                              const QByteArray& address, const QString& note);
    // No desktop notification could be shown: `text` is for a window.
    void notificationUnavailable(const QString& text);
    // The sightings changed by something other than a poll (purge, forget).
    void historyChanged();
    // The polls cannot be written (another program's lock only once it
    // lasts), or the size limit was reached (said once a run): `text` is for
    // a window, said once until writing works again (recordingRecovered).
    void recordingFailed(const QString& text);
    void recordingRecovered();
    // A watcher began or ended recording into this history.
    void watcherChanged(bool records);

private:
    void finishOpening(const QString& programDir, const history::HistoryOpenResult& result,
                       int purged);
    // The open history's watchlist, daily purge and end with the program.
    void begin();
    void tellMovedAside(const QString& programDir, const QString& movedTo, bool ok);
    void notifyArrival(const QByteArray& server, const QString& name, const QByteArray& address,
                       const QString& note);

    history::PlayerHistory m_db;
    history::HistoryRecorder m_recorder;
    QString m_programDir;
    QList<history::WatchEntry> m_watchlist;
    history::WatchArrivals m_arrivals;
    QTimer m_dailyPurge;
    QTimer m_watcherCheck;
    bool m_watcherRecords = false;
    int m_retentionDays = kDefaultRetentionDays;
    bool m_sound = true;
    int m_maxMb = kDefaultHistoryMb;
    QString m_problem;
    bool m_toldTrimmed = false;
    QString m_toldUnavailable;

    static constexpr int kDefaultRetentionDays = 90;
    static constexpr int kWindowBusyMs = 250;
};

// The players of an answered poll as the server sent them (colour codes
// kept: the history derives the shown name itself), with the slots and
// addresses of a slot list no older than two poll periods.
QList<history::SeenPlayer> PolledPlayers(const ServerStatus& status, int periodMs,
                                         const PlayerDetails& details);

// A database error as the user is told it: its cause, with SQLite's text.
QString CauseOf(const QString& error);

// The watch alert as one line: "Watched player NAME (ADDRESS) on SERVER: NOTE".
QString WatchAlertText(const QByteArray& server, const QString& name, const QByteArray& address,
                       const QString& note);

} // namespace ot::ui
