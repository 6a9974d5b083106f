// SPDX-License-Identifier: GPL-3.0-or-later
// The watcher as a process against simulated servers whose answers the test
// changes on a script.
#include "CliProcess.h"

#include "history/PlayerHistory.h"
#include "history/WatcherMark.h"
#include "storage/Records.h"
#include "tools/SimServer.h"
#include "watch/WebhookBody.h"
#include "watch/WebhookReceiver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace ot::cli {
namespace {

using sim::SimPlayer;
using sim::SimServer;

// A short period for the scripted runs: test builds take one below the
// shortest a user may ask for.
#ifdef OT_TEST_HOOKS
const QStringList kPeriod{QStringLiteral("--test-period-ms"), QStringLiteral("300")};
// The same length as kPeriod, in milliseconds; the two must change together, since waitForEvents
// and the RunFor pauses are reckoned from this number.
constexpr int kPeriodMs = 300;
#else
const QStringList kPeriod{QStringLiteral("--period"), QStringLiteral("2")};
// 2 seconds on the command line are 2000 ms here, so without the test hooks waitForEvents may take
// up to 20 * 2000 + 5000 = 45000 ms before it gives up.
constexpr int kPeriodMs = 2000;
#endif

// The test and the watcher process meet only through the files under dir, the simulated servers
// and signals. A test writes the server table and the watch entries first, then starts the
// watcher, changes a server's fields and waits for the events file to grow before the next change.
class WatchTest : public ::testing::Test
{
protected:
    // The stored passwords' key in a key file of a configuration folder of
    // the test's own, which the watcher processes share.
    KeyFileScope keys;
    // Handed to the watcher as --program-dir, so the server table, the history and the events file
    // of one test never meet those of another.
    QTemporaryDir dir;
    SimServer alpha;
    SimServer beta;
    // Declared last, so it is destroyed first, while the servers and the folder it uses still
    // exist.
    QProcess watcher;

    // The two servers start on different maps, so setting alpha to ut4_casa later is a real change
    // of map.
    void SetUp() override
    {
        ASSERT_TRUE(alpha.start());
        ASSERT_TRUE(beta.start());
        alpha.variables = sim::DefaultVariables("ut4_abbey");
        beta.variables = sim::DefaultVariables("ut4_casa");
        // The server table goes into this folder, so it has to be there before writeServers runs.
        QDir(dir.path()).mkpath(QStringLiteral("data"));
    }

    // A failed ASSERT leaves the test body early with the watcher still running. It is killed here
    // so that it does not outlive the folder and the servers; after a test that called stop there
    // is nothing to do.
    void TearDown() override
    {
        if (watcher.state() != QProcess::NotRunning) {
            watcher.kill();
            watcher.waitForFinished(3000);
        }
    }

    QString historyPath() const { return history::HistoryFilePath(dir.path()); }
    QString eventsPath() const { return dir.filePath(QStringLiteral("events.jsonl")); }

    // Alpha with its rcon password, stored protected as the windows store it.
    void writeServers(bool withBeta)
    {
        // Only Alpha's row has a password in its last column. Events from Beta therefore carry a
        // player's name but no slot or address.
        TableRows rows{ServerColumns()};
        rows.append({"Alpha", "127.0.0.1", alpha.portText(), "", "secret"});
        if (withBeta)
            rows.append({"Beta", "127.0.0.1", beta.portText(), "", ""});
        ASSERT_TRUE(WriteServerTable(dir.filePath(QStringLiteral("data/servers.db")), rows).ok());
    }

    // Puts the entry straight into the history store the watcher will open. The store object is
    // local, so the test's own use of it has ended before startWatcher is called.
    void watchFor(const QString& pattern)
    {
        history::PlayerHistory db;
        ASSERT_TRUE(db.open(historyPath()).ok());
        history::WatchEntry entry;
        entry.pattern = pattern;
        entry.note = QStringLiteral("watched");
        entry.added = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(db.addWatch(entry));
    }

    // The one QProcess serves for every start in a test, so an earlier run must have ended first.
    // Success means only that the process exists, not that it has read its settings or a server;
    // tests wait for an event or the mark after it.
    void startWatcher(const QStringList& more = {},
                      const QProcessEnvironment& env = CliEnvironment())
    {
        watcher.setProcessEnvironment(env);
        watcher.start(QStringLiteral(OT_CLI_PATH),
                      QStringList{QStringLiteral("--program-dir"), dir.path(),
                                  QStringLiteral("watch"), QStringLiteral("--events"),
                                  eventsPath()} +
                          kPeriod + more);
        ASSERT_TRUE(watcher.waitForStarted(5000));
    }

