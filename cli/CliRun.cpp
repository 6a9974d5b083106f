// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliTarget.h"

#include "protocol/PlayerTableModel.h"
#include "protocol/ReplyText.h"
#include "protocol/ServerLink.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "storage/Records.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <memory>

namespace ot::cli {

namespace {

QByteArray ErrorLine(const QString& text)
{
    return "ostrel-tarvex-cli: " + text.toLocal8Bit() + '\n';
}

QByteArray NoAnswerLine(const CliTarget& target)
{
    return ErrorLine(QStringLiteral("No answer from %1:%2")
                         .arg(QString::fromLatin1(target.host), QString::fromLatin1(target.port)));
}

// The server's refusal of the password: its whole answer is this one line.
bool IsBadPasswordAnswer(const QByteArray& cleaned)
{
    const QByteArray text = cleaned.trimmed();
    return text == "Bad rconpassword." || text == "Bad modpassword.";
}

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

void RunStatus(ServerLink& link, const CliTarget& target, const CliOutput& output,
               std::function<void(int)> done)
{
    auto finish = std::make_shared<std::function<void(int)>>(std::move(done));
    const QString error = QueryStatus(
        link, target.host, target.port, [target, output, finish](const StatusAnswer& answer) {
            if (!answer.error.isEmpty()) {
                output.err(ErrorLine(answer.error));
                (*finish)(kExitError);
                return;
            }
            if (answer.answer.isEmpty()) {
                output.err(NoAnswerLine(target));
                (*finish)(kExitNoAnswer);
                return;
            }
            StatusSnapshot view;
            PlayerTableModel table;
            if (QString e = ApplyStatusReply(answer.answer, true, view, table); !e.isEmpty()) {
                output.err(ErrorLine(e));
                (*finish)(kExitError);
                return;
            }
            output.out(StatusLines(view, table));
            (*finish)(kExitOk);
        });
    if (!error.isEmpty()) {
        output.err(ErrorLine(error));
        (*finish)(kExitError);
    }
}

void RunCommand(ServerLink& link, const CliRequest& request, const CliTarget& target,
                const QByteArray& password, const CliOutput& output, std::function<void(int)> done)
{
    auto finish = std::make_shared<std::function<void(int)>>(std::move(done));
    const QString error = link.sendCommand(
        request.mode, target.host, target.port, password, request.command,
        [target, output, finish](const CommandExchange& exchange) {
            if (!exchange.error.isEmpty()) {
                output.err(ErrorLine(exchange.error));
                (*finish)(kExitError);
                return;
            }
            if (exchange.outcome == ReplyOutcome::Empty) {
                output.err(NoAnswerLine(target));
                (*finish)(kExitNoAnswer);
                return;
            }
            output.err(ReplyHeadline(exchange, QDateTime::currentDateTime()).toLatin1() + '\n');
            const QByteArray cleaned = CleanReply(exchange.reply);
            output.out(cleaned);
            if (exchange.outcome == ReplyOutcome::Incomplete)
                (*finish)(kExitIncomplete);
            else
                (*finish)(IsBadPasswordAnswer(cleaned) ? kExitBadPassword : kExitOk);
        });
    if (!error.isEmpty()) {
        output.err(ErrorLine(error));
        (*finish)(kExitError);
    }
}

QByteArray YesNo(bool yes)
{
    return yes ? "yes" : "no";
}

void RunServers(const CliOutput& output, std::function<void(int)> done)
{
    const ServerListResult list = ReadServerList(DataFilePath(QLatin1String(kServersFile)));
    if (!list.ok()) {
        output.err(ErrorLine(list.error));
        done(kExitError);
        return;
    }
    QByteArray out;
    for (const ServerRecord& r : list.servers)
        out += r.ServerName + '\t' + r.IP + '\t' + r.Port + '\t' +
               YesNo(!r.ModPass.isEmpty() || r.modPassLost) + '\t' +
               YesNo(!r.RconPass.isEmpty() || r.rconPassLost) + '\n';
    output.out(out);
    if (const QString lost = list.lostPasswordMessage(); !lost.isEmpty())
        output.err(ErrorLine(lost));
    done(kExitOk);
}

} // namespace

CliTarget ResolveCommandTarget(const CliRequest& request, const QByteArray& passwordFromFile)
{
    // A stored server's name comes first: names may hold a colon.
    const ServerListResult list = ReadServerList(DataFilePath(QLatin1String(kServersFile)));
    if (const ServerRecord* record = FindServer(list.servers, request.target)) {
        CliTarget target;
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
    CliTarget target = ResolveTarget(request.target);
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
        RunServers(output, std::move(done));
        return;
    }
    const CliTarget target = request.action == CliRequest::Action::Status
                                 ? ResolveTarget(request.target)
                                 : ResolveCommandTarget(request, password);
    if (!target.error.isEmpty()) {
        output.err(ErrorLine(target.error));
        done(kExitError);
        return;
    }
    if (request.action == CliRequest::Action::Status)
        RunStatus(link, target, output, std::move(done));
    else
        RunCommand(link, request, target, target.password, output, std::move(done));
}

} // namespace ot::cli
