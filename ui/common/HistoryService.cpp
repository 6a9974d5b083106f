// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryService.h"

#include "Dialogs.h"
#include "platform/DesktopNotifier.h"
#include "platform/SoundPlayer.h"
#include "storage/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>

#include <memory>
#include <utility>

namespace ot::ui {

namespace {

// Keeps the player history for the windows: it opens the file, stores polls, purges old data daily
// and reports watched players. The file is opened at once or after a check on a worker thread;
// polls that arrive during the check wait in a bounded list. Once the file is open, a poll is
// compared with the watchlist in memory, and a match that the server's previous poll lacked is
// announced. Both ways of opening start with close(), which drops the state of the last one.
constexpr int kDayMs = 24 * 60 * 60 * 1000;
const QString kWatchSound = QStringLiteral("WATCH");

// Splits at the last colon, so an address with colons of its own stays whole: "host:7777" gives
// "host" and 7777. Without a colon, or with a port that is no number, the port is 0.
history::ServerKey KeyOf(const QByteArray& server)
{
    const qsizetype colon = server.lastIndexOf(':');
    if (colon < 0)
        return {server, 0};
    return {server.left(colon), quint16(server.mid(colon + 1).toUInt())};
}

} // namespace

// The parts are filled in one by one before they are joined, so a "%1" in a player's name is not
// taken for a placeholder.
QString WatchAlertText(const QByteArray& server, const QString& name, const QByteArray& address,
                       const QString& note)
{
    QString text = QStringLiteral("Watched player %1").arg(name);
    if (!address.isEmpty())
        text += QStringLiteral(" (%1)").arg(QString::fromLatin1(address));
    text += QStringLiteral(" on %1").arg(QString::fromLatin1(server));
    if (!note.isEmpty())
        text += QStringLiteral(": %1").arg(note);
    return text;
}

HistoryService::HistoryService(QObject* parent) : QObject(parent)
{
    m_dailyPurge.setInterval(kDayMs);
    connect(&m_dailyPurge, &QTimer::timeout, this, &HistoryService::purgeNow);
}

HistoryService::~HistoryService()
{
    close();
}

// What the worker thread leaves for finishOpening. It is read only after the thread has finished,
// so it needs no lock.
struct HistoryService::Prepared
{
    history::HistoryOpenResult result;
    int purged = 0;
};

bool HistoryService::open(const QString& programDir)
{
    close();
    const history::HistoryOpenResult result = m_db.open(history::HistoryFilePath(programDir), true);
    tellMovedAside(programDir, result);
    if (!result.ok())
        return false;
    begin();
    purgeNow();
    return true;
}

void HistoryService::openInBackground(const QString& programDir)
{
    close();
    const QString path = history::HistoryFilePath(programDir);
    // Copied for the worker, which then reads no member that may change meanwhile.
    const int days = m_retentionDays;
    auto prepared = std::make_shared<Prepared>();
    m_opening = QThread::create([path, days, prepared] {
        // The worker has a history object of its own and closes it, because a Qt SQL connection
        // may be used only in the thread that made it.
        history::PlayerHistory check;
        prepared->result = check.open(path, true);
        if (prepared->result.ok())
            prepared->purged = check.purge(QDateTime::currentDateTimeUtc(), days);
        check.close();
    });
    m_opening->setObjectName(QStringLiteral("PlayerHistoryOpen"));
    // Tells this opening from a later one, so a late finished signal of an opening that close()
    // ended cannot complete the next.
    const int generation = ++m_openings;
    connect(m_opening, &QThread::finished, this, [this, programDir, prepared, generation] {
        // A close() meanwhile has waited for the thread and dropped it.
        if (generation != m_openings || !m_opening)
            return;
        m_opening->deleteLater();
        m_opening = nullptr;
        finishOpening(programDir, *prepared);
    });
    m_opening->start(QThread::LowPriority);
}

void HistoryService::finishOpening(const QString& programDir, const Prepared& prepared)
{
    tellMovedAside(programDir, prepared.result);
    bool ok = prepared.result.ok();
    if (ok) {
        // Checked, migrated and purged just now on the other thread.
        const history::HistoryOpenResult here =
            m_db.open(history::HistoryFilePath(programDir), true, false);
        tellMovedAside(programDir, here);
        ok = here.ok();
    }
    // Taken out even when the opening failed, so no poll is left over for a later one.
    const QList<history::PollRecord> waiting = std::exchange(m_waitingPolls, {});
    if (ok) {
        begin();
        // These polls are only stored, not compared with the watchlist; arrivals are reported from
        // the next poll on.
        for (const history::PollRecord& poll : waiting)
            m_db.recordPoll(poll);
    }
    // Sent after a failure too, so a receiver has to check isOpen().
    emit opened();
    if (ok && (prepared.purged > 0 || !waiting.isEmpty()))
        emit historyChanged();
}

void HistoryService::begin()
{
    // Qt SQL's connections end with the application object: a history still
    // open in a context that outlives it is closed with it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QObject::destroyed, this, &HistoryService::close, Qt::UniqueConnection);
    reloadWatchlist();
    m_dailyPurge.start();
}

void HistoryService::tellMovedAside(const QString& programDir,
                                    const history::HistoryOpenResult& result)
{
    if (result.movedTo.isEmpty())
        return;
    // Both paths go into one arg() call, so a "%2" inside the first is not replaced.
    QString text = QStringLiteral("The player history (%1) could not be used and was moved "
                                  "aside to:\n%2")
                       .arg(QDir::toNativeSeparators(history::HistoryFilePath(programDir)),
                            QDir::toNativeSeparators(result.movedTo));
    text += result.ok() ? QStringLiteral("\n\nA new, empty history has been started.")
                        : QStringLiteral("\n\nNo player history is kept this run.");
    Dialogs::instance().message(nullptr, text, Dialogs::Icon::Warning,
                                QStringLiteral("Player History"));
}

void HistoryService::close()
{
    if (m_opening) {
        // The check ends by itself, within about a second on a large file.
        m_opening->wait();
        // Deleting a QThread that still runs aborts the program, hence the wait before it.
        delete m_opening;
        m_opening = nullptr;
    }
    m_waitingPolls.clear();
    m_dailyPurge.stop();
    m_db.close();
    m_watchlist.clear();
    // With the past matches gone, watched players who are still online count as arrived after the
    // next opening.
    m_matched.clear();
}

void HistoryService::applySettings(const ProgramSettings& settings)
{
    m_db.setRecording(settings.recordPlayers);
    // Compared before the new value is stored. Going from 90 to 30 days purges at once; from 30 to
    // 90 only the number changes.
    const bool shorter = settings.historyDays < m_retentionDays;
    m_retentionDays = settings.historyDays;
    m_sound = settings.watchlistSound;
    if (shorter && isOpen())
        purgeNow();
}

int HistoryService::purgeNow()
{
    if (!isOpen())
        return 0;
    const int gone = m_db.purge(QDateTime::currentDateTimeUtc(), m_retentionDays);
    if (gone > 0)
        emit historyChanged();
    return gone;
}

void HistoryService::reloadWatchlist()
{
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
    if (!isOpen()) {
        // The poll keeps the time it was taken at. Past the limit, or with no opening under way,
        // it is dropped.
        if (m_opening && m_db.recording() && m_waitingPolls.size() < kMaxWaitingPolls)
            m_waitingPolls.append(poll);
        return {};
    }
    // Recording switched off stops only the storing; the watchlist is still checked below.
    if (m_db.recording())
        m_db.recordPoll(poll);
    QList<WatchHit> hits;
    QSet<QString> matched;
    for (const history::WatchMatch& match : history::MatchWatchlist(m_watchlist, players)) {
        const history::WatchEntry& entry = m_watchlist.at(match.entry);
        const history::SeenPlayer& player = players.at(match.player);
        const QString name = history::CleanName(player.name);
        // The key joins entry and player, so an entry that matches two players has a separate
        // arrival for each.
        const QString key =
            QString::number(entry.id) + QLatin1Char('/') + history::FoldedName(name);
        matched.insert(key);
        // A server without an earlier poll has an empty set here, so its first matches all count
        // as arrived.
        WatchHit hit{match.player, entry, !m_matched.value(server).contains(key)};
        if (hit.arrived)
            notifyArrival(server, name, player.address, entry.note);
        hits.append(hit);
    }
    // Replaced only after the loop, which compares with the previous poll. An empty set is stored
    // too, so a player who leaves and comes back is announced again.
    m_matched.insert(server, matched);
    return hits;
}

void HistoryService::notifyArrival(const QByteArray& server, const QString& name,
                                   const QByteArray& address, const QString& note)
{
    const QString text = WatchAlertText(server, name, address, note);
    // If the callback runs after this service is gone, the guarded pointer is null and nothing is
    // emitted.
    ShowDesktopNotification(QStringLiteral("Watched player"), text,
                            [self = QPointer<HistoryService>(this), text] {
                                if (self)
                                    emit self->notificationUnavailable(text);
                            });
    if (m_sound)
        PlayWaveResource(kWatchSound);
    emit watchedPlayerArrived(server, name, address, note);
}

} // namespace ot::ui
