// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliProcess.h"
#include "CliRequest.h"
#include "CliRun.h"
#include "CliTarget.h"
#include "SimServer.h"
#include "base/AnswerSilence.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;
using namespace ot::cli;
using ot::sim::SimServer;

namespace {

// Checks the command-line client at two levels. The first tests call the argument parser, target
// resolver, password reader and time-out rules directly. The later ones run the built program
// through RunCli, compare its exit status, standard output and standard error, and look at the
// datagrams a simulated server recorded. CliProcessTest starts that server and builds the target
// text from its port; StoredServersTest adds a key file and a stored server list on top. The
// recorded datagrams pile up over one test, so a size check also counts earlier runs unless
// clearReceived comes between, and server fields set between two runs shape only the later one.
TEST(ParseCliArgumentsTest, ValidRequests)
{
    {
        const CliParseResult r = ParseCliArguments(Args({"status", "1.2.3.4:27960"}));
        // An empty error is how the parser reports success. ASSERT ends the test here, because the
        // request fields are worth checking only after a parse that worked.
        ASSERT_EQ(r.error, QString());
        EXPECT_EQ(r.request.action, CliRequest::Action::Status);
        EXPECT_EQ(r.request.target, "1.2.3.4:27960");
        // The time-out stays unset instead of being filled with a default, so that
        // EffectiveReadTimeout can later tell "not given" from a given number and fall back to the
        // folder's setting.
        EXPECT_FALSE(r.request.timeoutMs.has_value());
    }
    {
        // Options may stand before the action or, for status, after the target, and a value may
        // follow as its own word or after an equals sign.
        const CliParseResult r =
            ParseCliArguments(Args({"--timeout", "2000", "status", "h:1", "--program-dir=/x"}));
        ASSERT_EQ(r.error, QString());
        // An optional without a value compares unequal to 2000, so this one check also proves that
        // the option was seen.
        EXPECT_EQ(r.request.timeoutMs, 2000);
        EXPECT_EQ(r.request.programDir, QStringLiteral("/x"));
    }
    {
        // Command words are taken as they stand once they start, options too.
        const CliParseResult r = ParseCliArguments(
            Args({"rcon", "--password-file", "-", "h:1", "kick", "-1", "--timeout", "5"}));
        ASSERT_EQ(r.error, QString());
        EXPECT_EQ(r.request.action, CliRequest::Action::Command);
        EXPECT_EQ(r.request.mode, ConnectionMode::Rcon);
        // The words are joined with single blanks. The "--timeout 5" at the end belongs to this
        // text, which is why timeoutMs must still be unset below.
        EXPECT_EQ(r.request.command, "kick -1 --timeout 5");
        // The dash is kept as typed at this stage; the parser reads no password itself.
        EXPECT_EQ(r.request.passwordFile, QStringLiteral("-"));
        EXPECT_FALSE(r.request.timeoutMs.has_value());
    }
    {
        // A "--" before the target ends the options and is dropped, so "h:1" is the target and
        // "-x" the first command word. Quotes and the semicolon inside a word pass through
        // unchanged.
        const CliParseResult r = ParseCliArguments(Args({"mod", "--", "h:1", "-x", "say \"hi;\""}));
        ASSERT_EQ(r.error, QString());
        EXPECT_EQ(r.request.mode, ConnectionMode::Moderator);
        EXPECT_EQ(r.request.command, "-x say \"hi;\"");
    }
    // No target is given here, yet the result is Help and not the "No server given" error: asking
    // for help wins over missing arguments.
    EXPECT_EQ(ParseCliArguments(Args({"status", "--help"})).request.action,
              CliRequest::Action::Help);
    // Before the target of a command, --help is still an option. The "5" is taken as the value of
    // --timeout and does not end up as the action.
    EXPECT_EQ(ParseCliArguments(Args({"--timeout", "5", "rcon", "--help"})).request.action,
              CliRequest::Action::Help);
    // Every word after a command's TARGET belongs to the command.
    const std::pair<QByteArrayList, QByteArray> commands[] = {
        {Args({"rcon", "h:1", "--help"}), "--help"},
        {Args({"mod", "h:1", "-v"}), "-v"},
        {Args({"rcon", "h:1", "--timeout", "5", "say", "x"}), "--timeout 5 say x"},
        {Args({"rcon", "h:1", "--", "x"}), "-- x"},
    };
    for (const auto& [args, command] : commands) {
        const CliParseResult r = ParseCliArguments(args);
        ASSERT_EQ(r.error, QString()) << args.join(' ').constData();
        EXPECT_EQ(r.request.action, CliRequest::Action::Command) << args.join(' ').constData();
        EXPECT_EQ(r.request.command, command) << args.join(' ').constData();
        // The row with "--timeout 5" after the target matters here: a parser that still looked for
        // options there would set the time-out and shorten the command.
        EXPECT_FALSE(r.request.timeoutMs.has_value());
    }
    // The same "-v" is a command word in the table above and an option here; only its place
    // relative to the target decides.
    EXPECT_EQ(ParseCliArguments(Args({"-v"})).request.action, CliRequest::Action::Version);
}

TEST(ParseCliArgumentsTest, Errors)
{
    // Rows sit next to each other to fix close distinctions. "--timeout" as the last word lacks a
    // value, while "--timeout=" has an empty one that fails as an integer. "fast" fails as a
    // number, 0 is a number but out of range. For the silence, 19 and 1001 lie just outside 20 to
    // 1000, and 0 is left out of the refused values because it means off.
    const std::pair<QByteArrayList, const char*> cases[] = {
        {{}, "No action given (status, rcon, mod, servers, seen, audit or bans)"},
        {Args({"ping", "h:1"}),
         "Unknown action 'ping' (status, rcon, mod, servers, seen, audit or bans)"},
        {Args({"status"}), "No server given: status needs HOST:PORT, a stored name or --all"},
        {Args({"status", "h:1", "--password-file", "f"}), "status needs no password"},
        {Args({"rcon", "h:1"}), "No command given"},
        {Args({"--frob", "status", "h:1"}), "Unknown option '--frob'"},
        {Args({"status", "h:1", "--timeout"}), "--timeout needs a value"},
        {Args({"--timeout", "fast", "status", "h:1"}), "'fast' is not a valid integer value"},
        {Args({"--timeout=", "status", "h:1"}), "'' is not a valid integer value"},
        {Args({"--timeout", "0", "status", "h:1"}),
         "The time-out must be 1 to 60000 milliseconds, not 0"},
        {Args({"--password-file=", "rcon", "h:1", "x"}), "--password-file needs a file name"},
        {Args({"--answer-silence", "19", "rcon", "h:1", "x"}),
         "The answer silence must be 0 (off) or 20 to 1000 milliseconds, not 19"},
        {Args({"--answer-silence", "1001", "rcon", "h:1", "x"}),
         "The answer silence must be 0 (off) or 20 to 1000 milliseconds, not 1001"},
        {Args({"--answer-silence", "soon", "rcon", "h:1", "x"}),
         "'soon' is not a valid integer value"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row; the joined
    // arguments name the row.
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseCliArguments(args).error, QString::fromLatin1(error))
            << args.join(' ').constData();
}

TEST(ResolveTargetTest, Table)
{
    // Rows with an error leave host and port empty, so a failed resolve must not hand back half a
    // target that a caller could send to.
    struct Case
    {
        QByteArray target, host, port;
        const char* error;
    };
    // "$6D38" is hexadecimal: 6*4096 + 13*256 + 3*16 + 8 = 27960. The row "127.0.0.0010:x" is
    // wrong in both halves and expects the address message, which fixes that the host is checked
    // before the port. In the last row the leading zeros stay in the host text; only the port is
    // rewritten.
    const Case cases[] = {
        {"127.0.0.1:27960", "127.0.0.1", "27960", ""},
        // The program's own integer rules; the port is then written in decimal.
        {"game.example:$6D38", "game.example", "27960", ""},
        {"127.0.0.1: 27960", "127.0.0.1", "27960", ""}, // a leading blank is accepted
        {"127.0.0.1:27960 ", "", "", "'27960 ' is not a valid integer value"},
        {"127.0.0.1:", "", "", "'' is not a valid integer value"},
        {"127.0.0.1", "", "", "'127.0.0.1' is not HOST:PORT"},
        {":27960", "", "", "':27960' is not HOST:PORT"},
        {"a b:1", "", "", "'a b:1' is not HOST:PORT"},
        {"h:0", "", "", "Port 0 is out of range (1 to 65535)"},
        {"h:65536", "", "", "Port 65536 is out of range (1 to 65535)"},
        {"h:-1", "", "", "Port -1 is out of range (1 to 65535)"},
        // Digits and dots are a dotted quad or nothing, whatever the port.
        {"127.1:27960", "", "",
         "'127.1' is not a valid IPv4 address (four groups of 1 to 3 decimal digits, each 0 to "
         "255)"},
        {"127.0.0.0010:x", "", "",
         "'127.0.0.0010' is not a valid IPv4 address (four groups of 1 to 3 decimal digits, "
         "each 0 to 255)"},
        {"010.001.000.009:1", "010.001.000.009", "1", ""},
    };
    for (const Case& c : cases) {
        const CliTarget t = ResolveTarget(c.target);
        // The comparison treats an empty error as success, so rows that should resolve also fail
        // here if an unexpected message appears.
        EXPECT_EQ(t.error, QString::fromLatin1(c.error)) << c.target.constData();
        EXPECT_EQ(t.host, c.host) << c.target.constData();
        EXPECT_EQ(t.port, c.port) << c.target.constData();
    }
}

// Only one line end goes, either "\n" or "\r\n": "pw\n\n" keeps its first newline, and blanks and
// tabs are part of the password. The bytes 0xE9 come back unchanged, so no text conversion may
// happen on the way.
TEST(ReadPasswordTest, OneTrailingNewlineDropped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"pw\n", "pw"},     {"pw\r\n", "pw"}, {"pw\n\n", "pw\n"},
        {"p w\t", "p w\t"}, {"", ""},         {"\xe9t\xe9\n", "\xe9t\xe9"},
    };
    // Gives each row its own file, pw1 to pw6, so that a row cannot pass on what an earlier one
    // left behind.
    int n = 0;
    for (const auto& [content, expected] : cases) {
        const QString path = dir.filePath(QStringLiteral("pw%1").arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered bytes; ReadPassword opens the file by its path and would
        // otherwise see it empty.
        f.close();
        // The old content proves that the result is overwritten and not appended to. It counts
        // most for the empty file, where a reader that left the variable alone would otherwise go
        // unnoticed.
        QByteArray password = "stale";
        QString error;
        ASSERT_TRUE(ReadPassword(path, &password, &error));
        EXPECT_EQ(password, expected);
    }
    QByteArray password = "stale";
    QString error;
    // No file name at all is a success with an empty password, whereas a named file that cannot be
    // opened is a failure with a message.
    EXPECT_TRUE(ReadPassword(std::nullopt, &password, &error));
    EXPECT_EQ(password, QByteArray());
    EXPECT_FALSE(ReadPassword(dir.filePath(QStringLiteral("missing")), &password, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read the password from ")));
}

// --answer-silence, else the program folder's setting, else quick answers
// at their default.
TEST(EffectiveAnswerSilenceTest, OptionElseSettingElseDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CliRequest request = ParseCliArguments(Args({"rcon", "h:1", "x"})).request;
    // The folder is still empty, so neither the option nor a setting decides and the built-in
    // default is left.
    EXPECT_EQ(EffectiveAnswerSilence(request, dir.path()), kDefaultAnswerSilenceMs);
    QFile ini(dir.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\r\nAnswer Silence=0\r\n");
    ini.close();
    // Zero in the file is a real value meaning off. Code that took 0 for "not set" would return
    // the default here.
    EXPECT_EQ(EffectiveAnswerSilence(request, dir.path()), 0);
    // The file still says 0, so the results 20 and 1000 show that the option wins; both are the
    // accepted limits of the range. The first element spells out the pair type because the type of
    // the list cannot be deduced from the bare braces after it.
    for (const auto& [value, ms] :
         {std::pair<const char*, int>{"0", 0}, {"20", 20}, {"1000", 1000}}) {
        request = ParseCliArguments(Args({"--answer-silence", value, "rcon", "h:1", "x"})).request;
        EXPECT_EQ(EffectiveAnswerSilence(request, dir.path()), ms) << value;
    }
}

TEST(EffectiveReadTimeoutTest, OptionElseDefault)
{
    CliRequest request;
    // With neither an option nor a program folder to read a setting from, the default remains.
    EXPECT_EQ(EffectiveReadTimeout(request, QString()), kDefaultReadTimeout);
    request.timeoutMs = 2500;
    EXPECT_EQ(EffectiveReadTimeout(request, QString()), 2500);
}

// --- the program as a separate process, talking to a simulated server ---

struct CliProcessTest : ::testing::Test
{
    // Googletest builds a new fixture object for each test, so changes to this server's fields and
    // its list of received datagrams do not carry over to the next test.
    SimServer server;
    QTemporaryDir dir;
    QString target;

    // The target can be put together only after start, since the port is not known before. If an
    // ASSERT fails here, googletest skips the test body, so tests may rely on a running server and
    // a valid folder.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        target = QStringLiteral("127.0.0.1:%1").arg(server.port());
    }

    // The file has the same name on each call, so a second call in one test replaces the first
    // password. The content is flushed when the local QFile is destroyed on return, before the
    // caller starts a process that reads it.
    QString passwordFile(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("password"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
};

TEST_F(CliProcessTest, StatusPrintsDisplaysAndPlayerRows)
{
    // The last argument makes the server ask for a password, which shows up as "needpass 1" below.
    server.variables = sim::DefaultVariables("ut4_abbey", 18, true);
    // The rows are score, ping and name. They cover a negative and a zero score, colour codes, and
    // a Latin-1 byte in a name.
    server.players = {{-1, 48, "^1Major ^7Tom"}, {25, 60, "Sarge"}, {0, 999, "Caf\xe9"}};
    const CliRun run = RunCli({QStringLiteral("status"), target});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // MaskPing puts N in place of the measured time, which differs from run to run. Player rows
    // are numbered from 1 in the order sent, "^1" and "^7" are gone from the name, and the byte
    // 0xE9 has become the UTF-8 pair C3 A9.
    EXPECT_EQ(MaskPing(run.out),
              QByteArray("map\tut4_abbey\nneedpass\t1\nmaxclients\t18\nplayers\t3\n"
                         "name\tSim Server\nping_ms\tN\n"
                         "1\t-1\t48\tMajor Tom\n2\t25\t60\tSarge\n3\t0\t999\tCaf\xc3\xa9\n"));
    EXPECT_EQ(run.err, QByteArray());
    // ASSERT rather than EXPECT, because first() on the next line needs a non-empty list.
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received().first().data, kPrefix + "getstatus");
}

// Words after a player's name make no field of their own: the name runs to
// the line's last quote.
TEST_F(CliProcessTest, StatusWithoutPlayersAndWithExtraWords)
{
    server.players.clear();
    CliRun run = RunCli({QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_EQ(MaskPing(run.out),
              QByteArray("map\tut4_turnpike\nneedpass\t0\nmaxclients\t16\nplayers\t0\n"
                         "name\tSim Server\nping_ms\tN\n"));

    // This text replaces the answer built from variables and players. It has no g_needpass and no
    // sv_hostname: the first is printed as "unknown", the second as an empty name. For the second
    // player, the name runs from the quote before b to the one after d.
    server.rawStatusAnswer = kPrefix + "statusResponse\n\\sv_maxclients\\4\\mapname\\m\n" +
                             "1 2 \"a\"\n3 4 \"b\" c \"d\"\n";
    run = RunCli({QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_EQ(MaskPing(run.out), QByteArray("map\tm\nneedpass\tunknown\nmaxclients\t4\nplayers\t2\n"
                                            "name\t\nping_ms\tN\n1\t1\t2\ta\n2\t3\t4\tb\" c \"d\n"))
        << test::Printable(run.out).toStdString();
}

// What is read comes from the variables by name: a server's name cannot
// change it, and what the server did not send is unknown, not an error.
TEST_F(CliProcessTest, StatusReadsTheVariablesByName)
{
    server.players = {{3, 40, "A"}};
    server.variables = sim::DefaultVariables("ut4_casa", 16, true);
    // The first variable is the server's name. A search of the raw text for "mapname" would find
    // this one and report oa_dm1 as the map.
    server.variables[0].second = "We love mapname oa_dm1";
    CliRun run = RunCli({QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(MaskPing(run.out),
              QByteArray("map\tut4_casa\nneedpass\t1\nmaxclients\t16\nplayers\t1\n"
                         "name\tWe love mapname oa_dm1\nping_ms\tN\n1\t3\t40\tA\n"));

    server.variables = sim::DefaultVariables("ut4_abbey", 20, false);
    // The same trap for the player limit: the word after "sv_maxclients" in the name is "server",
    // not a number.
    server.variables[0].second = "Best sv_maxclients server";
    run = RunCli({QStringLiteral("--json"), QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(run.err, QByteArray());
    QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(json[QStringLiteral("map")], QStringLiteral("ut4_abbey"));
    // In JSON the limit is a number and needpass a boolean, where the text form prints plain
    // digits.
    EXPECT_EQ(json[QStringLiteral("maxclients")], 20);
    EXPECT_EQ(json[QStringLiteral("needpass")], false);

    // No g_needpass, no sv_maxclients: both unknown, the answer still shown.
    server.rawStatusAnswer =
        kPrefix + "statusResponse\n\\mapname\\m\\sv_hostname\\x\n" + "1 2 \"a\"\n";
    run = RunCli({QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(MaskPing(run.out),
              QByteArray("map\tm\nneedpass\tunknown\nmaxclients\tunknown\nplayers\t1\n"
                         "name\tx\nping_ms\tN\n1\t1\t2\ta\n"));
    // The same raw answer as JSON: what the text form calls "unknown" is null here, so that a
    // reader can tell it from 0 and false.
    run = RunCli({QStringLiteral("--json"), QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    json = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(json[QStringLiteral("needpass")].isNull()) << run.out.constData();
    EXPECT_TRUE(json[QStringLiteral("maxclients")].isNull()) << run.out.constData();
    EXPECT_EQ(json[QStringLiteral("map")], QStringLiteral("m"));
    EXPECT_EQ(json[QStringLiteral("players")].toArray().size(), 1);
}

// Digits and dots that are no dotted quad never reach the system's address
// parser, which would read "127.0.0.0010" as 127.0.0.8 and "127.1" or
// "0177.0.0.1" as 127.0.0.1.
TEST_F(CliProcessTest, AddressesThatAreNoDottedQuadAreRefused)
{
    // Listens where an octal reading of the refused address would go: the last group "0010" is 8
    // in octal. A datagram let through by mistake would be recorded here instead of vanishing.
    SimServer octal;
    ASSERT_TRUE(octal.start(0, QHostAddress(QStringLiteral("127.0.0.8"))));
    const QString password = passwordFile("secret");
    const auto refused = [](const QByteArray& host) {
        return "ostrel-tarvex-cli: '" + host +
               "' is not a valid IPv4 address (four groups of 1 to 3 decimal digits, each 0 "
               "to 255)\n";
    };
    CliRun run =
        RunCli({QStringLiteral("--password-file"), password, QStringLiteral("rcon"),
                QStringLiteral("127.0.0.0010:%1").arg(octal.port()), QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_EQ(run.err, refused("127.0.0.0010"));
    for (const char* host : {"127.1", "0177.0.0.1", "2130706433"}) {
        const QString given = QLatin1String(host) + QStringLiteral(":%1").arg(server.port());
        run = RunCli({QStringLiteral("--password-file"), password, QStringLiteral("rcon"), given,
                      QStringLiteral("status")});
        EXPECT_EQ(run.exitCode, kExitError) << host;
        EXPECT_EQ(run.err, refused(host));
        // Status goes through the same refusal as a command, although it carries no password.
        run = RunCli({QStringLiteral("status"), given});
        EXPECT_EQ(run.exitCode, kExitError) << host;
        EXPECT_EQ(run.err, refused(host));
    }
    // Status of several targets: the refused one has its error, the others
    // are asked.
    run = RunCli({QStringLiteral("status"), QStringLiteral("127.1:%1").arg(server.port()), target});
    // One refused target makes the exit status an error even though the other one answered and was
    // printed.
    EXPECT_EQ(run.exitCode, kExitError);
    // With several targets, a "server" line comes ahead of the map line to tell the answers apart;
    // with a single target the output starts at the map line.
    EXPECT_TRUE(run.out.contains("server\t" + target.toLatin1() + "\nmap\tut4_turnpike\n"))
        << run.out.constData();
    // The one datagram is from the good target of the last run, which proves that the refused runs
    // before it sent nothing.
    EXPECT_EQ(server.received().size(), 1);
    EXPECT_TRUE(octal.received().isEmpty());
    // A valid dotted quad with leading zeros is read in decimal.
    run =
        RunCli({QStringLiteral("status"), QStringLiteral("127.000.000.001:%1").arg(server.port())});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(server.received().size(), 2);
}

TEST_F(CliProcessTest, StatusFailures)
{
    // A silent server never answers, so the run lasts as long as the read time-out; the 300 ms
    // given below keep the test short.
    server.silent = true;
    CliRun run = RunCli(
        {QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitNoAnswer);
    // Standard output stays empty on a failure, so a script that reads it does not take the
    // message for data.
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_TRUE(run.err.contains("No answer from " + target.toLatin1())) << run.err.constData();
}

TEST_F(CliProcessTest, RconSendsPasswordFromFileAndPrintsCleanedReply)
{
    // The semicolon must reach the server as part of the password, neither cut off nor quoted.
    server.rconPassword = "s3cr3t;pass";
    // The reply mixes colour codes, double quotes and a Latin-1 byte. The printed line below shows
    // all three treated: codes and quotes removed, the byte turned into UTF-8.
    server.commandHandler = [](const QByteArray&, const QByteArray& command) {
        return "^1Kicked \"^7Caf\xe9^3\" for " + command + '\n';
    };
    const CliRun run = RunCli({QStringLiteral("rcon"), QStringLiteral("--password-file"),
                               passwordFile("s3cr3t;pass\n"), target, QStringLiteral("kick"),
                               QStringLiteral("all")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, kExitOk);
    ASSERT_EQ(server.received().size(), 1);
    // The newline at the end of the password file is not in the datagram; left in, it would split
    // the request in the middle.
    EXPECT_EQ(server.received().first().data, kPrefix + "rcon s3cr3t;pass kick all");
    EXPECT_EQ(run.out, QByteArray("Kicked Caf\xc3\xa9 for kick all\n"));
    // The echo of the command goes to standard error, leaving just the reply on standard output.
    // Only its beginning is compared.
    EXPECT_TRUE(run.err.startsWith("Command: kick all - ")) << run.err.constData();
    // The password must appear in neither stream, the command echo included.
    EXPECT_FALSE(run.out.contains("s3cr3t") || run.err.contains("s3cr3t"));
}

TEST_F(CliProcessTest, ModPasswordFromStandardInputAndOutcomes)
{
    server.modPassword = QByteArray("m0d");
    // The dash makes the program read the password from standard input, which RunCli fills with
    // its last argument here.
    CliRun run = RunCli({QStringLiteral("mod"), QStringLiteral("--password-file"),
                         QStringLiteral("-"), target, QStringLiteral("status")},
                        "m0d\n");
    EXPECT_EQ(run.exitCode, kExitOk);
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received().first().data, kPrefix + "mod m0d status");
    EXPECT_TRUE(run.out.startsWith("map: ut4_turnpike\n")) << run.out.constData();

    // A lost last datagram: what came is printed, with the error line.
    server.chunkSize = 5;
    // With chunks of 5 bytes the answer takes several datagrams, so losing the last one still
    // leaves something to print.
    server.dropLastChunk = true;
    const QString timeout = QStringLiteral("--timeout=300");
    // No password is given, so the answer being cut up is the server's refusal. The exit status is
    // still "incomplete" and not "bad password", since part of the text is missing.
    run = RunCli({timeout, QStringLiteral("rcon"), target, QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitIncomplete);
    EXPECT_FALSE(run.out.isEmpty());
    EXPECT_EQ(run.err, "Error receiving information from server " + target.toLatin1() +
                           " please try again.\n");

    // No answer says so on standard error in both modes: a server without a
    // moderator system, and one that is silent.
    server.dropLastChunk = false;
    // modPassword is an optional; without a value the server leaves mod requests unanswered, which
    // differs from refusing a wrong password.
    server.modPassword.reset();
    run = RunCli({timeout, QStringLiteral("mod"), target, QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitNoAnswer);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, "ostrel-tarvex-cli: No answer from " + target.toLatin1() + '\n');

    // The rcon password is still set on the server, so for this mode silence has to be switched on
    // to get no answer.
    server.silent = true;
    run = RunCli({timeout, QStringLiteral("rcon"), target, QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitNoAnswer);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, "ostrel-tarvex-cli: No answer from " + target.toLatin1() + '\n');
}

// An answer ends soon after its last datagram, not a read time-out later;
// --answer-silence 0 keeps the read time-out after it.
TEST_F(CliProcessTest, AnswersEndSoonUnlessTheSilenceIsOff)
{
    const QString file = passwordFile("secret");
    QElapsedTimer clock;
    clock.start();
    // Points the program at the empty temporary folder, so that no settings.ini from elsewhere
    // decides the silence; the first run uses the default one.
    const QString folder = QStringLiteral("--program-dir=") + dir.path();
    CliRun run = RunCli({folder, QStringLiteral("--timeout"), QStringLiteral("8000"),
                         QStringLiteral("--password-file"), file, QStringLiteral("rcon"), target,
                         QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // A program that waited for the read time-out after the last datagram would need at least 8000
    // ms. The clock also counts the start of the process, so the limit leaves ample room for that.
    EXPECT_LT(clock.elapsed(), 8000);
    clock.restart();
    run = RunCli({folder, QStringLiteral("--timeout"), QStringLiteral("1000"),
                  QStringLiteral("--answer-silence"), QStringLiteral("0"),
                  QStringLiteral("--password-file"), file, QStringLiteral("rcon"), target,
                  QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // With the silence off, the end of the answer is noticed only when a read runs into its
    // time-out of 1000 ms. Process start only adds to the measured time, so this lower limit holds
    // on slow machines too.
    EXPECT_GE(clock.elapsed(), 1000);
}

// A server that floods one answer past the datagram cap: what came is
// printed, the cut is said on standard error, and the exit status is 2.
TEST_F(CliProcessTest, AnswerCutAtACapExitsTwoAndSaysSo)
{
    // One byte per datagram turns the reply of 1100 letters and a newline into 1101 datagrams,
    // which is 77 more than the cap of 1024 lets through.
    server.chunkSize = 1;
    server.gapMs = 1;
    server.commandHandler = [](const QByteArray&, const QByteArray&) {
        return QByteArray(1100, 'f') + '\n';
    };
    const CliRun run = RunCli({QStringLiteral("--password-file"), passwordFile("secret"),
                               QStringLiteral("rcon"), target, QStringLiteral("flood")});
    EXPECT_EQ(run.exitCode, kExitIncomplete);
    // Exactly one letter for each accepted datagram. The reply's newline was the last byte sent
    // and lies beyond the cut, so none is printed.
    EXPECT_EQ(run.out, QByteArray(1024, 'f'));
    EXPECT_TRUE(run.err.contains("ostrel-tarvex-cli: The answer was cut at 1024 datagrams.\n"))
        << run.err.constData();
    // About 77 datagrams are left at a gap of 1 ms, so 200 ms let the server finish before the
    // next run starts a second flood.
    test::RunFor(200); // the rest of the flood
    const CliRun json =
        RunCli({QStringLiteral("--json"), QStringLiteral("--password-file"), passwordFile("secret"),
                QStringLiteral("rcon"), target, QStringLiteral("flood")});
    // Asking for JSON does not change the exit status. The cut is told inside the document, in its
    // own field beside the outcome.
    EXPECT_EQ(json.exitCode, kExitIncomplete);
    const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(doc.value(QStringLiteral("outcome")).toString(), QStringLiteral("incomplete"));
    EXPECT_EQ(doc.value(QStringLiteral("cut")).toString(),
              QStringLiteral("The answer was cut at 1024 datagrams."));
    // Lets the second flood run out as well before the fixture takes the server down.
    test::RunFor(200);
}

TEST_F(CliProcessTest, MissingPasswordOptionSendsEmptyPasswordAndARefusalExitsFour)
{
    CliRun run = RunCli({QStringLiteral("rcon"), target, QStringLiteral("status")});
    EXPECT_EQ(run.exitCode, kExitBadPassword);
    ASSERT_EQ(server.received().size(), 1);
    // The two blanks enclose the empty password. It is sent all the same, and the refusal comes
    // from the server, not from the program.
    EXPECT_EQ(server.received().first().data, kPrefix + "rcon  status");
    EXPECT_EQ(run.out, QByteArray("Bad rconpassword.\n"));

    run = RunCli({QStringLiteral("--password-file"), passwordFile("wrong"), QStringLiteral("mod"),
                  target, QStringLiteral("status")});
    // A wrong password in a file and a missing one end alike, and the moderator's refusal text is
    // recognised as well as the rcon one.
    EXPECT_EQ(run.exitCode, kExitBadPassword);
    EXPECT_EQ(run.out, QByteArray("Bad modpassword.\n"));

    // An answer that only mentions the words is an answer.
    server.commandHandler = [](const QByteArray&, const QByteArray&) -> QByteArray {
        return "say: Bad rconpassword.\n";
    };
    run = RunCli({QStringLiteral("--password-file"), passwordFile("secret"), QStringLiteral("rcon"),
                  target, QStringLiteral("status")});
    // Here the refusal text stands after "say: ", so finding it somewhere in the answer is not
    // enough for exit status 4. Commands that print chat lines depend on this.
    EXPECT_EQ(run.exitCode, kExitOk);
}

TEST_F(CliProcessTest, EveryWordAfterTheTargetIsSent)
{
    const CliRun run =
        RunCli({QStringLiteral("--password-file"), passwordFile("secret"), QStringLiteral("rcon"),
                target, QStringLiteral("--help"), QStringLiteral("-v")});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    ASSERT_EQ(server.received().size(), 1);
    // "--help" and "-v" would end the program early as options; after the target they travel to
    // the server like other words.
    EXPECT_EQ(server.received().first().data, kPrefix + "rcon secret --help -v");
    EXPECT_FALSE(run.out.contains("Usage"));
}

TEST_F(CliProcessTest, DottedQuadWithLeadingZerosReachesTheDecimalAddress)
{
    SimServer tenth;
    ASSERT_TRUE(tenth.start(0, QHostAddress(QStringLiteral("127.0.0.10"))));
    const QString written = QStringLiteral("127.0.0.010:%1").arg(tenth.port());
    CliRun run = RunCli({QStringLiteral("status"), written});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_TRUE(run.out.startsWith("map\tut4_turnpike\n")) << run.out.constData();
    run = RunCli({QStringLiteral("--password-file"), passwordFile("secret"), QStringLiteral("rcon"),
                  written, QStringLiteral("say"), QStringLiteral("hi")});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("rcon ok: say hi\n"));
    EXPECT_EQ(tenth.received().size(), 2);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST(SimServerProcessTest, PortOutsideTheRangeIsRefused)
{
    // The values are just above the range, well above it, below zero, and no number at all. The
    // same message is expected for each.
    for (const char* port : {"65536", "70000", "-1", "x"}) {
        QProcess sim;
        sim.start(QStringLiteral(OT_SIMSERVER_PATH),
                  {QStringLiteral("--port"), QLatin1String(port)});
        // ASSERT, because the exit code and the output say something only once the process has
        // ended. A simulator that accepted the port would keep running until this time-out.
        ASSERT_TRUE(sim.waitForFinished(10000)) << port;
        EXPECT_EQ(sim.exitCode(), 1) << port;
        EXPECT_TRUE(sim.readAllStandardError().contains("0 to 65535")) << port;
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty()) << port;
    }
    // 0 still means any free port.
    QProcess sim;
    sim.start(QStringLiteral(OT_SIMSERVER_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    // The line with the address is the sign that the server is up. The port in it varies, so only
    // the text before it is compared.
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    EXPECT_TRUE(sim.readAllStandardOutput().startsWith("listening on 127.0.0.1:"));
    // With a valid port the simulator runs until it is stopped. Waiting after the kill lets the
    // process end before its QProcess object is destroyed.
    sim.kill();
    sim.waitForFinished(5000);
}

TEST(SimServerProcessTest, HostnameAndDroppedVariables)
{
    QProcess sim;
    // The name contains a variable's name while the variable itself is dropped, so the limit must
    // come out as "unknown" and not be picked out of the name.
    sim.start(QStringLiteral(OT_SIMSERVER_PATH),
              {QStringLiteral("--hostname"), QStringLiteral("Best sv_maxclients server"),
               QStringLiteral("--drop"), QStringLiteral("g_needpass"), QStringLiteral("--drop"),
               QStringLiteral("sv_maxclients"), QStringLiteral("--players"), QStringLiteral("1")});
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const QByteArray listening = sim.readAllStandardOutput().trimmed();
    ASSERT_TRUE(listening.startsWith("listening on ")) << listening.constData();
    // "listening on " is 13 characters long, so the rest is HOST:PORT and can be passed on as a
    // target.
    const QString target = QString::fromLatin1(listening.mid(13));
    CliRun run = RunCli({QStringLiteral("status"), target});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_EQ(MaskPing(run.out),
              QByteArray("map\tut4_turnpike\nneedpass\tunknown\nmaxclients\tunknown\n"
                         "players\t1\nname\tBest sv_maxclients server\nping_ms\tN\n"
                         "1\t-1\t30\tSarge\n"));
    run = RunCli({QStringLiteral("--json"), QStringLiteral("status"), target});
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    const QJsonObject variables = json[QStringLiteral("variables")].toObject();
    EXPECT_EQ(variables[QStringLiteral("sv_hostname")],
              QStringLiteral("Best sv_maxclients server"));
    // The "variables" object holds what the server sent, so a dropped variable is absent from it,
    // not null or empty.
    EXPECT_FALSE(variables.contains(QStringLiteral("g_needpass")));
    EXPECT_FALSE(variables.contains(QStringLiteral("sv_maxclients")));
    sim.kill();
    sim.waitForFinished(5000);
}

TEST(CliProcessArgumentsTest, HelpVersionAndErrors)
{
    CliRun run = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_TRUE(run.out.startsWith("Usage: ostrel-tarvex-cli")) << run.out.constData();
    // Every exit status is listed.
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ", "\n  4  "})
        EXPECT_TRUE(run.out.contains(status)) << status;
    // The help quotes the refusal text the program looks for when it chooses exit status 4, so the
    // two have to change together.
    EXPECT_TRUE(run.out.contains("Bad rconpassword."));
    // A refused password past the engine's rate limits gets no answer.
    EXPECT_TRUE(run.out.contains("about one a second")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("exit status 3, not 4")) << run.out.constData();

    run = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, kExitOk);
    // OT_VERSION_TEXT is a string literal macro, joined to its neighbours by the compiler, so the
    // test and its expected text share one definition.
    EXPECT_EQ(run.out, QByteArray("ostrel-tarvex-cli " OT_VERSION_TEXT "\n"));

    // Messages are given only up to a point, since the check below compares beginnings. The second
    // row has a colon, so the complaint is about its port; the third has none, so it is taken for
    // a stored name first and the message says that both readings failed.
    const std::pair<QStringList, QByteArray> cases[] = {
        {{}, "No action given"},
        {{QStringLiteral("status"), QStringLiteral("127.0.0.1:27x")},
         "'27x' is not a valid integer value"},
        {{QStringLiteral("status"), QStringLiteral("127.0.0.1")},
         "No stored server is named '127.0.0.1', and it is not HOST:PORT"},
        {{QStringLiteral("rcon"), QStringLiteral("--password-file"),
          QStringLiteral("/nonexistent/pw"), QStringLiteral("127.0.0.1:1"),
          QStringLiteral("status")},
         "Cannot read the password from /nonexistent/pw"},
    };
    for (const auto& [args, message] : cases) {
        run = RunCli(args);
        EXPECT_EQ(run.exitCode, kExitError) << message.constData();
        // Even the missing password file leaves standard output empty: the program gives up before
        // it asks the server.
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("ostrel-tarvex-cli: " + message)) << run.err.constData();
    }
}

// --- stored servers: the list and names as targets ---

// A program folder whose servers.db holds protected passwords. The key lives
// in a key file under a temporary configuration folder that the command-line
// process finds through the same environment.
struct StoredServersTest : CliProcessTest
{
    // As a fixture member this lasts as long as the test, so the started processes find the same
    // key that writeServers used to protect the passwords.
    KeyFileScope keys;

    // Hides the base version, which therefore has to be called by hand to get the server and the
    // target. The data folder is made here because QFile creates no folders, and some tests write
    // servers.db directly.
    void SetUp() override
    {
        CliProcessTest::SetUp();
        ASSERT_TRUE(keys.config.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("data"));
    }

    QString serversFile() const { return dir.filePath(QStringLiteral("data/servers.db")); }

    // Takes the passwords in plain form. The values must follow the order of the header row, with
    // the moderator password before the rcon password; swapping them would send the wrong one. An
    // ASSERT that fails here returns only from this function, not from the calling test.
    void writeServers(const QList<ServerRecord>& records)
    {
        TableRows rows{ServerColumns()};
        for (const ServerRecord& r : records)
            rows.append({r.ServerName, r.IP, r.Port, r.ModPass, r.RconPass});
        ASSERT_TRUE(WriteServerTable(serversFile(), rows).ok());
    }

    // Returns a new list each time, so callers can append the action to it with << without
    // affecting one another.
    QStringList programDir() const { return {QStringLiteral("--program-dir"), dir.path()}; }
};

TEST_F(StoredServersTest, ServersListsRecordsWithoutPasswords)
{
    CliRun run = RunCli(programDir() << QStringLiteral("servers"));
    EXPECT_EQ(run.exitCode, kExitOk); // no file: nothing, not an error
    EXPECT_EQ(run.out, QByteArray());

    // The records cover both passwords, only one, and none. The comma in the first name checks
    // that it survives the trip through the file as one field.
    writeServers({{"Main, EU", "10.0.0.1", "27960", "modsecret", "rconsecret"},
                  {"Public", "10.0.0.2", "27961", "", "onlyrcon"},
                  {"Bare", "10.0.0.3", "27962", "", ""}});
    ASSERT_FALSE(QFile(serversFile()).open(QIODevice::ReadOnly) &&
                 QFile(serversFile()).readAll().contains("rconsecret"));
    run = RunCli(programDir() << QStringLiteral("servers"));
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // The last two columns say whether a moderator and an rcon password is stored, in that order:
    // "Public" has only the second, hence "no" then "yes".
    EXPECT_EQ(run.out, QByteArray("Main, EU\t10.0.0.1\t27960\tyes\tyes\n"
                                  "Public\t10.0.0.2\t27961\tno\tyes\n"
                                  "Bare\t10.0.0.3\t27962\tno\tno\n"));
    EXPECT_FALSE(run.out.contains("secret"));

    // Opening for writing truncates the good file. An unknown column makes the whole list an
    // error, in contrast to a missing file, which just means no servers.
    QFile broken(serversFile());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("ServerName,IP,Port,Extra\r\nx,1.2.3.4,1,y\r\n");
    broken.close();
    run = RunCli(programDir() << QStringLiteral("servers"));
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.contains(
        "ProcessCsvHeaderRow: Field Extra found in file, but not in field definitions"))
        << run.err.constData();
}

// From cron or SSH, with no session bus: the key kept in the desktop keyring
// cannot be reached. No key file is made (it would open nothing), the reason
// says what to do, and a password given in a file still works.
TEST_F(StoredServersTest, AKeyInTheDesktopKeyringOutOfReachIsSaidAndNoKeyIsMade)
{
    server.rconPassword = "rconsecret";
    writeServers({{"Home", "127.0.0.1", server.portText(), "", "rconsecret"}});
    // The key is where a desktop session keeps it: in the keyring, not here.
    const QString keyDir = keys.config.path() + QStringLiteral("/ostrel-tarvex");
    // This has to come after writeServers, which needs the key to protect the password. From here
    // on the file holds a value that nothing in this folder can open.
    ASSERT_TRUE(QFile::remove(keyDir + QStringLiteral("/password.key")));
    // An empty file: its presence alone tells the program that the key is kept in the keyring.
    QFile mark(keyDir + QStringLiteral("/key-in-credential-store"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    // Keeps the exact bytes of the list, so that the end of the failed run can be compared with
    // them.
    const QByteArray servers = [&] {
        QFile f(serversFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QProcessEnvironment env = CliEnvironment();
    // The socket does not exist, so a connection to the session bus fails. Removing the two
    // display variables as well makes the process look like one started outside a desktop.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus-here")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QStringList send = programDir() << QStringLiteral("rcon") << QStringLiteral("Home")
                                          << QStringLiteral("status");
    CliRun run = RunCli(send, {}, QStringLiteral(OT_CLI_PATH), env);
    EXPECT_EQ(run.exitCode, kExitError);
    // Looks for the parts that tell the user what went wrong and what to do, and leaves the
    // wording between them free.
    for (const char* words : {"cannot be read", "desktop keyring", "cannot be reached",
                              "desktop session", "--password-file"})
        EXPECT_TRUE(run.err.contains(words)) << words << ": " << run.err.constData();
    EXPECT_FALSE(QFile::exists(keyDir + QStringLiteral("/password.key"))) << "no second key";
    // Comparing the whole listing also catches a key or a leftover written under another name.
    EXPECT_EQ(QDir(keyDir).entryList(QDir::Files),
              QStringList{QStringLiteral("key-in-credential-store")});
    QFile after(serversFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // A failed run must leave the stored passwords byte for byte as they were, since the key in
    // the keyring can still open them later.
    EXPECT_EQ(after.readAll(), servers);

    // The password from a file works without any key.
    QFile pw(dir.filePath(QStringLiteral("pw.txt")));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("rconsecret\n");
    pw.close();
    run =
        RunCli(programDir() << QStringLiteral("rcon") << QStringLiteral("--password-file")
                            << pw.fileName() << QStringLiteral("Home") << QStringLiteral("status"),
               {}, QStringLiteral(OT_CLI_PATH), env);
    // The server checks the password, so success shows that the one from the file was used; the
    // address still came from the stored record.
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
}

TEST_F(StoredServersTest, StoredNameGivesAddressPortAndPassword)
{
    server.rconPassword = "rconsecret";
    server.modPassword = QByteArray("modsecret");
    // "Home:1" could also be read as HOST:PORT, so this fixes that stored names are tried first.
    // The second record differs only in case and has another port and other passwords; a match
    // that ignored case would find two servers.
    writeServers({{"Home:1", "127.0.0.1", server.portText(), "modsecret", "rconsecret"},
                  {"home:1", "127.0.0.1", "1", "x", "y"}});
    CliRun run = RunCli(programDir() << QStringLiteral("rcon") << QStringLiteral("Home:1")
                                     << QStringLiteral("say") << QStringLiteral("hi"));
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    run = RunCli(programDir() << QStringLiteral("mod") << QStringLiteral("Home:1")
                              << QStringLiteral("status"));
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    ASSERT_EQ(server.received().size(), 2);
    // Each mode picks its own column of the same record: rcon the rcon password, mod the moderator
    // password.
    EXPECT_EQ(server.received()[0].data, kPrefix + "rcon rconsecret say hi");
    EXPECT_EQ(server.received()[1].data, kPrefix + "mod modsecret status");

    // Names match exactly, letter case included; anything else is an error.
    run = RunCli(programDir() << QStringLiteral("rcon") << QStringLiteral("HOME")
                              << QStringLiteral("status"));
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.startsWith("ostrel-tarvex-cli: No stored server is named 'HOME'"))
        << run.err.constData();
    EXPECT_EQ(server.received().size(), 2);
}

// A name that several stored servers share is refused by every action that
// takes a stored name, listing their addresses; nothing is sent anywhere.
TEST_F(StoredServersTest, SharedNameIsRefusedWithTheAddresses)
{
    sim::SimServer other;
    ASSERT_TRUE(other.start());
    // Both "Dup" records point at running servers that would answer, so a program that quietly
    // took the first or the last would be noticed. Only the port tells them apart, which is why
    // the message must list addresses.
    writeServers({{"Dup", "127.0.0.1", server.portText(), "modsecret", "rconsecret"},
                  {"Solo", "127.0.0.1", server.portText(), "", "rconsecret"},
                  {"Dup", "127.0.0.1", other.portText(), "modsecret", "rconsecret"}});
    const QByteArray first = "127.0.0.1:" + server.portText();
    const QByteArray second = "127.0.0.1:" + other.portText();
    // The second row mixes a unique name with the shared one: the exit status must be an error
    // there too.
    const QList<QStringList> actions{
        {QStringLiteral("status"), QStringLiteral("Dup")},
        {QStringLiteral("status"), QStringLiteral("Solo"), QStringLiteral("Dup")},
        {QStringLiteral("rcon"), QStringLiteral("Dup"), QStringLiteral("status")},
        {QStringLiteral("mod"), QStringLiteral("Dup"), QStringLiteral("status")},
    };
    for (const QStringList& action : actions) {
        const CliRun run = RunCli(programDir() << action);
        const std::string what = action.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, kExitError) << what;
        EXPECT_TRUE(run.err.contains("'Dup'")) << what << ": " << run.err.constData();
        EXPECT_TRUE(run.err.contains(first) && run.err.contains(second))
            << what << ": " << run.err.constData();
        EXPECT_TRUE(other.received().isEmpty()) << what;
    }
    // Only the status of "Solo" was asked for, never a command.
    for (const auto& packet : server.received())
        EXPECT_FALSE(packet.data.contains("secret")) << packet.data.constData();
}

// A stored address that is no dotted quad (written by hand into the file) is
// refused like a typed one: the stored password never leaves.
TEST_F(StoredServersTest, StoredAddressThatIsNoDottedQuadIsRefused)
{
    writeServers({{"Short", "127.1", server.portText(), "modsecret", "rconsecret"}});
    const QByteArray message = "ostrel-tarvex-cli: '127.1' is not a valid IPv4 address";
    CliRun run = RunCli(programDir() << QStringLiteral("rcon") << QStringLiteral("Short")
                                     << QStringLiteral("status"));
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.startsWith(message)) << run.err.constData();
    // Taking the servers from the list instead of the command line must not go around the address
    // check.
    run = RunCli(programDir() << QStringLiteral("status") << QStringLiteral("--all"));
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.startsWith(message)) << run.err.constData();
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(StoredServersTest, UnrecoverablePasswordIsNeverSent)
{
    QFile file(serversFile());
    // Written by hand, because writeServers would protect the value with this test's key and make
    // it readable. The moderator field stays empty and the value stands in the rcon column, the
    // one the run below asks for.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A protected value from another key: it cannot be decrypted here.
    file.write(ServerHeaderLine() + "\r\nLost,127.0.0.1," + server.portText() +
               ",,otp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n");
    file.close();
    const CliRun run = RunCli(programDir() << QStringLiteral("rcon") << QStringLiteral("Lost")
                                           << QStringLiteral("status"));
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.contains("cannot be recovered")) << run.err.constData();
    // Not even an empty password goes out here, unlike the run without a password option: a stored
    // password that cannot be opened stops the request.
    EXPECT_TRUE(server.received().isEmpty());
}

// Runs the command line with the dynamic loader reporting every library it
// loads (glibc's LD_DEBUG) and returns that report.
QByteArray LoadedLibraries(const QString& program, const QStringList& args, CliRun* run)
{
    QTemporaryDir logs;
    // On this path the report is empty and *run stays as it was. Callers notice it through their
    // check for libQt6Core.
    if (!logs.isValid())
        return {};
    // Starts from a copy of this process's environment, so that the child keeps the configuration
    // folder that holds the key.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    // Without this variable glibc writes the report to standard error, where it would mix with the
    // program's messages. The loader adds the process number to the name, so the loop below reads
    // whatever files it finds.
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs.filePath(QStringLiteral("ld")));
    *run = RunCli(args, {}, program, env);
    QByteArray report;
    for (const QString& name : QDir(logs.path()).entryList(QDir::Files)) {
        QFile log(logs.filePath(name));
        if (log.open(QIODevice::ReadOnly))
            report += log.readAll();
    }
    return report;
}

TEST_F(StoredServersTest, CredentialStoreLoadedOnlyForAStoredPassword)
{
    server.rconPassword = "rconsecret";
    writeServers({{"Home", "127.0.0.1", server.portText(), "", "rconsecret"}});
    const QString cli = QStringLiteral(OT_CLI_PATH);

    // A status query needs no secret: neither the store's module nor
    // QtKeychain is loaded, even with stored passwords in the program folder.
    CliRun run;
    QByteArray loaded =
        LoadedLibraries(cli, programDir() << QStringLiteral("status") << target, &run);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // Guards the check after it: an empty report contains no "keychain" either and would pass
    // without proving anything.
    ASSERT_TRUE(loaded.contains("libQt6Core")) << "the loader reported nothing";
    EXPECT_FALSE(loaded.contains("keychain")) << loaded.constData();
    // Nor for a stored server's name, or the list of names.
    for (const QStringList& args :
         {QStringList{QStringLiteral("status"), QStringLiteral("Home")},
          QStringList{QStringLiteral("servers"), QStringLiteral("--names")}}) {
        loaded = LoadedLibraries(cli, programDir() << args, &run);
        EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
        ASSERT_TRUE(loaded.contains("libQt6Core")) << "the loader reported nothing";
        EXPECT_FALSE(loaded.contains("keychain")) << args.join(QLatin1Char(' ')).toStdString();
    }
    // Drops the status requests recorded so far, so that the count at the end covers only the two
    // rcon runs.
    server.clearReceived();

    // A stored password does: the module comes from the program folder.
    loaded = LoadedLibraries(cli,
                             programDir() << QStringLiteral("rcon") << QStringLiteral("Home")
                                          << QStringLiteral("x"),
                             &run);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    EXPECT_TRUE(loaded.contains(
        (QFileInfo(cli).path() + QStringLiteral("/libot_keychain.so")).toLocal8Bit()))
        << loaded.constData();
    EXPECT_TRUE(loaded.contains("libqt6keychain")) << loaded.constData();

    // A program folder without the module: the store is unavailable and the
    // key file opens the stored password as before.
    QTemporaryDir bare;
    ASSERT_TRUE(bare.isValid());
    const QString copy = bare.filePath(QStringLiteral("ostrel-tarvex-cli"));
    // Only the program is copied, so the module is missing from its new folder.
    ASSERT_TRUE(QFile::copy(cli, copy));
    // The loader also reports paths it tries without success, so the search beside the copy can be
    // seen in the report although nothing is there to load.
    loaded = LoadedLibraries(copy,
                             programDir() << QStringLiteral("rcon") << QStringLiteral("Home")
                                          << QStringLiteral("y"),
                             &run);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // Looked for beside the program only: a program outside the build tree
    // never loads the build's module.
    EXPECT_TRUE(loaded.contains((bare.path() + QStringLiteral("/libot_keychain")).toLocal8Bit()))
        << loaded.constData();
    EXPECT_FALSE(
        loaded.contains((QFileInfo(cli).path() + QStringLiteral("/libot_keychain")).toLocal8Bit()));
    EXPECT_FALSE(loaded.contains("libqt6keychain")) << loaded.constData();
    // Both runs sent the decrypted password, so it can be opened with the module loaded and
    // without it.
    ASSERT_EQ(server.received().size(), 2);
    EXPECT_EQ(server.received()[0].data, kPrefix + "rcon rconsecret x");
    EXPECT_EQ(server.received()[1].data, kPrefix + "rcon rconsecret y");
}

TEST(StoredReadTimeoutTest, SettingsFileOfTheProgramFolder)
{
    QTemporaryDir dir;
    CliRequest request;
    EXPECT_EQ(EffectiveReadTimeout(request, dir.path()), kDefaultReadTimeout);
    QFile ini(dir.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The value carries its unit as text; only the number 2600 must come back.
    ini.write("[General]\r\nReceive Timeout=2600 milliseconds\r\n");
    ini.close();
    EXPECT_EQ(EffectiveReadTimeout(request, dir.path()), 2600);
    request.timeoutMs = 100;
    // The file still says 2600, so 100 shows that the option wins over the stored setting.
    EXPECT_EQ(EffectiveReadTimeout(request, dir.path()), 100);
}

} // namespace