    // Reads the whole file anew on each call, so events of earlier runs count too unless the file
    // is removed. A file not yet made gives an empty list, and the empty piece after the last
    // newline is skipped.
    QList<QJsonObject> events() const
    {
        QFile file(eventsPath());
        QList<QJsonObject> list;
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
        }
        return list;
    }

    // Waits (bounded) until the events file holds `count` events.
    bool waitForEvents(qsizetype count)
    {
        // With a 300 ms period the bound is 20 * 300 + 5000 = 11000 ms. More events than asked for
        // also satisfy the wait, so tests compare the full list afterwards.
        return test::WaitUntil([&] { return events().size() >= count; }, 20 * kPeriodMs + 5000);
    }

    // Needs a running watcher: processId() is 0 otherwise, and kill() with 0 signals the test's
    // own process group. On true the exit status and exit code can be read.
    bool stop(int signalNumber)
    {
        ::kill(static_cast<pid_t>(watcher.processId()), signalNumber);
        return test::WaitUntil([&] { return watcher.state() == QProcess::NotRunning; }, 10000);
    }
};

QString Describe(const QJsonObject& e)
{
    QString text = e.value(QStringLiteral("event")).toString() + QLatin1Char(' ') +
                   e.value(QStringLiteral("server"))[QStringLiteral("name")].toString();
    const QJsonObject player = e.value(QStringLiteral("player")).toObject();
    if (!player.isEmpty()) {
        text += QLatin1Char(' ') + player.value(QStringLiteral("name")).toString();
        // Slot and address come together or not at all: they are there when the watcher could read
        // the slot list, and absent when it knew only names.
        if (player.contains(QStringLiteral("slot")))
            text += QStringLiteral(" #%1 %2")
                        .arg(player.value(QStringLiteral("slot")).toInt())
                        .arg(player.value(QStringLiteral("address")).toString());
    }
    const QJsonObject previous = e.value(QStringLiteral("previous_name")).toObject();
    if (!previous.isEmpty())
        text += QStringLiteral(" was ") + previous.value(QStringLiteral("name")).toString();
    if (e.contains(QStringLiteral("map")))
        text += QStringLiteral(" map ") + e.value(QStringLiteral("map")).toString();
    return text;
}

QStringList Described(const QList<QJsonObject>& events)
{
    QStringList list;
    for (const QJsonObject& e : events)
        list.append(Describe(e));
    return list;
}

// Each change waits for its own event before the next is made. Two changes falling between the
// same two readings could otherwise be reported together, and the order below would no longer be
// certain.
TEST_F(WatchTest, ScriptedChangesGiveTheirEventsInOrderAndTermEndsCleanly)
{
    writeServers(false);
    watchFor(QStringLiteral("ann"));
    alpha.players = {SimPlayer{5, 40, "Ann", 1}};
    startWatcher();

    // The first reading: only the watched player already there.
    ASSERT_TRUE(waitForEvents(1)) << watcher.readAllStandardError().constData();
    EXPECT_TRUE(history::WatcherRecordsInto(historyPath()));

    alpha.players.append(SimPlayer{0, 50, "Bob", 2});
    ASSERT_TRUE(waitForEvents(2));
    // Ann was first in the list, so Bob is the first player from here on and is the one renamed
    // below. He keeps slot 2, as the slot does not follow from the place in the list.
    alpha.players.removeFirst();
    ASSERT_TRUE(waitForEvents(3));
    // The same slot and address under a new name: the slot list tells.
    alpha.players.first().name = "Bobby";
    ASSERT_TRUE(waitForEvents(4));
    alpha.variables = sim::DefaultVariables("ut4_casa");
    ASSERT_TRUE(waitForEvents(5));
    alpha.silent = true;
    ASSERT_TRUE(waitForEvents(6));
    alpha.silent = false;
    ASSERT_TRUE(waitForEvents(7));

    ASSERT_TRUE(stop(SIGTERM));
    // A process ended by an unhandled signal would be reported as CrashExit, so NormalExit shows
    // that the watcher dealt with SIGTERM itself.
    EXPECT_EQ(watcher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watcher.exitCode(), 0);
    EXPECT_EQ(Described(events()),
              (QStringList{
                  QStringLiteral("watch_hit Alpha Ann #1 127.0.0.11"),
                  QStringLiteral("player_joined Alpha Bob #2 127.0.0.12"),
                  QStringLiteral("player_left Alpha Ann #1 127.0.0.11"),
                  QStringLiteral("player_renamed Alpha Bobby #2 127.0.0.12 was Bob"),
                  QStringLiteral("map_changed Alpha map ut4_casa"),
                  QStringLiteral("server_down Alpha"),
                  QStringLiteral("server_up Alpha map ut4_casa"),
              }));
    for (const QJsonObject& e : events()) {
        EXPECT_EQ(e.value(QStringLiteral("version")).toInt(), 1);
        EXPECT_EQ(e.value(QStringLiteral("server"))[QStringLiteral("address")].toString(),
                  QStringLiteral("127.0.0.1:%1").arg(alpha.port()));
    }
    // The clean end flushed the history and took the mark away.
    EXPECT_FALSE(history::WatcherRecordsInto(historyPath()));
    EXPECT_FALSE(QFile::exists(history::WatcherMarkPath(historyPath())));
    history::PlayerHistory db;
    ASSERT_TRUE(db.openForReading(historyPath()).ok());
    QStringList seen;
    for (const history::Sighting& s : db.search({}))
        seen.append(s.cleanName + QLatin1Char('@') + QString::fromLatin1(s.address));
    // Only the set of sightings is checked, not the order in which the search returns them.
    seen.sort();
    // The outage was longer than two periods: Bobby's sighting starts again.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Ann@127.0.0.11"), QStringLiteral("Bob@127.0.0.12"),
                                 QStringLiteral("Bobby@127.0.0.12"),
                                 QStringLiteral("Bobby@127.0.0.12")}));
}

