// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliCommands.h"

#include "CliJson.h"
#include "CliText.h"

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

// The server's refusal of the password: its whole answer is this one line.
bool IsBadPasswordAnswer(const QByteArray& cleaned)
{
    const QByteArray text = cleaned.trimmed();
    return text == "Bad rconpassword." || text == "Bad modpassword.";
}

// A stored server as a command's target, with its own password unless one
// was given in a file.
CliTarget StoredTarget(const ServerRecord& record, const CliRequest& request,
                       const QByteArray& passwordFromFile)
{
    CliTarget target;
    const bool rcon = request.mode == ConnectionMode::Rcon;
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
    if (const ServerRecord* record = FindStoredServer(servers, name, &target.error))
        return StoredTarget(*record, request, passwordFromFile);
    if (!target.error.isEmpty())
        return target;
    target = ResolveTarget(name);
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
    QString error;
    QByteArray headline; // for one target: the header line
    QByteArray text;     // the cleaned answer, as a terminal takes it
    QJsonObject json;
};

CommandReport Report(const CliRequest& request, const CommandTarget& item,
                     const ScheduledResult& result)
{
    CommandReport report;
    const CliTarget& target = item.target;
    report.json = QJsonObject{
        {QStringLiteral("target"), JsonText(item.label)},
        {QStringLiteral("mode"),
         request.mode == ConnectionMode::Rcon ? QStringLiteral("rcon") : QStringLiteral("mod")},
        {QStringLiteral("command"), JsonText(request.command)},
    };
    if (target.error.isEmpty()) {
        report.json.insert(QStringLiteral("host"), JsonText(target.host));
        report.json.insert(QStringLiteral("port"), JsonPort(target.port));
    }
    CommandExchange exchange;
    exchange.mode = request.mode;
    exchange.command = request.command;
    exchange.ip = target.host;
    exchange.port = target.port;
    exchange.reply = result.answer;
    exchange.outcome = JudgeReply(result.answer);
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
        report.exitCode = kExitNoAnswer;
        report.error = QStringLiteral("No answer from %1:%2")
                           .arg(QString::fromLatin1(target.host), QString::fromLatin1(target.port));
    }
    if (!report.error.isEmpty()) {
        report.json.insert(QStringLiteral("outcome"), QStringLiteral("empty"));
        if (result.offline)
            report.json.insert(QStringLiteral("offline"), true);
        report.json.insert(QStringLiteral("error"), report.error);
        return report;
    }
    const QByteArray cleaned = CleanReply(exchange.reply);
    report.exitCode = exchange.outcome == ReplyOutcome::Incomplete ? kExitIncomplete
                      : IsBadPasswordAnswer(cleaned)               ? kExitBadPassword
                                                                   : kExitOk;
    report.json.insert(QStringLiteral("outcome"),
                       QString::fromLatin1(OutcomeName(exchange.outcome)).toLower());
    report.json.insert(QStringLiteral("reply"), JsonText(cleaned));
    report.json.insert(QStringLiteral("refused"), report.exitCode == kExitBadPassword);
    report.headline = ReplyHeadline(exchange, QDateTime::currentDateTime()).toLatin1() + '\n';
    report.text = TerminalText(cleaned);
    return report;
}

void WriteReports(const CliRequest& request, const QList<CommandTarget>& targets,
                  const QList<ScheduledResult>& results, const CliOutput& output,
                  const std::function<void(int)>& done)
{
    const bool several = request.allServers || !request.targets.isEmpty();
    int exitCode = kExitOk;
    QJsonArray array;
    QByteArray text;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const CommandReport report = Report(request, targets[i], results[i]);
        exitCode = WorseExitCode(exitCode, report.exitCode);
        array.append(report.json);
        if (!report.error.isEmpty())
            output.err(CliErrorLine(report.error));
        if (!several) {
            if (!request.json && report.error.isEmpty()) {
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
        if (!report.text.isEmpty() && !report.text.endsWith('\n'))
            text += '\n';
    }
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
        if (!list.ok())
            *error = list.error;
        else if (list.servers.isEmpty())
            *error = QStringLiteral("No stored servers in %1").arg(path);
        for (const ServerRecord& r : list.servers)
            targets.append({r.ServerName, StoredTarget(r, request, passwordFromFile)});
        return targets;
    }
    const QByteArrayList names =
        request.targets.isEmpty() ? QByteArrayList{request.target} : request.targets;
    for (const QByteArray& name : names)
        targets.append({name, NamedTarget(list.servers, request, name, passwordFromFile)});
    return targets;
}

void RunCommandTargets(QObject* parent, const CliRequest& request,
                       const QByteArray& passwordFromFile, int readTimeout, const CliOutput& output,
                       std::function<void(int)> done)
{
    QString error;
    const QList<CommandTarget> targets = ResolveCommandTargets(request, passwordFromFile, &error);
    if (!error.isEmpty()) {
        output.err(CliErrorLine(error));
        if (request.json)
            output.out(JsonErrorDocument(error));
        done(kExitError);
        return;
    }
    QList<ScheduledRequest> requests;
    for (const CommandTarget& t : targets) {
        // A target that cannot be used is not sent to; its place stays.
        if (t.target.error.isEmpty())
            requests.append({t.target.host, t.target.port,
                             BuildCommandPacket(request.mode, t.target.password, request.command),
                             false});
    }
    auto* scheduler = new RequestScheduler(parent);
    scheduler->setReadTimeout(readTimeout);
    scheduler->start(requests, [scheduler, request, targets, output,
                                done = std::move(done)](const QList<ScheduledResult>& sent) {
        scheduler->deleteLater();
        WriteReports(request, targets, ResultsPerTarget(targets, sent), output, done);
    });
}

} // namespace ot::cli
