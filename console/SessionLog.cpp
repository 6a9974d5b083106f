// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionLog.h"

#include "base/SecretCommand.h"
#include "protocol/ReplyText.h"
#include "storage/LogFile.h"
#include "storage/ProgramFolder.h"

namespace ot {

namespace {

// Turns exchanges and local console lines into bytes and appends them to a file chosen by address,
// port and day. Both write calls first leave out what carries a secret and mask password values,
// then meet in append(), which adds a server heading when the file or the heading differs from
// that of the last good write.
QString FileNamePart(const QByteArray& text)
{
    QString part;
    for (const char c : text) {
        // Works byte by byte: "a:b/c" becomes "a_b_c", and a character of two bytes becomes two
        // underscores. Different texts can therefore share one file name.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        part += plain ? QLatin1Char(c) : QLatin1Char('_');
    }
    // An empty address or port still fills its place in the file name.
    return part.isEmpty() ? QStringLiteral("_") : part;
}

// Every line break as CR LF, and one after the last line.
QByteArray CrLfLines(const QByteArray& text)
{
    QByteArray out = text;
    // The pairs go first: otherwise the next step would turn the CR of a CR LF into a second line
    // break. "a\r\nb\rc" becomes "a\nb\nc" here and gets its CR LF ends at the last step.
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    out.replace("\n", "\r\n");
    return out + "\r\n";
}

} // namespace

QString SessionLog::filePath(const QByteArray& ip, const QByteArray& port, const QDate& day)
{
    return LogsFolder() + QLatin1Char('/') + FileNamePart(ip) + QLatin1Char('_') +
           FileNamePart(port) + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".log");
}

WriteResult SessionLog::writeExchange(const QByteArray& serverName, const CommandExchange& exchange,
                                      const QDateTime& when)
{
    if (CarriesSecret(exchange.command))
        return {};
    const QByteArray headline = ReplyHeadline(exchange, when).toLatin1();
    return append(serverName, exchange.ip, exchange.port,
                  headline + '\n' + MaskSecretValues(CleanReply(exchange.reply)) +
                      (exchange.cut.isEmpty() ? QByteArray() : '\n' + exchange.cut.toLatin1()),
                  when);
}

WriteResult SessionLog::writeLines(const QByteArray& serverName, const QByteArray& ip,
                                   const QByteArray& port, const QByteArray& lines,
                                   const QDateTime& when)
{
    if (CarriesSecret(lines))
        return {};
    return append(serverName, ip, port, MaskSecretValues(lines), when);
}

WriteResult SessionLog::append(const QByteArray& serverName, const QByteArray& ip,
                               const QByteArray& port, const QByteArray& text,
                               const QDateTime& when)
{
    // The day comes from the record's own time, not from the clock now, so a record after midnight
    // opens the next day's file and gets a heading there.
    const QString file = filePath(ip, port, when.date());
    const QByteArray title = "Server: " + serverName + " (" + ip + ':' + port + ')';
    QByteArray bytes;
    // A heading wherever this run starts writing to a file, so each stretch
    // of records names its server.
    if (file != m_lastFile || title != m_lastTitle)
        bytes += CrLfLines(title);
    bytes += CrLfLines(text);
    const WriteResult result = AppendToLogFile(file, bytes);
    // After a failed write the file may end within a record: the next one
    // names its server again.
    m_lastFile = result.ok() ? file : QString();
    m_lastTitle = result.ok() ? title : QByteArray();
    return result;
}

} // namespace ot