// The watched player is on Beta, which the first server table leaves out. Any event before the
// hang-up would be wrong, and the one after it proves that the new table was read.
TEST_F(WatchTest, HangUpReadsTheServerListAgainAndKillLeavesAnIntactStore)
{
    writeServers(false);
    watchFor(QStringLiteral("cid"));
    alpha.players = {SimPlayer{1, 30, "Ann", 1}};
    beta.players = {SimPlayer{2, 30, "Cid", 4}};
    startWatcher();
    // No event is due in this phase, so the watcher's mark serves as the sign that it is up.
    ASSERT_TRUE(test::WaitUntil([&] { return history::WatcherRecordsInto(historyPath()); }, 10000));
    // Several periods pass, 900 ms with the short one, to give an unwanted event time to appear.
    test::RunFor(3 * kPeriodMs);
    EXPECT_TRUE(events().isEmpty()) << Described(events()).join(QLatin1Char('\n')).toStdString();

    writeServers(true);
    ::kill(static_cast<pid_t>(watcher.processId()), SIGHUP);
    ASSERT_TRUE(waitForEvents(1));
    // Beta has no stored password, hence no slot or address after the name.
    EXPECT_EQ(Described(events()), QStringList{QStringLiteral("watch_hit Beta Cid")});

    // Killed mid-run: the store opens whole, the mark counts for nothing.
    test::RunFor(2 * kPeriodMs);
    // SIGKILL cannot be caught, so nothing can be flushed at the end: what is found below was
    // written while the watcher ran.
    ASSERT_TRUE(stop(SIGKILL));
    EXPECT_FALSE(history::WatcherRecordsInto(historyPath()));
    history::PlayerHistory db;
    const history::HistoryOpenResult opened = db.open(historyPath());
    EXPECT_EQ(opened.status, history::HistoryOpenResult::Status::Opened)
        << opened.error.toStdString();
    QStringList seen;
    for (const history::Sighting& s : db.search({}))
        seen.append(s.cleanName);
    seen.sort();
    // Ann comes from the readings of the first table and Cid from those after the hang-up, so both
    // phases reached the disk.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Ann"), QStringLiteral("Cid")}));
}

