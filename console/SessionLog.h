// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/ServerLink.h"
#include "storage/StorageResult.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace ot {

// The session log: every console record of a server, appended as it is
// written to a text file per server and day under Logs, with CR LF line
// ends like the saved console logs. Clearing the console or connecting
// elsewhere leaves it as it is. It never holds a secret: the record of a
// command that carries one is left out, and the values of password
// variables in answers are masked.
class SessionLog final
{
public:
    // Logs/<address>_<port>_<yyyy-MM-dd>.log, with characters that a file
    // name cannot hold replaced by "_".
    static QString filePath(const QByteArray& ip, const QByteArray& port, const QDate& day);

    // The record of a finished exchange with the server named `serverName`,
    // as the console shows it: header or error line, then the cleaned answer.
    WriteResult writeExchange(const QByteArray& serverName, const CommandExchange& exchange,
                              const QDateTime& when = QDateTime::currentDateTime());

    // Console lines of a local command that names the server (TrackIP).
    WriteResult writeLines(const QByteArray& serverName, const QByteArray& ip,
                           const QByteArray& port, const QByteArray& lines,
                           const QDateTime& when = QDateTime::currentDateTime());

private:
    WriteResult append(const QByteArray& serverName, const QByteArray& ip, const QByteArray& port,
                       const QByteArray& text, const QDateTime& when);

    QString m_lastFile;     // the file the last record went to in this run
    QByteArray m_lastTitle; // and the server heading written there
};

} // namespace ot
