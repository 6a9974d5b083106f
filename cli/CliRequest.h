// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliNagios.h"

#include "protocol/Packets.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>

#include <optional>

namespace ot::cli {

// Exit codes of the command line.
enum ExitCode : int
{
    kExitOk = 0,          // an answer came (a complete one for commands)
    kExitError = 1,       // bad arguments, conversion, file or network error
    kExitIncomplete = 2,  // a command answer that does not end with a line feed, or was cut
    kExitNoAnswer = 3,    // nothing came within the read time-out
    kExitBadPassword = 4, // the server refused the password ("Bad rconpassword.")
    kExitNotFound = 5,    // seen: no player in the history matches
};

constexpr int kDefaultReadTimeout = 1500;
constexpr int kMaxTimeoutOption = 60000;
constexpr int kMaxRetries = 10;
constexpr int kDefaultSeenLimit = 500;
constexpr int kMaxSeenLimit = 100000;

// The worse of two exit codes: 1 (error), then 4 (refused), 3 (no answer),
// 2 (incomplete), then 0.
int WorseExitCode(int a, int b);

// One run of the command line, as the arguments ask for it.
struct CliRequest
{
    enum class Action
    {
        Help,
        Version,
        Status,
        Command,
        Servers,
        Seen,
        Audit,
        Bans
    };
    Action action = Action::Help;
    ConnectionMode mode = ConnectionMode::Rcon; // for Command
    QByteArray target;                          // HOST:PORT or a stored server name, as given;
                                                // for Seen, the text searched
    QByteArrayList targets;        // for Status: every target; for Command: each --target, in order
    bool allServers = false;       // for Status and Command: every stored server (--all)
    bool yes = false;              // for Command: a password-setting command may go to several
    bool json = false;             // one JSON document on standard output
    bool prometheus = false;       // for Status: the Prometheus text format
    bool nagios = false;           // for Status: one monitoring-plugin line, its exit codes
    NagiosThresholds thresholds;   // for nagios: --warning, --critical and their ping forms
    bool quiet = false;            // no per-server lines on standard error
    bool showSecrets = false;      // for Command: password values in answers shown as sent
    int retries = 0;               // for Status: queries sent again on silence
    bool namesOnly = false;        // for Servers: the names alone (--names)
    int limit = kDefaultSeenLimit; // for Seen: the most sightings listed
    QDateTime since;               // for Audit: from then on (invalid: all)
    QByteArray server;             // for Audit: a stored name or HOST:PORT (empty: all)
    QByteArrayList banWords;       // for Bans: every argument after the action, as given
    QByteArray command;            // words joined by single blanks
    std::optional<int> timeoutMs;
    std::optional<int> answerSilenceMs;  // for Command: 0 (the read time-out) or 20..1000
    QString programDir;                  // empty: the executable's folder
    std::optional<QString> passwordFile; // "-" is standard input
    std::optional<QString> commandFile;  // for Command: the command read from it; "-" as above
    std::optional<QString> outputFile;   // the document saved there, not on standard output
};

struct CliParseResult
{
    CliRequest request;
    QString error; // non-empty: the arguments are wrong
};

// Reads the arguments (without the program name). Options go before the
// command's TARGET; every word after it, and everything after "--", is taken
// as it stands (`rcon HOST:PORT --help` sends "--help").
CliParseResult ParseCliArguments(const QByteArrayList& args);

// What stops a command from being sent: none given, or one that may set a
// password going to several servers without --yes. Empty when it may go.
QString CommandError(const CliRequest& request);

QByteArray CliHelpText();
QByteArray CliVersionText();

} // namespace ot::cli
