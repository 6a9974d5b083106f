// SPDX-License-Identifier: GPL-3.0-or-later
// What scripts read: one JSON document per run whatever fails, the fields a
// monitor needs, the Prometheus form read back by a real parser of the
// format, and control bytes of server text never reaching a terminal.
#include "CliNagios.h"
#include "CliProcess.h"
#include "CliRequest.h"
#include "CliText.h"
#include "SimServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ot;
using namespace ot::cli;
using ot::sim::SimServer;

namespace {

// A hostname and a player name that would recolour a terminal, with the
// other control bytes around them, Latin-1 letters that are not controls, and
// the characters the Prometheus format escapes.
const QByteArray kEvilHost = "^1Red\x1b[31mHost\x07 \"q\" \xe9t\xe9\x7f\x85\x9b\xa0!";
// What kEvilHost must come out as once its leading "^1" is dropped. The control bytes stay in on
// purpose: the JSON form has to give back exactly this text, while the text and Prometheus forms
// are compared with it after the control bytes are written as hex.
const QByteArray kEvilHostCleaned = "Red\x1b[31mHost\x07 \"q\" \xe9t\xe9\x7f\x85\x9b\xa0!";
// ESC ]0; up to the BEL byte 0x07 is the sequence that sets a terminal's window title. The tab is
// there as well because the text form separates its fields with tabs, so an unescaped one would
// add a field to the player's line.
const QByteArray kEvilPlayer = "^2Bad\x1b]0;title\x07Guy\tX";

// Two simulated servers on loopback, one that answers and one that does not, and a temporary
// folder that is given to the program as its program folder. Members are built anew for each test,
// so a servers file or a changed server setting does not carry over to the next one.
struct CliOutputTest : ::testing::Test
{
    // Tests change its variables, players, delay and command handler between runs, and a setting
    // stays until it is set again. received() keeps the requests of all runs so far in the test,
    // so a count taken from it is a running total.
    SimServer server;
    SimServer silent;
    QTemporaryDir dir;
    QString target;

    // An ASSERT that fails here keeps the test body from running. The data folder has to be made
    // in this place because QFile creates files but not folders, so writeServersFile could not
    // open its file without it.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(silent.start());
        silent.silent = true;
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        // Built only after start(), when the port is there to be read. The tests also use this
        // exact text as the expected server and address labels and inside expected messages.
        target = QStringLiteral("127.0.0.1:%1").arg(server.port());
    }

    QString silentTarget() const { return QStringLiteral("127.0.0.1:%1").arg(silent.port()); }
    // Only the path. The file does not exist until a test calls writeServersFile, and some tests
    // rely on its absence for a run with --all that finds no stored server.
    QString serversFile() const { return dir.filePath(QStringLiteral("data/servers.db")); }

    // WriteOnly truncates, so a second call replaces the whole list. The QFile closes when it goes
    // out of scope, which puts the text on disk before the next run starts. A failed ASSERT in
    // this helper leaves only the helper, and the test goes on.
    void writeServersFile(const QByteArray& text)
    {
        QFile file(serversFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Puts --program-dir in front and leaves the given arguments in their order, which matters to
    // the tests that check an error found before --json or two formats where the last one counts.
    CliRun run(const QStringList& args, const QByteArray& input = {})
    {
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + args, input);
    }
};

// The whole of standard output as exactly one JSON document.
QJsonDocument OneDocument(const QByteArray& out)
{
    QJsonParseError error{};
    // fromJson reports an error when anything but white space follows the document, so a second
    // document or a stray line fails here. The check is not fatal: the caller then gets a null
    // document, whose object() and array() are empty, and its own checks fail in turn.
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << ": " << out.constData();
    return doc;
}

TEST_F(CliOutputTest, JsonRunStoppedBeforeAnyServerIsOneErrorObject)
{
    // A header with no rows: the list can be read but holds no server. The last case needs this,
    // since its message is about an empty list and not about a file that cannot be parsed.
    writeServersFile("ServerName,IP,Port,ModPass,RconPass\r\n");
    // This file is never created, so reading the password has to fail, and it has to fail before
    // the command goes to the server named in the same arguments.
    const QString pw = dir.filePath(QStringLiteral("missing-password"));
    // The arguments, and the message the object carries.
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("--json"), QStringLiteral("status")},
         QStringLiteral("No server given: status needs HOST:PORT, a stored name or --all")},
        // The format is known even when the error comes before it.
        {{QStringLiteral("--frob"), QStringLiteral("--json"), QStringLiteral("status"), target},
         QStringLiteral("Unknown option '--frob'")},
        {{QStringLiteral("ping"), QStringLiteral("--json")},
         QStringLiteral("Unknown action 'ping' (status, rcon, mod, servers, seen, audit or bans)")},
        {{QStringLiteral("--json"), QStringLiteral("--format=xml"), QStringLiteral("status"),
          target},
         QStringLiteral("Unknown format 'xml' (text, json, prometheus or nagios)")},
        {{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("servers"),
          QStringLiteral("x")},
         QStringLiteral("Unexpected argument 'x'")},
        {{QStringLiteral("--json"), QStringLiteral("--password-file"), pw, QStringLiteral("rcon"),
          target, QStringLiteral("status")},
         QStringLiteral("Cannot read the password from ") + pw},
        {{QStringLiteral("--json"), QStringLiteral("status"), QStringLiteral("--all")},
         QStringLiteral("No stored servers in ") + serversFile()},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = run(args);
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(r.finished) << what;
        EXPECT_EQ(r.exitCode, kExitError) << what;
        const QJsonObject error = OneDocument(r.out).object();
        // keys() gives the names in sorted order, so the expected list must be sorted too.
        // Comparing the whole list also proves that no other field, such as a target or a port,
        // slips into the error object.
        EXPECT_EQ(error.keys(), (QStringList{QStringLiteral("error"), QStringLiteral("result")}))
            << what;
        EXPECT_EQ(error[QStringLiteral("result")].toString(), QStringLiteral("error")) << what;
        // Only the start is compared, which leaves room for a reason after the message, such as
        // why the password file could not be read.
        EXPECT_TRUE(error[QStringLiteral("error")].toString().startsWith(message))
            << what << ": " << r.out.constData();
        // Standard error still says it.
        EXPECT_TRUE(r.err.contains(message.toLocal8Bit())) << what << r.err.constData();
    }
    // Several of the cases name the live server with otherwise good arguments. An empty list shows
    // that each of those runs stopped at its error without asking it anything.
    EXPECT_TRUE(server.received().isEmpty());

    // An unreadable server list stops `servers` and `status --all` alike.
    writeServersFile("ServerName,IP,Port,Extra\r\nx,1.2.3.4,1,y\r\n");
    for (const QStringList& args :
         {QStringList{QStringLiteral("--json"), QStringLiteral("servers")},
          QStringList{QStringLiteral("--json"), QStringLiteral("status"), QStringLiteral("--all")},
          QStringList{QStringLiteral("--format=json"), QStringLiteral("servers"),
                      QStringLiteral("--names")}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, kExitError);
        const QJsonObject error = OneDocument(r.out).object();
        EXPECT_EQ(error.keys(), (QStringList{QStringLiteral("error"), QStringLiteral("result")}));
        EXPECT_EQ(error[QStringLiteral("result")].toString(), QStringLiteral("error"));
        // The message has to name the column that was not understood. With that, a user can find
        // the trouble in the file from the JSON document alone.
        EXPECT_TRUE(error[QStringLiteral("error")].toString().contains(QStringLiteral("Extra")))
            << r.out.constData();
    }

    // Without --json such a run writes nothing on standard output, and the
    // Prometheus form never writes a partial page.
    for (const QStringList& args :
         {QStringList{QStringLiteral("status"), QStringLiteral("--all")},
          QStringList{QStringLiteral("--format"), QStringLiteral("prometheus"),
                      QStringLiteral("status"), QStringLiteral("--all")}}) {
        // The list with the extra column is still in place, so both runs fail before a server is
        // asked. Standard output must be empty to the byte, since a collector would take even a
        // few lines for a complete page.
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, kExitError);
        EXPECT_EQ(r.out, QByteArray());
    }
}

