// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Packets.h"

#include <QByteArray>
#include <QByteArrayList>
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
        Seen
    };
    Action action = Action::Help;
    ConnectionMode mode = ConnectionMode::Rcon; // for Command
    QByteArray target;                          // HOST:PORT or a stored server name, as given;
                                                // for Seen, the text searched
    QByteArrayList targets;  // for Status: every target; for Command: each --target, in order
    bool allServers = false; // for Status and Command: every stored server (--all)
    bool yes = false;        // for Command: a password-setting command may go to several
    bool json = false;       // one JSON document on standard output
    bool prometheus = false; // for Status: the Prometheus text format
    int retries = 0;         // for Status: queries sent again on silence
    bool namesOnly = false;  // for Servers: the names alone (--names)
    QByteArray command;      // words joined by single blanks
    std::optional<int> timeoutMs;
    std::optional<int> answerSilenceMs;  // for Command: 0 (the read time-out) or 20..1000
    QString programDir;                  // empty: the executable's folder
    std::optional<QString> passwordFile; // "-" is standard input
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

QByteArray CliHelpText();
QByteArray CliVersionText();

} // namespace ot::cli
