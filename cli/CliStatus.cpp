// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliStatus.h"

#include "CliJson.h"
#include "MultiStatusQuery.h"

#include "protocol/PlayerTableModel.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ot::cli {

namespace {

// What the status displays would show, as lines of name, tab, value, then
// one tab-separated line per player row.
QByteArray StatusLines(const StatusSnapshot& view, const PlayerTableModel& table)
{
    QByteArray out = "map\t" + view.mapText + "\nneedpass\t" + view.passFlagText +
                     "\nmaxclients\t" + QByteArray::number(view.barMaximum) + "\nplayers\t" +
                     view.playerCountText + '\n';
    for (int row = 1; row <= view.barPosition && row < table.gridRowCount(); ++row) {
        for (int col = 0; col < table.gridColumnCount(); ++col) {
            if (col > 0)
                out += '\t';
            out += table.cell(row, col);
        }
        out += '\n';
    }
    return out;
}

// One target's part of the run.
struct StatusReport
{
    int exitCode = kExitOk;
    QByteArray lines; // the status lines, when there was an answer
    QString error;    // else why not
    QJsonObject json;
};

StatusReport Report(const StatusTarget& item, const StatusResult* result)
{
    StatusReport report;
    QJsonObject& json = report.json;
    json.insert(QStringLiteral("target"), JsonText(item.label));
    if (!item.target.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = item.target.error;
    } else {
        json.insert(QStringLiteral("host"), JsonText(item.target.host));
        json.insert(QStringLiteral("port"), JsonText(item.target.port));
        json.insert(QStringLiteral("attempts"), result->attempts);
        if (!result->error.isEmpty()) {
            report.exitCode = kExitError;
            report.error = result->error;
        } else if (result->answer.isEmpty()) {
            report.exitCode = kExitNoAnswer;
            report.error = QStringLiteral("No answer from %1:%2")
                               .arg(JsonText(item.target.host), JsonText(item.target.port));
        } else {
            StatusSnapshot view;
            PlayerTableModel table;
            report.error = ApplyStatusReply(result->answer, true, view, table);
            if (report.error.isEmpty()) {
                report.lines = StatusLines(view, table);
                const QJsonObject parsed = StatusAnswerJson(result->answer);
                json.insert(QStringLiteral("map"), JsonText(view.mapText));
                json.insert(QStringLiteral("needpass"), view.passFlagText == "1");
                json.insert(QStringLiteral("maxclients"), view.barMaximum);
                json.insert(QStringLiteral("variables"), parsed[QStringLiteral("variables")]);
                json.insert(QStringLiteral("players"), parsed[QStringLiteral("players")]);
            } else {
                report.exitCode = kExitError;
            }
        }
    }
    const char* outcome = report.exitCode == kExitOk         ? "ok"
                          : report.exitCode == kExitNoAnswer ? "no answer"
                                                             : "error";
    json.insert(QStringLiteral("result"), QLatin1String(outcome));
    if (!report.error.isEmpty())
        json.insert(QStringLiteral("error"), report.error);
    return report;
}

void WriteReports(const CliRequest& request, const QList<StatusTarget>& targets,
                  const QList<StatusResult>& results, const CliOutput& output,
                  const std::function<void(int)>& done)
{
    const bool several = request.allServers || targets.size() != 1;
    int exitCode = kExitOk;
    QJsonArray array;
    QByteArray text;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const StatusReport report = Report(targets[i], &results[i]);
        exitCode = WorseExitCode(exitCode, report.exitCode);
        if (!report.error.isEmpty())
            output.err(CliErrorLine(report.error));
        array.append(report.json);
        if (several) {
            if (i > 0)
                text += '\n';
            text += "server\t" + targets[i].label + '\n';
            if (!report.error.isEmpty())
                text += "error\t" + report.error.toLatin1() + '\n';
        }
        text += report.lines;
    }
    if (request.json)
        output.out(several ? JsonBytes(array) : JsonBytes(array.first().toObject()));
    else
        output.out(text);
    done(exitCode);
}

} // namespace

QList<StatusTarget> ResolveStatusTargets(const CliRequest& request, QString* error)
{
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list = ReadServerAddresses(path);
    QList<StatusTarget> targets;
    if (request.allServers) {
        if (!list.ok()) {
            *error = list.error;
        } else if (list.servers.isEmpty()) {
            *error = QStringLiteral("No stored servers in %1").arg(path);
        }
        for (const ServerRecord& r : list.servers)
            targets.append({r.ServerName, CliTarget{r.IP, r.Port, {}, {}}});
        return targets;
    }
    for (const QByteArray& given : request.targets) {
        QString shared;
        if (const ServerRecord* record = FindStoredServer(list.servers, given, &shared)) {
            targets.append({given, CliTarget{record->IP, record->Port, {}, {}}});
            continue;
        }
        if (!shared.isEmpty()) {
            targets.append({given, CliTarget{{}, {}, {}, shared}});
            continue;
        }
        CliTarget target = ResolveTarget(given);
        if (!target.error.isEmpty() && !given.contains(':'))
            target.error = QStringLiteral("No stored server is named '%1', and it is not HOST:PORT")
                               .arg(JsonText(given));
        targets.append({given, target});
    }
    return targets;
}

void RunStatusTargets(QObject* parent, const CliRequest& request, int readTimeout,
                      const CliOutput& output, std::function<void(int)> done)
{
    QString error;
    const QList<StatusTarget> targets = ResolveStatusTargets(request, &error);
    if (!error.isEmpty()) {
        output.err(CliErrorLine(error));
        done(kExitError);
        return;
    }
    QList<MultiStatusQuery::Server> servers;
    for (const StatusTarget& t : targets) {
        // A target that cannot be used is not asked; its place in the
        // results stays, with an empty result.
        if (t.target.error.isEmpty())
            servers.append({t.target.host, t.target.port});
    }
    auto* query = new MultiStatusQuery(parent);
    query->setReadTimeout(readTimeout);
    query->setRetries(request.retries);
    query->start(servers, [query, request, targets, output,
                           done = std::move(done)](const QList<StatusResult>& asked) {
        QList<StatusResult> results;
        qsizetype next = 0;
        for (const StatusTarget& t : targets)
            results.append(t.target.error.isEmpty() ? asked[next++] : StatusResult{});
        query->deleteLater();
        WriteReports(request, targets, results, output, done);
    });
}

} // namespace ot::cli
