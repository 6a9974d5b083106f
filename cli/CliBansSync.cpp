// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliBansSync.h"

#include "CliAudit.h"
#include "CliJson.h"
#include "CliText.h"

#include "history/PlayerHistory.h"
#include "protocol/ExchangeAudit.h"
#include "protocol/ReplyText.h"
#include "protocol/RequestScheduler.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace ot::cli {

namespace {

// Brings the ban lists held by the game servers into line with the shared ban list. RunBansSync
// sorts the stored bans into wanted and unwanted ones for each server, then starts a Sync that
// works in rounds: reload, first read, changes, read-back, report. Each round sends to the servers
// still in play and starts the next one from its callback, so the order is fixed. The SyncServer
// records carry the state between rounds, and a failure set in one keeps that server out of the
// later rounds. The report rests on the read-back, not on the replies to the changes.
struct SyncServer
{
    QByteArray label;
    history::ServerKey key;
    QByteArray host;
    QByteArray port;
    QByteArray password;
    history::BanMethod method = history::kDefaultBanMethod;
    QList<history::BanEntry> wanted;   // in force, for this server
    QList<history::BanEntry> unwanted; // lifted or expired, for this server
    QByteArrayList listed;             // as last read back
    // The first read, kept because the read-back replaces listed; finish() needs both to tell what
    // this sync took off.
    QByteArrayList firstListed;
    QString failure; // non-empty: nothing more is sent; every ban's outcome
};

struct Outcome
{
    QByteArray server;
    QByteArray block;
    QString outcome;
    int exitCode = kExitOk;
};

// Must be held by a shared_ptr, since the rounds call shared_from_this(). The callbacks hold that
// pointer, which keeps the object alive after RunBansSync has returned.
class Sync final : public std::enable_shared_from_this<Sync>
{
public:
    using Commands = std::function<QByteArrayList(const SyncServer&)>;
    using Answers = std::function<void(SyncServer&, const QList<CommandExchange>&)>;

    RequestScheduler* scheduler = nullptr;
    CliOutput output;
    std::function<void(int)> done;
    bool json = false;
    QString programDir;
    // Not to be added to or reordered once start() has run: a waiting round finds its servers
    // again by index.
    QList<SyncServer> servers;

    // One round: each server still in play sends its commands, in order;
    // `answers` gets each server's exchanges, then `next` runs.
    void round(const Commands& commands, const Answers& answers, std::function<void()> next)
    {
        QList<ScheduledRequest> requests;
        // Keeps the commands sent beside the server's index, so the callback can pair them with
        // the results without building them again.
        QList<QPair<qsizetype, QByteArrayList>> asked;
        for (qsizetype i = 0; i < servers.size(); ++i) {
            const SyncServer& s = servers[i];
            if (!s.failure.isEmpty())
                continue;
            const QByteArrayList list = commands(s);
            if (list.isEmpty())
                continue;
            asked.append({i, list});
            for (const QByteArray& c : list)
                requests.append({s.host, s.port,
                                 BuildCommandPacket(ConnectionMode::Rcon, s.password, c), false});
        }
        // With nothing to send, the next step runs at once and the chain still reaches finish().
        if (requests.isEmpty()) {
            next();
            return;
        }
        auto self = shared_from_this();
        scheduler->start(requests, [self, asked, answers,
                                    next = std::move(next)](const QList<ScheduledResult>& results) {
            // The results come as one flat list in the order of the requests. If the first server
            // was sent two commands and the second one, results 0 and 1 belong to the first and
            // result 2 to the second. The counter must therefore move once for each command.
            qsizetype at = 0;
            for (const auto& [index, list] : asked) {
                SyncServer& s = self->servers[index];
                QList<CommandExchange> exchanges;
                for (const QByteArray& c : list) {
                    const ScheduledResult& r = results[at++];
                    CommandExchange e;
                    e.command = c;
                    e.ip = s.host;
                    e.port = s.port;
                    e.reply = r.answer;
                    e.outcome = JudgeCollectedReply(r.answer, r.cut);
                    e.offline = r.offline;
                    e.error = r.error;
                    AuditExchange(e, s.label, QStringLiteral("sync"));
                    exchanges.append(e);
                }
                // Called only for servers that were sent something, so the list holds at least one
                // exchange and the callers may use e.front().
                answers(s, exchanges);
            }
            next();
        });
    }

    // The answer of a read of the list, or the failure it shows.
    static void takeList(SyncServer& s, const CommandExchange& e)
    {
        // Silence is tested before the text is parsed. An empty reply read as an empty list would
        // make every wanted ban look absent and be sent again.
        const QByteArray cleaned = CleanReply(e.reply);
        if (e.offline || !e.error.isEmpty() || e.outcome == ReplyOutcome::Empty)
            s.failure = QStringLiteral("no answer");
        else if (IsBadPasswordAnswer(cleaned))
            s.failure = QStringLiteral("refused password");
        else
            s.listed = history::ListedBanBlocks(s.method, cleaned);
    }

