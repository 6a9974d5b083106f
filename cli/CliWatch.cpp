// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliWatch.h"

#include "CliRun.h"
#include "CliTarget.h"
#include "CliText.h"
#include "WatchPoller.h"

#include "base/IntegerConversion.h"
#include "core/ServerAddress.h"
#include "core/ServerStatus.h"
#include "core/WatchedServers.h"
#include "history/HistoryRecorder.h"
#include "history/PlayerHistory.h"
#include "history/WatcherMark.h"
#include "platform/OwnerOnlyFiles.h"
#include "platform/StopSignals.h"
#include "protocol/Packets.h"
#include "protocol/ServerBudget.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "storage/Records.h"
#include "watch/EventDetector.h"
#include "watch/EventLog.h"
#include "watch/MetricsEndpoint.h"
#include "watch/WatchMetrics.h"
#include "watch/WebhookQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace ot::cli {

namespace {

// Runs a long-lived watcher over a set of servers. Each poll's outcome goes through that server's
// poller to the event detector, and the events it gives are counted, written to the events file
// and handed to the webhooks; answered polls also go to the player history when it is open.
// RunWatch prepares signals and the password key, then start has to succeed before the event loop
// runs. A reload exchanges the server list in place, and stop ends in finish, which takes
// everything down once. Argument parsing and the key export stand beside the watcher and share
// only its messages on stderr.
void Say(const QString& text)
{
    const QByteArray line = CliErrorLine(text);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString Latin1(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

// A number option's value within its bounds.
QString SetNumber(const QByteArray& name, const QByteArray& value, int low, int high, int* out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // toInt reports overflow through `ok` as well, so 99999999999 is refused rather than wrapped.
    // On a refusal `out` keeps its value; an empty return means success, which lets the parser
    // assign the result straight to its error.
    if (!ok || n < low || n > high)
        return QStringLiteral("%1 takes a whole number from %2 to %3, not '%4'")
            .arg(Latin1(name))
            .arg(low)
            .arg(high)
            .arg(Latin1(value));
    *out = n;
    return {};
}

using Poller = std::shared_ptr<WatchPoller>;

// The watcher's run: each watched server is a viewer of the core's watched
// server object (polled every period, the first polls spread over half of
// it), its poller keeps what the events need, and what each poll tells is
// recorded and said.
class Watcher final : public QObject
{
public:
    explicit Watcher(WatchOptions options) : m_options(std::move(options)) {}
    // Also cleans up after a start that failed half way, since RunWatch then returns and destroys
    // the watcher. After a stop this does nothing more.
    ~Watcher() override { finish(); }

    bool start(QString* error);
    void stop();
    void reload();

private:
    bool readConfiguration(QString* error);
    QList<Poller> readServers(QString* error);
    void readWatchlist();
    // Makes `poller`'s server watched, its first poll `firstPollMs` from now.
    bool attach(const Poller& poller, int firstPollMs, QString* error);
    void detach(const Poller& poller);
    void answered(const Poller& poller, const ServerStatus& status);
    void unanswered(const Poller& poller);
    void apply(const Poller& poller, const ServerStatus& status);
    void tell(const QList<watch::WatchEvent>& events);
    void slotListAnswer(WatchPoller& poller, const CommandExchange& exchange);
    QByteArray metricsPage() const;
    void finish();

    WatchOptions m_options;
    QString m_programDir;
    QString m_historyPath;
    ProgramSettings m_settings;
    // Shared pointers, because the signal connections and a pending slot list callback hold the
    // poller too: one dropped by a reload lives until the last of them lets go.
    QList<Poller> m_pollers;
    WatchedServers m_watched{ServerBudgetRegistry::processDefault()};
    // Has an entry only while the poller is attached: attach inserts it, detach takes it out. The
    // objects come from m_watched and go back to it through release, so they are not deleted here.
    QHash<const WatchPoller*, WatchedServer*> m_servers;
    // Once set, late answers and slot list replies are dropped, as the history and the events file
    // are closed by then.
    bool m_finished = false;
    bool m_started = false; // the servers are attached: a reload attaches new ones itself
    watch::EventDetector m_detector;
    watch::EventLog m_events;
    // Events lost since the last write that worked; 0 means that no outage has been reported.
    quint64 m_eventsLost = 0;
    watch::EventCounts m_counts;
    // In the order of the options' addresses; the metrics page lists its failure counts in the
    // same order.
    std::vector<std::unique_ptr<watch::WebhookQueue>> m_webhooks;
    std::unique_ptr<watch::MetricsEndpoint> m_metrics;
    history::HistoryRecorder m_recorder;
    history::WatcherMark m_mark;
    // Set once the history is open. It gates both the recording of polls and the reading of the
    // watchlist on a reload.
    bool m_recording = false;
};

// Sets up the outputs first, then the configuration, the history and at last the polls, so the
// first answer finds everything in place. An output that was asked for but cannot be used fails
// the start; a history that cannot be opened does not.
bool Watcher::start(QString* error)
{
    m_programDir = ProgramFolder();
    m_historyPath = history::HistoryFilePath(m_programDir);
    if (m_options.eventsFile && !m_events.open(*m_options.eventsFile, error))
        return false;

    QByteArray secret;
    if (m_options.webhookSecretFile) {
        const std::optional<QByteArray> read =
            watch::ReadWebhookSecret(*m_options.webhookSecretFile, error);
        if (!read)
            return false;
        secret = *read;
    }
    if (!m_options.webhooks.isEmpty()) {
        const QString spool = QDir(m_programDir).filePath(QStringLiteral("WebhookSpool"));
        if (!MakeOwnerOnlyFolder(spool)) {
            *error = QStringLiteral("Cannot create %1").arg(spool);
            return false;
        }
        for (const QUrl& url : m_options.webhooks) {
            watch::WebhookConfig config{
                url, m_options.webhookFormat, secret,
                watch::WebhookSpoolPath(spool, url, m_options.webhookFormat)};
            auto queue = std::make_unique<watch::WebhookQueue>(config);
            connect(queue.get(), &watch::WebhookQueue::outageBegan, this,
                    [](const QString& webhook, const QString& why) {
                        Say(QStringLiteral("Webhook %1 fails: %2 (posts kept, tried again)")
                                .arg(webhook, why));
                    });
            connect(queue.get(), &watch::WebhookQueue::outageEnded, this,
                    [](const QString& webhook, int failed, int dropped, int waiting) {
                        Say(QStringLiteral("Webhook %1 delivers again after %2 failed attempts "
                                           "(%3 posts dropped, %4 waiting)")
                                .arg(webhook)
                                .arg(failed)
                                .arg(dropped)
                                .arg(waiting));
                    });
            m_webhooks.push_back(std::move(queue));
        }
    }
    if (m_options.metrics) {
        const std::optional<watch::ListenAddress> where =
            watch::ParseListenAddress(*m_options.metrics, error);
        if (!where)
            return false;
        // The endpoint gets a function instead of a finished page, so the numbers are those of the
        // moment it is called.
        m_metrics = watch::MakeMetricsEndpoint([this] { return metricsPage(); }, error);
        if (!m_metrics || !m_metrics->start(*where, error))
            return false;
    }

    // m_recording and m_started are still false here, so this first call neither reads the
    // watchlist nor attaches a server; both follow below.
    if (!readConfiguration(error))
        return false;

    // The history: the windows' own store, through the same recorder.
    connect(&m_recorder, &history::HistoryRecorder::failing, this, [](const QString& why) {
        Say(QStringLiteral("The player history cannot be written: %1 (polls kept)").arg(why));
    });
    connect(&m_recorder, &history::HistoryRecorder::recovered, this,
            [] { Say(QStringLiteral("The player history is written again")); });
    // Comes after the configuration, which supplies historyDays and has already given the recorder
    // its recording switch and size limit.
    m_recorder.open(m_historyPath, m_settings.historyDays, true);
    if (m_recorder.isOpen()) {
        QString markError;
        // A mark that cannot be taken is only reported; the recording goes on without it.
        if (!m_mark.take(m_historyPath, &markError))
            Say(markError);
        m_recording = true;
        readWatchlist();
    } else {
        Say(QStringLiteral("No player history this run: %1 cannot be opened").arg(m_historyPath));
    }

    m_started = true;
    // The first polls spread over half a period, as the overview's.
    for (qsizetype i = 0; i < m_pollers.size(); ++i) {
        // With a period of 30 s and three servers, 15000 * i / 3 puts the first polls at 0, 5 and
        // 10 s. As i stays below the size, half a period is never reached. The product is taken in
        // 64 bits, so a long list cannot overflow it.
        const int firstPollMs =
            static_cast<int>(qint64(m_options.periodMs / 2) * i / m_pollers.size());
        if (!attach(m_pollers[i], firstPollMs, error))
            return false;
    }
    Say(QStringLiteral("Watching %1 servers every %2 s")
            .arg(m_pollers.size())
            .arg(double(m_options.periodMs) / 1000.0));
    return true;
}

// Serves both the start and a reload. It builds a full new list of pollers, puts the old poller
// back wherever nothing about the server changed, and attaches or detaches only the differences.
bool Watcher::readConfiguration(QString* error)
{
    m_settings = LoadProgramSettings();
    m_recorder.setRecording(m_settings.recordPlayers);
    m_recorder.setMaxBytes(qint64(m_settings.historyMaxMb) * 1024 * 1024);
    m_watched.setReadTimeout(m_options.timeoutMs.value_or(m_settings.receiveTimeoutMs));
    QList<Poller> pollers = readServers(error);
    // Failure is judged by the text and not by the list, so `error` has to be empty on entry. The
    // settings above are in force by now even if the servers cannot be read.
    if (!error->isEmpty())
        return false;
    // A server still watched keeps its state; one gone is forgotten.
    QList<Poller> kept;
    for (Poller& p : pollers) {
        // The password is part of the match because a poller keeps the one it was made with: a
        // changed rcon password needs a new poller.
        const auto old = std::find_if(m_pollers.begin(), m_pollers.end(), [&](const Poller& o) {
            return o->server().address == p->server().address &&
                   o->server().name == p->server().name && o->rconPassword() == p->rconPassword();
        });
        kept.append(old == m_pollers.end() ? p : *old);
    }
    for (const Poller& o : m_pollers) {
        // Forgetting goes by address alone. A server that was renamed or got a new password has
        // its poller replaced, but the detector keeps what it knows of that address, so the change
        // does not make it look like a new server.
        const bool stays = std::any_of(kept.begin(), kept.end(), [&](const Poller& p) {
            return p->server().address == o->server().address;
        });
        if (!stays)
            m_detector.forget(o->server().address);
        if (!kept.contains(o))
            detach(o);
    }
    // A server newly stored is polled from now on (the first start attaches
    // every server once the rest is set up).
    if (m_started) {
        // Pollers taken over from the old list are still in m_servers and are passed over, so a
        // reload does not disturb their timing.
        for (const Poller& p : kept)
            if (!m_servers.contains(p.get()) && !attach(p, 0, error))
                return false;
    }
    m_pollers = kept;
    if (m_recording)
        readWatchlist();
    return true;
}

// Makes fresh pollers from the stored list or the given targets and leaves m_pollers alone, so the
// caller can still keep the old ones. A failure is an empty list with `error` set.
QList<Poller> Watcher::readServers(QString* error)
{
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list = ReadServerList(path);
    QList<Poller> pollers;
    const auto add = [&pollers](const QByteArray& name, const QByteArray& host,
                                const QByteArray& port, const QByteArray& rcon) {
        pollers.append(std::make_shared<WatchPoller>(
            watch::EventServer{name, AddressTextOf(host, port)}, host, port, rcon));
    };
    // With targets given and no server file at all, the run goes on, so HOST:PORT works in a
    // folder without stored servers. A file that exists but cannot be read is an error even then,
    // since a target might be a name in it.
    if (!list.ok() && (m_options.targets.isEmpty() || QFile::exists(path))) {
        *error = list.error;
        return {};
    }
    // Only reported: these servers are still watched.
    const QByteArrayList lost = list.lostPasswordServers();
    if (!lost.isEmpty())
        Say(QStringLiteral("The stored rcon password of %1 cannot be read: no slot lists there. %2")
                .arg(Latin1(lost.join(", ")), PasswordProtection::keyProblem()));
    if (m_options.targets.isEmpty()) {
        if (list.servers.isEmpty()) {
            *error = QStringLiteral("No stored servers in %1").arg(path);
            return {};
        }
        for (const ServerRecord& r : list.servers)
            add(r.ServerName, r.IP, r.Port, r.RconPass);
        return pollers;
    }
    for (const QByteArray& given : m_options.targets) {
        QString shared;
        // A stored name wins over an address. On null, `shared` decides: empty means that no
        // server has the name and the text is tried as HOST:PORT; otherwise several have it, and
        // the whole reading fails rather than picking one.
        if (const ServerRecord* r = FindStoredServer(list.servers, given, &shared)) {
            add(r->ServerName, r->IP, r->Port, r->RconPass);
            continue;
        }
        if (!shared.isEmpty()) {
            *error = shared;
            return {};
        }
        const CliTarget target = ResolveTarget(given);
        if (!target.error.isEmpty()) {
            *error = QStringLiteral("'%1' is no stored server and not HOST:PORT: %2")
                         .arg(Latin1(given), target.error);
            return {};
        }
        // A bare address is named by the text as it was typed and has an empty rcon password.
        add(given, target.host, target.port, {});
    }
    return pollers;
}

// Uses a reader of its own that lasts only for this call. If the file cannot be opened, the
// detector keeps the watchlist it had.
void Watcher::readWatchlist()
{
    history::PlayerHistory reader;
    if (reader.openForReading(m_historyPath).ok())
        m_detector.setWatchlist(reader.watchlist());
}

// Takes in the settings, the servers and the watchlist again. The events file, webhooks, metrics
// address and period come from the command line and stay as they were at the start. If the list
// cannot be read, no server is attached or detached.
void Watcher::reload()
{
    QString error;
    if (!readConfiguration(&error)) {
        Say(QStringLiteral("Kept the servers watched: %1").arg(error));
        return;
    }
    Say(QStringLiteral("Read the server list again: watching %1 servers").arg(m_pollers.size()));
}

bool Watcher::attach(const Poller& poller, int firstPollMs, QString* error)
{
    // The record carries no rcon password; that stays with the poller and is handed over with each
    // slot list request.
    ServerRecord record;
    record.ServerName = poller->server().name;
    record.IP = poller->host();
    record.Port = poller->port();
    WatchedServer* server = m_watched.watch(record, this, m_options.periodMs, firstPollMs, error);
    if (!server)
        return false;
    m_servers.insert(poller.get(), server);
    // The watcher is the receiver of all three connections, which lets detach cut them with a
    // single disconnect.
    connect(server, &WatchedServer::answered, this,
            [this, poller](const ServerStatus& status) { answered(poller, status); });
    connect(server, &WatchedServer::unanswered, this, [this, poller] { unanswered(poller); });
    // Not asked (the name cannot be looked up) is not answered either.
    connect(server, &WatchedServer::pollFailed, this, [this, poller] { unanswered(poller); });
    return true;
}

// A poller that is not attached is passed over; finish relies on this when the start failed before
// every server was attached.
void Watcher::detach(const Poller& poller)
{
    WatchedServer* server = m_servers.take(poller.get());
    if (!server)
        return;
    // The signals are cut before the release, so nothing the object emits from here on reaches the
    // dropped poller.
    server->disconnect(this);
    m_watched.release(server, this);
}

// Updates the poller with the answer, then either applies the poll at once or first asks for the
// slot list and applies it when the reply is in.
void Watcher::answered(const Poller& poller, const ServerStatus& status)
{
    if (m_finished)
        return;
    WatchedServer* server = m_servers.value(poller.get());
    // Milliseconds times 1000000 gives nanoseconds: 42 ms becomes 42000000. The 64-bit cast is
    // needed because an int would overflow from 2148 ms on. -1 stands for no measured ping.
    poller->answered(status,
                     server && server->pingMs() >= 0 ? qint64(server->pingMs()) * 1000000 : -1,
                     QDateTime::currentDateTimeUtc());
    // The slot list is read at the first answer, every few periods, and at
    // once when someone came or took a new name since it was read, so the
    // reading names their slot and address; the poll is told after it.
    const bool due = poller->nextPeriod(m_options.slotListEvery);
    if (server && poller->readsSlotList() && (due || poller->slotListStale(status))) {
        // An empty return means that the request was taken and the callback applies the poll. A
        // refusal falls through to the apply below, so the poll is told without a fresh slot list
        // and not twice.
        const QString refused = server->sendBackground(
            ConnectionMode::Rcon, poller->rconPassword(), poller->slotListCommand(),
            [this, poller, status](const CommandExchange& exchange) {
                // The reply may arrive after finish, when there is nothing left to write to.
                if (m_finished)
                    return;
                slotListAnswer(*poller, exchange);
                // Runs whether or not the slot list could be read: a failed exchange must not cost
                // the poll.
                apply(poller, status);
            });
        if (refused.isEmpty())
            return;
    }
    apply(poller, status);
}

void Watcher::slotListAnswer(WatchPoller& poller, const CommandExchange& exchange)
{
    // A failed exchange or an empty reply says nothing about the password, so it passes without a
    // message.
    if (!exchange.error.isEmpty() || exchange.reply.isEmpty())
        return;
    if (!poller.takeSlotList(exchange.reply))
        Say(QStringLiteral("%1 does not give its slot list (rcon password refused?): "
                           "its players are told without slots and addresses")
                .arg(Latin1(poller.server().name)));
}

void Watcher::apply(const Poller& poller, const ServerStatus& status)
{
    // Taken once, so the history and the events carry the same time. After a slot list request it
    // is the time of that reply, which is later than the status answer.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const watch::ServerReading reading = poller->reading(status);
    if (m_recording) {
        history::PollRecord record;
        record.server = {poller->host(), poller->port().toUShort()};
        record.time = now;
        record.periodMs = m_options.periodMs;
        // The same reading feeds the history and the detector, so both see the same players.
        record.players = reading.players;
        m_recorder.record(std::move(record));
    }
    tell(m_detector.apply(poller->server(), reading, now));
}

// Reached both when a server stays silent and when it could not be asked. Nothing is recorded in
// the history for such a poll; only the detector hears of it.
void Watcher::unanswered(const Poller& poller)
{
    if (m_finished)
        return;
    poller->silent();
    tell(m_detector.apply(poller->server(), watch::ServerReading::unanswered(),
                          QDateTime::currentDateTimeUtc()));
}

void Watcher::tell(const QList<watch::WatchEvent>& events)
{
    for (const watch::WatchEvent& event : events) {
        // Counted before any delivery, so the metrics include events that the file or a webhook
        // misses.
        m_counts.count(event.kind);
        if (m_events.isOpen()) {
            // Reports an outage once at each end. If three writes fail and the fourth works, the
            // first failure gives a message, the next two only count, and the fourth reports 3
            // events lost and resets the count. Lost events are not written later.
            if (m_events.write(event)) {
                if (m_eventsLost > 0) {
                    Say(QStringLiteral("The events file is written again (%1 events lost)")
                            .arg(m_eventsLost));
                    m_eventsLost = 0;
                }
            } else if (m_eventsLost++ == 0) {
                Say(QStringLiteral("The events file cannot be written"));
            }
        }
        // Independent of the events file: a webhook gets the event even if the write above failed.
        for (const auto& queue : m_webhooks)
            queue->post(event);
    }
}

QByteArray Watcher::metricsPage() const
{
    // One time for the whole page, so the servers' values are comparable with each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<watch::WatchedServerMetrics> servers;
    for (const Poller& p : m_pollers)
        servers.append(p->metrics(now));
    QList<quint64> failures;
    for (const auto& queue : m_webhooks)
        failures.append(queue->failures());
    return watch::WatchMetricsText(servers, m_counts, failures);
}

// Finishes before it asks the event loop to end, so the outputs are closed by the time exec
// returns to RunWatch.
void Watcher::stop()
{
    finish();
    QCoreApplication::exit(0);
}

void Watcher::finish()
{
    if (m_finished)
        return;
    // Set before the detaches, so that a callback arriving while they run already finds the
    // watcher finished.
    m_finished = true;
    // No poll goes out from here on.
    for (const Poller& p : std::as_const(m_pollers))
        detach(p);
    // The polls kept are written; the posts not yet delivered stay on their
    // spools for the next run.
    m_recorder.close();
    m_webhooks.clear();
    m_events.close();
    // Released after the recorder is closed, so the mark still stands during the last writes to
    // the history.
    m_mark.release();
}

} // namespace

// Returns the exit code: 0 once the key is written, 1 for wrong arguments or a failed export.
// Arguments are checked in full before the program folder is changed or a file is written.
int RunWatchKey(const QByteArrayList& args)
{
    QString to;
    QString programDir;
    bool exportAsked = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        if (a == "watch-key")
            continue;
        if (a == "export") {
            exportAsked = true;
        } else if ((a == "--to" || a == "--program-dir") && i + 1 < args.size()) {
            (a == "--to" ? to : programDir) = QFile::decodeName(args[++i]);
        } else {
            // An option without its value ends here too: with --to as the last argument, the test
            // for i + 1 above fails.
            Say(QStringLiteral("watch-key export --to FILE: '%1' is not known").arg(Latin1(a)));
            return 1;
        }
    }
    if (!exportAsked || to.isEmpty()) {
        Say(QStringLiteral("watch-key export --to FILE"));
        return 1;
    }
    if (!programDir.isEmpty())
        SetProgramFolder(programDir);
    QString error;
    if (!PasswordProtection::exportKey(to, &error)) {
        Say(error);
        return 1;
    }
    Say(QStringLiteral("The password key is in %1, for its owner alone. Whoever can read it can "
                       "read every stored password: keep it only where a watcher needs it.")
            .arg(to));
    return 0;
}

// Decides by the first word that is neither one of these two options nor its value. For "--timeout
// 500 watch" the index skips 500 and finds watch; "--target watch" gives false, because --target
// itself is that first word.
bool IsWatchAction(const QByteArrayList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        if (a == "--program-dir" || a == "--timeout") {
            ++i;
            continue;
        }
        return a == "watch" || a == "watch-key";
    }
    return false;
}

