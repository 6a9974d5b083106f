// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliJson.h"
#include "CliSeen.h"
#include "CliStatus.h"
#include "CliTarget.h"
#include "CliText.h"

#include "protocol/ReplyText.h"
#include "protocol/ServerLink.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "storage/Records.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace ot::cli {

namespace {

// The server's refusal of the password: its whole answer is this one line.
bool IsBadPasswordAnswer(const QByteArray& cleaned)
{
    const QByteArray text = cleaned.trimmed();
    return text == "Bad rconpassword." || text == "Bad modpassword.";
}

// The --json document of a command run.
QJsonObject CommandJson(const CliRequest& request, const CliTarget& target)
{
    QJsonObject json{
        {QStringLiteral("target"), JsonText(request.target)},
        {QStringLiteral("mode"),
         request.mode == ConnectionMode::Rcon ? QStringLiteral("rcon") : QStringLiteral("mod")},
        {QStringLiteral("command"), JsonText(request.command)},
    };
    if (target.error.isEmpty()) {
        json.insert(QStringLiteral("host"), JsonText(target.host));
        json.insert(QStringLiteral("port"), JsonPort(target.port));
    }
    return json;
}

void RunCommand(ServerLink& link, const CliRequest& request, const CliTarget& target,
                const QByteArray& password, const CliOutput& output, std::function<void(int)> done)
{
    auto finish = std::make_shared<std::function<void(int)>>(std::move(done));
    const bool json = request.json;
    const QJsonObject document = CommandJson(request, target);
    const auto fail = [json, document, output, finish](const QString& error, int code) {
        output.err(CliErrorLine(error));
        if (json) {
            QJsonObject failed = document;
            failed.insert(QStringLiteral("outcome"), QStringLiteral("empty"));
            failed.insert(QStringLiteral("error"), error);
            output.out(JsonBytes(failed));
        }
        (*finish)(code);
    };
    const QString error = link.sendCommand(
        request.mode, target.host, target.port, password, request.command,
        [target, output, finish, json, document, fail](const CommandExchange& exchange) {
            if (!exchange.error.isEmpty()) {
                fail(exchange.error, kExitError);
                return;
            }
            if (exchange.outcome == ReplyOutcome::Empty) {
                fail(QStringLiteral("No answer from %1:%2")
                         .arg(QString::fromLatin1(target.host), QString::fromLatin1(target.port)),
                     kExitNoAnswer);
                return;
            }
            const QByteArray cleaned = CleanReply(exchange.reply);
            const int code = exchange.outcome == ReplyOutcome::Incomplete ? kExitIncomplete
                             : IsBadPasswordAnswer(cleaned)               ? kExitBadPassword
                                                                          : kExitOk;
            if (json) {
                QJsonObject answered = document;
                answered.insert(QStringLiteral("outcome"),
                                QString::fromLatin1(OutcomeName(exchange.outcome)).toLower());
                answered.insert(QStringLiteral("reply"), JsonText(cleaned));
                answered.insert(QStringLiteral("refused"), code == kExitBadPassword);
                output.out(JsonBytes(answered));
            } else {
                output.err(ReplyHeadline(exchange, QDateTime::currentDateTime()).toLatin1() + '\n');
                output.out(TerminalText(cleaned));
            }
            (*finish)(code);
        });
    if (!error.isEmpty())
        fail(error, kExitError);
}

QByteArray YesNo(bool yes)
{
    return yes ? "yes" : "no";
}

void RunServers(const CliRequest& request, const CliOutput& output, std::function<void(int)> done)
{
    // The names alone need no password, so the key is never asked for.
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list =
        request.namesOnly ? ReadServerAddresses(path) : ReadServerList(path);
    if (!list.ok()) {
        output.err(CliErrorLine(list.error));
        if (request.json)
            output.out(JsonErrorDocument(list.error));
        done(kExitError);
        return;
    }
    QByteArray out;
    QJsonArray json;
    for (const ServerRecord& r : list.servers) {
        const bool modPass = !r.ModPass.isEmpty() || r.modPassLost;
        const bool rconPass = !r.RconPass.isEmpty() || r.rconPassLost;
        if (request.namesOnly) {
            out += TextValue(r.ServerName) + '\n';
            json.append(JsonText(r.ServerName));
            continue;
        }
        out += TextValue(r.ServerName) + '\t' + TextValue(r.IP) + '\t' + TextValue(r.Port) + '\t' +
               YesNo(modPass) + '\t' + YesNo(rconPass) + '\n';
        json.append(QJsonObject{
            {QStringLiteral("name"), JsonText(r.ServerName)},
            {QStringLiteral("ip"), JsonText(r.IP)},
            {QStringLiteral("port"), JsonPort(r.Port)},
            {QStringLiteral("modpass"), modPass},
            {QStringLiteral("rconpass"), rconPass},
        });
    }
    output.out(request.json ? JsonBytes(json) : out);
    if (const QString lost = list.lostPasswordMessage(); !lost.isEmpty())
        output.err(CliErrorLine(lost));
    done(kExitOk);
}

} // namespace

