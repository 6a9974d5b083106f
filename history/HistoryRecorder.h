// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlayerHistory.h"

#include "base/CommandAudit.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QThread;

namespace ot::history {

class RecorderWorker;

// The player history's writer and reader on a thread of its own, with a
// connection of its own. Polls handed to record() are kept here and
// written together, every poll gathered in one period in one transaction,
// so the thread that hands them over never waits for the database. A
// database that is busy (another program holds a write lock) or fails
// keeps the polls: up to kMaxPendingPolls of them, the oldest dropped
// first beyond that, and they are written when it frees. The searches run
// on the same thread and answer by signal. While it is open it is the
// process's audit sink: each sent command's record is written on its
// thread, one insert each.
class HistoryRecorder final : public QObject, public CommandAuditSink
{
    Q_OBJECT
public:
    // Polls kept while the database cannot take them: at 500 servers polled
    // every 2.5 s, more than a minute and a half; at one server, hours.
    static constexpr int kMaxPendingPolls = 20000;
    // A write failing this long is a failure that lasts: said once.
    static constexpr int kLastingFailureMs = 5000;
    // How soon a failed write is tried again.
    static constexpr int kRetryMs = 1000;
    static constexpr int kMaxBatchMs = 2500;

    explicit HistoryRecorder(QObject* parent = nullptr);
    ~HistoryRecorder() override;
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Opens (checks, migrates) the database at `path` on the recorder's
    // thread and purges what is older than `retentionDays` (none when 0 or
    // less); opened() answers. With `wait` the call returns once it is open.
    void open(const QString& path, int retentionDays, bool wait = false);
    // Writes what is kept (one try) and closes the database; waits for the
    // thread's current step, at most the database's busy time-out.
    void close();
    bool isOpen() const { return m_open; }
    bool isOpening() const { return m_opening; }

    // Off: polls are dropped here; everything stays readable.
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }

    // Keeps one poll for the next write. Cheap: it never touches the
    // database. Polls handed over before the database is open are kept too.
    void record(PollRecord poll);
    // How long polls are gathered before they go in one transaction; by
    // default the period of the first poll of the batch, at most
    // kMaxBatchMs (a window polling once a minute is not left a minute
    // behind).
    void setBatchInterval(int ms) { m_batchMs = ms; }
    // Writes what is kept now instead of at the end of the period.
    void flush();
    // Polls handed over and not yet written.
    int pendingPolls() const;
    // In place of kMaxPendingPolls and kLastingFailureMs.
    void setMaxPendingPolls(int polls) { m_maxPending = polls; }
    void setLastingFailureMs(int ms) { m_lastingFailureMs = ms; }

    // The most the database may hold (0: no bound): past it the oldest
    // sightings are deleted after a write, down to nine tenths of it.
    void setMaxBytes(qint64 bytes);
    // The most pages SQLite lets the file grow to (0: its own bound), from
    // the next write on: a database that reaches it is full.
    void setPageLimit(int pages);

    // One record of the audit log, written on the recorder's thread (after
    // the opening, when it is still under way); dropped when closed.
    void audit(const AuditedCommand& command) override;

    // Each answers once, by the signal of its name, with the number returned.
    quint64 search(const HistoryQuery& query);
    quint64 alsoSeenAs(const Sighting& sighting);
    quint64 purge(const QDateTime& now, int retentionDays);
    // Every sighting of the name and, when not empty, of the address.
    quint64 forget(const QString& name, const QByteArray& address);

signals:
    void opened(const ot::history::HistoryOpenResult& result, int purged);
    // A transaction of `polls` polls was committed.
    void written(int polls);
    // Writing has failed for kLastingFailureMs, or polls had to be dropped:
    // said once until a write succeeds again.
    void failing(const QString& error);
    void recovered();
    // The size bound was reached and `sightings` of the oldest were deleted.
    void trimmed(int sightings);
    void searched(quint64 number, const QList<ot::history::Sighting>& sightings);
    void alsoSeen(quint64 number, const ot::history::AlsoSeenAs& also);
    void purged(quint64 number, int sightings);
    void forgotten(quint64 number, int sightings);

private:
    friend class RecorderWorker;
    void wake();
    void onWriteFailed(const QString& error);
    void onWritten(int polls);
    // Puts polls that could not be written back in front of the newer ones.
    void giveBack(QList<PollRecord> polls);
    QList<PollRecord> takePending();

    QThread* m_thread = nullptr;
    RecorderWorker* m_worker = nullptr;
    QTimer m_batch;
    int m_batchMs = 0;
    int m_lastingFailureMs = kLastingFailureMs;
    qint64 m_maxBytes = 0;
    bool m_open = false;
    bool m_opening = false;
    bool m_recording = true;
    quint64 m_next = 0;
    // Moves on at every close: an answer of an earlier opening is ignored.
    quint64 m_generation = 0;

    // Shared with the worker.
    mutable QMutex m_mutex;
    QList<PollRecord> m_pending;
    int m_dropped = 0;
    int m_maxPending = kMaxPendingPolls;
    bool m_wakeQueued = false;

    // The window thread's view of the failures.
    QDateTime m_failingSince;
    bool m_told = false;
};

} // namespace ot::history
