// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliCommands.h"

#include "CliAudit.h"
#include "CliJson.h"
#include "CliText.h"

#include "base/SecretCommand.h"
#include "protocol/CommandPlan.h"
#include "protocol/ExchangeAudit.h"
#include "protocol/ReplyText.h"
#include "protocol/RequestScheduler.h"
#include "protocol/ServerLink.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace ot::cli {

namespace {

// A stored server as a command's target, with its own password unless one
// was given in a file (for a single target).
CliTarget StoredTarget(const ServerRecord& record, const CliRequest& request,
                       const QByteArray& passwordFromFile)
{
    CliTarget target;
    const bool rcon = request.mode == ConnectionMode::Rcon;
    // A password from a file is looked at first, so a stored password that is lost is no error
    // when the file gives one.
    if (request.passwordFile) {
        target.password = passwordFromFile;
    } else if (rcon ? record.rconPassLost : record.modPassLost) {
        const QString which = rcon ? QStringLiteral("rcon") : QStringLiteral("moderator");
        const QString name = QString::fromLatin1(record.ServerName);
        // Its key kept where this session cannot reach it: why, and what to do.
        if (const QString problem = PasswordProtection::keyProblem(); !problem.isEmpty())
            target.error = QStringLiteral("The stored %1 password of '%2' cannot be read. %3")
                               .arg(which, name, problem);
        else
            target.error = QStringLiteral("The stored %1 password of '%2' cannot be recovered: "
                                          "enter it again in Tools > Manage Servers")
                               .arg(which, name);
        // Host and port stay unset here; the error makes Report leave them out of the JSON object
        // and skip the audit.
        return target;
    } else {
        target.password = rcon ? record.RconPass : record.ModPass;
    }
    target.host = record.IP;
    target.port = record.Port;
    return target;
}

// A name given to a command: a stored server's name first (names may hold a
// colon), else HOST:PORT with the password from the file.
CliTarget NamedTarget(const QList<ServerRecord>& servers, const CliRequest& request,
                      const QByteArray& name, const QByteArray& passwordFromFile)
{
    CliTarget target;
    // Three results are told apart: a record is used as stored, no record with an error ends the
    // lookup, and no record without an error goes on to read the name as HOST:PORT.
    if (const ServerRecord* record = FindStoredServer(servers, name, &target.error))
        return StoredTarget(*record, request, passwordFromFile);
    if (!target.error.isEmpty())
        return target;
    target = ResolveTarget(name);
    // A name without a colon cannot be HOST:PORT, so the message speaks of stored names too. With
    // a colon, the error ResolveTarget gave is kept.
    if (!target.error.isEmpty() && !name.contains(':'))
        target.error = QStringLiteral("No stored server is named '%1', and it is not HOST:PORT")
                           .arg(QString::fromLatin1(name));
    target.password = passwordFromFile;
    return target;
}

// One target's part of the run.
struct CommandReport
{
    int exitCode = kExitOk;
    // When this is set, headline and text are empty: Report returns before it fills them.
    QString error;
    QString cut;         // the answer was cut at a cap: why
    QByteArray headline; // for one target: the header line
    QByteArray text;     // the cleaned answer, as a terminal takes it
    QJsonObject json;
};

// A command's or answer's text as it is shown: password values hidden as
// the console and the session log hide them, unless --show-secrets asks.
QByteArray Shown(const CliRequest& request, const QByteArray& text)
{
    return request.showSecrets ? text : MaskSecretValues(text);
}

// The "result" of a command's object, after the exit code it gives.
QString ResultName(int exitCode, bool offline)
{
    // The offline flag matters for kExitNoAnswer alone, where it tells "offline" from "no answer";
    // the other codes ignore it.
    switch (exitCode) {
    case kExitOk:
        return QStringLiteral("ok");
    case kExitIncomplete:
        return QStringLiteral("incomplete");
    case kExitBadPassword:
        return QStringLiteral("refused");
    case kExitNoAnswer:
        return offline ? QStringLiteral("offline") : QStringLiteral("no answer");
    default:
        break;
    }
    return QStringLiteral("error");
}

// Turns one result into everything WriteReports may print, whichever form was asked for. The first
// failure found wins: an unusable target, then offline, then another error, then an empty answer.
// Past those checks the exchange has an answer, whole or incomplete.
CommandReport Report(const CliRequest& request, const CommandTarget& item,
                     const ScheduledResult& result)
{
    CommandReport report;
    const CliTarget& target = item.target;
    // Filled before any return, so a failed target's object also names its target, mode and
    // command.
    report.json = QJsonObject{
        {QStringLiteral("target"), JsonText(item.label)},
        {QStringLiteral("mode"),
         request.mode == ConnectionMode::Rcon ? QStringLiteral("rcon") : QStringLiteral("mod")},
        {QStringLiteral("command"), JsonText(Shown(request, request.command))},
    };
    if (target.error.isEmpty()) {
        report.json.insert(QStringLiteral("host"), JsonText(target.host));
        report.json.insert(QStringLiteral("port"), JsonPort(target.port));
    }
    CommandExchange exchange;
    exchange.mode = request.mode;
    exchange.command = Shown(request, request.command);
    exchange.ip = target.host;
    exchange.port = target.port;
    exchange.reply = result.answer;
    exchange.outcome = JudgeCollectedReply(result.answer, result.cut);
    // A target that could not be used was not sent to.
    if (target.error.isEmpty()) {
        // Audited before the failure checks below, so offline, failed and empty exchanges are
        // recorded as well as answered ones.
        CommandExchange audited = exchange;
        audited.offline = result.offline;
        audited.error = result.error;
        AuditExchange(audited, item.label, QStringLiteral("command line"));
    }
    if (!target.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = target.error;
    } else if (result.offline) {
        report.exitCode = kExitNoAnswer;
        report.error = result.error;
    } else if (!result.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = result.error;
    } else if (exchange.outcome == ReplyOutcome::Empty) {
        // An exchange that ended without an error but brought nothing still counts as a failure,
        // and its message is made here.
        report.exitCode = kExitNoAnswer;
        report.error = QStringLiteral("No answer from %1:%2")
                           .arg(QString::fromLatin1(target.host), QString::fromLatin1(target.port));
    }
    if (!report.error.isEmpty()) {
        // The failed object has the same "result", "outcome", "reply" and "refused" keys as an
        // answered one, with a null reply in place of text. An offline server gives "offline",
        // "empty", null and false, and the extra "offline" key.
        report.json.insert(QStringLiteral("result"), ResultName(report.exitCode, result.offline));
        report.json.insert(QStringLiteral("outcome"), QStringLiteral("empty"));
        if (result.offline)
            report.json.insert(QStringLiteral("offline"), true);
        report.json.insert(QStringLiteral("error"), report.error);
        report.json.insert(QStringLiteral("reply"), QJsonValue::Null);
        report.json.insert(QStringLiteral("refused"), false);
        return report;
    }
    const QByteArray cleaned = CleanReply(exchange.reply);
    // Incomplete is tested before the refusal, so a partial answer that reads like a refusal exits
    // with kExitIncomplete and has "refused" false.
    report.exitCode = exchange.outcome == ReplyOutcome::Incomplete ? kExitIncomplete
                      : IsBadPasswordAnswer(cleaned)               ? kExitBadPassword
                                                                   : kExitOk;
    // Masking comes after the refusal test, which therefore reads the answer's own words.
    const QByteArray shown = Shown(request, cleaned);
    report.json.insert(QStringLiteral("result"), ResultName(report.exitCode, false));
    report.json.insert(QStringLiteral("outcome"),
                       QString::fromLatin1(OutcomeName(exchange.outcome)).toLower());
    report.json.insert(QStringLiteral("reply"), JsonText(shown));
    report.json.insert(QStringLiteral("refused"), report.exitCode == kExitBadPassword);
    // A cut is no error: the part that did arrive is still reported, with the reason beside it.
    if (!result.cut.isEmpty()) {
        report.cut = result.cut;
        report.json.insert(QStringLiteral("cut"), result.cut);
    }
    // The time is that of making the report; the result's own timing is not used.
    report.headline = LocalText(ReplyHeadline(exchange, QDateTime::currentDateTime())) + '\n';
    report.text = TerminalText(shown);
    return report;
}

// Needs results to hold one entry per target in the same order, since both are read with one
// index. Calls done once, after all output is written.
void WriteReports(const CliRequest& request, const QList<CommandTarget>& targets,
                  const QList<ScheduledResult>& results, const CliOutput& output,
                  const std::function<void(int)>& done)
{
    // Decided by how the run was asked for, not by how many servers it has: --all with one stored
    // server, or a single --target, still gives an array and "server" lines.
    const bool several = request.allServers || !request.targets.isEmpty();
    int exitCode = kExitOk;
    QJsonArray array;
    QByteArray text;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const CommandReport report = Report(request, targets[i], results[i]);
        exitCode = WorseExitCode(exitCode, report.exitCode);
        array.append(report.json);
        if (!report.error.isEmpty() && !request.quiet)
            output.err(CliErrorLine(report.error));
        // Written even with --quiet, because nothing else in the plain text output says that the
        // answer is cut.
        if (!report.cut.isEmpty())
            output.err(CliErrorLine(report.cut));
        // One target gets no "server" or "error" lines. If it failed, its text stays empty and the
        // message goes to standard error only.
        if (!several) {
            if (!request.json && report.error.isEmpty()) {
                if (!request.quiet)
                    output.err(report.headline);
                text += report.text;
            }
            continue;
        }
        if (i > 0)
            text += '\n';
        text += "server\t" + TextValue(targets[i].label) + '\n';
        if (!report.error.isEmpty())
            text += "error\t" + TextValue(report.error.toLatin1()) + '\n';
        text += report.text;
        // An answer may lack its final line feed. Without this one, the line feed put before the
        // next block would only end the answer's last line, and no empty line would part the
        // blocks.
        if (!report.text.isEmpty() && !report.text.endsWith('\n'))
            text += '\n';
    }
    // A run for one TARGET always resolves to one entry, so array.first() has an object to take.
    if (request.json)
        output.out(several ? JsonBytes(array) : JsonBytes(array.first().toObject()));
    else
        output.out(text);
    done(exitCode);
}

} // namespace

