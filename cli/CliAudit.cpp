// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliAudit.h"

#include "CliJson.h"
#include "CliText.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace ot::cli {

// Records the commands that a command-line run sends and prints that log again. The sink registers
// itself as the receiver of audited commands when it is made, writes each record to the player
// history as it arrives, and unregisters when it is destroyed. RunAudit is the reading side: it
// opens the same history file for itself, filters by time and server, and prints tab-separated
// lines or one JSON document. The two share the file and the error wording, but no open history.
CliAuditSink::CliAuditSink(const QString& programDir, CliOutput output)
    : m_path(history::HistoryFilePath(programDir)), m_output(std::move(output))
{
    SetCommandAuditSink(this);
}

CliAuditSink::~CliAuditSink()
{
    // The body of a destructor runs before the members are destroyed, so the sink is taken out
    // while its history still exists.
    ClearCommandAuditSink(this);
}

void CliAuditSink::audit(const AuditedCommand& command)
{
    // After the first failure later records are dropped without another try, which keeps the
    // message to one per run.
    if (m_failed)
        return;
    // Opened with the first record, so a run that audits no command never opens the history here.
    if (!m_history.isOpen()) {
        // A damaged file is only reported here: the windows move it aside.
        const history::HistoryOpenResult opened = m_history.open(m_path, false, false);
        if (!opened.ok()) {
            m_failed = true;
            m_output.err(CliErrorLine(QStringLiteral("The audit log %1 cannot be written: %2")
                                          .arg(QDir::toNativeSeparators(m_path), opened.error)));
            return;
        }
    }
    if (!m_history.recordAudit(command)) {
        m_failed = true;
        m_output.err(
            CliErrorLine(QStringLiteral("The audit log %1 cannot be written: %2")
                             .arg(QDir::toNativeSeparators(m_path), m_history.lastError())));
    }
}

namespace {

QString TimeText(const QDateTime& time)
{
    // A time of 14:30:00.250 in a zone two hours ahead of UTC ends in T12:30:00.250Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject AuditJson(const AuditedCommand& c)
{
    return QJsonObject{
        {QStringLiteral("when"), TimeText(c.when)},
        {QStringLiteral("account"), c.account},
        {QStringLiteral("host"), c.host},
        {QStringLiteral("server"), JsonText(c.serverName)},
        {QStringLiteral("address"), JsonText(c.ip)},
        {QStringLiteral("port"), JsonPort(c.port)},
        {QStringLiteral("mode"), c.mode},
        {QStringLiteral("command"), JsonText(c.command)},
        {QStringLiteral("outcome"), c.outcome},
        {QStringLiteral("sender"), c.sender},
    };
}

QByteArray AuditLine(const AuditedCommand& c)
{
    return TimeText(c.when).toLatin1() + '\t' + TextValue((c.account + u'@' + c.host).toUtf8()) +
           '\t' + TextValue(c.serverName) + '\t' + TextValue(c.ip + ':' + c.port) + '\t' +
           c.mode.toLatin1() + '\t' + c.sender.toLatin1() + '\t' + TextValue(c.outcome.toUtf8()) +
           '\t' + TextValue(c.command) + '\n';
}

} // namespace

int RunAudit(const CliRequest& request, const QString& programDir, const CliOutput& output)
{
    const QString path = history::HistoryFilePath(programDir);
    QList<AuditedCommand> found;
    // No history file means an empty log, not an error: nothing is opened, and the empty result
    // goes out with kExitOk.
    if (QFileInfo::exists(path)) {
        history::PlayerHistory history;
        // open(): a history of an older schema gets its audit table.
        const history::HistoryOpenResult opened = history.open(path, false, false);
        QString error = opened.ok() ? QString() : opened.error;
        if (error.isEmpty()) {
            found = history.auditLog(request.since, request.server);
            // An empty list can mean no match or a failed query; lastError() tells them apart.
            error = history.lastError();
        }
        if (!error.isEmpty()) {
            const QString text = QStringLiteral("The audit log %1 cannot be read: %2")
                                     .arg(QDir::toNativeSeparators(path), error);
            output.err(CliErrorLine(text));
            if (request.json)
                output.out(JsonErrorDocument(text));
            return kExitError;
        }
    }
    if (request.json) {
        QJsonArray array;
        for (const AuditedCommand& c : std::as_const(found))
            array.append(AuditJson(c));
        output.out(JsonBytes(QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                                         {QStringLiteral("commands"), array}}));
    } else {
        QByteArray lines;
        for (const AuditedCommand& c : std::as_const(found))
            lines += AuditLine(c);
        output.out(lines);
    }
    return kExitOk;
}

} // namespace ot::cli
