// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SessionLog.h"
#include "protocol/ServerLink.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ot {

class CommandHistory;
struct ProgramSettings;

// The one record of a command sent to a server, whichever window sent it:
// the command in the server's command history and the exchange's record in
// its session log, each where the settings keep one. A command that carries
// a secret is kept in neither. Each call answers with the text to tell the
// user when a record could not be written (the command went out anyway), or
// an empty text.
class SentCommandRecorder final
{
public:
    // `history` and `settings` must outlive the recorder; the settings are
    // read at each record, so a change is in force at once.
    SentCommandRecorder(CommandHistory& history, const ProgramSettings& settings);

    // The command went out to `ip`:`port`: it is kept in the command history.
    QString commandSent(const QByteArray& ip, const QByteArray& port, const QByteArray& command);
    // Its exchange ended: its record goes to the session log, under the
    // server named `serverName`, and to the audit log (secrets masked there,
    // and kept whatever the settings say).
    QString exchangeDone(const QByteArray& serverName, const CommandExchange& exchange,
                         const QDateTime& when = QDateTime::currentDateTime());
    // Both, for a sender that records once the answer is in.
    QString record(const QByteArray& serverName, const CommandExchange& exchange);

    // Console lines of a local command that names the server (TrackIP).
    QString localLines(const QByteArray& serverName, const QByteArray& ip, const QByteArray& port,
                       const QByteArray& lines, const QDateTime& when);

    // Which part of the program the audit log names as the sender ("main
    // window" unless set).
    void setSender(const QString& sender) { m_sender = sender; }

    static QString historyFailure(const QString& error);
    static QString logFailure(const QString& error);

private:
    CommandHistory& m_history;
    const ProgramSettings& m_settings;
    SessionLog m_log;
    QString m_sender = QStringLiteral("main window");
};

} // namespace ot
