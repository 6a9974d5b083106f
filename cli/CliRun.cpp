// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliAudit.h"
#include "CliBans.h"
#include "CliBansSync.h"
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
#include <QSaveFile>

namespace ot::cli {

namespace {

// Carries out a parsed request and gives the exit code through `done`. RunCliRequest chooses by
// action: servers and seen work on local files and finish before it returns, while status requests
// and commands go out over the link with its read time-out. The helpers cover what such a run
// needs beforehand: EffectiveReadTimeout picks the time-out and ReadPassword fetches the password.
// Results go to output.out and messages to output.err.
QByteArray YesNo(bool yes)
{
    return yes ? "yes" : "no";
}

// Builds the text and the JSON form side by side and writes one of them. `done` is called once on
// either path, before this returns.
void RunServers(const CliRequest& request, const CliOutput& output, std::function<void(int)> done)
{
    // The names alone need no password, so the key is never asked for.
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const ServerListResult list =
        request.namesOnly ? ReadServerAddresses(path) : ReadServerList(path);
    if (!list.ok()) {
        output.err(CliErrorLine(list.error));
        // With --json, standard output gets a document on failure too, so that its reader has
        // something to parse.
        if (request.json)
            output.out(JsonErrorDocument(list.error));
        done(kExitError);
        return;
    }
    QByteArray out;
    QJsonArray json;
    for (const ServerRecord& r : list.servers) {
        // A password marked as lost counts as stored: the list says yes although its text may be
        // empty.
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
    // Lost passwords are told on standard error only; the exit code stays kExitOk.
    if (const QString lost = list.lostPasswordMessage(); !lost.isEmpty())
        output.err(CliErrorLine(lost));
    done(kExitOk);
}

} // namespace

QByteArray CliErrorLine(const QString& text)
{
    return "ostrel-tarvex-cli: " + LocalText(text) + '\n';
}

std::optional<int> StoredReadTimeout(const QString& programDir)
{
    const QString ini = programDir + QStringLiteral("/settings.ini");
    // Tested first so that a missing file gives nothing, which lets EffectiveReadTimeout fall back
    // to its default.
    if (!QFile::exists(ini))
        return std::nullopt;
    return LoadProgramSettings(ini).receiveTimeoutMs;
}

int EffectiveReadTimeout(const CliRequest& request, const QString& programDir)
{
    // An explicit option wins, and the settings file is then not read at all.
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

namespace {

// A file's text, or standard input's for "-", without one trailing newline.
bool ReadInput(const QString& file, const char* what, QByteArray* text, QString* error)
{
    QFile in;
    bool opened = false;
    if (file == QStringLiteral("-")) {
        opened = in.open(stdin, QIODevice::ReadOnly);
    } else {
        in.setFileName(file);
        opened = in.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *error = QStringLiteral("Cannot read the %1 from %2: %3")
                     .arg(QLatin1String(what), file, in.errorString());
        return false;
    }
    *text = in.readAll();
    if (text->endsWith("\r\n"))
        text->chop(2);
    else if (text->endsWith('\n'))
        text->chop(1);
    return true;
}

} // namespace

bool ReadPassword(const std::optional<QString>& file, QByteArray* password, QString* error)
{
    password->clear();
    return !file || ReadInput(*file, "password", password, error);
}

bool ReadCommand(CliRequest* request, QString* error)
{
    if (!request->commandFile)
        return true;
    if (!ReadInput(*request->commandFile, "command", &request->command, error))
        return false;
    *error = CommandError(*request);
    return error->isEmpty();
}

bool SaveOutput(const QString& file, const QByteArray& document, QString* error)
{
    // Written beside the file and renamed over it: a reader never sees half.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(document) == document.size() && out.commit())
        return true;
    *error = QStringLiteral("Cannot write %1: %2").arg(file, out.errorString());
    return false;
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
    if (request.action == CliRequest::Action::Bans && request.banWords.value(0) == "sync") {
        RunBansSync(&link, request, ProgramFolder(), link.readTimeout(), link.answerSilence(),
                    output, std::move(done));
        return;
    }
    if (request.action == CliRequest::Action::Bans) {
        done(RunBans(request, ProgramFolder(), output));
        return;
    }
    if (request.action == CliRequest::Action::Audit) {
        done(RunAudit(request, ProgramFolder(), output));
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