// A stored rcon password without a desktop session: only with the key that
// watch-key exported does the watcher read the slot list.
TEST_F(WatchTest, TheExportedKeyOpensStoredPasswordsWithoutTheCredentialStore)
{
    writeServers(false);
    QFile table(dir.filePath(QStringLiteral("data/servers.db")));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // Makes sure the password is stored protected. If it were plain text, the runs below would say
    // nothing about the key.
    ASSERT_TRUE(table.readAll().contains(kProtectedPasswordMarker));
    watchFor(QStringLiteral("ann"));
    alpha.players = {SimPlayer{5, 40, "Ann", 1}};

    const QString keyFile = dir.filePath(QStringLiteral("watch.key"));
    const QStringList exportKey{QStringLiteral("watch-key"), QStringLiteral("export"),
                                QStringLiteral("--to"), keyFile};
    const CliRun exported = RunCli(exportKey);
    ASSERT_EQ(exported.exitCode, 0) << exported.err.constData();
    // With the owner's own read and write bits masked out nothing may remain, neither for the
    // group nor for others, nor a right to execute.
    EXPECT_EQ(QFile::permissions(keyFile) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    // A file there is never replaced.
    const CliRun again = RunCli(exportKey);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("is there already")) << again.err.constData();

    // A session without the credential store or the key file of the windows.
    QTemporaryDir elsewhere;
    QProcessEnvironment bare = CliEnvironment();
    // An empty configuration folder hides the key file that the fixture's KeyFileScope provides.
    bare.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.path());
    bare.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    // A key file others may read is refused.
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
    startWatcher({QStringLiteral("--key-file"), keyFile}, bare);
    // The process does start, so startWatcher succeeds; it then has to end by itself, without a
    // signal.
    ASSERT_TRUE(watcher.waitForFinished(10000));
    EXPECT_EQ(watcher.exitCode(), 1);
    EXPECT_TRUE(watcher.readAllStandardError().contains("may be read by others"));
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Without the key: names only, and why.
    startWatcher({}, bare);
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(stop(SIGTERM));
    EXPECT_TRUE(watcher.readAllStandardError().contains("cannot be read"));
    EXPECT_EQ(Described(events()), QStringList{QStringLiteral("watch_hit Alpha Ann")});
    // With it, as a systemd credential: the slot and the address.
    QFile::remove(eventsPath());
    QProcessEnvironment service = bare;
    QDir(dir.path()).mkpath(QStringLiteral("credentials"));
    // QFile::copy carries the permissions over, so the copy is readable by the owner only because
    // they were set back above.
    ASSERT_TRUE(QFile::copy(keyFile, dir.filePath(QStringLiteral("credentials/password-key"))));
    service.insert(QStringLiteral("CREDENTIALS_DIRECTORY"),
                   dir.filePath(QStringLiteral("credentials")));
    startWatcher({}, service);
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(stop(SIGTERM));
    EXPECT_EQ(Described(events()), QStringList{QStringLiteral("watch_hit Alpha Ann #1 127.0.0.11")})
        << watcher.readAllStandardError().constData();
}