// Two targets give an array with one object each, in the order of the arguments. Unlike an error
// of the whole run, a target that cannot be used is reported inside its own object and does not
// remove the other one. The exit status still tells of the error.
TEST_F(CliOutputTest, JsonFailureOfOneTargetStaysInItsObject)
{
    const CliRun r = run({QStringLiteral("--json"), QStringLiteral("status"),
                          QStringLiteral("Nowhere"), QStringLiteral("bad..name:27960")});
    EXPECT_EQ(r.exitCode, kExitError);
    const QJsonArray all = OneDocument(r.out).array();
    ASSERT_EQ(all.size(), 2);
    // Neither could be asked: no query was sent.
    EXPECT_EQ(all[0].toObject(),
              (QJsonObject{
                  {QStringLiteral("target"), QStringLiteral("Nowhere")},
                  {QStringLiteral("result"), QStringLiteral("error")},
                  {QStringLiteral("error"),
                   QStringLiteral("No stored server is named 'Nowhere', and it is not HOST:PORT")},
                  {QStringLiteral("attempts"), 0}}));
    EXPECT_EQ(all[1][QStringLiteral("result")].toString(), QStringLiteral("error"));
    EXPECT_EQ(all[1][QStringLiteral("attempts")], QJsonValue(0));
    // This target has the HOST:PORT form, so its port was read and is reported although the host
    // name, with an empty part between its two dots, cannot be used. The first target never had a
    // port, and the comparison of its whole object shows that none is made up.
    EXPECT_EQ(all[1][QStringLiteral("port")], QJsonValue(27960));
}

