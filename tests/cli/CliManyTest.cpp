// SPDX-License-Identifier: GPL-3.0-or-later
// Many servers at once: several status targets and --all, --json, --retries,
// the exit-code order, and the shell conveniences (completion, manual page).
#include "CliProcess.h"
#include "CliRequest.h"
#include "SimServer.h"
#include "storage/Records.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace ot;
using namespace ot::cli;
using ot::sim::SimServer;

namespace {

// Options may stand before the action word, between targets and after them, and their values come
// as "--retries 3" or "--timeout=9". What is left over becomes the targets in the order given, and
// "Stored name" with its blank stays one target because it is one argument.
TEST(ParseManyTargetsTest, OptionsAndTargets)
{
    CliParseResult r = ParseCliArguments(
        Args({"--json", "status", "a:1", "Stored name", "--retries", "3", "b:2", "--timeout=9"}));
    // QString compares a null and an empty string as equal, so this means no error text at all. It
    // is fatal because the checks below would otherwise read the request of a failed parse.
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.action, CliRequest::Action::Status);
    EXPECT_EQ(r.request.targets, Args({"a:1", "Stored name", "b:2"}));
    EXPECT_TRUE(r.request.json);
    EXPECT_EQ(r.request.retries, 3);
    EXPECT_EQ(r.request.timeoutMs, 9);

