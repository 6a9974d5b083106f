// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliCommands.h"
#include "CliJson.h"
#include "CliSeen.h"
#include "CliStatus.h"
#include "CliTarget.h"
#include "CliText.h"

#include "protocol/ServerLink.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "storage/Records.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace ot::cli {

namespace {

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

int EffectiveAnswerSilence(const CliRequest& request, const QString& programDir)
{
    if (request.answerSilenceMs)
        return *request.answerSilenceMs;
    const QString ini = programDir + QStringLiteral("/settings.ini");
    return QFile::exists(ini) ? LoadProgramSettings(ini).answerSilenceMs : kDefaultAnswerSilenceMs;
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
    RunCommandTargets(&link, request, password, link.readTimeout(), link.answerSilence(), output,
                      std::move(done));
}

} // namespace ot::cli