// Stops at the first error or at a request for help. The options may then be half filled, so they
// count only if `error` is empty and `help` is false.
WatchParseResult ParseWatchArguments(const QByteArrayList& args)
{
    WatchParseResult result;
    WatchOptions& o = result.options;
    bool all = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& a = args[i];
        if (a == "watch")
            continue;
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
        if (a == "--all") {
            all = true;
            continue;
        }
        // In builds without the test hooks, --test-period-ms is missing from this list and is
        // refused as unknown, so its branch further down is not reached.
        static const QByteArrayList withValue = {
            "--program-dir",    "--timeout",  "--target",          "--period",
            "--events",         "--webhook",  "--webhook-format",  "--webhook-secret-file",
            "--metrics",        "--key-file", "--slot-list-every",
#ifdef OT_TEST_HOOKS
            "--test-period-ms",
#endif
        };
        if (!withValue.contains(a)) {
            result.error = QStringLiteral("watch does not know '%1'").arg(Latin1(a));
            return result;
        }
        // An empty value counts as a missing one.
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            result.error = QStringLiteral("%1 needs a value").arg(Latin1(a));
            return result;
        }
        // Stepping over the value here lets a target be named "watch" or "--all" without being
        // read as a word of its own.
        const QByteArray v = args[++i];
        const QString file = QFile::decodeName(v);
        // Refers to the result's own error, so each branch only assigns it and the one check after
        // the chain returns it.
        QString& error = result.error;
        if (a == "--program-dir") {
            o.programDir = file;
        } else if (a == "--timeout") {
            int ms = 0;
            error = SetNumber(a, v, 1, 60000, &ms);
            o.timeoutMs = ms;
        } else if (a == "--target") {
            o.targets.append(v);
        } else if (a == "--period") {
            int s = 0;
            error = SetNumber(a, v, kMinWatchPeriodS, kMaxWatchPeriodS, &s);
            o.periodMs = s * 1000;
        } else if (a == "--test-period-ms") {
            // Test builds only: a period below the shortest one, so that a
            // scripted run takes seconds.
            error = SetNumber(a, v, 100, kMaxWatchPeriodS * 1000, &o.periodMs);
        } else if (a == "--slot-list-every") {
            error = SetNumber(a, v, 1, 1000, &o.slotListEvery);
        } else if (a == "--events") {
            o.eventsFile = file;
        } else if (a == "--webhook") {
            // The strict mode refuses a malformed address, where QUrl's default mode would try to
            // repair it.
            const QUrl url(QString::fromLocal8Bit(v), QUrl::StrictMode);
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
                url.host().isEmpty())
                error = QStringLiteral("--webhook takes an http:// or https:// address");
            o.webhooks.append(url);
        } else if (a == "--webhook-format") {
            if (v == "json")
                o.webhookFormat = watch::WebhookFormat::Json;
            else if (v == "discord")
                o.webhookFormat = watch::WebhookFormat::Discord;
            else
                error = QStringLiteral("--webhook-format is json or discord");
        } else if (a == "--webhook-secret-file") {
            o.webhookSecretFile = file;
        } else if (a == "--metrics") {
            o.metrics = QString::fromLocal8Bit(v);
        } else if (a == "--key-file") {
            o.keyFile = file;
        }
        if (!error.isEmpty())
            return result;
    }
    // `all` is not handed on: an empty target list already means every stored server, so "watch"
    // and "watch --all" do the same. The flag only serves to catch the contradiction.
    if (all && !o.targets.isEmpty())
        result.error = QStringLiteral("watch takes --all or --target, not both");
    else if (o.webhookSecretFile && o.webhooks.isEmpty())
        result.error = QStringLiteral("--webhook-secret-file is for --webhook");
    return result;
}

