// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryService.h"

#include "Dialogs.h"
#include "core/WatchedServers.h"
#include "history/WatcherMark.h"
#include "platform/DesktopNotifier.h"
#include "platform/SoundPlayer.h"
#include "storage/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include <utility>

namespace ot::ui {

namespace {

// Keeps the player history for one run of the program over two connections: the recorder writes on
// its own thread, and m_db serves the watchlist on the window thread. An open starts with the
// recorder; finishOpening then joins m_db, and begin loads the watchlist and starts the timers.
// Each answered poll goes from follow to recordPoll, which hands it to the recorder and matches it
// against the watchlist in memory, and arrivals end in notifyArrival. Trouble comes back as
// recorder signals, which set m_problem before they are passed on to the windows.
constexpr int kDayMs = 24 * 60 * 60 * 1000;
const QString kWatchSound = QStringLiteral("WATCH");

history::ServerKey KeyOf(const QByteArray& server)
{
    const qsizetype colon = server.lastIndexOf(':');
    if (colon < 0)
        return {server, 0};
    // A port that is not a number reads as 0.
    return {server.left(colon), quint16(server.mid(colon + 1).toUInt())};
}

} // namespace

QString CauseOf(const QString& error)
{
    const QString cause = history::HistoryErrorCause(error);
    // An error without a known cause is told in its own words alone.
    return cause.isEmpty() ? error : QStringLiteral("%1 (%2)").arg(cause, error);
}

QString WatchAlertText(const QByteArray& server, const QString& name, const QByteArray& address,
                       const QString& note)
{
    // Built piece by piece, so a "%1" inside a player's name is not taken for a placeholder by a
    // later arg().
    QString text = QStringLiteral("Watched player %1").arg(name);
    if (!address.isEmpty())
        text += QStringLiteral(" (%1)").arg(QString::fromLatin1(address));
    text += QStringLiteral(" on %1").arg(QString::fromLatin1(server));
    if (!note.isEmpty())
        text += QStringLiteral(": %1").arg(note);
    return text;
}

QList<history::SeenPlayer> PolledPlayers(const ServerStatus& status, int periodMs,
                                         const PlayerDetails& details)
{
    QList<history::SeenPlayer> seen;
    // Every player starts with -1 and no address; these stay when no recent slot list can fill
    // them in.
    for (const ServerStatus::Player& player : status.players())
        seen.append({player.sentName, -1, {}});
    // With a period of 5000 ms, a list up to 10000 ms old is still attached. The doubling is done
    // in 64 bits so that a long period cannot overflow.
    if (details.taken.isValid() &&
        details.taken.msecsTo(QDateTime::currentDateTime()) <= 2 * qint64(periodMs))
        history::AttachSlotDetails(seen, details.players);
    return seen;
}

void HistoryService::follow(WatchedServers& servers)
{
    connect(&servers, &WatchedServers::pollAnswered, this,
            [this](WatchedServer* server, const ServerStatus& status) {
                // Polls pass while the history is still opening, because the recorder keeps them;
                // recordPoll then returns no hits.
                if (!isOpen() && !isOpening())
                    return;
                const int period = server->pollTimer().interval();
                const QList<history::SeenPlayer> seen =
                    PolledPlayers(status, period, server->playerDetails());
                // The hits index into `seen`, so pollRecorded has to hand out this same list with
                // them.
                const QList<WatchHit> hits = recordPoll(server->historyKey(), period, seen);
                emit pollRecorded(server, seen, hits);
            });
}

HistoryService::HistoryService(QObject* parent) : QObject(parent)
{
    // The watchlist's connection runs on the window thread: an edit waits a
    // moment for the recorder's write, never for another program's lock.
    m_db.setBusyTimeout(kWindowBusyMs);
    m_dailyPurge.setInterval(kDayMs);
    connect(&m_dailyPurge, &QTimer::timeout, this, &HistoryService::purgeNow);
    m_watcherCheck.setInterval(kWatcherCheckMs);
    connect(&m_watcherCheck, &QTimer::timeout, this, &HistoryService::checkWatcher);
    // A purge that deleted nothing leaves the views alone.
    connect(&m_recorder, &history::HistoryRecorder::purged, this, [this](quint64, int gone) {
        if (gone > 0)
            emit historyChanged();
    });
    connect(&m_recorder, &history::HistoryRecorder::failing, this, [this](const QString& error) {
        m_problem = QStringLiteral("The player history cannot be written: %1. The polls are kept "
                                   "and written as soon as it can be.")
                        .arg(CauseOf(error));
        emit recordingFailed(m_problem);
    });
    connect(&m_recorder, &history::HistoryRecorder::trimmed, this, [this](int) {
        // The views are told of every trim, but the notice below appears only at the first one:
        // closing and reopening does not reset m_toldTrimmed.
        emit historyChanged();
        if (std::exchange(m_toldTrimmed, true))
            return;
        m_problem = QStringLiteral("The player history reached its size limit of %1 MB: the "
                                   "oldest sightings are deleted to make room.")
                        .arg(m_maxMb);
        emit recordingFailed(m_problem);
    });
    connect(&m_recorder, &history::HistoryRecorder::recovered, this, [this] {
        // Clears whatever was last said, the size limit notice included.
        m_problem.clear();
        emit recordingRecovered();
    });
}

HistoryService::~HistoryService()
{
    close();
}

bool HistoryService::open(const QString& programDir)
{
    close();
    m_programDir = programDir;
    bool ok = false;
    // The slot writes to the local `ok`, so opened() must arrive before the recorder's open
    // returns, and the connection must be gone before this method does.
    const auto once =
        connect(&m_recorder, &history::HistoryRecorder::opened, this,
                [this, programDir, &ok](const history::HistoryOpenResult& result, int purged) {
                    finishOpening(programDir, result, purged);
                    ok = isOpen();
                });
    m_recorder.open(history::HistoryFilePath(programDir), m_retentionDays, true);
    disconnect(once);
    return ok;
}

void HistoryService::openInBackground(const QString& programDir)
{
    close();
    m_programDir = programDir;
    // Connected before the open starts, so that its result cannot be missed.
    connect(
        &m_recorder, &history::HistoryRecorder::opened, this,
        [this, programDir](const history::HistoryOpenResult& result, int purged) {
            finishOpening(programDir, result, purged);
        },
        Qt::SingleShotConnection);
    m_recorder.open(history::HistoryFilePath(programDir), m_retentionDays);
}

void HistoryService::finishOpening(const QString& programDir,
                                   const history::HistoryOpenResult& result, int purged)
{
    // Starts as the recorder's result, so that its error is still at hand below when m_db is never
    // opened.
    history::HistoryOpenResult here = result;
    if (result.ok()) {
        // Checked and migrated just now on the recorder's thread: the
        // watchlist's connection only joins it.
        here = m_db.open(history::HistoryFilePath(programDir), true, false);
    }
    const bool ok = here.ok();
    // The history is open only with both connections: if m_db fails to join, the recorder is
    // closed as well.
    if (ok)
        begin();
    else
        m_recorder.close();
    m_problem.clear();
    if (!ok)
        m_problem = QStringLiteral("The player history (%1) cannot be used: %2. No player "
                                   "history is kept this run.")
                        .arg(QDir::toNativeSeparators(history::HistoryFilePath(programDir)),
                             CauseOf(here.error));
    emit opened();
    // Polls kept during the opening count as a change too, not only purged sightings.
    if (ok && (purged > 0 || m_recorder.pendingPolls() > 0))
        emit historyChanged();
    // Said once it records: the polls go on while the notice waits for OK.
    const QString movedTo = result.movedTo.isEmpty() ? here.movedTo : result.movedTo;
    // A moved file has its own message, which also says whether history is kept. Otherwise a
    // failure is shown only if its text differs from the last one shown, so repeated opens with
    // the same error stay quiet.
    if (!movedTo.isEmpty())
        tellMovedAside(programDir, movedTo, ok);
    else if (!ok && std::exchange(m_toldUnavailable, m_problem) != m_problem)
        Dialogs::instance().message(nullptr, m_problem, Dialogs::Icon::Warning,
                                    QStringLiteral("Player History"));
}

// Needs both connections open, or the watchlist loads empty. The unique connection keeps a
// reopened history from hooking up close a second time.
void HistoryService::begin()
{
    // Qt SQL's connections end with the application object: a history still
    // open in a context that outlives it is closed with it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QObject::destroyed, this, &HistoryService::close, Qt::UniqueConnection);
    reloadWatchlist();
    m_dailyPurge.start();
    // Asked at once, so the state does not wait for the timer's first tick.
    checkWatcher();
    m_watcherCheck.start();
}

void HistoryService::checkWatcher()
{
    const bool records = !m_programDir.isEmpty() &&
                         history::WatcherRecordsInto(history::HistoryFilePath(m_programDir));
    // Signals changes only; the timer's other ticks are silent.
    if (records != m_watcherRecords) {
        m_watcherRecords = records;
        emit watcherChanged(records);
    }
}

void HistoryService::tellMovedAside(const QString& programDir, const QString& movedTo, bool ok)
{
    // Both paths go in with one arg() call, so a "%2" within the first is left as it is.
    QString text = QStringLiteral("The player history (%1) could not be used and was moved "
                                  "aside to:\n%2")
                       .arg(QDir::toNativeSeparators(history::HistoryFilePath(programDir)),
                            QDir::toNativeSeparators(movedTo));
    text += ok ? QStringLiteral("\n\nA new, empty history has been started.")
               : QStringLiteral("\n\nNo player history is kept this run.");
    Dialogs::instance().message(nullptr, text, Dialogs::Icon::Warning,
                                QStringLiteral("Player History"));
}

// Also runs at the start of each open and in the destructor, so it must cope with nothing being
// open. m_programDir and m_problem keep their values.
void HistoryService::close()
{
    m_dailyPurge.stop();
    m_watcherCheck.stop();
    m_recorder.close();
    m_db.close();
    m_watchlist.clear();
    m_arrivals.clear();
}

void HistoryService::applySettings(const ProgramSettings& settings)
{
    m_db.setRecording(settings.recordPlayers);
    m_recorder.setRecording(settings.recordPlayers);
    // Compared before the old value is overwritten. Going from 90 days to 30 purges right away;
    // going from 30 to 90 has nothing to delete.
    const bool shorter = settings.historyDays < m_retentionDays;
    m_retentionDays = settings.historyDays;
    m_sound = settings.watchlistSound;
    m_maxMb = settings.historyMaxMb;
    // Widened first: 4096 MB is 4294967296 bytes, more than an int holds.
    m_recorder.setMaxBytes(qint64(m_maxMb) * 1024 * 1024);
    if (shorter && isOpen())
        purgeNow();
}

void HistoryService::purgeNow()
{
    if (isOpen())
        m_recorder.purge(QDateTime::currentDateTimeUtc(), m_retentionDays);
}

void HistoryService::reloadWatchlist()
{
    // Empties the list when the history is not open, so no stale entry can match.
    m_watchlist = isOpen() ? m_db.watchlist() : QList<history::WatchEntry>();
}

QList<WatchHit> HistoryService::recordPoll(const QByteArray& server, int periodMs,
                                           const QList<history::SeenPlayer>& players)
{
    history::PollRecord poll;
    poll.server = KeyOf(server);
    poll.time = QDateTime::currentDateTimeUtc();
    poll.periodMs = periodMs;
    poll.players = players;
    // Kept by the recorder while it opens, written on its thread.
    m_recorder.record(std::move(poll));
    // The poll has already been handed over; only the matching needs the open database.
    if (!isOpen())
        return {};
    QList<WatchHit> hits;
    for (const history::WatchArrival& match : m_arrivals.match(server, m_watchlist, players)) {
        // Refers into m_watchlist, so nothing run from notifyArrival may reload the list before
        // the hit is appended.
        const history::WatchEntry& entry = m_watchlist.at(match.entry);
        // Only an arrival alerts. A player already matched by the previous poll still gives a hit,
        // for the views to mark.
        if (match.arrived)
            notifyArrival(server, history::CleanName(players.at(match.player).name),
                          players.at(match.player).address, entry.note);
        hits.append({match.player, entry, match.arrived});
    }
    return hits;
}

void HistoryService::notifyArrival(const QByteArray& server, const QString& name,
                                   const QByteArray& address, const QString& note)
{
    const QString text = WatchAlertText(server, name, address, note);
    // The callback may run after this service is gone, hence the QPointer and its own copy of the
    // text.
    ShowDesktopNotification(QStringLiteral("Watched player"), text,
                            [self = QPointer<HistoryService>(this), text] {
                                if (self)
                                    emit self->notificationUnavailable(text);
                            });
    if (m_sound)
        PlayWaveResource(kWatchSound);
    // Sent whether or not the sound is on.
    emit watchedPlayerArrived(server, name, address, note);
}

} // namespace ot::ui