TEST_F(CliOutputTest, StatusGivesPingNameAndPlayerCount)
{
    // The byte 0xE9 alone is not valid UTF-8, which fromJson refuses. OneDocument therefore
    // accepts the output only when the program has converted the server's Latin-1 names.
    server.players = {{3, 40, "^1Major ^7Tom"}, {0, 999, "Caf\xe9"}};
    // The answer waits: the response time is at least that.
    server.delayMs = 250;
    CliRun r = run({QStringLiteral("--json"), QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    QJsonObject status = OneDocument(r.out).object();
    EXPECT_EQ(status[QStringLiteral("name")], QJsonValue(QStringLiteral("Sim Server")));
    EXPECT_EQ(status[QStringLiteral("players_count")], QJsonValue(2));
    EXPECT_EQ(status[QStringLiteral("port")], QJsonValue(server.port()));
    EXPECT_EQ(status[QStringLiteral("needpass")], QJsonValue(false));
    // toInt() makes 0 of a null or a string, so the type is checked first. Otherwise a missing
    // ping would be reported as one that is too short.
    ASSERT_TRUE(status[QStringLiteral("ping_ms")].isDouble()) << r.out.constData();
    EXPECT_GE(status[QStringLiteral("ping_ms")].toInt(), 250);

    // The same lines in the text form.
    r = run({QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_TRUE(r.out.contains("\nplayers\t2\nname\tSim Server\nping_ms\t")) << r.out.constData();
    // The 8 is the length of "ping_ms" and its tab, so the position is that of the first digit.
    // From "ping_ms\t252\n" the next line cuts out "252", up to the line feed.
    const qsizetype ping = r.out.indexOf("ping_ms\t") + 8;
    EXPECT_GE(r.out.mid(ping, r.out.indexOf('\n', ping) - ping).toInt(), 250) << r.out.constData();

    // No sv_hostname and no g_needpass: null, not a guess.
    server.delayMs = 0;
    // A hand-written answer with two variables and no player lines. It separates what is unknown
    // from what is zero: the name and needpass become null, while the player count is a real 0
    // because the list was received and is empty.
    server.rawStatusAnswer = kPrefix + "statusResponse\n\\sv_maxclients\\4\\mapname\\m\n";
    r = run({QStringLiteral("--json"), QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    status = OneDocument(r.out).object();
    EXPECT_TRUE(status[QStringLiteral("name")].isNull()) << r.out.constData();
    EXPECT_TRUE(status[QStringLiteral("needpass")].isNull()) << r.out.constData();
    EXPECT_EQ(status[QStringLiteral("players_count")], QJsonValue(0));

    // The port is a number in the commands' documents too.
    for (const char* mode : {"rcon", "mod"}) {
        // No password is given and the exit status is not looked at. Whatever becomes of the
        // command, its document has to carry the port as a number, as QJsonValue does not treat
        // the string "27960" as equal to 27960.
        r = run({QStringLiteral("--json"), QStringLiteral("--timeout=300"), QLatin1String(mode),
                 target, QStringLiteral("x")});
        EXPECT_EQ(OneDocument(r.out)[QStringLiteral("port")], QJsonValue(server.port())) << mode;
    }
}

// Standard output of a run, read by the Prometheus project's own parser of
// the text format: one object per family with its samples.
QJsonArray ParsePrometheus(const QByteArray& text, QByteArray* error)
{
    // The script reads raw bytes and decodes them as UTF-8 itself, so the locale has no say, and
    // text in another encoding ends it with an error. json.dumps writes plain ASCII with escapes,
    // which makes the way back independent of the locale too.
    static const char* const script =
        "import json, sys\n"
        "from prometheus_client.parser import text_string_to_metric_families\n"
        "text = sys.stdin.buffer.read().decode('utf-8')\n"
        "print(json.dumps([{'name': f.name, 'type': f.type, 'help': f.documentation,\n"
        "  'samples': [{'name': s.name, 'labels': s.labels, 'value': s.value}\n"
        "              for s in f.samples]}\n"
        "  for f in text_string_to_metric_families(text)]))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script)});
    if (!python.waitForStarted(5000)) {
        *error = "python3 did not start (scripts/install-deps.sh installs it)";
        return {};
    }
    python.write(text);
    // The script's read() returns only at the end of its input. Without closing the channel both
    // sides would wait until the 30 seconds are over.
    python.closeWriteChannel();
    // A run that takes too long and a parser that raised an exception are both reported through
    // *error. On success *error is not touched, so callers start with an empty one and test that
    // it still is.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *error = "the parser refused the text: " + python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The samples of one family, as "server|address" -> sample.
QMap<QString, QJsonObject> Samples(const QJsonArray& families, const QString& name)
{
    // A QMap keeps its keys sorted, and the tests compare keys() with sorted lists. A family that
    // is not on the page gives an empty map and no failure here, so callers check the size or the
    // keys.
    QMap<QString, QJsonObject> samples;
    for (const QJsonValue& family : families) {
        if (family[QStringLiteral("name")].toString() != name)
            continue;
        EXPECT_EQ(family[QStringLiteral("type")].toString(), QStringLiteral("gauge"))
            << qPrintable(name);
        EXPECT_FALSE(family[QStringLiteral("help")].toString().isEmpty()) << qPrintable(name);
        for (const QJsonValue& sample : family[QStringLiteral("samples")].toArray()) {
            const QJsonObject labels = sample[QStringLiteral("labels")].toObject();
            // A label that is missing reads as an empty string. A target with no known address
            // therefore has a key that ends in the bar, such as "Nowhere|".
            const QString key = labels[QStringLiteral("server")].toString() + QLatin1Char('|') +
                                labels[QStringLiteral("address")].toString();
            // Prometheus does not allow two samples with the same labels on one page. The check
            // has to come before insert(), which would silently replace the first sample with the
            // second.
            EXPECT_FALSE(samples.contains(key)) << "two series for " << key.toStdString();
            samples.insert(key, sample.toObject());
        }
    }
    return samples;
}

TEST_F(CliOutputTest, PrometheusFormReadByARealParser)
{
    server.variables = sim::DefaultVariables("ut4_\"abbey\"", 18);
    // The first variable is the host name. With the quotes in it and in the map name, the page has
    // to use the format's escapes inside label values, or the parser refuses it.
    server.variables[0].second = kEvilHost;
    server.players = {{1, 50, "A"}, {2, 60, "B"}, {3, 70, "C"}};
    // A name given on the command line with every character the format
    // escapes: it is not a target that can be asked.
    const QString odd = QStringLiteral("back\\slash \"quoted\"\nline");
    // The stored server is the same simulated one as the target. Two ways of naming one address
    // are two series, told apart by the server label alone.
    writeServersFile("ServerName,IP,Port,ModPass,RconPass\r\nStored,127.0.0.1," +
                     server.portText() + ",,\r\n");
    const CliRun r = run({QStringLiteral("--format"), QStringLiteral("prometheus"),
                          QStringLiteral("status"), target, QStringLiteral("Stored"),
                          silentTarget(), target, odd, QStringLiteral("--timeout=300")});
    // Two targets fail in different ways: one does not answer and one cannot be asked. The error
    // decides the exit status, where the silent server alone would give kExitNoAnswer.
    EXPECT_EQ(r.exitCode, kExitError) << r.err.constData();
    QByteArray error;
    const QJsonArray families = ParsePrometheus(r.out, &error);
    ASSERT_TRUE(error.isEmpty()) << error.constData() << "\n" << r.out.constData();

    const QString a = target;
    const QString up1 = a + QLatin1Char('|') + a;
    const QString up2 = QStringLiteral("Stored|") + a;
    const QString down = silentTarget() + QLatin1Char('|') + silentTarget();
    // A label value writes a control byte as the text form does.
    const QString bad = QStringLiteral("back\\slash \"quoted\"\\x0Aline|");

    // One series per target: the one given twice is there once.
    const QMap<QString, QJsonObject> up = Samples(families, QStringLiteral("ostrel_server_up"));
    // Sorted to match the order of the map's keys. Five targets were given and four are expected,
    // and the equality rules out any further series.
    QStringList expected{up1, up2, down, bad};
    expected.sort();
    EXPECT_EQ(up.keys(), expected) << r.out.constData();
    EXPECT_EQ(up[up1][QStringLiteral("value")].toDouble(), 1);
    EXPECT_EQ(up[up2][QStringLiteral("value")].toDouble(), 1);
    // A sample that is missing would read as 0 as well. The comparison of the keys above is what
    // gives these two zeros their meaning.
    EXPECT_EQ(up[down][QStringLiteral("value")].toDouble(), 0);
    EXPECT_EQ(up[bad][QStringLiteral("value")].toDouble(), 0);

    // The other families only for the servers that answered.
    const auto players = Samples(families, QStringLiteral("ostrel_server_players"));
    EXPECT_EQ(players.size(), 2);
    EXPECT_EQ(players[up2][QStringLiteral("value")].toDouble(), 3);
    EXPECT_EQ(players[up1][QStringLiteral("value")].toDouble(), 3);
    const auto maxPlayers = Samples(families, QStringLiteral("ostrel_server_max_players"));
    EXPECT_EQ(maxPlayers[up2][QStringLiteral("value")].toDouble(), 18);
    EXPECT_EQ(maxPlayers.size(), 2);
    const auto ping = Samples(families, QStringLiteral("ostrel_server_ping_seconds"));
    ASSERT_EQ(ping.size(), 2);
    EXPECT_GE(ping[up1][QStringLiteral("value")].toDouble(), 0.0);

    // Label values come back as the server's Latin-1 text in the text form,
    // the format's escapes undone.
    const auto info = Samples(families, QStringLiteral("ostrel_server_info"));
    ASSERT_EQ(info.size(), 2);
    const QJsonObject labels = info[up1][QStringLiteral("labels")].toObject();
    EXPECT_EQ(labels[QStringLiteral("name")].toString(),
              QString::fromLatin1(TextValue(kEvilHostCleaned)));
    EXPECT_EQ(labels[QStringLiteral("map")].toString(), QStringLiteral("ut4_\"abbey\""));
    // The facts of this family are in its labels and the value is a constant 1.
    EXPECT_EQ(info[up1][QStringLiteral("value")].toDouble(), 1);
}

TEST(PrometheusParseTest, FormatOption)
{
    CliParseResult r = ParseCliArguments(Args({"--format", "prometheus", "status", "a:1"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_TRUE(r.request.prometheus);
    EXPECT_FALSE(r.request.json);
    // --json is --format json; the last one given wins.
    r = ParseCliArguments(Args({"--format=prometheus", "--json", "status", "a:1"}));
    // The two flags exclude each other: each --format sets one and clears the other. Here --json
    // comes last, so prometheus must be false again, and in the next case text clears both.
    EXPECT_TRUE(r.request.json && !r.request.prometheus);
    r = ParseCliArguments(Args({"--json", "--format=text", "status", "a:1"}));
    EXPECT_FALSE(r.request.json || r.request.prometheus);
    const std::pair<QByteArrayList, const char*> errors[] = {
        {Args({"--format=prometheus", "rcon", "a:1", "x"}),
         "--format prometheus is for status only"},
        {Args({"--format=prometheus", "servers"}), "--format prometheus is for status only"},
        {Args({"--format", "PROMETHEUS", "status", "a:1"}),
         "Unknown format 'PROMETHEUS' (text, json, prometheus or nagios)"},
        {Args({"status", "a:1", "--format"}), "--format needs a value"},
    };
    // These errors come from the arguments alone, without a process or a server. They cover a
    // format used with the wrong action, a value in the wrong case, since format names are matched
    // exactly, and an option at the end with nothing after it.
    for (const auto& [args, message] : errors)
        EXPECT_EQ(ParseCliArguments(args).error, QString::fromLatin1(message))
            << args.join(' ').constData();
}

// True when `bytes` holds a control byte other than the tab and line feed
// the text form separates its fields and lines with.
bool HasControlByte(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char ch) {
        // char may be signed. Then 0xE9 would be a negative number, smaller than 0x20, and each
        // Latin-1 letter would count as a control byte.
        const auto c = static_cast<unsigned char>(ch);
        // Bytes are judged one at a time, in UTF-8 output too. The letters used in these tests
        // pass, such as C3 A9 and C2 A0, but a letter like C3 80 has a second byte between 0x80
        // and 0x9F and would be reported. Choose letters for new test texts with that in mind.
        return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F);
    });
}

TEST(TextValueTest, EveryControlByteShownAsHex)
{
    QByteArray all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const QByteArray shown = TextValue(all);
    // HasControlByte lets the tab and line feed pass, so both are looked for separately. Inside a
    // single value they have to be escaped like the rest.
    EXPECT_FALSE(HasControlByte(shown) || shown.contains('\t') || shown.contains('\n'));
    EXPECT_TRUE(shown.startsWith("\\x00\\x01\\x02")) << shown.left(20).constData();
    // The edges of the escaped ranges: 0x1F is the last one written as hex and the space 0x20 the
    // first one kept. The next two checks do the same for 0x7E against 0x7F and for 0x9F against
    // 0xA0.
    EXPECT_TRUE(shown.contains("\\x1E\\x1F !\"#")) << shown.constData();
    EXPECT_TRUE(shown.contains("}~\\x7F\\x80")) << shown.constData();
    EXPECT_TRUE(shown.contains("\\x9E\\x9F\xa0\xa1")) << shown.constData();
    EXPECT_TRUE(shown.endsWith("\xfe\xff"));
    // The backslash is not doubled and "^1" stays. TextValue therefore cannot be undone without
    // doubt, since a text that holds \x07 as four characters looks like an escaped byte, and
    // removing colour codes is not its work.
    EXPECT_EQ(TextValue("Caf\xe9 ^1x\\y"), QByteArray("Caf\xe9 ^1x\\y"));
}

TEST_F(CliOutputTest, ControlBytesOfServerTextNeverReachTheTerminal)
{
    server.variables[0].second = kEvilHost;
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece
    // the 2 would belong to the escape. 0x9B is the one-byte form of ESC [, so a terminal that
    // honours it would clear its screen on 0x9B 2J.
    server.variables[1].second = "ut4_\x9b"
                                 "2Jmap";
    server.players = {{5, 40, kEvilPlayer}};
    writeServersFile("ServerName,IP,Port,ModPass,RconPass\r\n\"Tab\tEsc\x1b[0m\",127.0.0.1," +
                     server.portText() + ",,\r\n");

    CliRun r = run({QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_FALSE(HasControlByte(r.out)) << test::Printable(r.out).toStdString();
    EXPECT_TRUE(r.out.startsWith("map\tut4_\\x9B2Jmap\n")) << r.out.constData();
    // The server's bytes are escaped first and the rest is converted to UTF-8 afterwards: 0x85
    // becomes \x85 and 0xE9 becomes C3 A9. The other way round, 0x85 would already be C2 85 and a
    // lone C2 would be left in front of the hex.
    EXPECT_TRUE(r.out.contains(
        "\nname\tRed\\x1B[31mHost\\x07 \"q\" \xc3\xa9t\xc3\xa9\\x7F\\x85\\x9B\xc2\xa0!\n"))
        << test::Printable(r.out).toStdString();
    // The tab inside the player's name does not make another field.
    EXPECT_TRUE(r.out.endsWith("\n1\t5\t40\tBad\\x1B]0;title\\x07Guy\\x09X\n"))
        << test::Printable(r.out).toStdString();

    // The same for the stored names, in every text list.
    for (const QStringList& args :
         {QStringList{QStringLiteral("servers")},
          QStringList{QStringLiteral("servers"), QStringLiteral("--names")},
          QStringList{QStringLiteral("status"), QStringLiteral("--all")}}) {
        r = run(args);
        EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
        EXPECT_FALSE(HasControlByte(r.out)) << test::Printable(r.out).toStdString();
        EXPECT_TRUE(r.out.contains("Tab\\x09Esc\\x1B[0m")) << r.out.constData();
    }

    // A command's answer keeps its lines and tabs, and nothing else raw.
    server.commandHandler = [](const QByteArray&, const QByteArray&) {
        // The answer mixes what has to pass, tabs and line feeds, with what must not: ESC, BEL and
        // the carriage return before the first line feed, which is expected back as \x0D.
        return QByteArray("0 Bad\x1b]0;title\x07Guy\tX\r\n1 Red\x1b[31mHost\n");
    };
    const QString pw = dir.filePath(QStringLiteral("pw"));
    QFile pwFile(pw);
    ASSERT_TRUE(pwFile.open(QIODevice::WriteOnly));
    pwFile.write(server.rconPassword);
    // The file stays in scope for the rest of the test, so it has to be closed by hand. Until then
    // the password may still be in QFile's buffer, and the program would read an empty file.
    pwFile.close();
    r = run({QStringLiteral("--password-file"), pw, QStringLiteral("rcon"), target,
             QStringLiteral("players")});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_FALSE(HasControlByte(r.out)) << test::Printable(r.out).toStdString();
    EXPECT_TRUE(r.out.contains("Bad\\x1B]0;title\\x07Guy\tX\\x0D\n1 Red\\x1B[31mHost\n"))
        << test::Printable(r.out).toStdString();

    // JSON escapes them by its own rules: nothing raw on the terminal, the
    // exact text back for the parser.
    r = run({QStringLiteral("--json"), QStringLiteral("status"), target});
    // JSON itself requires escapes only below 0x20. 0x7F and the range from 0x80 to 0x9F may
    // legally stand raw in a string, so this holds only if the program escapes them as well.
    EXPECT_FALSE(HasControlByte(r.out)) << r.out.constData();
    EXPECT_FALSE(r.out.contains("\xc2\x85") || r.out.contains("\xc2\x9b")) << r.out.constData();
    const QJsonObject status = OneDocument(r.out).object();
    EXPECT_EQ(status[QStringLiteral("name")].toString(), QString::fromLatin1(kEvilHostCleaned));
    // raw_name keeps the colour code "^2" that the text form drops, so a script can have the
    // player's name exactly as the server sent it.
    EXPECT_EQ(status[QStringLiteral("players")][0][QStringLiteral("raw_name")].toString(),
              QString::fromLatin1(kEvilPlayer));
}

// --- the document in a file, and quiet runs (a cron job's) ---

TEST_F(CliOutputTest, OutputFileIsReplacedWholeWhateverTheServersAnswered)
{
    // A folder of its own, so that a listing of it shows every file a run left behind.
    const QString folder = dir.filePath(QStringLiteral("collector"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString prom = folder + QStringLiteral("/ostrel.prom");
    // Gives a marker for a file that cannot be opened, so that a file that was removed is not
    // mistaken for an empty one.
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    // Writes a valid page with a server label that no run in this test produces. Whether "old" is
    // still in the file then tells if the run replaced it or left it alone.
    const auto writeOld = [&] {
        QFile file(prom);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ostrel_server_up{server=\"old\",address=\"\"} 1\n");
    };
    writeOld();

    // A server down: the exit status says so, the file is the new page all
    // the same, nothing is left beside it, and --quiet writes nothing else.
    const QStringList prometheus{QStringLiteral("--timeout=300"), QStringLiteral("--format"),
                                 QStringLiteral("prometheus"), QStringLiteral("--output"), prom};
    CliRun r = run(prometheus + QStringList{QStringLiteral("--quiet"), QStringLiteral("status"),
                                            target, silentTarget()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(r.err, QByteArray());
    QByteArray error;
    const QJsonArray families = ParsePrometheus(contents(prom), &error);
    ASSERT_TRUE(error.isEmpty()) << error.constData();
    const auto up = Samples(families, QStringLiteral("ostrel_server_up"));
    EXPECT_EQ(up.size(), 2);
    EXPECT_EQ(up[silentTarget() + QLatin1Char('|') + silentTarget()][QStringLiteral("value")], 0);
    EXPECT_EQ(up[target + QLatin1Char('|') + target][QStringLiteral("value")], 1);
    // Hidden files are listed too, because a temporary file often has a name that starts with a
    // dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ostrel.prom")});
    // Readable by a collector that runs as another user, as a redirection's.
    EXPECT_TRUE(QFile::permissions(prom) & QFileDevice::ReadOther);

    // Without --quiet the silent server is told on standard error.
    r = run(prometheus + QStringList{QStringLiteral("status"), silentTarget()});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_EQ(r.err, "ostrel-tarvex-cli: No answer from " + silentTarget().toLatin1() + '\n');
    EXPECT_TRUE(contents(prom).contains("} 0\n")) << contents(prom).constData();

    // A run that stops before any server is asked has no page: the old file
    // stays, and its error is told even with --quiet.
    writeOld();
    // No servers file was written in this test, so --all finds nothing to ask and the run ends
    // before there is a page.
    r = run(prometheus + QStringList{QStringLiteral("--quiet"), QStringLiteral("status"),
                                     QStringLiteral("--all")});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.startsWith("ostrel-tarvex-cli: No stored servers in ")) << r.err.constData();
    EXPECT_TRUE(contents(prom).contains("server=\"old\""));

    // Every form goes to the file: JSON (its error document too) and text.
    const QString json = folder + QStringLiteral("/status.json");
    r = run({QStringLiteral("--json"), QStringLiteral("--output"), json, QStringLiteral("status"),
             target});
    EXPECT_EQ(r.exitCode, kExitOk);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(OneDocument(contents(json))[QStringLiteral("result")].toString(),
              QStringLiteral("ok"));
    // The action has no target, so this run fails as a whole. Unlike the Prometheus page, the JSON
    // file is replaced even then, and a reader finds the error document in place of the last good
    // status.
    r = run(
        {QStringLiteral("--json"), QStringLiteral("--output=") + json, QStringLiteral("status")});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_EQ(OneDocument(contents(json))[QStringLiteral("result")].toString(),
              QStringLiteral("error"));
    const QString text = folder + QStringLiteral("/status.txt");
    r = run({QStringLiteral("--output"), text, QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitOk);
    EXPECT_TRUE(contents(text).startsWith("map\tut4_turnpike\n")) << contents(text).constData();

    // A file that cannot be written is an error of the run.
    r = run({QStringLiteral("--output"), dir.filePath(QStringLiteral("no/such/folder/f")),
             QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.startsWith("ostrel-tarvex-cli: Cannot write ")) << r.err.constData();
}

TEST_F(CliOutputTest, QuietLeavesTheServersLinesOutOfStandardError)
{
    server.commandHandler = [](const QByteArray&, const QByteArray&) {
        return QByteArray("done\n");
    };
    const QString pw = dir.filePath(QStringLiteral("pw"));
    QFile pwFile(pw);
    ASSERT_TRUE(pwFile.open(QIODevice::WriteOnly));
    pwFile.write(server.rconPassword);
    pwFile.close();
    // (arguments, the exit status, standard output) with --quiet: no header
    // line of a command, no line for a server that failed.
    const std::tuple<QStringList, int, QByteArray> cases[] = {
        {{QStringLiteral("--timeout=200"), QStringLiteral("--password-file"), pw,
          QStringLiteral("rcon"), target, QStringLiteral("say")},
         kExitOk,
         "done\n"},
        {{QStringLiteral("--timeout=200"), QStringLiteral("rcon"), silentTarget(),
          QStringLiteral("say")},
         kExitNoAnswer,
         ""},
        {{QStringLiteral("--timeout=200"), QStringLiteral("status"), silentTarget(), target},
         kExitNoAnswer,
         "server\t" + silentTarget().toLatin1() + "\nerror\tNo answer from " +
             silentTarget().toLatin1() + '\n'},
    };
    for (const auto& [args, code, out] : cases) {
        const CliRun quiet = run(QStringList{QStringLiteral("--quiet")} + args);
        EXPECT_EQ(quiet.exitCode, code) << args.join(QLatin1Char(' ')).toStdString();
        // Only the start is compared, because in the last case the lines of the second server
        // follow. That case also shows what --quiet does not touch: the failure is gone from
        // standard error but still has its error line in the output.
        EXPECT_TRUE(quiet.out.startsWith(out)) << quiet.out.constData();
        EXPECT_EQ(quiet.err, QByteArray()) << args.join(QLatin1Char(' ')).toStdString();
        // The same run without it says something there.
        EXPECT_NE(run(args).err, QByteArray()) << args.join(QLatin1Char(' ')).toStdString();
    }
}

// --- the monitoring plugin form ---

TEST(NagiosRangeTest, RangesAlertAsThePluginGuidelinesSay)
{
    // (range, values that alert, values that do not, the range written back
    // in seconds for milliseconds)
    const struct
    {
        const char* range;
        // A lone number N stands for 0 to N and alerts outside it, so "10" alerts for -1 as well
        // as for 10.5. "10:" has no upper end, "~:10" no lower one, and "@" turns the range round
        // to alert inside it.
        QList<double> alert;
        // Both ends belong to the range: 10 and 20 are quiet for "10:20", and for that reason they
        // alert for "@10:20".
        QList<double> quiet;
        // Performance data gives the ping in seconds while the option takes milliseconds, so
        // text(1000) divides each limit: 10 becomes 0.01. A start of 0 is left out, which is why
        // ":7" comes back as "0.007" without a colon.
        const char* seconds;
    } cases[] = {
        {"10", {-1, 10.5, 11}, {0, 5, 10}, "0.01"},
        {"10:", {9, -3}, {10, 500}, "0.01:"},
        {"~:10", {11}, {-100, 10}, "~:0.01"},
        {"10:20", {9, 21}, {10, 15, 20}, "0.01:0.02"},
        {"@10:20", {10, 15, 20}, {9, 21}, "@0.01:0.02"},
        {"@5", {0, 5}, {6, -1}, "@0.005"},
        {":7", {8}, {0, 7}, "0.007"},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<NagiosRange> range = ParseNagiosRange(c.range, &error);
        ASSERT_TRUE(range) << c.range << ": " << error.toStdString();
        for (const double v : c.alert)
            EXPECT_TRUE(range->alerts(v)) << c.range << " " << v;
        for (const double v : c.quiet)
            EXPECT_FALSE(range->alerts(v)) << c.range << " " << v;
        EXPECT_EQ(range->text(1000), QByteArray(c.seconds)) << c.range;
    }
    // Among these, "20:10" has its ends the wrong way round, and "@" and "~" lack a number. "nan"
    // is refused because each ordering comparison with it is false, so it cannot serve as a limit.
    for (const char* bad : {"", "x", "1:x", "20:10", "@", "nan", "~"}) {
        QString error;
        EXPECT_FALSE(ParseNagiosRange(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST_F(CliOutputTest, NagiosFormOneLineAndThePluginExitCodes)
{
    server.variables = sim::DefaultVariables("ut4_casa", 16);
    // The thresholds below are set around these 3 players: "2" alerts because 3 is above it, "5"
    // does not, "5:" alerts because 3 is below it, and "@1:3" alerts because its end counts as
    // inside.
    server.players = {{1, 50, "A"}, {2, 60, "B"}, {3, 70, "C"}};
    // The answer waits: the response time is at least that.
    server.delayMs = 30;
    // Places the thresholds between the format and the action, so a case lists only what differs.
    // The list is empty for a plain check.
    const auto nagios = [&](QStringList args, const QString& to) {
        return run(QStringList{QStringLiteral("--timeout=400"), QStringLiteral("--format"),
                               QStringLiteral("nagios")} +
                   args + QStringList{QStringLiteral("status"), to});
    };
    // (thresholds, exit status, the line up to the ping, the performance
    // data's thresholds of players and of the ping)
    const std::tuple<QStringList, int, const char*, const char*, const char*> cases[] = {
        {{}, kNagiosOk, "OK - 3/16 players on ut4_casa, ", ";", ";"},
        {{QStringLiteral("--warning"), QStringLiteral("2")},
         kNagiosWarning,
         "WARNING - 3/16",
         "2;",
         ";"},
        {{QStringLiteral("--warning=2"), QStringLiteral("--critical=5:")},
         kNagiosCritical,
         "CRITICAL - 3/16",
         "2;5:",
         ";"},
        {{QStringLiteral("--critical"), QStringLiteral("5")}, kNagiosOk, "OK - 3/16", ";5", ";"},
        {{QStringLiteral("--warning"), QStringLiteral("@1:3")},
         kNagiosWarning,
         "WARNING - 3/16",
         "@1:3;",
         ";"},
        {{QStringLiteral("--warning-ping"), QStringLiteral("10")},
         kNagiosWarning,
         "WARNING - 3/16",
         ";",
         "0.01;"},
        {{QStringLiteral("--warning-ping"), QStringLiteral("10"), QStringLiteral("--critical-ping"),
          QStringLiteral("20000")},
         kNagiosWarning,
         "WARNING - 3/16",
         ";",
         "0.01;20"},
        {{QStringLiteral("--critical-ping"), QStringLiteral("15")},
         kNagiosCritical,
         "CRITICAL - 3/16",
         ";",
         ";0.015"},
    };
    for (const auto& [args, code, start, players, ping] : cases) {
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        const CliRun r = nagios(args, target);
        EXPECT_EQ(r.exitCode, code) << what << ": " << r.out.constData();
        // The pattern has to match the whole output with its line feed, so a second line would
        // fail it. The captures are the text before the ping, the ping in milliseconds, the
        // thresholds for players, the ping in seconds and the thresholds for the ping.
        const QRegularExpression line(QRegularExpression::anchoredPattern(
            QStringLiteral("(.*), (\\d+) ms \\| players=3;(.*);0;16 "
                           "ping=(\\d+\\.\\d{3})s;(.*);0\n")));
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(r.out));
        ASSERT_TRUE(m.hasMatch()) << what << ": " << r.out.constData();
        EXPECT_TRUE(r.out.startsWith(start)) << what << ": " << r.out.constData();
        EXPECT_GE(m.captured(2).toInt(), 30) << r.out.constData();
        // Both numbers come from one measurement, and three decimals of a second hold whole
        // milliseconds: 31 ms goes with 0.031s.
        EXPECT_EQ(m.captured(4).toDouble() * 1000, m.captured(2).toDouble()) << r.out.constData();
        EXPECT_EQ(m.captured(3), QLatin1String(players)) << what;
        EXPECT_EQ(m.captured(5), QLatin1String(ping)) << what;
    }

    // No answer, or the port closed: CRITICAL.
    quint16 closed = 0;
    {
        // Bound to port 0, the socket gets a free port from the system, and leaving the block
        // closes it again. The number then belongs to a port on which nothing listens, so the
        // system can report it as closed, where the silent server just lets the time run out.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    const QString closedTarget = QStringLiteral("127.0.0.1:%1").arg(closed);
    CliRun r = nagios({}, silentTarget());
    EXPECT_EQ(r.exitCode, kNagiosCritical);
    // The whole line is compared: without an answer there are no numbers, so the bar and the
    // performance data are left out as well.
    EXPECT_EQ(r.out, "CRITICAL - No answer from " + silentTarget().toLatin1() + '\n');
    r = nagios({}, closedTarget);
    EXPECT_EQ(r.exitCode, kNagiosCritical);
    EXPECT_EQ(r.out,
              "CRITICAL - " + closedTarget.toLatin1() + " is offline (its port is closed)\n");

    // Bad arguments and targets that cannot be asked: UNKNOWN, with the
    // message on the line.
    const std::pair<QStringList, QByteArray> unknown[] = {
        {{QStringLiteral("--format=nagios"), QStringLiteral("status"), target, target},
         "--format nagios checks one server: give one target"},
        {{QStringLiteral("--format=nagios"), QStringLiteral("status"), QStringLiteral("--all")},
         "--format nagios checks one server: give one target"},
        {{QStringLiteral("--format=nagios"), QStringLiteral("--warning"), QStringLiteral("lots"),
          QStringLiteral("status"), target},
         "'lots' is not a threshold range"},
        {{QStringLiteral("--format=nagios"), QStringLiteral("status"), QStringLiteral("Nowhere")},
         "No stored server is named 'Nowhere', and it is not HOST:PORT"},
        {{QStringLiteral("--format=nagios"), QStringLiteral("rcon"), target, QStringLiteral("x")},
         "--format nagios is for status only"},
    };
    for (const auto& [args, message] : unknown) {
        r = run(args);
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, kNagiosUnknown) << what;
        // The message stands on standard output, because a monitoring system shows the plugin's
        // output and not its standard error. Giving the same target twice counts as two targets.
        EXPECT_TRUE(r.out.startsWith("UNKNOWN - " + message)) << what << ": " << r.out.constData();
        EXPECT_EQ(r.out.count('\n'), 1) << what;
    }
    // Thresholds belong to this form.
    r = run({QStringLiteral("--warning=3"), QStringLiteral("status"), target});
    // Without the Nagios form an error has the ordinary exit status and goes to standard error,
    // even when the option at fault is one of this form's own.
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.contains("are for --format nagios only")) << r.err.constData();
}

// --- one JSON shape ---

TEST_F(CliOutputTest, EveryJsonObjectHasAResultAndACommandWithoutReplyANullOne)
{
    const QString pw = dir.filePath(QStringLiteral("pw"));
    QFile pwFile(pw);
    ASSERT_TRUE(pwFile.open(QIODevice::WriteOnly));
    pwFile.write(server.rconPassword);
    pwFile.close();
    const QString wrong = dir.filePath(QStringLiteral("wrong"));
    QFile wrongFile(wrong);
    ASSERT_TRUE(wrongFile.open(QIODevice::WriteOnly));
    // A password that the server does not accept. Its refusal is an answer too, so the case
    // expects the outcome "complete" and a reply that is not null, and only the result and the
    // refused flag tell it from success.
    wrongFile.write("nope");
    wrongFile.close();
    // (arguments, result, outcome, reply null?, refused)
    const std::tuple<QStringList, const char*, const char*, bool, bool> cases[] = {
        {{QStringLiteral("--password-file"), pw, QStringLiteral("rcon"), target,
          QStringLiteral("say")},
         "ok",
         "complete",
         false,
         false},
        {{QStringLiteral("--password-file"), wrong, QStringLiteral("rcon"), target,
          QStringLiteral("say")},
         "refused",
         "complete",
         false,
         true},
        {{QStringLiteral("--password-file"), pw, QStringLiteral("rcon"), silentTarget(),
          QStringLiteral("say")},
         "no answer",
         "empty",
         true,
         false},
        {{QStringLiteral("rcon"), QStringLiteral("Nowhere"), QStringLiteral("say")},
         "error",
         "empty",
         true,
         false},
    };
    for (const auto& [args, result, outcome, noReply, refused] : cases) {
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        const CliRun r =
            run(QStringList{QStringLiteral("--json"), QStringLiteral("--timeout=200")} + args);
        const QJsonObject object = OneDocument(r.out).object();
        EXPECT_EQ(object[QStringLiteral("result")].toString(), QLatin1String(result)) << what;
        EXPECT_EQ(object[QStringLiteral("outcome")].toString(), QLatin1String(outcome)) << what;
        // A field that is missing reads as undefined, and isNull() is false for that. Without this
        // check the cases that expect a reply would pass with no such field at all.
        ASSERT_TRUE(object.contains(QStringLiteral("reply"))) << what;
        EXPECT_EQ(object[QStringLiteral("reply")].isNull(), noReply) << what;
        // Compared as a JSON value and not through toBool(), which would make false of a missing
        // field. The field has to be there and be a boolean in each case.
        EXPECT_EQ(object[QStringLiteral("refused")], QJsonValue(refused)) << what;
    }
    // Status objects have theirs, in an array too.
    const CliRun r = run({QStringLiteral("--json"), QStringLiteral("--timeout=200"),
                          QStringLiteral("status"), target, silentTarget()});
    const QJsonArray all = OneDocument(r.out).array();
    ASSERT_EQ(all.size(), 2);
    // The array follows the order of the arguments, so the first object is the server that
    // answered.
    EXPECT_EQ(all[0][QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_EQ(all[1][QStringLiteral("result")].toString(), QStringLiteral("no answer"));
}

// --- the locale's encoding ---

TEST(ArgumentTextTest, LocaleTextReadAsTheServersLatin1)
{
    // This process runs in the C locale: arguments are read as UTF-8.
    const std::tuple<QByteArray, std::optional<QByteArray>> cases[] = {
        {"Caf\xc3\xa9", QByteArray("Caf\xe9")},
        {"plain ASCII", QByteArray("plain ASCII")},
        {"\xc2\xa0\xc3\xbf", QByteArray("\xa0\xff")},
        // Not UTF-8: taken as it is (a script that writes Latin-1).
        {"Caf\xe9", QByteArray("Caf\xe9")},
        // A letter Latin-1 has not.
        {"\xd0\x96uk", std::nullopt},
        {"euro \xe2\x82\xac", std::nullopt},
    };
    for (const auto& [arg, expected] : cases) {
        QString error;
        // Latin-1 ends at U+00FF: C3 A9 is U+00E9 and becomes the byte E9, while E2 82 AC is
        // U+20AC and gives no value. A lone E9 is not valid UTF-8 and is passed on unchanged.
        EXPECT_EQ(ArgumentText(arg, &error), expected) << arg.constData();
        // The message is set exactly when there is no value, so a caller may test either one.
        EXPECT_EQ(error.isEmpty(), expected.has_value()) << arg.constData();
    }
    // The way back, for output: each Latin-1 byte from 0x80 up becomes two bytes of UTF-8.
    EXPECT_EQ(LocalText(QByteArray("Caf\xe9 \xa0")), QByteArray("Caf\xc3\xa9 \xc2\xa0"));
}

TEST_F(CliOutputTest, StoredNameWithALatin1LetterFromAUtf8Shell)
{
    // The list on disk holds the name in Latin-1, one byte for the last letter, while the argument
    // arrives in UTF-8 with two. The lookup works only if the argument is converted before the
    // names are compared.
    writeServersFile("ServerName,IP,Port,ModPass,RconPass\r\nCaf\xe9,127.0.0.1," +
                     server.portText() + ",,\r\n");
    const QString cafe = QStringLiteral("Caf\u00e9");
    server.players = {{1, 20, "Jos\xe9"}};
    // The name given as the shell types it finds the stored server, and the
    // text comes back in the shell's encoding.
    CliRun r = run({QStringLiteral("status"), cafe});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    EXPECT_TRUE(r.out.endsWith("\t1\t20\tJos\xc3\xa9\n")) << r.out.constData();
    r = run({QStringLiteral("servers"), QStringLiteral("--names")});
    EXPECT_EQ(r.out, QByteArray("Caf\xc3\xa9\n"));

    // One server, one label: named or through --all.
    QByteArray error;
    // Returns the "server|address" keys of one run. ParsePrometheus leaves the error alone on
    // success, so it stays set once a run has failed, and one check after both calls covers them.
    const auto serverLabels = [&](const QStringList& args) {
        const CliRun p = run(
            QStringList{QStringLiteral("--format=prometheus"), QStringLiteral("status")} + args);
        EXPECT_EQ(p.exitCode, kExitOk) << p.err.constData();
        return Samples(ParsePrometheus(p.out, &error), QStringLiteral("ostrel_server_up")).keys();
    };
    // The server label is the stored name whichever way the server was chosen. If it differed, a
    // monitor would see two series for one server.
    const QStringList expected{cafe + QLatin1Char('|') + target};
    EXPECT_EQ(serverLabels({cafe}), expected);
    EXPECT_EQ(serverLabels({QStringLiteral("--all")}), expected);
    EXPECT_TRUE(error.isEmpty()) << error.constData();

    // A command's words reach the server as its 8-bit text; a letter it
    // cannot hold is refused before anything is sent.
    const QString pw = dir.filePath(QStringLiteral("pw"));
    QFile pwFile(pw);
    ASSERT_TRUE(pwFile.open(QIODevice::WriteOnly));
    pwFile.write(server.rconPassword);
    pwFile.close();
    r = run({QStringLiteral("--timeout=300"), QStringLiteral("--password-file"), pw,
             QStringLiteral("rcon"), cafe, QStringLiteral("say"),
             QStringLiteral("\u00e0 bient\u00f4t")});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    // Four requests so far: the status by name, the two Prometheus runs and this command. Listing
    // the stored names asks no server. The check is fatal because last() needs a list that is not
    // empty.
    ASSERT_EQ(server.received().size(), 4);
    EXPECT_EQ(server.received().last().data,
              kPrefix + "rcon " + server.rconPassword + " say \xe0 bient\xf4t");
    r = run({QStringLiteral("--password-file"), pw, QStringLiteral("rcon"), cafe,
             QStringLiteral("say"), QStringLiteral("\u20ac")});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_TRUE(r.err.contains("cannot hold")) << r.err.constData();
    // Still four, so the command with the euro sign was refused before a packet left.
    EXPECT_EQ(server.received().size(), 4);

    // In a Latin-1 locale the servers' text goes in and out as it is: the
    // name as that shell passes it (one byte for the letter), the player's
    // name the same.
    QTemporaryDir locales;
    // Builds the locale into a temporary folder, which needs no rights on the system and does not
    // depend on the locales installed there.
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("en_US"), QStringLiteral("-f"),
                     QStringLiteral("ISO-8859-1"),
                     locales.filePath(QStringLiteral("en_US.ISO-8859-1"))});
    // The skip ends the test, so this part has to stay last: whatever follows it would not run on
    // a machine that cannot build the locale.
    if (!localedef.waitForFinished(30000) || localedef.exitCode() != 0)
        GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale";
    QProcessEnvironment latin1 = CliEnvironment(QStringLiteral("en_US.ISO-8859-1"));
    // The C library looks for locales in the folder this variable names. Without it the program
    // would not find the one just made.
    latin1.insert(QStringLiteral("LOCPATH"), locales.path());
    // The shell makes the raw byte itself: octal 351 is 0xE9. After the script, sh takes the next
    // argument as $0, here the program, and the one after as $1, the folder. RunCli is called
    // directly because run() would put --program-dir in front of the shell's own arguments.
    r = RunCli({QStringLiteral("-c"),
                QStringLiteral("exec \"$0\" --program-dir \"$1\" status \"$(printf 'Caf\\351')\""),
                QStringLiteral(OT_CLI_PATH), dir.path()},
               {}, QStringLiteral("/bin/sh"), latin1);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.constData();
    // The same player name as in the first run of this test, now with one byte for its last letter
    // where the UTF-8 run gave C3 A9.
    EXPECT_TRUE(r.out.endsWith("\t1\t20\tJos\xe9\n")) << r.out.constData();
}

} // namespace