QList<CommandTarget> ResolveCommandTargets(const CliRequest& request,
                                           const QByteArray& passwordFromFile, QString* error)
{
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list = ReadServerList(path);
    QList<CommandTarget> targets;
    if (request.allServers) {
        // The error does not stop the function; the caller must test it before it uses the list
        // returned.
        if (!list.ok())
            *error = list.error;
        else if (list.servers.isEmpty())
            *error = QStringLiteral("No stored servers in %1").arg(path);
        for (const ServerRecord& r : list.servers)
            targets.append({r.ServerName, StoredTarget(r, request, passwordFromFile)});
        return targets;
    }
    // A list error is not reported on this path: a HOST:PORT target needs no stored list, and a
    // name that is not found gets its own error.
    const QByteArrayList names =
        request.targets.isEmpty() ? QByteArrayList{request.target} : request.targets;
    for (const QByteArray& name : names)
        targets.append({name, NamedTarget(list.servers, request, name, passwordFromFile)});
    return targets;
}

// Returns before the answers are in. Whatever the callback needs is therefore captured by value,
// and done is moved into it; the early error path calls done directly instead.
void RunCommandTargets(QObject* parent, const CliRequest& request,
                       const QByteArray& passwordFromFile, int readTimeout, int answerSilence,
                       const CliOutput& output, std::function<void(int)> done)
{
    QString error;
    const QList<CommandTarget> targets = ResolveCommandTargets(request, passwordFromFile, &error);
    if (!error.isEmpty()) {
        output.err(CliErrorLine(error));
        // A reader of --json gets a document on standard output even when no server was asked.
        if (request.json)
            output.out(JsonErrorDocument(error));
        done(kExitError);
        return;
    }
    // The targets as read now go into one plan; a target that cannot be
    // used is not sent to, and keeps its place in the answers.
    QList<PlanTarget> planned;
    // The target's error goes into the plan with it, so unusable targets are not filtered out
    // here; dropping one would shift the indexes that WriteReports relies on.
    for (const CommandTarget& t : targets)
        planned.append({t.label, t.target.host, t.target.port, request.mode, t.target.password, 0,
                        t.target.error});
    auto* scheduler = new RequestScheduler(parent);
    scheduler->setReadTimeout(readTimeout);
    scheduler->setAnswerSilence(answerSilence);
    CommandPlan(request.command, planned)
        .send(*scheduler, [scheduler, request, targets, output,
                           done = std::move(done)](const QList<PlanOutcome>& outcomes) {
            // Deletion waits for the event loop, since the scheduler may still be on the call
            // stack while this callback runs.
            scheduler->deleteLater();
            // Must live until WriteReports returns, because Report calls AuditExchange from inside
            // it.
            const CliAuditSink audit(ProgramFolder(), output);
            QList<ScheduledResult> results;
            for (const PlanOutcome& o : outcomes)
                results.append(o.result);
            WriteReports(request, targets, results, output, done);
        });
}

} // namespace ot::cli
