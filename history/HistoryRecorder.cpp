// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryRecorder.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>

namespace ot::history {

// The part that lives on the recorder's thread: the connection and every
// statement run on it.
class RecorderWorker final : public QObject
{
    Q_OBJECT
public:
    // Built on the recorder's thread and moved afterwards. The timer has the worker as its parent
    // so that it moves along; a timer left behind could not be started from the worker's thread.
    explicit RecorderWorker(HistoryRecorder& owner) : m_owner(owner), m_retry(this)
    {
        m_retry.setSingleShot(true);
        m_retry.setInterval(HistoryRecorder::kRetryMs);
        connect(&m_retry, &QTimer::timeout, this, &RecorderWorker::writePending);
    }

    struct Opened
    {
        HistoryOpenResult result;
        int purged = 0;
    };

    Opened open(const QString& path, int retentionDays)
    {
        Opened out;
        out.result = m_db.open(path, true);
        if (out.result.ok() && retentionDays > 0)
            out.purged = m_db.purge(QDateTime::currentDateTimeUtc(), retentionDays);
        return out;
    }

    // Takes every waiting poll and writes them in one go; they end up either written or back in
    // the queue. Runs for a wake, for a retry and ahead of searches, purges and forgets.
    void writePending()
    {
        m_owner.m_mutex.lock();
        // Cleared before the polls are taken. Cleared afterwards, a poll arriving in between would
        // find a wake still marked as queued and ask for none, and would lie there until another
        // came.
        m_owner.m_wakeQueued = false;
        m_owner.m_mutex.unlock();
        if (!m_db.isOpen())
            return;
        QList<PollRecord> polls = m_owner.takePending();
        // Normal when a search or a retry has already taken what this wake was queued for.
        if (polls.isEmpty())
            return;
        const int count = int(polls.size());
        if (m_db.recordPolls(polls)) {
            emit written(count);
            trimIfOver();
            return;
        }
        // Given back before the signal goes out, so that onWriteFailed() already sees any polls
        // dropped for lack of room.
        m_owner.giveBack(std::move(polls));
        emit writeFailed(m_db.lastError());
        m_retry.start();
    }

    // The last write before the connection closes.
    void finish()
    {
        // Stopped here, on the timer's own thread, so no retry fires between this last write and
        // the end of the thread.
        m_retry.stop();
        if (m_db.isOpen()) {
            QList<PollRecord> polls = m_owner.takePending();
            if (!polls.isEmpty() && !m_db.recordPolls(polls))
                m_owner.giveBack(std::move(polls));
        }
        m_db.close();
    }

    void trimIfOver()
    {
        const qint64 bound = m_maxBytes.load();
        if (bound <= 0 || m_db.usedBytes() <= bound)
            return;
        // Going down to nine tenths leaves room for further writes before the next trim: a bound
        // of 1000000 bytes trims to 900000. Dividing first keeps a very large bound from
        // overflowing.
        if (const int gone = m_db.trimTo(bound / 10 * 9); gone > 0)
            emit trimmed(gone);
    }

    PlayerHistory m_db;
    // Atomic because setMaxBytes() stores it from the recorder's side while the worker may be
    // reading it.
    std::atomic<qint64> m_maxBytes{0};

signals:
    void written(int polls);
    void trimmed(int sightings);
    void writeFailed(const QString& error);

private:
    // The recorder outlives the worker: close() ends the thread and deletes the worker before the
    // recorder's members go.
    HistoryRecorder& m_owner;
    QTimer m_retry;
};

HistoryRecorder::HistoryRecorder(QObject* parent) : QObject(parent)
{
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &HistoryRecorder::wake);
}

HistoryRecorder::~HistoryRecorder()
{
    // The worker uses the recorder's mutex and queue, so its thread must have ended before they
    // are destroyed.
    close();
}