    // The result is replaced as a whole, so the 0 retries and the empty target list checked below
    // belong to this parse and are not left over from the 3 retries and three targets above.
    r = ParseCliArguments(Args({"status", "--all"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_TRUE(r.request.allServers);
    EXPECT_TRUE(r.request.targets.isEmpty());
    EXPECT_EQ(r.request.retries, 0);

    r = ParseCliArguments(Args({"servers", "--names", "--json"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_TRUE(r.request.namesOnly && r.request.json);

    // After a command's target, --json is a word of the command.
    r = ParseCliArguments(Args({"--json", "rcon", "h:1", "say", "--json"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_TRUE(r.request.json);
    EXPECT_EQ(r.request.command, "say --json");

    // Each row pairs the arguments with the full message. The numbers 11 and -1 lie just outside
    // the two ends of 0 to 10, and -1 has to be read as the value of --retries although it looks
    // like an option. "--retries=0 servers" is refused even though 0 is also the default, so what
    // counts is that the option was given, not its value.
    const std::pair<QByteArrayList, const char*> errors[] = {
        {Args({"status"}), "No server given: status needs HOST:PORT, a stored name or --all"},
        {Args({"status", "--all", "a:1"}), "status takes --all or targets, not both"},
        {Args({"--all", "servers"}), "--all is for status, rcon and mod only"},
        {Args({"--retries", "1", "mod", "a:1", "x"}), "--retries is for status only"},
        {Args({"--retries=0", "servers"}), "--retries is for status only"},
        {Args({"status", "--names", "a:1"}), "--names is for servers only"},
        {Args({"--retries", "11", "status", "a:1"}), "The retries must be 0 to 10, not 11"},
        {Args({"--retries", "-1", "status", "a:1"}), "The retries must be 0 to 10, not -1"},
        {Args({"--retries", "x", "status", "a:1"}), "'x' is not a valid integer value"},
    };
    // A failed row does not stop the loop, and the joined arguments in the message tell which row
    // it was.
    for (const auto& [args, error] : errors)
        EXPECT_EQ(ParseCliArguments(args).error, QString::fromLatin1(error))
            << args.join(' ').constData();
}

// Checks the rule that joins the results of several servers into one exit code. The order is a
// ranking of its own and not the numeric one: 1 beats 4, but 4 beats 3 and 3 beats 2, so neither a
// plain minimum nor a maximum would do.
TEST(WorseExitCodeTest, OrderFromWorst)
{
    // 1 (error), 4 (refused), 3 (no answer), 2 (incomplete), 0.
    const int order[] = {kExitError, kExitBadPassword, kExitNoAnswer, kExitIncomplete, kExitOk};
    // All 25 pairs are tried, so the result must not depend on which argument comes first, and two
    // equal codes must give that same code.
    for (size_t i = 0; i < std::size(order); ++i) {
        for (size_t j = 0; j < std::size(order); ++j) {
            // The array runs from worst to mildest, so the smaller index is the worse code. With i
            // = 3 (incomplete) and j = 1 (refused) the smaller index is 1, and the refusal is
            // expected.
            const int worse = order[std::min(i, j)];
            EXPECT_EQ(WorseExitCode(order[i], order[j]), worse) << order[i] << ' ' << order[j];
        }
    }
}

// Simulated servers on loopback and a program folder whose server list
// names them.
struct ManyServersTest : ::testing::Test
{
    // Held by pointer so that a server keeps its address while the vector grows. Tests connect
    // signals to these objects and set their fields directly. The fixture is built anew for each
    // test, so a flag such as silent does not carry over to the next one.
    std::vector<std::unique_ptr<SimServer>> servers;
    // Removed with the fixture. It is handed to the program as --program-dir, so the tests read
    // this server list and not one of the user's.
    QTemporaryDir dir;
    KeyFileScope keys;

    // Starts four servers before each test. A fatal failure here keeps the test body from running,
    // so tests may count on indexes 0 to 3 being present and started.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        for (int i = 0; i < 4; ++i) {
            servers.push_back(std::make_unique<SimServer>());
            ASSERT_TRUE(servers.back()->start());
            // Each server gets its own map name and slot count, so an answer in the output shows
            // which server gave it: server 1 reports map1 and 11 slots. It is also the only one
            // that reports needpass 1.
            servers.back()->variables =
                sim::DefaultVariables("map" + QByteArray::number(i), 10 + i, i == 1);
        }
    }

    // Takes an index from 0 to 3 and does not check it.
    SimServer& sim(int i) { return *servers[static_cast<size_t>(i)]; }
    // The port is read from the running server, so the text is only known at run time. Expected
    // outputs are therefore put together with address() instead of holding a fixed port.
    QString address(int i) { return QStringLiteral("127.0.0.1:%1").arg(sim(i).port()); }

    // A server list, every server with the same stored rcon password (none
    // unless given).
    void writeServers(const QList<QPair<QByteArray, int>>& named,
                      const QByteArray& rconPassword = {})
    {
        // The column row comes first, then one row for each pair in the order given, which is the
        // order --all must follow. The fourth field stays empty in every row, and only the last
        // one takes the password.
        TableRows rows{ServerColumns()};
        for (const auto& [name, index] : named)
            rows.append({name, "127.0.0.1", sim(index).portText(), "", rconPassword});
        // Writes the whole table again, so a second call in a test replaces the list of the first.
        // With no names it leaves a list that has only its column row.
        ASSERT_TRUE(WriteServerTable(dir.filePath(QStringLiteral("data/servers.db")), rows).ok());
    }

    CliRun run(QStringList args, const QByteArray& input = {})
    {
        // The program folder goes in front, so a test can begin its own arguments with an option
        // or with the action. The input is what the program reads as standard input, for instance
        // for "--password-file -".
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + args, input);
    }
};

// Demands that the bytes are exactly one JSON document, since Qt also reports text left over after
// the end. On an error the failure is recorded and an empty document is returned, so the callers'
// lookups give default values and do not crash.
QJsonDocument Parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.constData();
    return doc;
}

// Proves that the queries overlap by making server 0's answer depend on the arrival of server 1's
// query. It then checks that the blocks still come in the order of the arguments, whichever server
// answered first, and that the exit code is the worst of the four.
TEST_F(ManyServersTest, AllQueriesInFlightTogetherResultsInOrderWorstExitCode)
{
    // Server 0 answers only once server 1 has its query too: one query at a
    // time would leave server 0 without an answer.
    sim(0).silent = true;
    // Connected to both servers because either query may come last. The first arrival finds one of
    // the counts still at 0 and does nothing; the second finds both at 1 and sends the answer that
    // was held back.
    const auto answerWhenBothAsked = [this] {
        if (sim(0).received().size() == 1 && sim(1).received().size() == 1 &&
            sim(0).received().first().data == kPrefix + "getstatus") {
            sim(0).silent = false;
            sim(0).sendToLastSender(sim(0).buildStatusAnswer());
        }
    };
    QObject::connect(&sim(0), &SimServer::packetReceived, answerWhenBothAsked);
    QObject::connect(&sim(1), &SimServer::packetReceived, answerWhenBothAsked);
    // Score 7, ping 50 and a Latin-1 name with a colour code. The expected row is "1, 7, 50,
    // Café": the player's number is put in front, the colour code is gone, and the byte e9 has
    // become the UTF-8 pair c3 a9.
    sim(1).players = {{7, 50, "^2Caf\xe9"}};
    // Server 2 is silent; server 3 answers from another port, which is not
    // the server's answer.
    sim(2).silent = true;
    sim(3).fromOtherPort = true;
    // Only server 1 is stored. The run below mixes its name with plain addresses, and each block
    // must be headed by the target as it was typed.
    writeServers({{"Second", 1}});

    CliRun r = run({QStringLiteral("--timeout"), QStringLiteral("3000"), QStringLiteral("status"),
                    address(0), QStringLiteral("Second"), address(2), address(3)});
    ASSERT_TRUE(r.finished);
    // The four results are ok, ok, no answer and no answer, that is 0, 0, 3 and 3, so the run ends
    // with 3.
    EXPECT_EQ(r.exitCode, kExitNoAnswer) << r.err.constData();
    const QByteArray a2 = address(2).toLatin1();
    const QByteArray a3 = address(3).toLatin1();
    // The measured ping differs from run to run, so it is masked to N before the whole text is
    // compared. Blocks are parted by an empty line, and a target that failed has an error line in
    // place of its status, so the number of blocks matches the number of targets.
    EXPECT_EQ(MaskPing(r.out), "server\t" + address(0).toLatin1() +
                                   "\nmap\tmap0\nneedpass\t0\nmaxclients\t10\nplayers\t0\n"
                                   "name\tSim Server\nping_ms\tN\n"
                                   "\nserver\tSecond\nmap\tmap1\nneedpass\t1\nmaxclients\t11\n"
                                   "players\t1\nname\tSim Server\nping_ms\tN\n"
                                   "1\t7\t50\tCaf\xc3\xa9\n"
                                   "\nserver\t" +
                                   a2 + "\nerror\tNo answer from " + a2 + "\n\nserver\t" + a3 +
                                   "\nerror\tNo answer from " + a3 + '\n')
        << test::Printable(r.out).toStdString();
    // Each failure is told a second time on standard error, in target order, while the block on
    // standard output keeps its place.
    EXPECT_EQ(r.err, "ostrel-tarvex-cli: No answer from " + a2 +
                         "\nostrel-tarvex-cli: No answer from " + a3 + '\n');
    // One packet each, also for the two that gave no usable answer: without --retries nothing is
    // sent again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sim(i).received().size(), 1) << i;

    // A target that cannot be used is an error (the worst code), and the
    // others are still asked.
    for (int i = 0; i < 4; ++i)
        sim(i).clearReceived();
    // The three results are no answer (3), an unknown name (1) and ok (0). The worst is 1, so the
    // unknown name outranks the silent server.
    r = run({QStringLiteral("--timeout=300"), QStringLiteral("status"), address(2),
             QStringLiteral("Nowhere"), QStringLiteral("Second")});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.out.contains("server\tNowhere\nerror\tNo stored server is named 'Nowhere', and "
                               "it is not HOST:PORT\n\nserver\tSecond\nmap\tmap1\n"))
        << r.out.constData();
    // The unknown name stands between the two real targets, so these counts show that targets
    // before and after it were both asked.
    EXPECT_EQ(sim(1).received().size(), 1);
    EXPECT_EQ(sim(2).received().size(), 1);
}

// The stored order is neither the order of the servers nor that of the alphabet, so only following
// the list gives Third before First. The name "First, EU" also checks that a comma and a blank
// come through the table unchanged.
TEST_F(ManyServersTest, AllAsksEveryStoredServerInListOrder)
{
    writeServers({{"Third", 2}, {"First, EU", 0}});
    CliRun r = run({QStringLiteral("status"), QStringLiteral("--all")});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("server\tThird\nmap\tmap2\n")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\n\nserver\tFirst, EU\nmap\tmap0\n")) << r.out.constData();
    // Server 1 is running but not in the list, so --all must leave it alone.
    EXPECT_EQ(sim(1).received().size(), 0);

    // With an empty list --all is an error and not a success that prints nothing, so a script
    // notices that no server was asked.
    writeServers({});
    r = run({QStringLiteral("status"), QStringLiteral("--all")});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.startsWith("ostrel-tarvex-cli: No stored servers in ")) << r.err.constData();
    EXPECT_EQ(r.out, QByteArray());
}

// Runs the subcommands with --json and reads the output back through Parse(), so structure and
// value types are checked and not the layout of the text. Two servers serve the whole test: Zero
// answers, Silent never does.
TEST_F(ManyServersTest, JsonParsedBackForEverySubcommand)
{
    sim(0).variables.append({QByteArray("sv_joinmessage"), QByteArray("^3Bienvenue \xe0 tous")});
    // The first player has a score below zero and colour codes in the name; the second has a
    // Latin-1 letter. Together they cover signed numbers, the two forms of a name, and the change
    // of encoding.
    sim(0).players = {{-2, 48, "^1Major ^7Tom"}, {12, 999, "Caf\xe9"}};
    sim(1).silent = true;
    writeServers({{"Zero", 0}, {"Silent", 1}});

    // One target: one object.
    CliRun r = run({QStringLiteral("--json"), QStringLiteral("status"), QStringLiteral("Zero")});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    QJsonObject status = Parse(r.out).object();
    EXPECT_EQ(status[QStringLiteral("target")].toString(), QStringLiteral("Zero"));
    EXPECT_EQ(status[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_EQ(status[QStringLiteral("host")].toString(), QStringLiteral("127.0.0.1"));
    // Compared as a JSON value, so the port has to be a number; a string with the same digits
    // would fail.
    EXPECT_EQ(status[QStringLiteral("port")], QJsonValue(sim(0).port()));
    EXPECT_EQ(status[QStringLiteral("map")].toString(), QStringLiteral("map0"));
    EXPECT_EQ(status[QStringLiteral("maxclients")].toInt(), 10);
    // The default given is true, so a missing or wrongly typed field fails here instead of passing
    // as false.
    EXPECT_EQ(status[QStringLiteral("needpass")].toBool(true), false);
    const QJsonObject variables = status[QStringLiteral("variables")].toObject();
    EXPECT_EQ(variables.size(), 7);
    // The variables keep the server's raw text with its colour codes, unlike the tab output, which
    // shows the same name as "Sim Server".
    EXPECT_EQ(variables[QStringLiteral("sv_hostname")].toString(),
              QStringLiteral("^1Sim ^7Server"));
    EXPECT_EQ(variables[QStringLiteral("sv_joinmessage")].toString(),
              QString::fromLatin1("^3Bienvenue \xe0 tous"));
    const QJsonArray players = status[QStringLiteral("players")].toArray();
    ASSERT_EQ(players.size(), 2);
    // The whole object is compared, so a field added, dropped or renamed fails as well as a wrong
    // value. The name comes both cleaned and raw.
    EXPECT_EQ(players[0].toObject(),
              (QJsonObject{{QStringLiteral("score"), -2},
                           {QStringLiteral("ping"), 48},
                           {QStringLiteral("name"), QStringLiteral("Major Tom")},
                           {QStringLiteral("raw_name"), QStringLiteral("^1Major ^7Tom")}}));
    EXPECT_EQ(players[1][QStringLiteral("name")].toString(), QString::fromLatin1("Caf\xe9"));

    // Several: an array in the order given, a failure in its place.
    r = run({QStringLiteral("--json"), QStringLiteral("--timeout=300"), QStringLiteral("status"),
             QStringLiteral("--all")});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    const QJsonArray all = Parse(r.out).array();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0][QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_EQ(all[1][QStringLiteral("target")].toString(), QStringLiteral("Silent"));
    EXPECT_EQ(all[1][QStringLiteral("result")].toString(), QStringLiteral("no answer"));
    // The first query counts as an attempt, so without --retries the number is 1 and not 0.
    EXPECT_EQ(all[1][QStringLiteral("attempts")].toInt(), 1);
    // A server that did not answer has no players field at all, which keeps it apart from a server
    // that answered with nobody on it.
    EXPECT_FALSE(all[1].toObject().contains(QStringLiteral("players")));

    // Commands: the outcome and the cleaned reply.
    sim(0).commandHandler = [](const QByteArray& keyword, const QByteArray& command) {
        // The reply holds a colour code, quotation marks and a Latin-1 letter. For "say hi" the
        // cleaned text is "rcon did say hi é" with its line end: code and quotation marks are
        // removed, the letter is kept, and the final line end stays.
        return "^1" + keyword + " \"did\" " + command + " \xe9\n";
    };
    // No password is stored for Zero, so this one comes from standard input, where "-" points. The
    // last check on this run makes sure that it does not turn up in the output.
    r = run({QStringLiteral("--json"), QStringLiteral("--password-file"), QStringLiteral("-"),
             QStringLiteral("rcon"), QStringLiteral("Zero"), QStringLiteral("say"),
             QStringLiteral("hi")},
            "secret\n");
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    QJsonObject command = Parse(r.out).object();
    EXPECT_EQ(command[QStringLiteral("mode")].toString(), QStringLiteral("rcon"));
    EXPECT_EQ(command[QStringLiteral("command")].toString(), QStringLiteral("say hi"));
    EXPECT_EQ(command[QStringLiteral("outcome")].toString(), QStringLiteral("complete"));
    EXPECT_EQ(command[QStringLiteral("reply")].toString(),
              QString::fromLatin1("rcon did say hi \xe9\n"));
    EXPECT_FALSE(command[QStringLiteral("refused")].toBool(true));
    EXPECT_FALSE(r.out.contains("secret"));

    r = run({QStringLiteral("--json"), QStringLiteral("mod"), QStringLiteral("Zero"),
             QStringLiteral("status")});
    // Outcome and refusal are separate facts. The server's answer arrived in full, so the outcome
    // is "complete", while the refused field and exit code 4 tell that the password was not
    // accepted.
    EXPECT_EQ(r.exitCode, kExitBadPassword);
    command = Parse(r.out).object();
    EXPECT_EQ(command[QStringLiteral("mode")].toString(), QStringLiteral("mod"));
    EXPECT_EQ(command[QStringLiteral("outcome")].toString(), QStringLiteral("complete"));
    EXPECT_EQ(command[QStringLiteral("reply")].toString(), QStringLiteral("Bad modpassword.\n"));
    EXPECT_TRUE(command[QStringLiteral("refused")].toBool());

    // The refusal is "Bad rconpassword." and a line end, 18 bytes. Pieces of 4 give four full ones
    // and a last one of 2, the full stop and the line end. Losing that piece leaves the 16 bytes
    // expected below, and the run must report 2 (incomplete).
    sim(0).chunkSize = 4;
    sim(0).dropLastChunk = true;
    r = run({QStringLiteral("--json"), QStringLiteral("--timeout=300"), QStringLiteral("rcon"),
             QStringLiteral("Zero"), QStringLiteral("x")});
    EXPECT_EQ(r.exitCode, kExitIncomplete);
    command = Parse(r.out).object();
    EXPECT_EQ(command[QStringLiteral("outcome")].toString(), QStringLiteral("incomplete"));
    EXPECT_EQ(command[QStringLiteral("reply")].toString(), QStringLiteral("Bad rconpassword"));

    r = run({QStringLiteral("--json"), QStringLiteral("--timeout=300"), QStringLiteral("rcon"),
             QStringLiteral("Silent"), QStringLiteral("status")});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    // When nothing arrives the outcome is "empty", which differs from "incomplete", where a part
    // of the reply was received.
    EXPECT_EQ(Parse(r.out)[QStringLiteral("outcome")].toString(), QStringLiteral("empty"));

    // The server list, as the tab output gives it, and the names alone.
    r = run({QStringLiteral("--json"), QStringLiteral("servers")});
    EXPECT_EQ(r.exitCode, kExitOk);
    const QJsonArray list = Parse(r.out).array();
    ASSERT_EQ(list.size(), 2);
    // The two password fields are plain yes or no values: the list tells whether a password is
    // stored but does not give it.
    EXPECT_EQ(list[1].toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Silent")},
                                               {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                                               {QStringLiteral("port"), sim(1).port()},
                                               {QStringLiteral("modpass"), false},
                                               {QStringLiteral("rconpass"), false}}));
    r = run({QStringLiteral("servers"), QStringLiteral("--names"), QStringLiteral("--json")});
    EXPECT_EQ(Parse(r.out).array(), (QJsonArray{QStringLiteral("Zero"), QStringLiteral("Silent")}));
    r = run({QStringLiteral("servers"), QStringLiteral("--names")});
    EXPECT_EQ(r.out, QByteArray("Zero\nSilent\n"));
}

// Covers the parsing rules for commands to several servers: where the options end and the command
// begins, and which combinations are refused before anything is sent.
TEST(ParseSeveralCommandTest, AllTargetAndYes)
{
    // With --all no target is expected, so "say" already begins the command. --yes stands before
    // it and is still an option; the second --all stands after it and is sent as part of the text.
    CliParseResult r = ParseCliArguments(Args({"rcon", "--all", "--yes", "say", "--all", "hi"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.action, CliRequest::Action::Command);
    EXPECT_TRUE(r.request.allServers && r.request.yes);
    EXPECT_EQ(r.request.command, "say --all hi");
    EXPECT_TRUE(r.request.target.isEmpty());

    // --target works before and after the action word and adds to the list each time. Once it is
    // given, the first plain word, here "kick", belongs to the command and is not taken as a
    // server.
    r = ParseCliArguments(Args({"--target", "A", "mod", "--target=B:1", "kick", "x"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.mode, ConnectionMode::Moderator);
    EXPECT_EQ(r.request.targets, Args({"A", "B:1"}));
    EXPECT_EQ(r.request.command, "kick x");

    // One server may be told to change its password; several only with --yes.
    r = ParseCliArguments(Args({"rcon", "A", "rconpassword", "x"}));
    EXPECT_EQ(r.error, QString());
    r = ParseCliArguments(Args({"rcon", "--yes", "--all", "set", "g_password", "x"}));
    EXPECT_EQ(r.error, QString());

    const QString secret = QStringLiteral("The command may set a password; sent to several "
                                          "servers it would change each one's: add --yes to "
                                          "send it");
    const QString onePassword = QStringLiteral("--password-file is for one TARGET: with --all or "
                                               "--target each server's stored password is used");
    // In the third row the password variable comes after a semicolon, behind a harmless "say hi",
    // so looking at the first word of the command alone would miss it. The second row has the
    // variable behind "seta" and in mixed case.
    const std::pair<QByteArrayList, QString> errors[] = {
        {Args({"rcon", "--all", "rconpassword", "x"}), secret},
        {Args({"rcon", "--target", "A", "seta", "sv_privatePassword", "y"}), secret},
        {Args({"mod", "--all", "say", "hi;", "g_password", "z"}), secret},
        {Args({"rcon", "--all", "--target", "A", "say"}),
         QStringLiteral("rcon takes --all or --target, not both")},
        {Args({"rcon", "--all"}), QStringLiteral("No command given")},
        {Args({"--target", "A", "status", "a:1"}),
         QStringLiteral("--target is for rcon and mod only")},
        {Args({"--yes", "servers"}), QStringLiteral("--yes is for rcon and mod only")},
        {Args({"rcon", "--target"}), QStringLiteral("--target needs a value")},
        // One password from a file would go to every server.
        {Args({"--password-file", "pw", "rcon", "--all", "say", "hi"}), onePassword},
        {Args({"--password-file=-", "mod", "--target", "A", "--target", "B", "say"}), onePassword},
        {Args({"--target", "A", "--password-file", "pw", "rcon", "say"}), onePassword},
    };
    for (const auto& [args, error] : errors)
        EXPECT_EQ(ParseCliArguments(args).error, error) << args.join(' ').constData();
}

// Sends commands to all servers, to named ones and with --json. The received packets are not
// cleared between the runs, so the later counts are totals for the whole test.
TEST_F(ManyServersTest, CommandToSeveralServersBlocksInOrderWorstExitCode)
{
    sim(2).silent = true;
    // The list stores "secret" for every server, so this one refuses the command while the others
    // would accept it.
    sim(3).rconPassword = "other";
    writeServers({{"Alpha", 0}, {"Beta", 1}, {"Gamma", 2}, {"Delta", 3}}, "secret");
    const QStringList rcon{QStringLiteral("--timeout=300"), QStringLiteral("rcon")};

    CliRun r = run(
        rcon + QStringList{QStringLiteral("--all"), QStringLiteral("say"), QStringLiteral("hi")});
    // The results are 0, 0, 3 and 4, and a refusal outranks a missing answer. Delta's refusal is a
    // reply of the server and is printed as such, so only Gamma gets an error line and a message
    // on standard error.
    EXPECT_EQ(r.exitCode, kExitBadPassword) << r.err.constData();
    const QByteArray a2 = address(2).toLatin1();
    EXPECT_EQ(r.out, "server\tAlpha\nrcon ok: say hi\n\nserver\tBeta\nrcon ok: say hi\n\n"
                     "server\tGamma\nerror\tNo answer from " +
                         a2 + "\n\nserver\tDelta\nBad rconpassword.\n");
    EXPECT_EQ(r.err, "ostrel-tarvex-cli: No answer from " + a2 + '\n');
    // One packet for each server, also for the silent and the refusing one: a command is not sent
    // a second time. The size check is fatal because first() needs a packet to be there.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(sim(i).received().size(), 1) << i;
        EXPECT_EQ(sim(i).received().first().data, kPrefix + "rcon secret say hi") << i;
    }

    // Named servers (a stored name, an address, the same server twice): one
    // command each server, every name answered; a name that is not stored is
    // an error in its place. An address has no stored password: the server
    // refuses the empty one.
    r = run(rcon + QStringList{QStringLiteral("--target"), QStringLiteral("Beta"),
                               QStringLiteral("--target"), address(0),
                               QStringLiteral("--target=Beta"), QStringLiteral("--target"),
                               QStringLiteral("Nobody"), QStringLiteral("map"),
                               QStringLiteral("ut4_abbey")});
    // Beta, the address, Beta again and Nobody give 0, 4, 0 and 1, so the code is 1. The unknown
    // name does not keep the command from the other servers.
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_EQ(r.out, "server\tBeta\nrcon ok: map ut4_abbey\n\nserver\t" + address(0).toLatin1() +
                         "\nBad rconpassword.\n\nserver\tBeta\nrcon ok: map ut4_abbey\n\n"
                         "server\tNobody\nerror\tNo stored server is named 'Nobody', and it is "
                         "not HOST:PORT\n");
    // Beta was sent one command by --all and one by this run, although it was named twice here:
    // both of its blocks show the same single reply. Server 0 also stands at two, one as Alpha and
    // one by its address.
    EXPECT_EQ(sim(1).received().size(), 2);
    EXPECT_EQ(sim(0).received().size(), 2);

    // --json: an array in the same order.
    r = run(QStringList{QStringLiteral("--json")} + rcon +
            QStringList{QStringLiteral("--target"), QStringLiteral("Gamma"),
                        QStringLiteral("--target"), QStringLiteral("Alpha"),
                        QStringLiteral("status")});
    // Gamma is named before Alpha, the reverse of the stored list, so the array must follow the
    // arguments. No answer (3) and ok (0) give 3.
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    const QJsonArray array = Parse(r.out).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0][QStringLiteral("target")].toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(array[0][QStringLiteral("outcome")].toString(), QStringLiteral("empty"));
    EXPECT_EQ(array[0][QStringLiteral("error")].toString(),
              QStringLiteral("No answer from ") + address(2));
    EXPECT_EQ(array[1][QStringLiteral("target")].toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(array[1][QStringLiteral("outcome")].toString(), QStringLiteral("complete"));
    EXPECT_EQ(array[1][QStringLiteral("port")], QJsonValue(sim(0).port()));
    EXPECT_TRUE(
        array[1][QStringLiteral("reply")].toString().startsWith(QStringLiteral("map: map0")));
    EXPECT_FALSE(r.out.contains("secret"));
}

TEST_F(ManyServersTest, PasswordCommandGoesToSeveralOnlyWithYes)
{
    writeServers({{"Alpha", 0}, {"Beta", 1}}, "secret");
    const QStringList rcon{QStringLiteral("--timeout=300"), QStringLiteral("rcon")};
    const QStringList command{QStringLiteral("set"), QStringLiteral("rconpassword"),
                              QStringLiteral("new")};
    // Without --yes the run has to fail before it sends anything: a command that reached only some
    // of the servers would leave them with different passwords. The count of 0 over both servers
    // checks this.
    CliRun r = run(rcon + QStringList{QStringLiteral("--all")} + command);
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.contains("add --yes to send it")) << r.err.constData();
    EXPECT_EQ(sim(0).received().size() + sim(1).received().size(), 0);

    r = run(rcon + QStringList{QStringLiteral("--all"), QStringLiteral("--yes")} + command);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sim(i).received().size(), 1);
        EXPECT_EQ(sim(i).received().first().data, kPrefix + "rcon secret set rconpassword new");
    }
}

// Masking applies to what is shown and not to what is sent. The first half looks at replies that
// contain passwords, the second at a command that sets one.
TEST_F(ManyServersTest, PasswordValuesInAnswersAndCommandsAreMaskedUnlessAsked)
{
    writeServers({{"Alpha", 0}, {"Beta", 1}}, "secret");
    for (int i = 0; i < 2; ++i)
        sim(i).commandHandler = [](const QByteArray&, const QByteArray&) {
            // One value stands bare and the other in quotation marks, and both have to be hidden.
            // The line with sv_hostname has no password and is there to be left alone.
            return QByteArray("S     A sv_hostname Sim\n        rconpassword barsecret\n"
                              "        g_password \"letmein\"\n2 total cvars\n");
        };
    const QStringList cvarlist{QStringLiteral("--timeout=300"), QStringLiteral("rcon"),
                               QStringLiteral("--all"), QStringLiteral("cvarlist"),
                               QStringLiteral("*pass*")};
    CliRun r = run(cvarlist);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    // The pattern begins with the eight blanks of the reply, so the masked lines must keep their
    // columns. It is expected twice, once for each server.
    EXPECT_EQ(r.out.count("        rconpassword ********\n        g_password ********\n"), 2)
        << r.out.constData();
    r = run(QStringList{QStringLiteral("--json")} + cvarlist);
    const QJsonArray replies = Parse(r.out).array();
    ASSERT_EQ(replies.size(), 2);
    for (const QJsonValue& reply : replies)
        EXPECT_TRUE(reply[QStringLiteral("reply")].toString().contains(
            QStringLiteral("rconpassword ********\n")))
            << r.out.constData();
    // Looks at a fresh tab run and at the JSON run above, so both output forms are searched for
    // the values themselves and not only for the stars.
    for (const CliRun& masked : {run(cvarlist), r})
        EXPECT_FALSE(masked.out.contains("barsecret") || masked.out.contains("letmein") ||
                     masked.err.contains("barsecret"));

    // Asked for, they are shown as sent.
    r = run(QStringList{QStringLiteral("--show-secrets")} + cvarlist);
    // The server sent letmein in quotation marks, and it is expected without them: --show-secrets
    // turns off the masking, not the usual cleaning of a reply.
    EXPECT_EQ(r.out.count("rconpassword barsecret\n"), 2) << r.out.constData();
    EXPECT_EQ(r.out.count("g_password letmein\n"), 2) << r.out.constData();

    // A command that sets one goes out whole, and is shown without its value.
    sim(0).commandHandler = {};
    const QStringList setting{QStringLiteral("--timeout=300"), QStringLiteral("rcon"),
                              QStringLiteral("Alpha"), QStringLiteral("rconpassword"),
                              QStringLiteral("newpw")};
    r = run(setting);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_TRUE(r.err.startsWith("Command: rconpassword ******** - ")) << r.err.constData();
    r = run(QStringList{QStringLiteral("--json")} + setting);
    EXPECT_EQ(Parse(r.out)[QStringLiteral("command")].toString(),
              QStringLiteral("rconpassword ********"));
    EXPECT_FALSE(r.out.contains("newpw") || r.err.contains("newpw")) << r.out.constData();
    // The packet must hold the real value, since a masked command would set the password to a row
    // of stars.
    EXPECT_EQ(sim(0).received().last().data, kPrefix + "rcon secret rconpassword newpw");
}

// Follows a command read from a file or from standard input through the same steps as one given in
// words: its line end is cut off, it is checked for passwords, and it is sent. Nothing is cleared
// in between, so the packet counts add up to the end of the test.
TEST_F(ManyServersTest, CommandFromAFileOrStandardInputNeverOnTheCommandLine)
{
    writeServers({{"Alpha", 0}, {"Beta", 1}}, "secret");
    const QString file = dir.filePath(QStringLiteral("command.txt"));
    // Opening with WriteOnly empties the file first, so a second call replaces the old command.
    // The file is closed when the lambda returns, and the text is therefore complete on disk
    // before the program starts.
    const auto writeCommand = [&](const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Ends in a carriage return and a line feed, as an editor on Windows would write it. The
    // packet expected below ends with "file", so both have to be removed.
    writeCommand("say from a file\r\n");
    CliRun r = run({QStringLiteral("--timeout=300"), QStringLiteral("rcon"),
                    QStringLiteral("--command-file"), file, QStringLiteral("--all")});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sim(i).received().size(), 1);
        EXPECT_EQ(sim(i).received().first().data, kPrefix + "rcon secret say from a file");
    }

    // Standard input, for one server: a password-setting command.
    r = run({QStringLiteral("--timeout=300"), QStringLiteral("--command-file=-"),
             QStringLiteral("rcon"), QStringLiteral("Alpha")},
            "set g_password joinme\n");
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_EQ(sim(0).received().last().data, kPrefix + "rcon secret set g_password joinme");
    EXPECT_FALSE(r.err.contains("joinme")) << r.err.constData();

    // It is checked as a command in words is: to several servers only with
    // --yes.
    const QStringList several{QStringLiteral("--timeout=300"), QStringLiteral("--command-file=-"),
                              QStringLiteral("rcon"), QStringLiteral("--all")};
    // The text is only known once the input has been read, so the password check has to come after
    // that and still before the first packet. Server 1 therefore stays at the one packet from the
    // file run.
    r = run(several, "rconpassword newpw\n");
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.contains("add --yes to send it")) << r.err.constData();
    EXPECT_EQ(sim(1).received().size(), 1);
    r = run(QStringList{QStringLiteral("--yes")} + several, "rconpassword newpw\n");
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_EQ(sim(1).received().last().data, kPrefix + "rcon secret rconpassword newpw");

    // Only a line end is left in the file, and once that is cut off the command is empty, which is
    // refused like a missing one.
    writeCommand("\n");
    // The messages are compared as beginnings, because the one about an unreadable file goes on
    // with text that differs from run to run. The other rows forbid two sources for one command,
    // two readers of standard input, and the option with an action that sends no command.
    const std::pair<QStringList, QByteArray> errors[] = {
        {{QStringLiteral("--command-file"), file, QStringLiteral("rcon"), QStringLiteral("Alpha")},
         "No command given"},
        {{QStringLiteral("--command-file"), dir.filePath(QStringLiteral("none")),
          QStringLiteral("rcon"), QStringLiteral("Alpha")},
         "Cannot read the command from "},
        {{QStringLiteral("--command-file"), file, QStringLiteral("rcon"), QStringLiteral("Alpha"),
          QStringLiteral("say")},
         "The command comes from --command-file: give no command words as well"},
        {{QStringLiteral("--command-file=-"), QStringLiteral("--password-file=-"),
          QStringLiteral("rcon"), address(0)},
         "--password-file and --command-file cannot both read standard input"},
        {{QStringLiteral("--command-file"), file, QStringLiteral("status"), address(0)},
         "--command-file is for rcon and mod only"},
    };
    for (const auto& [args, message] : errors) {
        // Every row gets a usable command on standard input, so the row that reads it twice fails
        // because of the clash and not because the input was empty.
        r = run(args, "say hi\n");
        EXPECT_EQ(r.exitCode, kExitError) << message.constData();
        EXPECT_TRUE(r.err.startsWith("ostrel-tarvex-cli: " + message)) << r.err.constData();
    }
    // One packet each from the file run, the standard input run and the run with --yes makes 3, so
    // none of the refused rows reached the server.
    EXPECT_EQ(sim(0).received().size(), 3);
}

// The same server given many times is asked once, within the engine's limit
// (on here): every copy is answered under its own name.
TEST_F(ManyServersTest, ServerGivenTwelveTimesIsAskedOnce)
{
    sim(0).rateLimit = true;
    writeServers({{"Zero", 0}});
    QStringList args{QStringLiteral("status")};
    // Six rounds of two give twelve targets, half by name and half by address. Both forms lead to
    // the same address and port, so repeats have to be found by where a target leads and not by
    // how it is written.
    for (int i = 0; i < 6; ++i)
        args << QStringLiteral("Zero") << address(0);
    const CliRun r = run(args);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    // One answer must be printed twelve times. The next check counts six blocks headed Zero, so
    // the copies asked by address keep their own heading.
    EXPECT_EQ(r.out.count("\nmap\tmap0\n"), 12) << r.out.constData();
    EXPECT_EQ(r.out.count("server\tZero\n"), 6);
    EXPECT_EQ(sim(0).received().size(), 1);
    // With the limit on, twelve queries at once could have lost some. No dropped packet and a
    // single received one show that the repeats were not sent at all.
    EXPECT_EQ(sim(0).droppedByLimit(), 0);
}

// A closed port is known at once (the system says so): "offline", not a wait
// for the time-out.
TEST_F(ManyServersTest, ClosedPortIsOfflineAtOnce)
{
    // Port 0 lets the system choose a free port. The probe socket lives only in the inner block,
    // so the port is closed again when its number is used below.
    quint16 closed = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    const QString target = QStringLiteral("127.0.0.1:%1").arg(closed);
    // A time-out longer than the run may take: only the system's word ends it.
    CliRun r = run({QStringLiteral("--timeout=60000"), QStringLiteral("--json"),
                    QStringLiteral("status"), target, address(0)});
    ASSERT_TRUE(r.finished);
    // Offline shares exit code 3 with a missing answer, so a caller that needs to tell them apart
    // reads the result field: "offline" here, "no answer" for a silent server. The healthy second
    // target is still answered.
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    const QJsonArray array = Parse(r.out).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0][QStringLiteral("result")].toString(), QStringLiteral("offline"));
    EXPECT_EQ(array[1][QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_EQ(r.err,
              "ostrel-tarvex-cli: " + target.toLatin1() + " is offline (its port is closed)\n");

    // The same holds for a command: the closed port has to end the wait for a reply too, long
    // before the 60 seconds are over.
    r = run({QStringLiteral("--timeout=60000"), QStringLiteral("rcon"), target,
             QStringLiteral("status")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_EQ(r.err,
              "ostrel-tarvex-cli: " + target.toLatin1() + " is offline (its port is closed)\n");
}

// --retries counts the queries after the first, so N retries allow N + 1 attempts, each with its
// own time-out. The server's list of received packets includes the queries it drops, so its size
// is the number sent.
TEST_F(ManyServersTest, RetriesReachAServerThatDropsTheFirstQueries)
{
    sim(0).dropStatusQueries = 2;
    CliRun r =
        run({QStringLiteral("--timeout=200"), QStringLiteral("--retries"), QStringLiteral("2"),
             QStringLiteral("--json"), QStringLiteral("status"), address(0)});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    // Two queries are dropped and the third is answered: one first query and two retries make 3
    // attempts.
    EXPECT_EQ(Parse(r.out)[QStringLiteral("attempts")].toInt(), 3);
    EXPECT_EQ(sim(0).received().size(), 3);

    // One retry is not enough for a server that drops two; the default is
    // none at all.
    sim(1).dropStatusQueries = 2;
    // One retry makes two attempts, and both are dropped, so the server is reported as not
    // answering although a third query would have reached it.
    r = run({QStringLiteral("--timeout=200"), QStringLiteral("--retries=1"),
             QStringLiteral("status"), address(1)});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_EQ(sim(1).received().size(), 2);
    sim(2).dropStatusQueries = 1;
    r = run({QStringLiteral("--timeout=200"), QStringLiteral("status"), address(2)});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_EQ(sim(2).received().size(), 1);
}

// Tests the simulated server itself with a plain socket and without the command line program. The
// other tests rest on its answers, so a wrong one should show up here first.
TEST_F(ManyServersTest, SimulatedServerAnswersGetinfoAsTheEngineDoes)
{
    // quakestat asks "getinfo" first; the answer echoes its challenge.
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // The first request has a challenge and a line end, and only "xyz" may be echoed. The second
    // has none, and the answer must still carry the challenge key, with an empty value.
    for (const QByteArray& request : {QByteArray("getinfo xyz\n"), QByteArray("getinfo")}) {
        client.writeDatagram(kPrefix + request, QHostAddress(QHostAddress::LocalHost),
                             sim(1).port());
        ASSERT_TRUE(test::WaitUntil([&] { return client.hasPendingDatagrams(); }));
        const QByteArray answer = client.receiveDatagram().data();
        const QByteArray challenge = request.contains("xyz") ? "xyz" : "";
        // The map name map1 and the 11 slots are the values SetUp gave to server 1. The hostname
        // keeps its colour codes, since this is the raw answer before any cleaning.
        EXPECT_EQ(answer, kPrefix + "infoResponse\n\\challenge\\" + challenge +
                              "\\protocol\\68\\hostname\\^1Sim ^7Server\\mapname\\map1"
                              "\\clients\\0\\g_humanplayers\\0\\sv_maxclients\\11"
                              "\\gametype\\4\\pure\\0")
            << test::Printable(answer).toStdString();
    }
}

// --- shell conveniences ---

// The completions bash offers for the last of `words` (the program first),
// as whole words: bash quotes them as it inserts them.
QByteArray Completions(const QStringList& words)
{
    // Single quotation marks keep a word with blanks in one piece and let an empty word count as a
    // word, which stands for pressing Tab after a blank. The words must not contain a single
    // quotation mark themselves.
    QStringList quoted;
    for (const QString& w : words)
        quoted.append(QLatin1Char('\'') + w + QLatin1Char('\''));
    // Does by hand what bash does on Tab: it fills the COMP variables, calls the completion
    // function with the program and the current word, and prints COMPREPLY one entry to a line.
    // COMP_CWORD counts from 0, so four words give 3, the last. Exit code 9 marks a completion
    // file that could not be loaded.
    const QString script =
        QStringLiteral("source '%1/cli/ostrel-tarvex-cli.bash' || exit 9; "
                       "COMP_WORDS=(%2); COMP_CWORD=%3; COMP_LINE=\"${COMP_WORDS[*]}\"; "
                       "COMP_POINT=${#COMP_LINE}; _ostrel_tarvex_cli \"${COMP_WORDS[0]}\" "
                       "\"${COMP_WORDS[COMP_CWORD]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(QStringLiteral(OT_SOURCE_DIR), quoted.join(QLatin1Char(' ')))
            .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
    // On a failure or after 15 seconds the reason is returned as text. It matches no expected
    // list, so the comparison fails and shows what bash said.
    if (!bash.waitForFinished(15000) || bash.exitCode() != 0)
        return "bash failed: " + bash.readAllStandardError();
    return bash.readAllStandardOutput();
}

TEST_F(ManyServersTest, BashCompletionOffersActionsOptionsAndStoredNames)
{
    // Two names share the beginning "Al" and one of them has a blank, so a prefix must give
    // several results and a name must not be split into two. They are expected in list order.
    writeServers({{"Alpha One", 0}, {"Beta", 1}, {"Alps", 2}});
    // Stands in front of every case, so the stored names come from the list written above. It also
    // means that the action is never the first word after the program, and the script has to step
    // over an option and its value to find it.
    const QStringList cli{QStringLiteral(OT_CLI_PATH), QStringLiteral("--program-dir"), dir.path()};
    // Each case lists the words typed, the last being the one to complete. An expected single line
    // end means that nothing is offered, because printf prints one empty line for an empty
    // COMPREPLY.
    const std::pair<QStringList, QByteArray> cases[] = {
        {{QStringLiteral("st")}, "status\n"},
        {{QString()}, "status\nrcon\nmod\nservers\nseen\nwatch\nwatch-key\naudit\nbans\n"},
        {{QStringLiteral("--j")}, "--json\n"},
        {{QStringLiteral("status"), QStringLiteral("--re")}, "--retries\n"},
        {{QStringLiteral("servers"), QStringLiteral("--")},
         "--json\n--names\n--output\n--program-dir\n"},
        {{QStringLiteral("status"), QStringLiteral("--format"), QString()},
         "text\njson\nprometheus\nnagios\n"},
        {{QStringLiteral("status"), QStringLiteral("Al")}, "Alpha One\nAlps\n"},
        {{QStringLiteral("status"), QStringLiteral("Beta"), QStringLiteral("A")},
         "Alpha One\nAlps\n"},
        {{QStringLiteral("--json"), QStringLiteral("rcon"), QStringLiteral("B")}, "Beta\n"},
        {{QStringLiteral("--timeout"), QStringLiteral("5")}, "\n"},
        // A command's words after its target are the server's business.
        {{QStringLiteral("rcon"), QStringLiteral("Beta"), QStringLiteral("st")}, "\n"},
        // Several servers: --target takes a stored name, and with --all or
        // --target the next word is already the command's.
        {{QStringLiteral("rcon"), QStringLiteral("--ta")}, "--target\n"},
        {{QStringLiteral("rcon"), QStringLiteral("--target"), QStringLiteral("Al")},
         "Alpha One\nAlps\n"},
        {{QStringLiteral("mod"), QStringLiteral("--target=B")}, "--target=Beta\n"},
        {{QStringLiteral("bans"), QStringLiteral("l")}, "lift\nlist\n"},
        {{QStringLiteral("audit"), QStringLiteral("--s")}, "--since\n--server\n"},
        {{QStringLiteral("rcon"), QStringLiteral("--all"), QStringLiteral("--y")}, "--yes\n"},
        {{QStringLiteral("rcon"), QStringLiteral("--all"), QStringLiteral("A")}, "\n"},
        {{QStringLiteral("rcon"), QStringLiteral("--target"), QStringLiteral("Beta"),
          QStringLiteral("A")},
         "\n"},
    };
    for (const auto& [words, expected] : cases)
        EXPECT_EQ(Completions(cli + words), expected) << words.join(QLatin1Char(' ')).toStdString();
}

// The page as the build fills it in (version and date) and installs it.
TEST(ManualPageTest, RendersWithoutWarningsAndListsEveryExitStatus)
{
    // A machine without groff skips the test instead of failing it, since the page can only be
    // checked in its rendered form.
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed";
    QProcess render;
    // The -ww option turns on all warnings. The letters passed on with -P switch off colour
    // sequences and the overstriking used for bold and underlined text; without them a word could
    // be broken up by control characters and the searches below would miss it.
    render.start(groff,
                 {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                  QStringLiteral("-P-cbou"), QStringLiteral(OT_MAN_DIR "/ostrel-tarvex-cli.1")});
    ASSERT_TRUE(render.waitForFinished(15000));
    EXPECT_EQ(render.exitCode(), 0);
    // A warning does not by itself make groff exit with an error, so standard error has to be
    // empty as well.
    EXPECT_EQ(render.readAllStandardError(), QByteArray());
    const QByteArray page = render.readAllStandardOutput();
    EXPECT_TRUE(page.contains("Ostrel Tarvex " OT_VERSION_TEXT)) << page.left(200).constData();
    // Options, section titles and fixed texts that a user may look up. A word missing here means
    // that the page has fallen behind the program.
    for (const char* word : {"--retries",
                             "--json",
                             "--all",
                             "--target",
                             "--yes",
                             "--names",
                             "--password-file",
                             "--timeout",
                             "--answer-silence",
                             "--program-dir",
                             "--format",
                             "ostrel_server_up",
                             "JSON OUTPUT",
                             "END OF AN ANSWER",
                             "--output",
                             "--quiet",
                             "--command-file",
                             "--show-secrets",
                             "--warning",
                             "--critical",
                             "--warning-ping",
                             "--critical-ping",
                             "NAGIOS OUTPUT",
                             "Bad rconpassword.",
                             "players.sqlite"})
        EXPECT_TRUE(page.contains(word)) << word;
    // The engine's rate limits, and what a refused password past them gives.
    EXPECT_TRUE(page.simplified().contains("about one a second"));
    // groff breaks and indents the lines to fit the page width, so a phrase may run over a line
    // end. simplified() turns each stretch of white space into one blank, and the phrase is found
    // wherever the break falls.
    EXPECT_TRUE(page.simplified().contains("exit status 3, not 4"));
    // The end of an answer and its caps.
    EXPECT_TRUE(page.simplified().contains("still coming 30 seconds after its first datagram"));
}

} // namespace