// A port free on the loopback address a moment ago.
quint16 FreePort()
{
    // Port 0 lets the system choose. The probe closes when the function returns, which leaves the
    // port for the watcher to take.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Fetches a page while the test waits at most 5 seconds. A refused connection gives an empty body
// instead of a failure, so callers must check for text they expect.
QByteArray Get(const QUrl& url)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    test::WaitUntil([&] { return reply->isFinished(); }, 5000);
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// Posts that fail wait on disk: a watcher killed meanwhile leaves them, and
// the next one delivers them first, once each, in order, signed. The outage
// is said once; the metrics page counts its failed attempts.
TEST_F(WatchTest, UndeliveredPostsSurviveAKillAndMetricsCountTheFailures)
{
    writeServers(false);
    watchFor(QStringLiteral("ann"));
    alpha.players = {SimPlayer{5, 40, "Ann", 1}};
    test::Receiver receiver;
    // Far more than the attempts this run can make, so every post of the first watcher fails.
    receiver.failFirst = 1000;
    const QString secretFile = dir.filePath(QStringLiteral("secret"));
    {
        QFile secret(secretFile);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        // The newline is not part of the secret: the signatures below are checked against "s3cret"
        // alone.
        secret.write("s3cret\n");
        secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const quint16 metricsPort = FreePort();
    const QStringList hooks{QStringLiteral("--webhook"), receiver.url().toString(),
                            QStringLiteral("--webhook-secret-file"), secretFile};
    startWatcher(hooks + QStringList{QStringLiteral("--metrics"),
                                     QStringLiteral("127.0.0.1:%1").arg(metricsPort)});
    ASSERT_TRUE(waitForEvents(1));
    alpha.players.append(SimPlayer{0, 50, "Bob", 2});
    // The second event reaches the file although the post of the first keeps failing, so the file
    // does not wait for the webhook.
    ASSERT_TRUE(waitForEvents(2));
    // The first attempt and the one a second later failed.
    ASSERT_TRUE(test::WaitUntil([&] { return receiver.requests >= 2; }, 5000));
    const QByteArray page =
        Get(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort)));
    // The newline in the pattern ends the number, so a count of 10 would not match.
    EXPECT_TRUE(page.contains("ostrel_watch_events_total{event=\"watch_hit\"} 1\n"))
        << page.constData();
    EXPECT_TRUE(page.contains("ostrel_watch_events_total{event=\"player_joined\"} 1\n"));
    EXPECT_TRUE(page.contains(
        "ostrel_server_up{server=\"Alpha\",address=\"127.0.0.1:" + alpha.portText() + "\"} 1\n"));
    EXPECT_TRUE(page.contains("ostrel_webhook_failures_total{webhook=\"1\"} "));
    // Together with the check before it this means a count above zero: the line is there, and its
    // value is not 0. The exact count depends on timing.
    EXPECT_FALSE(page.contains("ostrel_webhook_failures_total{webhook=\"1\"} 0\n"));
    EXPECT_TRUE(page.contains("ostrel_server_last_answer_seconds{server=\"Alpha\""));
    test::RunFor(300); // the spool is written in the turn after a post
    ASSERT_TRUE(stop(SIGKILL));
    const QByteArray said = watcher.readAllStandardError();
    // At least two attempts have failed by now, yet the message may appear only once.
    EXPECT_EQ(said.count("fails"), 1) << said.constData();
    EXPECT_FALSE(said.contains("secret-token")); // the webhook's path is a credential
    const QList<QJsonObject> first = events();
    ASSERT_EQ(first.size(), 2);

    // The receiver keeps its address and only begins to accept, so the second watcher is started
    // with the same webhook arguments.
    receiver.failFirst = 0;
    receiver.requests = 0;
    startWatcher(hooks);
    // The file still holds the first run's two events, so the third is the new watcher's own.
    // Three accepted posts are then the two left over and this one.
    ASSERT_TRUE(waitForEvents(3));
    ASSERT_TRUE(test::WaitUntil([&] { return receiver.accepted.size() >= 3; }, 5000));
    ASSERT_TRUE(stop(SIGTERM));
    QFile lines(eventsPath());
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    // Trimming takes off the last newline; without it the split would give a fourth, empty piece.
    const QList<QByteArray> written = lines.readAll().trimmed().split('\n');
    ASSERT_EQ(written.size(), 3);
    ASSERT_EQ(receiver.accepted.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Comparing by index checks content and order at once: each body must equal its line in
        // the events file byte for byte, and a post sent twice would shift those after it.
        EXPECT_EQ(receiver.accepted[i].body, written[i]) << i;
        EXPECT_EQ(receiver.accepted[i].headers.value("x-signature-256"),
                  watch::WebhookSignature("s3cret", written[i]))
            << i;
    }
}

// Needs no fixture: each run must end by itself on its arguments, before any server matters.
TEST(WatchArguments, WrongOnesAreRefusedWithAMessage)
{
    struct Case
    {
        QStringList args;
        const char* message;
    };
    // Each message is a fragment that must occur in the error output, so the wording around it may
    // change freely. 1 lies just below the shortest period of 2, and 3601 is refused for being too
    // long.
    const Case cases[] = {
        {{QStringLiteral("--period"), QStringLiteral("1")}, "--period takes a whole number from 2"},
        {{QStringLiteral("--period"), QStringLiteral("3601")}, "--period takes a whole number"},
        {{QStringLiteral("--all"), QStringLiteral("--target"), QStringLiteral("x:1")},
         "--all or --target, not both"},
        {{QStringLiteral("--webhook-format"), QStringLiteral("xml")}, "json or discord"},
        {{QStringLiteral("--webhook"), QStringLiteral("ftp://example.org/")},
         "http:// or https://"},
        {{QStringLiteral("--webhook-secret-file"), QStringLiteral("/nonexistent")},
         "is for --webhook"},
        {{QStringLiteral("--frobnicate")}, "watch does not know '--frobnicate'"},
        {{QStringLiteral("--target"), QStringLiteral("no such server")}, "not HOST:PORT"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const CliRun run = RunCli(
            QStringList{QStringLiteral("--program-dir"), dir.path(), QStringLiteral("watch")} +
            c.args);
        // A watcher that accepted the arguments would go on running, so having finished is part of
        // the refusal.
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
}

} // namespace
} // namespace ot::cli