void HistoryRecorder::open(const QString& path, int retentionDays, bool wait)
{
    close();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("PlayerHistory"));
    m_worker = new RecorderWorker(*this);
    m_worker->moveToThread(m_thread);
    connect(m_worker, &RecorderWorker::written, this, &HistoryRecorder::onWritten);
    connect(m_worker, &RecorderWorker::writeFailed, this, &HistoryRecorder::onWriteFailed);
    connect(m_worker, &RecorderWorker::trimmed, this, &HistoryRecorder::trimmed);
    // Handed over before the thread starts, so the first write already knows the bound.
    m_worker->m_maxBytes = m_maxBytes;
    m_thread->start(QThread::LowPriority);
    // From here record() accepts polls, though wake() holds them until the opening has succeeded.
    m_opening = true;
    SetCommandAuditSink(this);
    RecorderWorker* worker = m_worker;
    // Tells a late answer from a current one. Opened as generation 1 and closed meanwhile, the
    // recorder is at 2 when the answer arrives, and it is ignored.
    const quint64 generation = m_generation;
    const auto done = [this, generation](const RecorderWorker::Opened& opened) {
        if (generation != m_generation)
            return;
        m_opening = false;
        m_open = opened.result.ok();
        // The polls kept while it opened go before anything asked for in
        // answer to opened().
        if (m_open)
            wake();
        emit this->opened(opened.result, opened.purged);
    };
    if (wait) {
        RecorderWorker::Opened opened;
        // The captures by reference hold only because this call blocks until the worker has run
        // it.
        QMetaObject::invokeMethod(
            worker, [&] { opened = worker->open(path, retentionDays); },
            Qt::BlockingQueuedConnection);
        done(opened);
        return;
    }
    QMetaObject::invokeMethod(
        worker,
        [this, worker, path, retentionDays, done] {
            const RecorderWorker::Opened opened = worker->open(path, retentionDays);
            // The answer goes back to the recorder's thread, since `done` changes members that
            // belong there.
            QMetaObject::invokeMethod(
                this, [done, opened] { done(opened); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HistoryRecorder::close()
{
    m_batch.stop();
    // Done first, so that no new command is sent here while the worker is being taken down.
    ClearCommandAuditSink(this);
    ++m_generation;
    if (m_thread) {
        RecorderWorker* worker = m_worker;
        // Queued behind everything already posted to the worker, so audit records and searches
        // asked for earlier still run. This is also why those calls may hold a bare worker
        // pointer.
        QMetaObject::invokeMethod(
            worker, [worker] { worker->finish(); }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        // The worker is deleted from this thread, which is allowed only once its own thread has
        // stopped.
        m_thread->wait();
        delete m_worker;
        delete m_thread;
        m_worker = nullptr;
        m_thread = nullptr;
    }
    m_open = false;
    m_opening = false;
    QMutexLocker lock(&m_mutex);
    // Polls the last write could not store are given up here and do not pass into the next
    // database.
    m_pending.clear();
    m_dropped = 0;
    m_wakeQueued = false;
    m_failingSince = {};
    m_told = false;
}

void HistoryRecorder::audit(const AuditedCommand& command)
{
    if (!m_worker)
        return;
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, command] {
            // A record that cannot be inserted is reported like a failed poll write, but is not
            // kept for another try.
            if (worker->m_db.isOpen() && !worker->m_db.recordAudit(command))
                emit worker->writeFailed(worker->m_db.lastError());
        },
        Qt::QueuedConnection);
}

void HistoryRecorder::setMaxBytes(qint64 bytes)
{
    // Kept here as well, so a later open() passes it to its new worker.
    m_maxBytes = bytes;
    if (m_worker)
        m_worker->m_maxBytes = bytes;
}

void HistoryRecorder::setPageLimit(int pages)
{
    // Unlike the byte bound, the limit is not remembered: without a worker the call has no effect
    // on a later open().
    if (!m_worker)
        return;
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, pages] {
            if (worker->m_db.isOpen())
                worker->m_db.setPageLimit(pages);
        },
        Qt::QueuedConnection);
}

void HistoryRecorder::record(PollRecord poll)
{
    if (!m_recording || (!m_open && !m_opening))
        return;
    // Worked out before the poll is moved into the queue. With no fixed interval, a period of
    // 60000 ms gives 2500 and a period of 0 gives 1.
    const int period = m_batchMs > 0 ? m_batchMs : std::clamp(poll.periodMs, 1, kMaxBatchMs);
    bool dropped = false;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append(std::move(poll));
        if (m_pending.size() > m_maxPending) {
            m_pending.removeFirst();
            ++m_dropped;
            dropped = true;
        }
    }
    // Signalled after the lock is released: a slot that calls pendingPolls() would otherwise wait
    // forever on the same mutex.
    if (dropped && !m_told) {
        m_told = true;
        emit failing(QStringLiteral("The player history cannot keep up: the oldest polls not "
                                    "yet written are being dropped"));
    }
    // A running timer is left alone, so a steady stream of polls cannot keep pushing the write
    // back.
    if (!m_batch.isActive())
        m_batch.start(period);
}

void HistoryRecorder::flush()
{
    m_batch.stop();
    wake();
}

int HistoryRecorder::pendingPolls() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pending.size());
}

void HistoryRecorder::wake()
{
    // While the database is still opening the polls just stay queued; the answer to the opening
    // calls this again.
    if (!m_open || !m_worker)
        return;
    {
        // One write asked for at a time: a worker held up by a busy
        // database finds every poll kept meanwhile at its next write.
        QMutexLocker lock(&m_mutex);
        if (m_wakeQueued || m_pending.isEmpty())
            return;
        m_wakeQueued = true;
    }
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->writePending(); }, Qt::QueuedConnection);
}

