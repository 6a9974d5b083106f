// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliStatus.h"

#include "CliJson.h"
#include "CliNagios.h"
#include "CliText.h"

#include "core/ServerAddress.h"
#include "core/ServerStatus.h"
#include "protocol/RequestScheduler.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "watch/PrometheusText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <optional>

namespace ot::cli {

using watch::PrometheusTarget;
using watch::PrometheusText;

namespace {

// Milliseconds, rounded to the nearest.
qint64 PingMs(qint64 pingNs)
{
    // Half a million is added first because integer division cuts off: 1,499,999 ns gives 1 and
    // 1,500,000 ns gives 2. The unset value of -1 comes out as 0, not as a negative number.
    return (pingNs + 500000) / 1000000;
}

// One target's part of the run: its outcome and, when it answered, the
// answer read once. Each output form is written from it.
struct StatusReport
{
    const StatusTarget* item = nullptr;
    const ScheduledResult* result = nullptr;
    int exitCode = kExitOk;
    QString error; // why there is no status
    std::optional<ServerStatus> status;
};

StatusReport Report(const StatusTarget& item, const ScheduledResult& result)
{
    StatusReport report{&item, &result, kExitOk, {}, std::nullopt};
    if (!item.target.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = item.target.error;
    } else if (result.offline) {
        // The system said the port is closed: no answer will come.
        report.exitCode = kExitNoAnswer;
        report.error = result.error;
    } else if (!result.error.isEmpty()) {
        report.exitCode = kExitError;
        report.error = result.error;
    } else if (result.answer.isEmpty()) {
        report.exitCode = kExitNoAnswer;
        report.error = QStringLiteral("No answer from %1:%2")
                           .arg(JsonText(item.target.host), JsonText(item.target.port));
    } else {
        report.status = ServerStatus::parse(result.answer);
    }
    return report;
}

void AppendNumber(QByteArray* out, qint64 n)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out->append(digits, end - digits);
}

// The status as lines of name, tab, value, then one tab-separated line per
// player (row number, score, ping, name as shown); every value as the text
// form writes it. A flag or maximum the server did not send is "unknown".
// Written straight into `out`: hundreds of servers at a time.
void AppendStatusLines(const StatusReport& report, QByteArray* out)
{
    const ServerStatus& status = *report.status;
    const std::optional<bool> needsPassword = status.needsPassword();
    out->append("map\t").append(TextValue(status.map().value_or("Not Found")));
    out->append("\nneedpass\t").append(needsPassword ? (*needsPassword ? "1" : "0") : "unknown");
    out->append("\nmaxclients\t");
    if (status.maximum())
        AppendNumber(out, *status.maximum());
    else
        out->append("unknown");
    out->append("\nplayers\t");
    AppendNumber(out, status.players().size());
    out->append("\nname\t").append(TextValue(status.hostName().value_or(QByteArray())));
    out->append("\nping_ms\t");
    AppendNumber(out, PingMs(report.result->pingNs));
    out->append('\n');
    int row = 0;
    for (const ServerStatus::Player& p : status.players()) {
        // The three numbers of a line written at once: hundreds of servers.
        char numbers[3 * 12 + 3];
        char* at = numbers;
        for (const int n : {++row, p.score, p.ping}) {
            at = std::to_chars(at, numbers + sizeof numbers - 1, n).ptr;
            *at++ = '\t';
        }
        out->append(numbers, at - numbers).append(TextValue(p.shownName)).append('\n');
    }
}

const char* Outcome(const StatusReport& report)
{
    return report.exitCode == kExitOk         ? "ok"
           : report.result->offline           ? "offline"
           : report.exitCode == kExitNoAnswer ? "no answer"
                                              : "error";
}

QJsonObject StatusJson(const StatusReport& report)
{
    const StatusTarget& item = *report.item;
    QJsonObject json;
    json.insert(QStringLiteral("target"), JsonText(item.label));
    json.insert(QStringLiteral("attempts"), report.result->attempts);
    if (item.target.error.isEmpty()) {
        json.insert(QStringLiteral("host"), JsonText(item.target.host));
        json.insert(QStringLiteral("port"), JsonPort(item.target.port));
    }
    if (report.status) {
        const ServerStatus& status = *report.status;
        const auto orNull = [](const auto& value, auto make) {
            return value ? make(*value) : QJsonValue(QJsonValue::Null);
        };
        json.insert(QStringLiteral("name"), orNull(status.hostName(), [](const QByteArray& v) {
                        return QJsonValue(JsonText(v));
                    }));
        json.insert(QStringLiteral("map"), JsonText(status.map().value_or("Not Found")));
        json.insert(QStringLiteral("needpass"),
                    orNull(status.needsPassword(), [](bool v) { return QJsonValue(v); }));
        json.insert(QStringLiteral("maxclients"),
                    orNull(status.maximum(), [](int v) { return QJsonValue(v); }));
        json.insert(QStringLiteral("players_count"), static_cast<int>(status.players().size()));
        json.insert(QStringLiteral("ping_ms"), PingMs(report.result->pingNs));
        InsertStatusJson(status, &json);
    }
    json.insert(QStringLiteral("result"), QLatin1String(Outcome(report)));
    if (!report.error.isEmpty())
        json.insert(QStringLiteral("error"), report.error);
    return json;
}

PrometheusTarget StatusMetrics(const StatusReport& report)
{
    PrometheusTarget metrics;
    metrics.server = report.item->label;
    if (report.item->target.error.isEmpty())
        metrics.address = AddressTextOf(report.item->target.host, report.item->target.port);
    if (report.status) {
        const ServerStatus& status = *report.status;
        metrics.up = true;
        metrics.players = static_cast<int>(status.players().size());
        metrics.maxPlayers = status.maximum();
        metrics.pingNs = report.result->pingNs;
        metrics.map = status.map().value_or("Not Found");
        metrics.name = status.hostName().value_or(QByteArray());
    }
    return metrics;
}

// The monitoring plugin's line of the run's one target.
void WriteNagios(const CliRequest& request, const StatusReport& report, const CliOutput& output,
                 const std::function<void(int)>& done)
{
    const PrometheusTarget metrics = StatusMetrics(report);
    NagiosStatus status;
    status.answered = metrics.up;
    status.players = metrics.players;
    status.maxPlayers = metrics.maxPlayers;
    status.map = metrics.map;
    status.pingMs = PingMs(metrics.pingNs);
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
        WriteNagios(request, Report(targets.first(), results.first()), output, done);
        return;
    }
    const bool several = request.allServers || targets.size() != 1;
    int exitCode = kExitOk;
    QJsonArray array;
    QList<PrometheusTarget> metrics;
    QByteArray text;
    if (!request.prometheus && !request.json)
        text.reserve(targets.size() * 512); // about a server's lines with a few players
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const StatusReport report = Report(targets[i], results[i]);
        exitCode = WorseExitCode(exitCode, report.exitCode);
        if (!report.error.isEmpty() && !request.quiet)
            output.err(CliErrorLine(report.error));
        // Only the form asked for is built: hundreds of servers at a time.
        if (request.prometheus) {
            metrics.append(StatusMetrics(report));
            continue;
        }
        if (request.json) {
            array.append(StatusJson(report));
            continue;
        }
        if (several) {
            text.append(i > 0 ? "\nserver\t" : "server\t")
                .append(TextValue(targets[i].label))
                .append('\n');
            if (!report.error.isEmpty())
                text.append("error\t").append(TextValue(report.error.toLatin1())).append('\n');
        }
        if (report.status)
            AppendStatusLines(report, &text);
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

// `error` is only set on the --all path. A named target that cannot be used keeps its reason in
// its own entry instead, so the remaining targets are still asked.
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
        // Stored addresses are taken over as they are, without the checks ResolveTarget makes on a
        // typed one. The password stays empty.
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
        // A name shared by several servers stops here with its error and does not go on to be
        // tried as HOST:PORT.
        if (!shared.isEmpty()) {
            targets.append({given, CliTarget{{}, {}, {}, shared}});
            continue;
        }
        CliTarget target = ResolveTarget(given);
        // Without a colon the text was probably meant as a name, so "alpha" gets the message about
        // stored servers. "alpha:99999" has a colon and keeps ResolveTarget's more exact message
        // about the port range.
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
