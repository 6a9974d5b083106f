// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's sends in the audit log, and the audit action.
#include "CliProcess.h"
#include "SimServer.h"

#include "CliRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace ot::cli {
namespace {

TEST(ParseAuditTest, OptionsAndRefusals)
{
    CliParseResult r =
        ParseCliArguments(Args({"audit", "--since", "2027-01-03", "--server", "Alpha", "--json"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.action, CliRequest::Action::Audit);
    EXPECT_EQ(r.request.since, QDateTime(QDate(2027, 1, 3), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(r.request.server, "Alpha");
    EXPECT_EQ(ParseCliArguments(Args({"--since=2027-01-03T14:00:00+01:00", "audit"}))
                  .request.since.toUTC()
                  .time(),
              QTime(13, 0));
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

struct CliAuditTest : ::testing::Test
{
    sim::SimServer server;
    QTemporaryDir dir;

    void SetUp() override
    {
        server.rconPassword = "pw";
        ASSERT_TRUE(server.start());
    }
    QString target() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    CliRun run(const QStringList& words, const QByteArray& input = {})
    {
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + words, input);
    }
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
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(rcon("pw", target(), {QStringLiteral("g_password"), QStringLiteral("x")}).exitCode,
              kExitOk);
    EXPECT_EQ(
        rcon("wrong", target(), {QStringLiteral("rconpassword"), QStringLiteral("y")}).exitCode,
        kExitBadPassword);
    // Nobody listens there.
    QString silent;
    {
        sim::SimServer gone;
        ASSERT_TRUE(gone.start());
        silent = QStringLiteral("127.0.0.1:%1").arg(gone.port());
    }
    EXPECT_EQ(rcon("pw", silent, {QStringLiteral("status")}).exitCode, kExitNoAnswer);

    const CliRun listed = run({QStringLiteral("audit"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, kExitOk) << listed.err.constData();
    EXPECT_FALSE(listed.out.contains(" x\"") || listed.out.contains(" y\""));
    const QJsonArray commands =
        QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("commands")).toArray();
    ASSERT_EQ(commands.size(), 3) << listed.out.constData();
    const QString outcomes[] = {QStringLiteral("answered"), QStringLiteral("refused password")};
    const QString masked[] = {QStringLiteral("g_password ********"),
                              QStringLiteral("rconpassword ********")};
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

    const CliRun one = run({QStringLiteral("audit"), QStringLiteral("--server"), silent});
    EXPECT_EQ(one.out.count('\n'), 1) << one.out.constData();
    EXPECT_TRUE(one.out.contains("\tcommand line\t")) << one.out.constData();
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
        {{QStringLiteral("ban")}, "bans needs add, lift or list, not 'ban'"},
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

    const QString id = QString::number(ban.value(QStringLiteral("id")).toInt());
    EXPECT_EQ(bans({QStringLiteral("lift"), id}).exitCode, kExitOk);
    EXPECT_EQ(bans({QStringLiteral("lift"), id}).exitCode, kExitNotFound);
    EXPECT_EQ(bans({QStringLiteral("list")}).out.count('\n'), 1);
    EXPECT_TRUE(bans({QStringLiteral("list"), QStringLiteral("--all")})
                    .out.contains("\t203.0.113.0/24\tlifted\t"));
}

} // namespace
} // namespace ot::cli