QList<PollRecord> HistoryRecorder::takePending()
{
    QMutexLocker lock(&m_mutex);
    // Emptied in one step, so the lock is not held during the database write and record() is not
    // kept waiting.
    return std::exchange(m_pending, {});
}

void HistoryRecorder::giveBack(QList<PollRecord> polls)
{
    QMutexLocker lock(&m_mutex);
    polls.append(std::move(m_pending));
    // With a limit of 20000, 19990 polls given back and 30 newer ones make 20020, so the 20 at the
    // front, the oldest, are removed.
    const qsizetype over = polls.size() - m_maxPending;
    if (over > 0) {
        polls.remove(0, over);
        m_dropped += int(over);
    }
    m_pending = std::move(polls);
}

void HistoryRecorder::onWriteFailed(const QString& error)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Keeps the time of the first failure in a row; onWritten() clears it. A busy database is thus
    // reported at the first failed try 5000 ms or more after that, by default.
    if (!m_failingSince.isValid())
        m_failingSince = now;
    int dropped = 0;
    {
        QMutexLocker lock(&m_mutex);
        dropped = m_dropped;
    }
    // Another program's lock frees by itself and is said only once it
    // lasts; a full disk or a read-only file is said at once.
    if (!m_told &&
        (dropped > 0 || !IsBusyError(error) || m_failingSince.msecsTo(now) >= m_lastingFailureMs)) {
        m_told = true;
        emit failing(error);
    }
}

void HistoryRecorder::onWritten(int polls)
{
    {
        QMutexLocker lock(&m_mutex);
        m_dropped = 0;
    }
    m_failingSince = {};
    // recovered() answers only a failure that was announced; a short lock that nobody heard of
    // ends silently.
    if (std::exchange(m_told, false))
        emit recovered();
    emit written(polls);
    // Polls that came while this write ran.
    if (!m_batch.isActive())
        wake();
}

quint64 HistoryRecorder::search(const HistoryQuery& query)
{
    // Numbers are shared by all four kinds of request, so one number never stands for two of them.
    const quint64 number = ++m_next;
    if (!m_worker) {
        // Answered all the same, after the caller has its number.
        QMetaObject::invokeMethod(
            this, [this, number] { emit searched(number, {}); }, Qt::QueuedConnection);
        return number;
    }
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, number, query] {
            // A search finds every poll handed over before it.
            worker->writePending();
            // Runs on the worker's thread; the result is copied into a second call that emits the
            // signal on the recorder's thread.
            const QList<Sighting> found = worker->m_db.search(query);
            QMetaObject::invokeMethod(
                this, [this, number, found] { emit searched(number, found); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

quint64 HistoryRecorder::alsoSeenAs(const Sighting& sighting)
{
    const quint64 number = ++m_next;
    if (!m_worker) {
        // Answered all the same, after the caller has its number.
        QMetaObject::invokeMethod(
            this, [this, number] { emit alsoSeen(number, {}); }, Qt::QueuedConnection);
        return number;
    }
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, number, sighting] {
            // Reads only what is already written: unlike search(), it does not write the waiting
            // polls first.
            const AlsoSeenAs also = worker->m_db.alsoSeenAs(sighting);
            QMetaObject::invokeMethod(
                this, [this, number, also] { emit alsoSeen(number, also); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

quint64 HistoryRecorder::purge(const QDateTime& now, int retentionDays)
{
    const quint64 number = ++m_next;
    if (!m_worker) {
        // Answered all the same, after the caller has its number.
        QMetaObject::invokeMethod(
            this, [this, number] { emit purged(number, 0); }, Qt::QueuedConnection);
        return number;
    }
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, number, now, retentionDays] {
            // What is kept goes first: a purge never races a poll it outdates.
            worker->writePending();
            const int gone = worker->m_db.purge(now, retentionDays);
            QMetaObject::invokeMethod(
                this, [this, number, gone] { emit purged(number, gone); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

quint64 HistoryRecorder::forget(const QString& name, const QByteArray& address)
{
    const quint64 number = ++m_next;
    if (!m_worker) {
        // Answered all the same, after the caller has its number.
        QMetaObject::invokeMethod(
            this, [this, number] { emit forgotten(number, 0); }, Qt::QueuedConnection);
        return number;
    }
    RecorderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [this, worker, number, name, address] {
            // A poll kept from before is written first, so it cannot bring
            // the forgotten player back.
            worker->writePending();
            // The name is forgotten in any case, the address only when one is given; the signal
            // carries the sum of both counts.
            int gone = worker->m_db.forgetName(name);
            if (!address.isEmpty())
                gone += worker->m_db.forgetAddress(address);
            QMetaObject::invokeMethod(
                this, [this, number, gone] { emit forgotten(number, gone); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return number;
}

} // namespace ot::history

#include "HistoryRecorder.moc"