    void start()
    {
        auto self = shared_from_this();
        // The engine keeps its list in a file that a restart does not load
        // again: reloaded first, so the read sees what the server holds.
        round(
            [](const SyncServer& s) {
                // An empty command list leaves the server out of this round without marking it as
                // failed.
                return s.method == history::BanMethod::EngineList ? QByteArrayList{"rehashbans"}
                                                                  : QByteArrayList{};
            },
            [](SyncServer& s, const QList<CommandExchange>& e) {
                // Only a refused password counts here. A server that gives no answer to the reload
                // stays in play, and the read that follows decides about it.
                if (IsBadPasswordAnswer(CleanReply(e.front().reply)))
                    s.failure = QStringLiteral("refused password");
            },
            [self] { self->readFirst(); });
    }

    void readFirst()
    {
        auto self = shared_from_this();
        round([](const SyncServer& s) { return QByteArrayList{history::BanListCommand(s.method)}; },
              [](SyncServer& s, const QList<CommandExchange>& e) {
                  takeList(s, e.front());
                  s.firstListed = s.listed;
              },
              [self] { self->apply(); });
    }

    void apply()
    {
        auto self = shared_from_this();
        round(
            [](const SyncServer& s) {
                // Bans already listed are not sent again. An empty add command means that this
                // kind of list cannot hold the block; finish() makes the same test and reports it.
                QByteArrayList commands;
                for (const history::BanEntry& b : s.wanted)
                    if (!s.listed.contains(b.block))
                        if (const QByteArray c = history::BanAddCommand(s.method, b.block);
                            !c.isEmpty())
                            commands.append(c);
                // The engine numbers its list from 1: removed from the end
                // first, so the numbers still to use do not move.
                QList<qsizetype> numbers;
                for (const history::BanEntry& b : s.unwanted)
                    if (const qsizetype at = s.listed.indexOf(b.block); at >= 0)
                        numbers.append(at);
                std::sort(numbers.begin(), numbers.end(), std::greater<>());
                for (const qsizetype at : numbers) {
                    if (s.method == history::BanMethod::EngineList) {
                        // List positions count from 0 and the engine's numbers from 1: blocks
                        // found at positions 1 and 3 go out as bandel 4 and then bandel 2. In the
                        // other order, the entry numbered 4 would have become number 3 before its
                        // turn.
                        commands.append("bandel " + QByteArray::number(at + 1));
                    } else {
                        // The argument is cut from the add command, after its first space, so that
                        // the removal names the address in the form in which it was added.
                        const QByteArray add = history::BanAddCommand(s.method, s.listed[at]);
                        commands.append("removeip " + add.mid(add.indexOf(' ') + 1));
                    }
                }
                return commands;
            },
            [](SyncServer& s, const QList<CommandExchange>& e) {
                // The other replies are not judged here, because the read-back shows whether a
                // change took effect.
                for (const CommandExchange& x : e)
                    if (IsBadPasswordAnswer(CleanReply(x.reply)))
                        s.failure = QStringLiteral("refused password");
            },
            [self] { self->readBack(); });
    }

    void readBack()
    {
        auto self = shared_from_this();
        round([](const SyncServer& s) { return QByteArrayList{history::BanListCommand(s.method)}; },
              [](SyncServer& s, const QList<CommandExchange>& e) { takeList(s, e.front()); },
              [self] { self->finish(); });
    }

