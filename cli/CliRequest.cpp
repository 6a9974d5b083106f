// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRequest.h"

#include "base/IntegerConversion.h"

#include <QFile>

namespace ot::cli {

namespace {

enum class Option
{
    None,
    Timeout,
    ProgramDir,
    PasswordFile
};

Option ValueOption(const QByteArray& name)
{
    if (name == "--timeout")
        return Option::Timeout;
    if (name == "--program-dir")
        return Option::ProgramDir;
    if (name == "--password-file")
        return Option::PasswordFile;
    return Option::None;
}

QString Latin1(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

QString SetOption(Option option, const QByteArray& value, CliRequest& request)
{
    switch (option) {
    case Option::Timeout: {
        const std::optional<int> ms = ConvertInteger(value);
        if (!ms)
            return NotAnIntegerMessage(value);
        if (*ms < 1 || *ms > kMaxTimeoutOption)
            return QStringLiteral("The time-out must be 1 to %1 milliseconds, not %2")
                .arg(kMaxTimeoutOption)
                .arg(*ms);
        request.timeoutMs = *ms;
        return {};
    }
    case Option::ProgramDir:
        if (value.isEmpty())
            return QStringLiteral("--program-dir needs a folder");
        request.programDir = QFile::decodeName(value);
        return {};
    case Option::PasswordFile:
        if (value.isEmpty())
            return QStringLiteral("--password-file needs a file name");
        request.passwordFile = QFile::decodeName(value);
        return {};
    case Option::None:
        break;
    }
    return {};
}

} // namespace

CliParseResult ParseCliArguments(const QByteArrayList& args)
{
    CliParseResult result;
    CliRequest& request = result.request;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QByteArray action;
    bool haveTarget = false;
    QByteArrayList words;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& arg = args[i];
        const bool looksLikeOption = arg.startsWith('-') && arg.size() > 1;
        // Once a command has its target, every word belongs to the command.
        const bool commandWords = haveTarget && (action == "rcon" || action == "mod");
        if (!optionsEnded && !commandWords && words.isEmpty() && looksLikeOption) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                help = true;
                continue;
            }
            if (arg == "--version" || arg == "-v") {
                version = true;
                continue;
            }
            const qsizetype eq = arg.startsWith("--") ? arg.indexOf('=') : -1;
            const QByteArray name = eq < 0 ? arg : arg.left(eq);
            const Option option = ValueOption(name);
            if (option == Option::None) {
                result.error = QStringLiteral("Unknown option '%1'").arg(Latin1(name));
                return result;
            }
            QByteArray value;
            if (eq >= 0) {
                value = arg.mid(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                result.error = QStringLiteral("%1 needs a value").arg(Latin1(name));
                return result;
            }
            if (QString error = SetOption(option, value, request); !error.isEmpty()) {
                result.error = error;
                return result;
            }
            continue;
        }
        if (action.isEmpty()) {
            action = arg;
            if (action != "status" && action != "rcon" && action != "mod" && action != "servers") {
                result.error = QStringLiteral("Unknown action '%1' (status, rcon, mod or servers)")
                                   .arg(Latin1(action));
                return result;
            }
        } else if (action == "servers") {
            result.error = QStringLiteral("Unexpected argument '%1'").arg(Latin1(arg));
            return result;
        } else if (!haveTarget) {
            request.target = arg;
            haveTarget = true;
        } else {
            words.append(arg);
        }
    }

    if (help) {
        request.action = CliRequest::Action::Help;
        return result;
    }
    if (version) {
        request.action = CliRequest::Action::Version;
        return result;
    }
    if (action.isEmpty()) {
        result.error = QStringLiteral("No action given (status, rcon, mod or servers)");
        return result;
    }
    if (action == "servers") {
        request.action = CliRequest::Action::Servers;
        if (request.passwordFile)
            result.error = QStringLiteral("servers needs no password");
        return result;
    }
    if (!haveTarget) {
        result.error = QStringLiteral("No server given: %1 needs HOST:PORT").arg(Latin1(action));
        return result;
    }
    if (action == "status") {
        request.action = CliRequest::Action::Status;
        if (!words.isEmpty())
            result.error = QStringLiteral("Unexpected argument '%1'").arg(Latin1(words.first()));
        else if (request.passwordFile)
            result.error = QStringLiteral("status needs no password");
        return result;
    }
    request.action = CliRequest::Action::Command;
    request.mode = action == "rcon" ? ConnectionMode::Rcon : ConnectionMode::Moderator;
    request.command = words.join(' ');
    if (request.command.isEmpty())
        result.error = QStringLiteral("No command given");
    return result;
}

QByteArray CliHelpText()
{
    return "Usage: ostrel-tarvex-cli [OPTIONS] status HOST:PORT\n"
           "       ostrel-tarvex-cli [OPTIONS] rcon TARGET COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] mod TARGET COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] servers\n"
           "\n"
           "Asks an Urban Terror (Quake III) game server for its status, or sends it a\n"
           "console command in Rcon or Moderator mode.\n"
           "\n"
           "Actions:\n"
           "  status   Print \"map\", \"needpass\", \"maxclients\" and \"players\" lines (name,\n"
           "           tab, value), then one line per player: row number, score, ping,\n"
           "           name and any further words, separated by tabs.\n"
           "  rcon     Send COMMAND with the remote-console password.\n"
           "  mod      Send COMMAND with the moderator password.\n"
           "           The cleaned answer goes to standard output, the header or error\n"
           "           line to standard error. TARGET is HOST:PORT or the name of a\n"
           "           stored server (data/servers.db of the program folder, exact\n"
           "           name), whose address, port and password are then used.\n"
           "  servers  List the stored servers: name, IP, port, and yes or no for a\n"
           "           stored moderator password and a stored rcon password, separated\n"
           "           by tabs. Passwords themselves are never printed.\n"
           "\n"
           "Options:\n"
           "  --password-file FILE  Read the password from FILE ('-' for standard input);\n"
           "                        one trailing newline is dropped. Without it the\n"
           "                        password is empty. Passwords are never taken from\n"
           "                        the command line.\n"
           "  --timeout MS          Read time-out in milliseconds (default: the\n"
           "                        program's Receive Timeout setting, else 1500).\n"
           "  --program-dir DIR     Program folder to use instead of the windows' own\n"
           "                        (the executable's folder when it is portable, else\n"
           "                        ostrel-tarvex in the user's data folder).\n"
           "  -h, --help            Show this help.\n"
           "  -v, --version         Show the version.\n"
           "\n"
           "Options go before TARGET: every word after TARGET is part of COMMAND and\n"
           "is sent as it stands, joined by single blanks ('rcon HOST:PORT --help'\n"
           "sends --help). Before TARGET, '--' ends the options.\n"
           "\n"
           "Exit status:\n"
           "  0  an answer came (for rcon and mod: a complete one)\n"
           "  1  error: bad arguments, unreadable password file, unknown server,\n"
           "     network or file error\n"
           "  2  incomplete answer (it does not end with a line feed)\n"
           "  3  no answer within the time-out (a line on standard error says so)\n"
           "  4  wrong password: the server answered \"Bad rconpassword.\" (or, in\n"
           "     Moderator mode, \"Bad modpassword.\")\n";
}

QByteArray CliVersionText()
{
    return QByteArray("ostrel-tarvex-cli ") + OT_VERSION_TEXT + '\n';
}

} // namespace ot::cli