int RunWatch(const WatchOptions& options)
{
    if (!options.programDir.isEmpty())
        SetProgramFolder(options.programDir);
    StopSignals stopSignals;
    QString error;
    if (!stopSignals.install(&error)) {
        Say(error);
        return 1;
    }
    // The stored rcon passwords without a desktop session: the background
    // key the admin exported and chose to keep (or systemd's credential).
    std::optional<QString> keyFile = options.keyFile;
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    // A key file given as an option wins over the credential, and the credential counts only if
    // its file exists.
    if (!keyFile && !credentials.isEmpty() &&
        QFile::exists(QDir(credentials).filePath(QLatin1String(kWatchKeyCredential))))
        keyFile = QDir(credentials).filePath(QLatin1String(kWatchKeyCredential));
    // Has to come before start, which reads the stored passwords. Having no key file is no error,
    // but one that is named and cannot be used ends the run.
    if (keyFile && !PasswordProtection::useBackgroundKey(*keyFile, &error)) {
        Say(error);
        return 1;
    }
    Watcher watcher(options);
    QObject::connect(&stopSignals, &StopSignals::stopAsked, &watcher,
                     [&watcher] { watcher.stop(); });
    QObject::connect(&stopSignals, &StopSignals::reloadAsked, &watcher,
                     [&watcher] { watcher.reload(); });
    if (!watcher.start(&error)) {
        Say(error);
        return 1;
    }
    // Runs until stop asks the loop to end; by then finish has closed the outputs, so the message
    // below comes last.
    const int code = QCoreApplication::exec();
    Say(QStringLiteral("Stopped"));
    return code;
}

} // namespace ot::cli
