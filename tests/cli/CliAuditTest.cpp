// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's sends in the audit log, and the audit action.
#include "CliProcess.h"
#include "SimServer.h"

#include "CliRequest.h"
#include "storage/Records.h"

#include <QDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

namespace ot::cli {
namespace {

// Checks the parser alone: no process starts and no server is needed. The accepted lines cover
// both spellings of an option, a separate word and one joined with '=', and options on either side
// of the action word.
TEST(ParseAuditTest, OptionsAndRefusals)
{
    CliParseResult r =
        ParseCliArguments(Args({"audit", "--since", "2027-01-03", "--server", "Alpha", "--json"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.action, CliRequest::Action::Audit);
    // A date without a time means midnight UTC, not local midnight, so the result does not shift
    // with the machine's time zone.
    EXPECT_EQ(r.request.since, QDateTime(QDate(2027, 1, 3), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(r.request.server, "Alpha");
    // An offset in the text is honoured: 14:00 at +01:00 is compared as 13:00 UTC. Comparing the
    // time after toUTC() leaves open in which zone the request stores it.
    EXPECT_EQ(ParseCliArguments(Args({"--since=2027-01-03T14:00:00+01:00", "audit"}))
                  .request.since.toUTC()
                  .time(),
              QTime(13, 0));
    // Arguments and a fragment their error must contain; text around the fragment may change
    // without breaking the test. The last two rows are options that exist but do not belong to the
    // action given.
    const std::pair<QByteArrayList, const char*> bad[] = {
        {{"audit", "--since", "yesterday"}, "--since needs an ISO date or time"},
        {{"audit", "extra"}, "Unexpected argument 'extra'"},
        {{"--server", "x", "seen", "y"}, "--since and --server are for audit only"},
        {{"--password-file", "-", "audit"}, "audit needs no password"},
    };
    for (const auto& [args, message] : bad) {
        r = ParseCliArguments(args);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(message))) << r.error.toStdString();
    }
}

// Gives every test its own running server and an empty program directory. The runs of one test
// share that directory, so what one process records the next one reads, and the exact counts and
// ids below rely on it starting empty.
struct CliAuditTest : ::testing::Test
{
    sim::SimServer server;
    QTemporaryDir dir;

    void SetUp() override
    {
        server.rconPassword = "pw";
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
    }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    CliRun run(const QStringList& words, const QByteArray& input = {})
    {
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + words, input);
    }
    // Passes the password on standard input, which "--password-file -" reads, so it is not among
    // the process's arguments. The short timeout keeps the run against a silent port from waiting
    // long.
    CliRun rcon(const QByteArray& password, const QString& to, const QStringList& command)
    {
        return run(QStringList{QStringLiteral("--timeout"), QStringLiteral("300"),
                               QStringLiteral("rcon"), QStringLiteral("--password-file"),
                               QStringLiteral("-"), to} +
                       command,
                   password + '\n');
    }
};

// Each command that left is recorded once with its outcome, its secret
// masked; the audit action lists them, by server and from a time on.
TEST_F(CliAuditTest, EachSendIsRecordedOnceWithItsOutcomeAndNoSecret)
{
    // Set back by one second because a time written in whole seconds can read back earlier than
    // the send. A send at 12:00:05.7 recorded as 12:00:05 would fall before a start of 12:00:05.6,
    // but not before 12:00:04.6.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(rcon("pw", target(), {QStringLiteral("g_password"), QStringLiteral("x")}).exitCode,
              kExitOk);
    EXPECT_EQ(
        rcon("wrong", target(), {QStringLiteral("rconpassword"), QStringLiteral("y")}).exitCode,
        kExitBadPassword);
    // Nobody listens there.
    QString silent;
    {
        // Starting a server and letting it go at the end of this block yields a port number that
        // was free a moment ago. The address is kept in a string outside the block because it is
        // needed after the server is destroyed.
        sim::SimServer gone;
        ASSERT_TRUE(gone.start());
        silent = QStringLiteral("127.0.0.1:%1").arg(gone.port());
    }
    EXPECT_EQ(rcon("pw", silent, {QStringLiteral("status")}).exitCode, kExitNoAnswer);

    const CliRun listed = run({QStringLiteral("audit"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, kExitOk) << listed.err.constData();
    // The secrets are single letters, which would turn up in ordinary words. The search therefore
    // takes the blank before and the closing quote after, as in "g_password x", where an unmasked
    // command would end in the JSON.
    EXPECT_FALSE(listed.out.contains(" x\"") || listed.out.contains(" y\""));
    const QJsonArray commands =
        QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("commands")).toArray();
    // Must stop the test on a mismatch, since the code below indexes entries 0 to 2. The entries
    // come in the order of the sends.
    ASSERT_EQ(commands.size(), 3) << listed.out.constData();
    const QString outcomes[] = {QStringLiteral("answered"), QStringLiteral("refused password")};
    const QString masked[] = {QStringLiteral("g_password ********"),
                              QStringLiteral("rconpassword ********")};
    // Covers the two sends that reached the running server. The third went to another address and
    // has no single fixed outcome, so it is checked separately.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject c = commands[i].toObject();
        EXPECT_EQ(c.value(QStringLiteral("command")).toString(), masked[i]);
        EXPECT_EQ(c.value(QStringLiteral("outcome")).toString(), outcomes[i]);
        EXPECT_EQ(c.value(QStringLiteral("sender")).toString(), QStringLiteral("command line"));
        EXPECT_EQ(c.value(QStringLiteral("server")).toString(), target());
        EXPECT_EQ(c.value(QStringLiteral("port")).toInt(), server.port());
        EXPECT_EQ(c.value(QStringLiteral("mode")).toString(), QStringLiteral("rcon"));
        EXPECT_FALSE(c.value(QStringLiteral("account")).toString().isEmpty());
        EXPECT_GE(QDateTime::fromString(c.value(QStringLiteral("when")).toString(), Qt::ISODate),
                  start);
    }
    const QString third = commands[2].toObject().value(QStringLiteral("outcome")).toString();
    EXPECT_TRUE(third == QStringLiteral("offline") || third == QStringLiteral("no answer"))
        << third.toStdString();

    // Without --json there is one line per record, its fields parted by tabs. One newline thus
    // shows that the filter dropped the two sends to the other address.
    const CliRun one = run({QStringLiteral("audit"), QStringLiteral("--server"), silent});
    EXPECT_EQ(one.out.count('\n'), 1) << one.out.constData();
    EXPECT_TRUE(one.out.contains("\tcommand line\t")) << one.out.constData();
    // A start time later than the records gives an empty list, which counts as success and not as
    // "not found".
    const CliRun none =
        run({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2999-01-01")});
    EXPECT_EQ(none.exitCode, kExitOk);
    EXPECT_EQ(none.out, QByteArray());
}

// The ban list from the shell: a wrong word changes nothing, a stored
// server is taken by its address, the exit statuses are the other actions'.
TEST_F(CliAuditTest, BansAddLiftAndListWithTheirExitStatuses)
{
    const auto bans = [&](const QStringList& words) {
        return run(QStringList{QStringLiteral("bans")} + words);
    };
    // Words after "bans" and the text expected on standard error. Two of the add rows carry a
    // valid address with a bad option, so the empty list checked afterwards shows that an add is
    // refused as a whole.
    const std::pair<QStringList, const char*> bad[] = {
        {{QStringLiteral("add"), QStringLiteral("5")}, "'5' is no IPv4 address or block"},
        {{QStringLiteral("add"), QStringLiteral("1.2.3.4"), QStringLiteral("--for"),
          QStringLiteral("3y")},
         "--for needs minutes, hours or days"},
        {{QStringLiteral("add"), QStringLiteral("1.2.3.4"), QStringLiteral("--server"),
          QStringLiteral("Nowhere")},
         "No stored server is named 'Nowhere'"},
        {{QStringLiteral("list"), QStringLiteral("--reason"), QStringLiteral("x")},
         "--reason is for bans add only"},
        {{QStringLiteral("ban")}, "bans needs add, lift, list, sync or method, not 'ban'"},
        {{QStringLiteral("lift"), QStringLiteral("one")}, "bans lift needs a ban's id"},
    };
    for (const auto& [words, message] : bad) {
        const CliRun r = bans(words);
        EXPECT_EQ(r.exitCode, kExitError) << message;
        EXPECT_TRUE(r.err.contains(message)) << r.err.constData();
    }
    EXPECT_EQ(bans({QStringLiteral("list")}).out, QByteArray()) << "nothing was added";

    const QString address = target();
    CliRun added =
        bans({QStringLiteral("add"), QStringLiteral("203.0.113.7/24"), QStringLiteral("--reason"),
              QStringLiteral("aim bot"), QStringLiteral("--for"), QStringLiteral("2h"),
              QStringLiteral("--server"), address, QStringLiteral("--json")});
    ASSERT_EQ(added.exitCode, kExitOk) << added.err.constData();
    const QJsonObject ban =
        QJsonDocument::fromJson(added.out).object().value(QStringLiteral("ban")).toObject();
    EXPECT_EQ(ban.value(QStringLiteral("block")).toString(), QStringLiteral("203.0.113.0/24"));
    EXPECT_EQ(ban.value(QStringLiteral("servers")).toArray(), QJsonArray{address});
    EXPECT_FALSE(ban.value(QStringLiteral("expires")).isNull());
    EXPECT_EQ(bans({QStringLiteral("add"), QStringLiteral("203.0.113.1/24")}).exitCode, kExitError);
    ASSERT_EQ(bans({QStringLiteral("add"), QStringLiteral("198.51.100.7")}).exitCode, kExitOk);

    const QByteArray listed = bans({QStringLiteral("list")}).out;
    EXPECT_EQ(listed.count('\n'), 2) << listed.constData();
    EXPECT_TRUE(listed.startsWith("1\t203.0.113.0/24\tin force\t")) << listed.constData();
    EXPECT_TRUE(listed.contains("\t198.51.100.7/32\tin force\tnever\tall\t"));

    // Lifting works by the ban's id. A second lift of the same id reports kExitNotFound, and the
    // lifted ban leaves the plain list but is still shown with --all.
    const QString id = QString::number(ban.value(QStringLiteral("id")).toInt());
    EXPECT_EQ(bans({QStringLiteral("lift"), id}).exitCode, kExitOk);
    EXPECT_EQ(bans({QStringLiteral("lift"), id}).exitCode, kExitNotFound);
    EXPECT_EQ(bans({QStringLiteral("list")}).out.count('\n'), 1);
    EXPECT_TRUE(bans({QStringLiteral("list"), QStringLiteral("--all")})
                    .out.contains("\t203.0.113.0/24\tlifted\t"));

    // Each server's ban list: the engine's until set, kept once set.
    EXPECT_EQ(bans({QStringLiteral("method"), address}).out, "engine\n");
    EXPECT_EQ(bans({QStringLiteral("method"), address, QStringLiteral("game")}).out, "game\n");
    EXPECT_EQ(bans({QStringLiteral("method"), address}).out, "game\n");
    const CliRun wrong = bans({QStringLiteral("method"), address, QStringLiteral("both")});
    EXPECT_EQ(wrong.exitCode, kExitError);
    EXPECT_TRUE(wrong.err.contains("The ban list is engine or game, not 'both'"));
    // The refused word must not have overwritten the setting made before it.
    EXPECT_EQ(bans({QStringLiteral("method"), address}).out, "game\n");
}

// A minimal engine ban list on a simulated server: banaddr, bandel,
// listbans as the engine answers them. `keepsAdds` false: it answers an add
// and lists nothing.
void ServeBanList(sim::SimServer& server, QByteArrayList& list, bool keepsAdds = true)
{
    server.commandHandler = [&list, keepsAdds](const QByteArray&,
                                               const QByteArray& command) -> QByteArray {
        if (command.startsWith("banaddr ")) {
            // The reply is the same whether or not the ban is kept, so a client can find out only
            // by asking for listbans afterwards.
            if (keepsAdds)
                list.append(command.mid(8));
            return "Added ban: " + command.mid(8) + '\n';
        }
        if (command.startsWith("bandel ")) {
            // Ban numbers count from 1, and toInt() gives 0 for text that is no number, so such
            // input lands in the error reply too. Removing an entry moves the later ones down by
            // one, so a number holds only until the list next changes.
            const int n = command.mid(7).toInt();
            if (n < 1 || n > list.size())
                return "Error: Invalid ban number given\n";
            list.removeAt(n - 1);
            return "Removed.\n";
        }
        if (command == "listbans") {
            QByteArray out;
            for (qsizetype i = 0; i < list.size(); ++i)
                out += "Ban #" + QByteArray::number(i + 1) + ": " + list[i] + '\n';
            return out;
        }
        return {};
    };
}

// Every stored server's outcome of a sync: verified where the list holds the
// ban, "not found on read-back" where the server answered and did not list
// it, the refusal and the skip said for their servers; a lifted ban is taken
// off and the sync's exchanges are in the audit log.
TEST_F(CliAuditTest, BansSyncSaysEachServersOutcomeAndLiftsWhatWasLifted)
{
    KeyFileScope keys;
    sim::SimServer forgetful;
    sim::SimServer refusing;
    sim::SimServer unlisted;
    for (sim::SimServer* s : {&forgetful, &refusing, &unlisted})
        ASSERT_TRUE(s->start());
    forgetful.rconPassword = "pw";
    // Differs from the "pw" stored for this server below, which produces the refused password.
    refusing.rconPassword = "changed";
    QByteArrayList good{"192.0.2.9/32"}; // another admin's ban stays
    QByteArrayList lost;
    QByteArrayList refused;
    ServeBanList(server, good);
    ServeBanList(forgetful, lost, false);
    ServeBanList(refusing, refused);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    TableRows rows{ServerColumns()};
    rows.append({"Good", "127.0.0.1", server.portText(), "", "pw"});
    rows.append({"Forgetful", "127.0.0.1", forgetful.portText(), "", "pw"});
    rows.append({"Refusing", "127.0.0.1", refusing.portText(), "", "pw"});
    rows.append({"NoPassword", "127.0.0.1", unlisted.portText(), "", ""});
    ASSERT_TRUE(WriteServerTable(dir.filePath(QStringLiteral("data/servers.db")), rows).ok());

    ASSERT_EQ(run({QStringLiteral("bans"), QStringLiteral("add"), QStringLiteral("203.0.113.0/24")})
                  .exitCode,
              kExitOk);
    const auto sync = [&] {
        return run({QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("bans"),
                    QStringLiteral("sync")});
    };
    CliRun synced = sync();
    // The worst outcome is the ban the server did not keep.
    EXPECT_EQ(synced.exitCode, kExitError) << synced.err.constData();
    // The split leaves an empty piece after the last newline, which is removed. Sorting makes the
    // comparison independent of the order in which the servers finish.
    QByteArrayList lines = synced.out.split('\n');
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QByteArrayList{"Forgetful\t203.0.113.0/24\tnot found on read-back",
                                     "Good\t203.0.113.0/24\tverified",
                                     "NoPassword\t203.0.113.0/24\tskipped: no stored rcon password",
                                     "Refusing\t203.0.113.0/24\trefused password"}))
        << synced.out.constData();
    EXPECT_EQ(good, (QByteArrayList{"192.0.2.9/32", "203.0.113.0/24"}));
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(unlisted.received().isEmpty()) << "no password: nothing sent";

    // Synced again, nothing is added twice; lifted, it is taken off.
    sync();
    EXPECT_EQ(good.count("203.0.113.0/24"), 1);
    ASSERT_EQ(run({QStringLiteral("bans"), QStringLiteral("lift"), QStringLiteral("1")}).exitCode,
              kExitOk);
    synced = sync();
    EXPECT_TRUE(synced.out.contains("Good\t203.0.113.0/24\tlifted\n")) << synced.out.constData();
    // Taking off the wrong number would have removed the other admin's ban, so the remaining entry
    // is compared and not just the count.
    EXPECT_EQ(good, QByteArrayList{"192.0.2.9/32"});

    const QByteArray audit =
        run({QStringLiteral("audit"), QStringLiteral("--server"), QStringLiteral("Good")}).out;
    EXPECT_TRUE(audit.contains("\tsync\tanswered\tbanaddr 203.0.113.0/24\n")) << audit.constData();
    EXPECT_TRUE(audit.contains("\tsync\tanswered\tbandel 2\n")) << audit.constData();
}

} // namespace
} // namespace ot::cli
