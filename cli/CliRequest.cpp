// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRequest.h"

#include "CliText.h"

#include "base/AnswerSilence.h"
#include "base/IntegerConversion.h"
#include "base/SecretCommand.h"

#include <QDate>
#include <QFile>
#include <QTimeZone>

namespace ot::cli {

namespace {

// The options that take a value. Each passes through two places: ValueOption turns the written
// name into one of these, and SetOption checks the value and stores it in the request. Options
// without a value have no entry here, as SetFlag handles them by name. A new value option needs an
// entry here, a line in ValueOption, a case in SetOption and its text in CliHelpText, plus a
// "given" flag in ParseCliArguments if it is to be refused for some actions.
enum class Option
{
    None,
    Timeout,
    AnswerSilence,
    ProgramDir,
    PasswordFile,
    Retries,
    Format,
    Target,
    Output,
    CommandFile,
    Warning,
    Critical,
    WarningPing,
    CriticalPing,
    Limit,
    Since,
    Server
};

// Matches the whole name exactly, letter case included, so shortened names are not found. The
// caller has already cut off a "=VALUE" part. None is the answer for whatever is not in the list,
// and the parser turns it into the "Unknown option" error.
Option ValueOption(const QByteArray& name)
{
    if (name == "--retries")
        return Option::Retries;
    if (name == "--timeout")
        return Option::Timeout;
    if (name == "--answer-silence")
        return Option::AnswerSilence;
    if (name == "--program-dir")
        return Option::ProgramDir;
    if (name == "--password-file")
        return Option::PasswordFile;
    if (name == "--format")
        return Option::Format;
    if (name == "--target")
        return Option::Target;
    if (name == "--output")
        return Option::Output;
    if (name == "--command-file")
        return Option::CommandFile;
    if (name == "--warning")
        return Option::Warning;
    if (name == "--critical")
        return Option::Critical;
    if (name == "--warning-ping")
        return Option::WarningPing;
    if (name == "--critical-ping")
        return Option::CriticalPing;
    if (name == "--limit")
        return Option::Limit;
    if (name == "--since")
        return Option::Since;
    if (name == "--server")
        return Option::Server;
    return Option::None;
}

// For quoting an argument in a message and for reading dates. Each byte becomes the one character
// with the same number, so no input can fail to convert; a UTF-8 letter of two bytes shows as two
// characters.
QString Latin1(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

// A file name option's value.
QString SetFile(const char* name, const QByteArray& value, std::optional<QString>* file)
{
    // Reached with an empty value by "--output=" or by an empty argument after the name. `*file`
    // is set only past this test, so an optional that holds a value holds a name that is not
    // empty. "-" is passed on like a name and gets its meaning elsewhere.
    if (value.isEmpty())
        return QStringLiteral("%1 needs a file name").arg(QLatin1String(name));
    *file = QFile::decodeName(value);
    // An empty string means success here and in the other setters; SetOption hands it on and the
    // parser calls fail() only for a text that is not empty.
    return {};
}

// Unlike the other setters this one assigns before it knows of an error: a bad range clears one
// set by an earlier use of the same option. That has no effect on a run, as the error ends the
// parse without a usable request. Success is told by `error` staying empty.
QString SetRange(const QByteArray& value, std::optional<NagiosRange>* range)
{
    QString error;
    *range = ParseNagiosRange(value, &error);
    return error;
}

// Reads a whole number from `low` to `high` into `out`; the error otherwise
// (`outOfRange` gets the highest value and the number read).
QString WholeNumber(const QByteArray& value, int low, int high, const QString& outOfRange, int* out)
{
    // Text that is no integer and an integer out of range get different messages, so the
    // conversion is tested before the bounds. `*out` keeps its former value in both cases.
    const std::optional<int> n = ConvertInteger(value);
    if (!n)
        return NotAnIntegerMessage(value);
    // Both bounds are allowed values. Only `high` and the number read are filled in, in that
    // order, so the message must spell out the low bound itself and have %1 and %2: "The retries
    // must be 0 to %1, not %2" with a high of 10 and an input of 11 reads "must be 0 to 10, not
    // 11".
    if (*n < low || *n > high)
        return outOfRange.arg(high).arg(*n);
    *out = *n;
    return {};
}

// Checks one value and stores it, returning the error or an empty string. An option given twice
// keeps the last value, except --target, which adds to a list. Whether the option fits the action
// is not tested here: the action may not have been read yet, so ParseCliArguments does that after
// its loop.
QString SetOption(Option option, const QByteArray& value, CliRequest& request)
{
    NagiosThresholds& limits = request.thresholds;
    switch (option) {
    case Option::Timeout: {
        int ms = 0;
        QString error =
            WholeNumber(value, 1, kMaxTimeoutOption,
                        QStringLiteral("The time-out must be 1 to %1 milliseconds, not %2"), &ms);
        if (error.isEmpty())
            request.timeoutMs = ms;
        return error;
    }
    // WholeNumber does not fit here because the allowed values have a gap: 0 turns the feature
    // off, while the numbers between 0 and the minimum are refused. With the 20 to 1000 that the
    // help text names, 0 and 60 pass and 10 fails.
    case Option::AnswerSilence: {
        const std::optional<int> ms = ConvertInteger(value);
        if (!ms)
            return NotAnIntegerMessage(value);
        if (*ms != 0 && (*ms < kMinAnswerSilenceMs || *ms > kMaxAnswerSilenceMs))
            return QStringLiteral("The answer silence must be 0 (off) or %1 to %2 "
                                  "milliseconds, not %3")
                .arg(kMinAnswerSilenceMs)
                .arg(kMaxAnswerSilenceMs)
                .arg(*ms);
        request.answerSilenceMs = *ms;
        return {};
    }
    case Option::ProgramDir:
        if (value.isEmpty())
            return QStringLiteral("--program-dir needs a folder");
        request.programDir = QFile::decodeName(value);
        return {};
    case Option::PasswordFile:
        return SetFile("--password-file", value, &request.passwordFile);
    case Option::CommandFile:
        return SetFile("--command-file", value, &request.commandFile);
    case Option::Output:
        return SetFile("--output", value, &request.outputFile);
    case Option::Warning:
        return SetRange(value, &limits.warningPlayers);
    case Option::Critical:
        return SetRange(value, &limits.criticalPlayers);
    case Option::WarningPing:
        return SetRange(value, &limits.warningPingMs);
    case Option::CriticalPing:
        return SetRange(value, &limits.criticalPingMs);
    case Option::Retries:
        return WholeNumber(value, 0, kMaxRetries,
                           QStringLiteral("The retries must be 0 to %1, not %2"), &request.retries);
    case Option::Format:
        if (value != "text" && value != "json" && value != "prometheus" && value != "nagios")
            return QStringLiteral("Unknown format '%1' (text, json, prometheus or nagios)")
                .arg(Latin1(value));
        // All three flags are written each time, so at most one is true and "text" is the state
        // with none set. "--format json --format text" therefore ends as text. SetFlag keeps the
        // same rule for --json by clearing the other two.
        request.json = value == "json";
        request.prometheus = value == "prometheus";
        request.nagios = value == "nagios";
        return {};
    case Option::Target: {
        if (value.isEmpty())
            return QStringLiteral("--target needs a server");
        QString error;
        // Only a name that could be converted is added, so the list can stay empty although
        // --target was given. The parser uses its own targetGiven for that reason. The order given
        // is kept, and a name given twice is added twice.
        if (const std::optional<QByteArray> text = ArgumentText(value, &error))
            request.targets.append(*text);
        return error;
    }
    case Option::Limit:
        return WholeNumber(value, 1, kMaxSeenLimit,
                           QStringLiteral("The limit must be 1 to %1, not %2"), &request.limit);
    case Option::Since: {
        // A date is midnight UTC; a time without a zone is UTC too.
        QDateTime when = QDateTime::fromString(Latin1(value), Qt::ISODateWithMs);
        if (!when.isValid()) {
            const QDate date = QDate::fromString(Latin1(value), Qt::ISODate);
            if (date.isValid())
                when = date.startOfDay(QTimeZone::utc());
        } else if (when.timeSpec() == Qt::LocalTime) {
            // This keeps the clock reading and changes only the zone. On a machine two hours ahead
            // of UTC, 2027-01-03T14:00:00 becomes 14:00 UTC; a conversion would give 12:00. A time
            // written with Z or an offset does not have the LocalTime spec and is left as it was
            // read.
            when.setTimeZone(QTimeZone::utc());
        }
        if (!when.isValid())
            return QStringLiteral("--since needs an ISO date or time (2027-01-03 or "
                                  "2027-01-03T14:00:00Z), not '%1'")
                .arg(Latin1(value));
        request.since = when;
        return {};
    }
    case Option::Server:
        if (value.isEmpty())
            return QStringLiteral("--server needs a stored name or HOST:PORT");
        request.server = value;
        return {};
    // Not reached from the parser, which refuses None before it calls SetOption. It is listed, in
    // place of a `default`, so that the switch names every Option and a compiler can warn when a
    // new one has no case.
    case Option::None:
        break;
    }
    return {};
}

// The options without a value; false when `arg` is none of them.
bool SetFlag(const QByteArray& arg, CliRequest& request)
{
    // --json is the short form of "--format json" and has to clear the other formats too;
    // otherwise "--format nagios --json" would leave two formats set. Between --json and --format
    // the later one wins.
    if (arg == "--json") {
        request.json = true;
        request.prometheus = false;
        request.nagios = false;
    } else if (arg == "--quiet" || arg == "-q") {
        request.quiet = true;
    } else if (arg == "--show-secrets") {
        request.showSecrets = true;
    } else if (arg == "--all") {
        request.allServers = true;
    } else if (arg == "--names") {
        request.namesOnly = true;
    } else if (arg == "--yes") {
        request.yes = true;
    } else {
        // Not an error yet: the parser goes on to look for an option with a value. As whole
        // arguments are compared above, "--json=1" also ends here and is then refused as the
        // unknown option "--json".
        return false;
    }
    return true;
}

// How bad an exit code is, for WorseExitCode.
int Severity(int code)
{
    // The ranks follow how serious an outcome is, not the numbers of the codes: a refused password
    // outranks a missing answer, which outranks an incomplete one. Only the order of the ranks
    // matters.
    switch (code) {
    case kExitError:
        return 4;
    case kExitBadPassword:
        return 3;
    case kExitNoAnswer:
        return 2;
    case kExitIncomplete:
        return 1;
    default:
        break;
    }
    // A code that is not listed ranks with kExitError, so an unexpected one is never hidden behind
    // a milder outcome.
    return code == kExitOk ? 0 : 4;
}

} // namespace

// Meant for folding the outcomes of several servers into one exit code, starting from kExitOk.
// With an incomplete answer (rank 1) and a missing one (rank 2) the result is kExitNoAnswer,
// whichever comes first. For equal ranks `a` is kept.
int WorseExitCode(int a, int b)
{
    return Severity(b) > Severity(a) ? b : a;
}

// Works in two stages. The loop sorts the arguments into options, action, target and words and
// notes the first error; the part after it checks the options against the action and fills in what
// that action needs. This split lets options stand before or after the action. The caller must
// look at `error` first: when it is set, the request may be half filled, and only the output
// choices read so far are of use.
CliParseResult ParseCliArguments(const QByteArrayList& args)
{
    CliParseResult result;
    CliRequest& request = result.request;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QByteArray action;
    // Kept apart from request.target because an empty argument also counts as a target given;
    // testing the text for emptiness would take the next word as the target.
    bool haveTarget = false;
    // These flags record that an option was written, which its value cannot tell: "--retries 0"
    // equals the default and is still refused for an action other than status.
    bool retriesGiven = false;
    bool targetGiven = false;
    bool limitGiven = false;
    bool auditOptionGiven = false;
    QByteArrayList words;
    // After an error the remaining arguments are still read, so that an
    // output format given after it is known; the first error is the one told.
    const auto fail = [&result](const QString& error) {
        if (result.error.isEmpty())
            result.error = error;
    };
    // A target or a word of a command, as the servers' text.
    const auto text = [&fail](const QByteArray& arg) {
        QString error;
        const std::optional<QByteArray> converted = ArgumentText(arg, &error);
        if (!converted)
            fail(error);
        // After a failed conversion the raw argument stands in, so that the loop can go on sorting
        // the rest. It goes no further than that, since the error has been noted and ends the
        // parse.
        return converted.value_or(arg);
    };

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray& arg = args[i];
        // bans reads its own words and options.
        if (action == "bans") {
            // Everything after "bans" is collected unread, including "--", "--help" and "--json".
            // Options meant for this parser, such as --program-dir, must therefore stand before
            // the word "bans".
            request.banWords.append(arg);
            continue;
        }
        // A lone "-" counts as a word, not as an option.
        const bool looksLikeOption = arg.startsWith('-') && arg.size() > 1;
        // Once a command has its target (or its first word, when --all or
        // --target named the servers), every word belongs to the command.
        const bool isCommand = action == "rcon" || action == "mod";
        const bool commandWords = isCommand && (haveTarget || !words.isEmpty());
        // For rcon and mod the options end by themselves at the target or first command word. In
        // "rcon --all map ut4_casa --quiet" the word "map" has filled `words`, so --quiet is sent
        // to the servers; in "rcon --all --quiet map ut4_casa" it is an option. For status,
        // "status HOST --json" still reads --json as an option.
        if (!optionsEnded && !commandWords && looksLikeOption) {
            // Takes effect only while options are still read. After the target of rcon or mod this
            // branch is not entered, and "--" becomes part of the command.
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
            if (SetFlag(arg, request))
                continue;
            // The split is at the first '=', so a value may contain more of them: "--output=a=b"
            // gives the name "--output" and the value "a=b". Arguments with a single dash are not
            // split.
            const qsizetype eq = arg.startsWith("--") ? arg.indexOf('=') : -1;
            const QByteArray name = eq < 0 ? arg : arg.left(eq);
            const Option option = ValueOption(name);
            if (option == Option::None) {
                fail(QStringLiteral("Unknown option '%1'").arg(Latin1(name)));
                continue;
            }
            QByteArray value;
            if (eq >= 0) {
                value = arg.mid(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, which is what lets
                // "--password-file -" work; it also means that "--output --json" names a file
                // "--json". Moving `i` on keeps the value from being read again as an action, a
                // target or a word.
                value = args[++i];
            } else {
                fail(QStringLiteral("%1 needs a value").arg(Latin1(name)));
                continue;
            }
            if (QString error = SetOption(option, value, request); !error.isEmpty())
                fail(error);
            // Noted even if the value was refused. For --target this matters within the loop: the
            // words that follow are then still sorted as the command, not as a target.
            retriesGiven = retriesGiven || option == Option::Retries;
            targetGiven = targetGiven || option == Option::Target;
            limitGiven = limitGiven || option == Option::Limit;
            auditOptionGiven =
                auditOptionGiven || option == Option::Since || option == Option::Server;
            continue;
        }
        // The first argument that is not an option names the action. An unknown one is kept as
        // well, so the words after it are not each tried as an action; the loop then only looks
        // for further options such as the output format.
        if (action.isEmpty()) {
            action = arg;
            if (action != "status" && action != "rcon" && action != "mod" && action != "servers" &&
                action != "seen" && action != "audit" && action != "bans")
                fail(QStringLiteral(
                         "Unknown action '%1' (status, rcon, mod, servers, seen, audit or bans)")
                         .arg(Latin1(action)));
        } else if (action == "servers" || action == "audit") {
            fail(QStringLiteral("Unexpected argument '%1'").arg(Latin1(arg)));
        } else if (!haveTarget && !(isCommand && (request.allServers || targetGiven))) {
            // The first word after the action: the server for status, rcon and mod, or the start
            // of the search text for seen. With --all or --target the servers of rcon and mod are
            // already named, so their first word goes to `words` instead. For these two actions no
            // option is read once haveTarget is set, so a positional target never occurs together
            // with --all or --target.
            request.target = text(arg);
            haveTarget = true;
        } else {
            // What these words mean depends on the action and is settled after the loop: more
            // targets for status, the command for rcon and mod, the rest of the search text for
            // seen.
            words.append(text(arg));
        }
    }

    // Comes before help and version, so "--help --bogus" reports the unknown option and does not
    // show the help.
    if (!result.error.isEmpty())
        return result;
    if (help) {
        request.action = CliRequest::Action::Help;
        return result;
    }
    if (version) {
        request.action = CliRequest::Action::Version;
        return result;
    }
    // Must follow the help and version tests, because both are valid without an action.
    if (action.isEmpty()) {
        result.error =
            QStringLiteral("No action given (status, rcon, mod, servers, seen, audit or bans)");
        return result;
    }
    if (request.namesOnly && action != "servers") {
        result.error = QStringLiteral("--names is for servers only");
        return result;
    }
    if (auditOptionGiven && action != "audit") {
        result.error = QStringLiteral("--since and --server are for audit only");
        return result;
    }
    if (limitGiven && action != "seen") {
        result.error = QStringLiteral("--limit is for seen only");
        return result;
    }
    const bool isCommand = action == "rcon" || action == "mod";
    // The message names one option only, the first in the order of the conditional below. status
    // is covered too: it takes its servers as plain words, so --target is refused for it, and
    // request.targets is still empty when the status branch fills it.
    if (!isCommand && (targetGiven || request.yes || request.commandFile || request.showSecrets)) {
        result.error = QStringLiteral("%1 is for rcon and mod only")
                           .arg(targetGiven           ? QStringLiteral("--target")
                                : request.yes         ? QStringLiteral("--yes")
                                : request.commandFile ? QStringLiteral("--command-file")
                                                      : QStringLiteral("--show-secrets"));
        return result;
    }
    // Tested after the loop because --format may follow the thresholds, and a later --format or
    // --json may have switched nagios off again.
    if (request.thresholds.any() && !request.nagios) {
        result.error = QStringLiteral("The thresholds (--warning, --critical, --warning-ping, "
                                      "--critical-ping) are for --format nagios only");
        return result;
    }
    if (action != "status") {
        if (request.prometheus || request.nagios) {
            result.error =
                QStringLiteral("--format %1 is for status only")
                    .arg(request.nagios ? QStringLiteral("nagios") : QStringLiteral("prometheus"));
            return result;
        }
        // "bans list --all" is not affected, as that --all was collected into banWords. "--all
        // bans list" is refused here.
        if (request.allServers && !isCommand) {
            result.error = QStringLiteral("--all is for status, rcon and mod only");
            return result;
        }
        if (retriesGiven) {
            result.error = QStringLiteral("--retries is for status only");
            return result;
        }
    }
    if (action == "servers") {
        request.action = CliRequest::Action::Servers;
        // `action` has been set although the parse may fail here; the other branches do the same.
        // A set action is therefore no sign of success.
        if (request.passwordFile)
            result.error = QStringLiteral("servers needs no password");
        return result;
    }
    if (action == "bans") {
        request.action = CliRequest::Action::Bans;
        if (request.passwordFile)
            result.error = QStringLiteral("bans needs no password");
        else if (request.banWords.isEmpty())
            result.error = QStringLiteral("bans needs add, lift, list, sync or method");
        return result;
    }
    if (action == "audit") {
        request.action = CliRequest::Action::Audit;
        if (request.passwordFile)
            result.error = QStringLiteral("audit needs no password");
        return result;
    }
    if (action == "seen") {
        // A name with blanks may come as several words.
        request.action = CliRequest::Action::Seen;
        // "seen two words" searches for "two words", the same as one quoted argument. Without any
        // text the result is an empty string, which the haveTarget test below turns into an error.
        request.target = (QByteArrayList{request.target} + words).join(' ');
        if (request.passwordFile)
            result.error = QStringLiteral("seen needs no password");
        else if (!haveTarget)
            result.error =
                QStringLiteral("No text given: seen needs a name, an address or a prefix");
        return result;
    }
    if (action == "status") {
        request.action = CliRequest::Action::Status;
        // "status A B" has A in request.target and B in `words`; both go into request.targets in
        // the order given. With --all alone the list stays empty.
        if (haveTarget)
            request.targets = QByteArrayList{request.target} + words;
        // The order of this chain decides which message is shown, and its last test depends on the
        // ones before it: by then there is either --all or at least one target, so a size other
        // than 1 can only mean --all or too many. "--format nagios status A B" has a size of 2 and
        // is refused.
        if (request.passwordFile)
            result.error = QStringLiteral("status needs no password");
        else if (request.allServers && haveTarget)
            result.error = QStringLiteral("status takes --all or targets, not both");
        else if (!request.allServers && !haveTarget)
            result.error =
                QStringLiteral("No server given: status needs HOST:PORT, a stored name or --all");
        else if (request.nagios && (request.allServers || request.targets.size() != 1))
            result.error = QStringLiteral("--format nagios checks one server: give one target");
        return result;
    }
    // True also for a single --target: what counts is that the servers were named by option, not
    // how many there are.
    const bool several = request.allServers || targetGiven;
    if (request.allServers && targetGiven) {
        result.error = QStringLiteral("%1 takes --all or --target, not both").arg(Latin1(action));
        return result;
    }
    // With --all or --target a missing server is not the problem; if the command is missing as
    // well, CommandError reports that further down.
    if (!haveTarget && !several) {
        result.error = QStringLiteral("No server given: %1 needs HOST:PORT").arg(Latin1(action));
        return result;
    }
    if (several && request.passwordFile) {
        // One password would go to every server, each of which has its own.
        result.error = QStringLiteral("--password-file is for one TARGET: with --all or --target "
                                      "each server's stored password is used");
        return result;
    }
    request.action = CliRequest::Action::Command;
    request.mode = action == "rcon" ? ConnectionMode::Rcon : ConnectionMode::Moderator;
    // Words are joined by one blank each, while blanks inside a quoted argument stay as they are.
    // The quotes themselves were removed by the shell and are not sent. Without words the command
    // is an empty string.
    request.command = words.join(' ');
    // The command text is still in the file, so request.command is empty here and CommandError
    // would refuse it. This branch returns before that check, and the command has to be put
    // through CommandError once it has been read.
    if (request.commandFile) {
        if (!words.isEmpty())
            result.error = QStringLiteral("The command comes from --command-file: give no "
                                          "command words as well");
        else if (*request.commandFile == QStringLiteral("-") && request.passwordFile &&
                 *request.passwordFile == QStringLiteral("-"))
            result.error = QStringLiteral("--password-file and --command-file cannot both "
                                          "read standard input");
        return result;
    }
    result.error = CommandError(request);
    return result;
}

// Separate from the parser because a command can come from the arguments or from a file, and the
// same rules hold for both. It needs request.command, the targets, allServers and `yes` to be
// filled in. The result is an empty string when the command may be sent.
QString CommandError(const CliRequest& request)
{
    // request.targets holds only the --target names for rcon and mod; a single positional server
    // is in request.target and leaves the list empty. Such a server gets a password-setting
    // command without --yes, while one named by --target needs it.
    const bool several = request.allServers || !request.targets.isEmpty();
    if (request.command.isEmpty())
        return QStringLiteral("No command given");
    if (several && !request.yes && CarriesSecret(request.command))
        // It would change the password of every server it goes to.
        return QStringLiteral("The command may set a password; sent to several servers "
                              "it would change each one's: add --yes to send it");
    return {};
}

// One text, joined by the compiler from adjacent literals, so each line needs its own "\n". The
// limits, defaults and exit codes in it are typed out, not taken from constants such as
// kMaxRetries or kMaxSeenLimit: a change to one of those, to an option or to an action has to be
// repeated here by hand. An escaped quote or backslash takes two characters in the source but one
// on the screen, which matters when aligning columns.
QByteArray CliHelpText()
{
    return "Usage: ostrel-tarvex-cli [OPTIONS] status TARGET...\n"
           "       ostrel-tarvex-cli [OPTIONS] status --all\n"
           "       ostrel-tarvex-cli [OPTIONS] --format nagios status TARGET\n"
           "       ostrel-tarvex-cli [OPTIONS] rcon TARGET COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] rcon --all|--target NAME... COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] mod TARGET COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] mod --all|--target NAME... COMMAND...\n"
           "       ostrel-tarvex-cli [OPTIONS] servers [--names]\n"
           "       ostrel-tarvex-cli [OPTIONS] seen TEXT\n"
           "       ostrel-tarvex-cli [OPTIONS] audit [--since DATE] [--server SERVER]\n"
           "       ostrel-tarvex-cli [OPTIONS] bans add|lift|list ...\n"
           "       ostrel-tarvex-cli [OPTIONS] watch [--all|--target NAME...] [WATCH OPTIONS]\n"
           "       ostrel-tarvex-cli watch-key export --to FILE\n"
           "\n"
           "Asks Urban Terror (Quake III) game servers for their status, or sends one a\n"
           "console command in Rcon or Moderator mode. TARGET is the name of a stored\n"
           "server (data/servers.db of the program folder, exact name; a name that\n"
           "several stored servers share is refused, exit status 1) or HOST:PORT.\n"
           "A HOST of digits and dots must be four groups of 1 to 3 decimal digits.\n"
           "Names, targets and command words are read in the locale's encoding and\n"
           "go to the servers as their 8-bit text (Latin-1); the text forms are\n"
           "written in the locale's encoding (UTF-8 unless it is ISO-8859-1).\n"
           "\n"
           "Actions:\n"
           "  status   Print \"map\", \"needpass\", \"maxclients\", \"players\" (the count),\n"
           "           \"name\" (the server's, colour codes removed) and \"ping_ms\" lines\n"
           "           (name, tab, value), then one line per player: row number, score,\n"
           "           ping, name and any further words, separated by tabs. A control\n"
           "           character in a value (tab included) is written as \\xNN. A\n"
           "           needpass or maxclients the server does not send is \"unknown\".\n"
           "           Several targets (or --all, every stored server) are asked at\n"
           "           once; each block then starts with a \"server\" line naming its\n"
           "           target, an \"error\" line replaces the status of a server that\n"
           "           failed, and the blocks are separated by an empty line, in the\n"
           "           order given.\n"
           "  rcon     Send COMMAND with the remote-console password.\n"
           "  mod      Send COMMAND with the moderator password.\n"
           "           The cleaned answer goes to standard output, the header or error\n"
           "           line to standard error. A stored server's address, port and\n"
           "           password are used. With --all (every stored server) or\n"
           "           --target NAME given once or more, the command goes to each at\n"
           "           once, with its own stored password, and each answer block\n"
           "           starts with a \"server\" line, as for status. A command that\n"
           "           may set a password is refused for several servers unless\n"
           "           --yes is given. Password values in an answer (a cvarlist line\n"
           "           of rconpassword, g_password, ...) and in the command shown are\n"
           "           written as ******** unless --show-secrets is given.\n"
           "  servers  List the stored servers: name, IP, port, and yes or no for a\n"
           "           stored moderator password and a stored rcon password, separated\n"
           "           by tabs. Passwords themselves are never printed. With --names,\n"
           "           only the names, one per line.\n"
           "  seen     Search the player history of the program folder (players.sqlite)\n"
           "           for TEXT: a part of a name (colour codes and letter case\n"
           "           ignored), an address or a prefix (203.0.113. or 203.0.113.*).\n"
           "           One line per sighting, newest first: last seen, first seen (UTC),\n"
           "           seconds on the server, server, address (- when not known) and\n"
           "           name, separated by tabs. At most --limit sightings (500 by\n"
           "           default) are listed; when more match, a line on standard error\n"
           "           says so (in JSON, \"truncated\": true).\n"
           "  audit    The audit log of the program folder: every command sent by the\n"
           "           windows or the command line, oldest first: when (UTC),\n"
           "           account@host, server name, address, mode, sender, outcome and\n"
           "           the command (password values masked), separated by tabs.\n"
           "  bans     The shared ban list of the program folder (players.sqlite):\n"
           "           bans add BLOCK [--name NAME] [--reason TEXT] [--for 30m|12h|7d |\n"
           "             --until DATE] [--server SERVER]...  (BLOCK: A.B.C.D, A.B.C.D/N\n"
           "             or A.B.*.*; no --server: every stored server)\n"
           "           bans lift ID\n"
           "           bans list [--all]  (id, block, state, expiry, servers, added,\n"
           "             added by, name, reason; --all: lifted and expired ones too)\n"
           "           bans method SERVER [engine|game]  the server's ban list: the\n"
           "             engine's (banaddr, listbans) or the game module's (addip)\n"
           "           bans sync  each stored server with a stored rcon password gets\n"
           "             the bans in force for it and loses the lifted ones; its list is\n"
           "             read back: one line per server and ban with its outcome.\n"
           "  watch    Watch every stored server (--all, the default) or each --target\n"
           "           until SIGTERM or SIGINT: poll them every period, record the\n"
           "           players in the history as the windows do, and tell each change\n"
           "           as an event (server_up, server_down, map_changed, player_joined,\n"
           "           player_left, player_renamed, watch_hit). SIGHUP reads the server\n"
           "           list, the watchlist and the settings again. Where a server has a\n"
           "           stored rcon password its slot list is read too.\n"
           "  watch-key export --to FILE\n"
           "           Copy the key of the stored passwords from the desktop's\n"
           "           credential store into a new FILE for its owner alone, for a\n"
           "           watcher without a desktop session (--key-file). Whoever can\n"
           "           read FILE can read every stored password.\n"
           "\n"
           "Watch options:\n"
           "  --period SECONDS      The poll period, 2 to 3600 (default 10).\n"
           "  --slot-list-every N   Read the slot list every Nth period (default 6), and\n"
           "                        at once when a poll shows a name the last one lacked.\n"
           "  --events FILE         Append each event as one JSON line to FILE ('-' for\n"
           "                        standard output); created for its owner alone.\n"
           "  --webhook URL         Post each event to URL (http or https; repeatable);\n"
           "                        failed posts are kept on disk and sent again.\n"
           "  --webhook-format F    json (the event's line, the default) or discord.\n"
           "  --webhook-secret-file FILE\n"
           "                        Sign each post (X-Signature-256, HMAC-SHA256) with\n"
           "                        the secret in FILE (its owner's alone).\n"
           "  --metrics [ADDR:]PORT Serve /metrics (Prometheus text format) over HTTP,\n"
           "                        on the loopback address unless ADDR is given.\n"
           "  --key-file FILE       Open the stored rcon passwords with the key that\n"
           "                        watch-key exported (also read as the systemd\n"
           "                        credential password-key).\n"
           "\n"
           "Options:\n"
           "  --password-file FILE  Read the password from FILE ('-' for standard input);\n"
           "                        one trailing newline is dropped. Without it the\n"
           "                        password is empty. Passwords are never taken from\n"
           "                        the command line. For one TARGET only: with --all\n"
           "                        or --target each server's stored password is used.\n"
           "  --command-file FILE   rcon, mod: read COMMAND from FILE ('-' for standard\n"
           "                        input; one trailing newline dropped) in place of\n"
           "                        the words, so that it is not visible in the\n"
           "                        process list (ps).\n"
           "  --show-secrets        rcon, mod: show password values as the server sent\n"
           "                        them.\n"
           "  --timeout MS          Read time-out in milliseconds (default: the\n"
           "                        program's Receive Timeout setting, else 1500): the\n"
           "                        wait for an answer's first datagram, and the\n"
           "                        longest silence within an answer.\n"
           "  --answer-silence MS   rcon, mod: the shortest silence that ends an answer\n"
           "                        (20 to 1000; default: the program's Answer Silence\n"
           "                        setting, else 60). 0: every answer waits out the\n"
           "                        read time-out after its last datagram.\n"
           "  --retries N           status: ask a silent server again up to N times\n"
           "                        (0 to 10, default 0), 500 ms after each time-out.\n"
           "  --all                 status, rcon, mod, watch: every stored server.\n"
           "  --target NAME         rcon, mod, watch: this server too (a stored name,\n"
           "                        else HOST:PORT); may be repeated.\n"
           "  --yes                 rcon, mod: send a password-setting command to\n"
           "                        several servers all the same.\n"
           "  --json                Write one JSON document (an array for several\n"
           "                        targets); server text as Latin-1. Every object\n"
           "                        has a \"result\". An error that stops the run\n"
           "                        before any server is asked is the object\n"
           "                        {\"result\": \"error\", \"error\": MESSAGE}.\n"
           "  --format FORMAT       text (the default), json (the same as --json) or,\n"
           "                        for status, prometheus: the Prometheus text format\n"
           "                        (ostrel_server_up, _players, _max_players,\n"
           "                        _ping_seconds and _info), one series per target;\n"
           "                        nagios: a monitoring plugin's one line for one\n"
           "                        target, its exit status 0 OK, 1 WARNING,\n"
           "                        2 CRITICAL (no answer, offline, or a --critical\n"
           "                        threshold), 3 UNKNOWN (bad arguments, files).\n"
           "  --warning RANGE       nagios: WARNING when the number of players is\n"
           "  --critical RANGE      outside RANGE (CRITICAL for --critical). RANGE is\n"
           "                        N (0 to N), N: (N or more), ~:N (up to N), M:N,\n"
           "                        or @M:N to alert inside M to N instead.\n"
           "  --warning-ping RANGE  nagios: the same for the response time in\n"
           "  --critical-ping RANGE milliseconds.\n"
           "  --output FILE         Write the document to FILE instead of standard\n"
           "                        output: written beside it and renamed over it once\n"
           "                        complete, whatever the servers answered (the exit\n"
           "                        status is the same). A run that stops before any\n"
           "                        server is asked leaves FILE as it was, except with\n"
           "                        --json or nagios, whose error document it gets.\n"
           "  -q, --quiet           No line per server on standard error (the header\n"
           "                        of a command, a server that failed); errors of the\n"
           "                        run itself are still written.\n"
           "  --names               servers: the names alone.\n"
           "  --limit N             seen: list at most N sightings, the newest (1 to\n"
           "                        100000, default 500).\n"
           "  --since DATE          audit: from DATE on (ISO 8601: 2027-01-03 is midnight\n"
           "                        UTC, 2027-01-03T14:00:00 is UTC unless a zone is given).\n"
           "  --server SERVER       audit: the commands sent to SERVER (a stored name or\n"
           "                        HOST:PORT).\n"
           "  --program-dir DIR     Program folder to use instead of the windows' own\n"
           "                        (the executable's folder when it is portable, else\n"
           "                        ostrel-tarvex in the user's data folder).\n"
           "  -h, --help            Show this help.\n"
           "  -v, --version         Show the version.\n"
           "\n"
           "Options go before a command's TARGET: every word after it is part of\n"
           "COMMAND and is sent as it stands, joined by single blanks ('rcon\n"
           "HOST:PORT --help' sends --help). Before TARGET, '--' ends the options.\n"
           "\n"
           "Exit status (with several targets, the worst one, in this order: 1, 4,\n"
           "3, 2, 0; --format nagios has its own, above):\n"
           "  0  an answer came (for rcon and mod: a complete one)\n"
           "  1  error: bad arguments, unreadable password file, unknown server,\n"
           "     network or file error\n"
           "  2  incomplete answer (it does not end with a line feed, or it was cut\n"
           "     at a cap)\n"
           "  3  no answer within the time-out, or the server's port is closed\n"
           "     (\"offline\"; a line on standard error says so)\n"
           "  4  wrong password: the server answered \"Bad rconpassword.\" (or, in\n"
           "     Moderator mode, \"Bad modpassword.\")\n"
           "  5  seen: no player in the history matches TEXT\n"
           "\n"
           "End of an answer: a command's answer ends when the server has been\n"
           "silent for the longest of --answer-silence, the server's round trip\n"
           "(from the send to the first datagram) and twice the longest gap between\n"
           "the answer's datagrams, held to the read time-out. After a datagram that\n"
           "stops inside a line, or one as full as the server's datagrams get, more\n"
           "is coming: the read time-out is waited. The text is the same as with\n"
           "--answer-silence 0; only its end is known sooner. An answer is cut\n"
           "(exit status 2, a line on standard error says so) when it is still\n"
           "coming 30 s after its first datagram, or at 1024 datagrams or 4 MiB.\n"
           "\n"
           "Rate limits: the engine answers each client address a burst of about ten\n"
           "requests, then about one a second (status, info and rcon together, with\n"
           "the right password or a wrong one), and refused passwords from all\n"
           "senders share one server-wide cap. Past these a wrong password gets no\n"
           "answer at all: exit status 3, not 4. The program keeps to the first\n"
           "limit itself: a request past it waits its turn. At most 20 requests are\n"
           "out at a time, and a server named twice is asked once. Other programs\n"
           "on the same address share the server's limit.\n";
}

QByteArray CliVersionText()
{
    // The QByteArray comes first so that each + appends to it. On a plain string literal, + '\n'
    // would move a pointer and add no line feed.
    return QByteArray("ostrel-tarvex-cli ") + OT_VERSION_TEXT + '\n';
}

} // namespace ot::cli