QByteArray CliErrorLine(const QString& text)
{
    return "ostrel-tarvex-cli: " + text.toLocal8Bit() + '\n';
}

CliTarget ResolveCommandTarget(const CliRequest& request, const QByteArray& passwordFromFile)
{
    // A stored server's name comes first: names may hold a colon.
    const ServerListResult list = ReadServerList(DataFilePath(QLatin1String(kServersFile)));
    CliTarget target;
    if (const ServerRecord* record =
            FindStoredServer(list.servers, request.target, &target.error)) {
        const bool rcon = request.mode == ConnectionMode::Rcon;
        const bool lost = rcon ? record->rconPassLost : record->modPassLost;
        if (request.passwordFile) {
            target.password = passwordFromFile;
        } else if (lost) {
            target.error = QStringLiteral("The stored %1 password of '%2' cannot be recovered: "
                                          "enter it again in Tools > Manage Servers")
                               .arg(rcon ? QStringLiteral("rcon") : QStringLiteral("moderator"),
                                    QString::fromLatin1(record->ServerName));
            return target;
        } else {
            target.password = rcon ? record->RconPass : record->ModPass;
        }
        target.host = record->IP;
        target.port = record->Port;
        return target;
    }
    if (!target.error.isEmpty())
        return target;
    target = ResolveTarget(request.target);
    if (!target.error.isEmpty() && !request.target.contains(':'))
        target.error = QStringLiteral("No stored server is named '%1', and it is not HOST:PORT")
                           .arg(QString::fromLatin1(request.target));
    target.password = passwordFromFile;
    return target;
}

std::optional<int> StoredReadTimeout(const QString& programDir)
{
    const QString ini = programDir + QStringLiteral("/settings.ini");
    if (!QFile::exists(ini))
        return std::nullopt;
    return LoadProgramSettings(ini).receiveTimeoutMs;
}

int EffectiveReadTimeout(const CliRequest& request, const QString& programDir)
{
    if (request.timeoutMs)
        return *request.timeoutMs;
    return StoredReadTimeout(programDir).value_or(kDefaultReadTimeout);
}

bool ReadPassword(const std::optional<QString>& file, QByteArray* password, QString* error)
{
    password->clear();
    if (!file)
        return true;
    QFile in;
    bool opened = false;
    if (*file == QStringLiteral("-")) {
        opened = in.open(stdin, QIODevice::ReadOnly);
    } else {
        in.setFileName(*file);
        opened = in.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *error =
            QStringLiteral("Cannot read the password from %1: %2").arg(*file, in.errorString());
        return false;
    }
    QByteArray text = in.readAll();
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n'))
        text.chop(1);
    *password = text;
    return true;
}

void RunCliRequest(ServerLink& link, const CliRequest& request, const QByteArray& password,
                   const CliOutput& output, std::function<void(int)> done)
{
    if (request.action == CliRequest::Action::Servers) {
        RunServers(request, output, std::move(done));
        return;
    }
    if (request.action == CliRequest::Action::Seen) {
        done(RunSeen(request, ProgramFolder(), output));
        return;
    }
    if (request.action == CliRequest::Action::Status) {
        RunStatusTargets(&link, request, link.readTimeout(), output, std::move(done));
        return;
    }
    const CliTarget target = ResolveCommandTarget(request, password);
    if (!target.error.isEmpty()) {
        output.err(CliErrorLine(target.error));
        if (request.json) {
            QJsonObject failed = CommandJson(request, target);
            failed.insert(QStringLiteral("outcome"), QStringLiteral("empty"));
            failed.insert(QStringLiteral("error"), target.error);
            output.out(JsonBytes(failed));
        }
        done(kExitError);
        return;
    }
    RunCommand(link, request, target, target.password, output, std::move(done));
}

} // namespace ot::cli
