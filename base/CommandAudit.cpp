// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandAudit.h"

#include "SecretCommand.h"

#include <QDir>
#include <QSysInfo>

#include <atomic>

namespace ot {

namespace {

std::atomic<CommandAuditSink*> g_sink{nullptr};

} // namespace

void SetCommandAuditSink(CommandAuditSink* sink)
{
    g_sink.store(sink);
}

void ClearCommandAuditSink(CommandAuditSink* sink)
{
    CommandAuditSink* expected = sink;
    g_sink.compare_exchange_strong(expected, nullptr);
}

QByteArray AuditCommandText(const QByteArray& command)
{
    const QByteArray masked = MaskSecretValues(command);
    if (masked != command || !CarriesSecret(command))
        return masked;
    // A secret the line-by-line masking does not find: keep the verb only.
    const qsizetype blank = command.indexOf(' ');
    return (blank < 0 ? command : command.left(blank)) + " ********";
}

QString AuditAccount()
{
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    // Without them (a service, cron), the home folder bears the account's name.
    const QString home = QDir::home().dirName();
    return home.isEmpty() ? QStringLiteral("unknown") : home;
}

QString AuditHost()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

void AuditCommand(AuditedCommand command)
{
    CommandAuditSink* sink = g_sink.load();
    if (!sink)
        return;
    if (!command.when.isValid())
        command.when = QDateTime::currentDateTimeUtc();
    if (command.account.isEmpty())
        command.account = AuditAccount();
    if (command.host.isEmpty())
        command.host = AuditHost();
    command.command = AuditCommandText(command.command);
    sink->audit(command);
}

} // namespace ot
