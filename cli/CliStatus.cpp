// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliStatus.h"

#include "CliJson.h"
#include "CliNagios.h"
#include "CliPrometheus.h"
#include "CliText.h"

#include "base/TextHelpers.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/RequestScheduler.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace ot::cli {

namespace {

// What a status answer says beyond the displays.
struct StatusFacts
{
    std::optional<QByteArray> name; // sv_hostname, colour codes removed
    qint64 pingNs = -1;
};

// Milliseconds, rounded to the nearest.
qint64 PingMs(qint64 pingNs)
{
    return (pingNs + 500000) / 1000000;
}

std::optional<QByteArray> ServerName(const QByteArray& answer)
{
    for (const auto& [name, value] : StatusVariables(answer))
        if (name == "sv_hostname")
            return RemoveAll(value, StatusCleaningList());
    return std::nullopt;
}

// What the status displays would show, as lines of name, tab, value, then
// one tab-separated line per player row; every value as the text form
// writes it. A flag or maximum the server did not send is "unknown".
QByteArray StatusLines(const StatusFields& fields, const StatusSnapshot& view,
                       const PlayerTableModel& table, const StatusFacts& facts)
{
    QByteArray out = "map\t" + TextValue(view.mapText) + '\n';
    out += "needpass\t" + TextValue(fields.passFlag.value_or("unknown")) + '\n';
    out += "maxclients\t" +
           (fields.maximum ? QByteArray::number(*fields.maximum) : QByteArray("unknown")) + '\n';
    out += "players\t" + TextValue(view.playerCountText) + '\n';
    out += "name\t" + TextValue(facts.name.value_or(QByteArray())) + '\n';
    out += "ping_ms\t" + QByteArray::number(PingMs(facts.pingNs)) + '\n';
    for (int row = 1; row <= view.barPosition && row < table.gridRowCount(); ++row) {
        for (int col = 0; col < table.gridColumnCount(); ++col) {
            if (col > 0)
                out += '\t';
            out += TextValue(table.cell(row, col));
        }
        out += '\n';
    }
    return out;
}

// g_needpass as a boolean; null when the server did not give it as 0 or 1.
QJsonValue NeedPassJson(const QByteArray& flag)
{
    if (flag == "1" || flag == "0")
        return flag == "1";
    return QJsonValue::Null;
}

// One target's part of the run.
struct StatusReport
{
    int exitCode = kExitOk;
    QByteArray lines; // the status lines, when there was an answer
    QString error;    // else why not
    QJsonObject json;
    PrometheusTarget metrics;
};

StatusReport Report(const StatusTarget& item, const ScheduledResult* result, bool wantJson)
{
    StatusReport report;
    QJsonObject& json = report.json;
    report.metrics.server = item.label;
    json.insert(QStringLiteral("target"), JsonText(item.label));
    json.insert(QStringLiteral("attempts"), result->attempts);
    if (!item.target.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = item.target.error;
    } else {
        const QJsonValue port = JsonPort(item.target.port);
        json.insert(QStringLiteral("host"), JsonText(item.target.host));
        json.insert(QStringLiteral("port"), port);
        report.metrics.address =
            item.target.host + ':' +
            (port.isDouble() ? QByteArray::number(port.toInt()) : item.target.port);
        if (result->offline) {
            // The system said the port is closed: no answer will come.
            report.exitCode = kExitNoAnswer;
            report.error = result->error;
        } else if (!result->error.isEmpty()) {
            report.exitCode = kExitError;
            report.error = result->error;
        } else if (result->answer.isEmpty()) {
            report.exitCode = kExitNoAnswer;
            report.error = QStringLiteral("No answer from %1:%2")
                               .arg(JsonText(item.target.host), JsonText(item.target.port));
        } else {
            StatusSnapshot view;
            PlayerTableModel table;
            ApplyStatusReply(result->answer, true, view, table);
            const StatusFields fields = ReadStatusFields(result->answer);
            const StatusFacts facts{ServerName(result->answer), result->pingNs};
            report.lines = StatusLines(fields, view, table, facts);
            json.insert(QStringLiteral("name"), facts.name ? QJsonValue(JsonText(*facts.name))
                                                           : QJsonValue(QJsonValue::Null));
            json.insert(QStringLiteral("map"), JsonText(view.mapText));
            json.insert(QStringLiteral("needpass"),
                        NeedPassJson(fields.passFlag.value_or(QByteArray())));
            json.insert(QStringLiteral("maxclients"), fields.maximum
                                                          ? QJsonValue(*fields.maximum)
                                                          : QJsonValue(QJsonValue::Null));
            json.insert(QStringLiteral("players_count"), view.barPosition);
            json.insert(QStringLiteral("ping_ms"), PingMs(facts.pingNs));
            // The variables and players as JSON cost more than the rest of
            // the report: only for --json (hundreds of servers at a time).
            if (wantJson) {
                const QJsonObject parsed = StatusAnswerJson(result->answer);
                json.insert(QStringLiteral("variables"), parsed[QStringLiteral("variables")]);
                json.insert(QStringLiteral("players"), parsed[QStringLiteral("players")]);
            }
            PrometheusTarget& metrics = report.metrics;
            metrics.up = true;
            metrics.players = view.barPosition;
            metrics.maxPlayers = fields.maximum;
            metrics.pingNs = facts.pingNs;
            metrics.map = view.mapText;
            metrics.name = facts.name.value_or(QByteArray());
        }
    }
    const char* outcome = report.exitCode == kExitOk         ? "ok"
                          : result->offline                  ? "offline"
                          : report.exitCode == kExitNoAnswer ? "no answer"
                                                             : "error";
    json.insert(QStringLiteral("result"), QLatin1String(outcome));
    if (!report.error.isEmpty())
        json.insert(QStringLiteral("error"), report.error);
    return report;
}

// The monitoring plugin's line of the run's one target.
void WriteNagios(const CliRequest& request, const StatusReport& report, const CliOutput& output,
                 const std::function<void(int)>& done)
{
    NagiosStatus status;
    status.answered = report.metrics.up;
    status.players = report.metrics.players;
    status.maxPlayers = report.metrics.maxPlayers;
    status.map = report.metrics.map;
    status.pingMs = PingMs(report.metrics.pingNs);
    status.unknown = report.exitCode == kExitError;
    status.error = report.error;
    const NagiosResult result = NagiosLine(status, request.thresholds);
    output.out(result.line);
    done(result.exitCode);
}

void WriteReports(const CliRequest& request, const QList<StatusTarget>& targets,
                  const QList<ScheduledResult>& results, const CliOutput& output,
                  const std::function<void(int)>& done)
{
    if (request.nagios) {
        WriteNagios(request, Report(targets.first(), &results.first(), false), output, done);
        return;
    }
    const bool several = request.allServers || targets.size() != 1;
    int exitCode = kExitOk;
    QJsonArray array;
    QList<PrometheusTarget> metrics;
    QByteArray text;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const StatusReport report = Report(targets[i], &results[i], request.json);
        exitCode = WorseExitCode(exitCode, report.exitCode);
        if (!report.error.isEmpty() && !request.quiet)
            output.err(CliErrorLine(report.error));
        array.append(report.json);
        metrics.append(report.metrics);
        if (several) {
            if (i > 0)
                text += '\n';
            text += "server\t" + TextValue(targets[i].label) + '\n';
            if (!report.error.isEmpty())
                text += "error\t" + TextValue(report.error.toLatin1()) + '\n';
        }
        text += report.lines;
    }
    if (request.prometheus)
        output.out(PrometheusText(metrics));
    else if (request.json)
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
        if (request.json)
            output.out(JsonErrorDocument(error));
        else if (request.nagios)
            output.out(NagiosUnknown(error).line);
        done(request.nagios ? int{kNagiosUnknown} : int{kExitError});
        return;
    }
    QList<ScheduledRequest> requests;
    for (const StatusTarget& t : targets) {
        // A target that cannot be used is not asked; its place in the
        // results stays, with an empty result.
        if (t.target.error.isEmpty())
            requests.append(ScheduledRequest::status(t.target.host, t.target.port));
    }
    auto* scheduler = new RequestScheduler(parent);
    scheduler->setReadTimeout(readTimeout);
    scheduler->setRetries(request.retries);
    scheduler->start(requests, [scheduler, request, targets, output,
                                done = std::move(done)](const QList<ScheduledResult>& asked) {
        scheduler->deleteLater();
        WriteReports(request, targets, ResultsPerTarget(targets, asked), output, done);
    });
}

} // namespace ot::cli