    void finish()
    {
        // This can run inside the scheduler's own callback, so the deletion is left to the event
        // loop.
        scheduler->deleteLater();
        QList<Outcome> outcomes;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        history::PlayerHistory store;
        const QString path = history::HistoryFilePath(programDir);
        // If the store cannot be opened, the outcomes are still printed and a message says that
        // they were not kept; the exit code does not change for it.
        const bool keep = store.open(path, false, false).ok();
        for (const SyncServer& s : std::as_const(servers)) {
            const auto add = [&](const history::BanEntry& b, const QString& outcome, int code) {
                outcomes.append({s.label, b.block, outcome, code});
                if (keep)
                    store.setBanOutcome(b.id, s.key, outcome, now);
            };
            // The code is chosen by comparing the failure text, so these strings must stay equal
            // to those set in the rounds. Any other text, such as the one for a missing password,
            // gives kExitIncomplete.
            const int failureCode = s.failure == QStringLiteral("refused password")
                                        ? kExitBadPassword
                                    : s.failure == QStringLiteral("no answer") ? kExitNoAnswer
                                                                               : kExitIncomplete;
            for (const history::BanEntry& b : s.wanted) {
                // The failure comes first, since after a failed read-back listed still holds the
                // earlier read and proves nothing.
                if (!s.failure.isEmpty())
                    add(b, s.failure, failureCode);
                else if (history::BanAddCommand(s.method, b.block).isEmpty())
                    add(b, QStringLiteral("not possible on this server's list (whole octets only)"),
                        kExitError);
                else if (s.listed.contains(b.block))
                    add(b, QStringLiteral("verified"), kExitOk);
                else
                    add(b, QStringLiteral("not found on read-back"), kExitError);
            }
            // A lifted ban is said when this sync took it off (or could not).
            for (const history::BanEntry& b : s.unwanted) {
                if (!s.firstListed.contains(b.block))
                    continue;
                if (!s.failure.isEmpty())
                    add(b, s.failure, failureCode);
                else if (s.listed.contains(b.block))
                    add(b, QStringLiteral("still listed on read-back"), kExitError);
                else
                    add(b, QStringLiteral("lifted"), kExitOk);
            }
        }
        int exitCode = kExitOk;
        QJsonArray array;
        QByteArray text;
        for (const Outcome& o : std::as_const(outcomes)) {
            // The run ends with the worst code among all outcomes, and with kExitOk when there are
            // none.
            exitCode = WorseExitCode(exitCode, o.exitCode);
            array.append(QJsonObject{{QStringLiteral("server"), JsonText(o.server)},
                                     {QStringLiteral("block"), JsonText(o.block)},
                                     {QStringLiteral("outcome"), o.outcome}});
            text += TextValue(o.server) + '\t' + o.block + '\t' + o.outcome.toLatin1() + '\n';
        }
        if (!keep)
            output.err(CliErrorLine(QStringLiteral("The outcomes could not be kept in %1")
                                        .arg(QDir::toNativeSeparators(path))));
        if (json)
            output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                             {QStringLiteral("outcomes"), array}}));
        else
            output.out(text);
        done(exitCode);
    }
};

} // namespace

void RunBansSync(QObject* parent, const CliRequest& request, const QString& programDir,
                 int readTimeout, int answerSilence, const CliOutput& output,
                 std::function<void(int)> done)
{
    auto sync = std::make_shared<Sync>();
    sync->output = output;
    sync->done = std::move(done);
    sync->programDir = programDir;
    sync->json = request.json || request.banWords.contains("--json");
    // Reports through done as well, so the caller hears of the end exactly as it does after a full
    // sync. It holds references to locals and is for use within this call only.
    const auto fail = [&](const QString& error) {
        output.err(CliErrorLine(error));
        if (sync->json)
            output.out(JsonErrorDocument(error));
        sync->done(kExitError);
    };
    // The first word is the verb itself.
    for (const QByteArray& w : request.banWords.mid(1))
        if (w != "--json")
            return fail(QStringLiteral("bans sync takes no other words, not '%1'")
                            .arg(QString::fromLatin1(w)));

    const QString path = history::HistoryFilePath(programDir);
    history::PlayerHistory store;
    const history::HistoryOpenResult opened = store.open(path, false, false);
    if (!opened.ok())
        return fail(QStringLiteral("The ban list %1 cannot be used: %2")
                        .arg(QDir::toNativeSeparators(path), opened.error));
    const QList<history::BanEntry> bans = store.bans();
    const QString listPath = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list = ReadServerList(listPath);
    if (!list.ok())
        return fail(list.error);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Outcome> skipped;
    for (const ServerRecord& r : list.servers) {
        SyncServer s;
        s.label = r.ServerName;
        s.key = {r.IP, quint16(r.Port.toUInt())};
        s.host = r.IP;
        s.port = r.Port;
        s.password = r.RconPass;
        s.method = store.banMethod(s.key);
        // A ban without servers applies to every one; otherwise the address and port must match
        // the server as it is stored now.
        for (const history::BanEntry& b : bans) {
            if (!b.servers.isEmpty() && !b.servers.contains(s.key))
                continue;
            (b.inForce(now) ? s.wanted : s.unwanted).append(b);
        }
        // A server that no ban concerns is not contacted and gets no line in the report.
        if (s.wanted.isEmpty() && s.unwanted.isEmpty())
            continue;
        // Kept in the list with its failure set, so nothing is sent to it but its wanted bans
        // still appear in the report.
        if (r.RconPass.isEmpty() || r.rconPassLost)
            s.failure = QStringLiteral("skipped: no stored rcon password");
        sync->servers.append(s);
    }
    // Closed before the rounds begin; the audit sink and finish() open the same file for
    // themselves.
    store.close();
    // Each exchange in the audit log, as the sync's own.
    auto audit = std::make_shared<CliAuditSink>(programDir, output);
    sync->scheduler = new RequestScheduler(parent);
    sync->scheduler->setReadTimeout(readTimeout);
    sync->scheduler->setAnswerSilence(answerSilence);
    // The callback shares ownership of the sink, which keeps it registered while exchanges are
    // still to come. It lets go of it before the caller's done runs. A shared_ptr is needed
    // because std::function must be able to copy what it holds.
    sync->done = [audit, done = std::move(sync->done)](int code) mutable {
        audit.reset();
        done(code);
    };
    sync->start();
}

} // namespace ot::cli
