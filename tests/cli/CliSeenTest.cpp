// SPDX-License-Identifier: GPL-3.0-or-later
// `seen`: the command line searching a player history generated in a
// temporary program folder.
#include "CliProcess.h"
#include "CliRequest.h"

#include "history/PlayerHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ot;
using namespace ot::cli;

namespace {

// Minutes count from noon UTC on a fixed day, so At(4) is 12:04:00Z and At(30) is 12:30:00Z. The
// tests compare these times as printed text, which must not depend on the machine's clock or time
// zone.
QDateTime At(int minutes)
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc()).addSecs(minutes * 60);
}

// Each test gets its own fixture object and so its own empty program folder. The history is not
// made in SetUp, because one test needs a folder without it; the others call generate() first.
class CliSeenTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no run starts without a usable
    // folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString historyPath() const
    {
        return dir.filePath(QString::fromLatin1(history::kHistoryFileName));
    }

    // Leaves two sightings of names containing "knight" and one of a player with no address. It
    // returns void because the ASSERT_ macros need that. The history object is local, so it is
    // destroyed before a test starts the separate process that reads the file.
    void generate()
    {
        history::PlayerHistory h;
        ASSERT_TRUE(h.open(historyPath()).ok());
        const history::ServerKey server{"203.0.113.1", 27960};
        // Five polls a minute apart on one server come out as one sighting per player, from 12:00
        // to 12:04: 4 * 60 = 240 seconds.
        for (int minute = 0; minute < 5; ++minute)
            ASSERT_TRUE(
                h.recordPoll({server,
                              At(minute),
                              60000,
                              {{"^1Dark^7Knight", 2, "198.51.100.7"}, {"Tab\tName", -1, {}}}}));
        // A single poll on another server: first and last time are equal, the duration is 0, and
        // at 12:30 it is the newest sighting.
        ASSERT_TRUE(h.recordPoll(
            {{"203.0.113.2", 27961}, At(30), 60000, {{"knightmare", 0, "198.51.100.9"}}}));
    }

    // Puts the program folder before the test's own words. If the process does not start or finish
    // in time, RunCli leaves exitCode at -1, so a check for an expected exit code fails too.
    CliRun seen(QStringList words)
    {
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + words);
    }

    QTemporaryDir dir;
};

TEST_F(CliSeenTest, PrintsSightingsNewestFirstAndExitsFiveWhenNothingMatches)
{
    generate();
    CliRun run = seen({QStringLiteral("seen"), QStringLiteral("KNIGHT")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // The columns are last seen, first seen, seconds, server, address and name. The upper-case
    // query finds both spellings, and the colour codes of "^1Dark^7Knight" are gone from the
    // printed name.
    EXPECT_EQ(run.out, "2026-12-01T12:30:00Z\t2026-12-01T12:30:00Z\t0\t203.0.113.2:27961\t"
                       "198.51.100.9\tknightmare\n"
                       "2026-12-01T12:04:00Z\t2026-12-01T12:00:00Z\t240\t203.0.113.1:27960\t"
                       "198.51.100.7\tDarkKnight\n");

    // A prefix in both forms; a name's control characters escaped; no
    // address shown as "-".
    for (const char* prefix : {"198.51.100.", "198.51.100.*"}) {
        // Two lines are the players at .7 and .9; the one without an address matches neither form.
        run = seen({QStringLiteral("seen"), QString::fromLatin1(prefix)});
        EXPECT_EQ(run.exitCode, kExitOk);
        EXPECT_EQ(run.out.count('\n'), 2) << prefix;
    }
    // The tab in the name is printed as the four characters \x09, since a raw tab would look like
    // a further column.
    run = seen({QStringLiteral("seen"), QStringLiteral("tab")});
    EXPECT_EQ(run.out, "2026-12-01T12:04:00Z\t2026-12-01T12:00:00Z\t240\t203.0.113.1:27960\t-\t"
                       "Tab\\x09Name\n");

    // A complete address lying between the two recorded ones, .7 and .9, must not match either.
    // The message goes to the error stream and standard output stays empty.
    run = seen({QStringLiteral("seen"), QStringLiteral("198.51.100.8")});
    EXPECT_EQ(run.exitCode, kExitNotFound);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("No player seen matching '198.51.100.8'")) << run.err.constData();
}

TEST_F(CliSeenTest, JsonHasOneDocumentWithEveryField)
{
    generate();
    CliRun run = seen({QStringLiteral("--json"), QStringLiteral("seen"), QStringLiteral("dark")});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err.constData();
    // Qt gives a null document when text follows the first JSON value, so a second document in the
    // output would make the field checks below fail.
    const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(doc[QStringLiteral("query")].toString(), QStringLiteral("dark"));
    EXPECT_EQ(doc[QStringLiteral("kind")].toString(), QStringLiteral("name"));
    EXPECT_EQ(doc[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    const QJsonArray results = doc[QStringLiteral("results")].toArray();
    ASSERT_EQ(results.size(), 1);
    const QJsonObject r = results[0].toObject();
    EXPECT_EQ(r[QStringLiteral("name")].toString(), QStringLiteral("DarkKnight"));
    EXPECT_EQ(r[QStringLiteral("raw_name")].toString(), QStringLiteral("^1Dark^7Knight"));
    EXPECT_EQ(r[QStringLiteral("server")].toString(), QStringLiteral("203.0.113.1:27960"));
    EXPECT_EQ(r[QStringLiteral("address")].toString(), QStringLiteral("198.51.100.7"));
    EXPECT_EQ(r[QStringLiteral("slot")].toInt(), 2);
    EXPECT_EQ(r[QStringLiteral("first_seen")].toString(), QStringLiteral("2026-12-01T12:00:00Z"));
    EXPECT_EQ(r[QStringLiteral("last_seen")].toString(), QStringLiteral("2026-12-01T12:04:00Z"));
    EXPECT_EQ(r[QStringLiteral("seconds")].toInt(), 240);
    EXPECT_EQ(r[QStringLiteral("total_seconds")].toInt(), 240);

    // The option stands after the text here and before the action above; both places must work.
    run = seen({QStringLiteral("seen"), QStringLiteral("nobody"), QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, kExitNotFound);
    const QJsonObject none = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(none[QStringLiteral("results")].toArray().size(), 0);
    EXPECT_EQ(none[QStringLiteral("result")].toString(), QStringLiteral("not found"));

    // A run that fails says so in the same object.
    {
        // Opening with WriteOnly truncates the generated database. The inner block closes the
        // file, and so flushes it, before the next run reads it.
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database\n").repeated(100));
    }
    run = seen({QStringLiteral("--json"), QStringLiteral("seen"), QStringLiteral("dark")});
    EXPECT_EQ(run.exitCode, kExitError);
    const QJsonObject failed = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(failed[QStringLiteral("result")].toString(), QStringLiteral("error"));
    EXPECT_TRUE(
        failed[QStringLiteral("error")].toString().contains(QStringLiteral("cannot be read")));
}

TEST_F(CliSeenTest, ListsAtMostTheLimitAndSaysWhenTheListWasCut)
{
    generate();
    struct Case
    {
        const char* limit;
        int lines;
        bool truncated;
    };
    // Two sightings match "knight": a limit of 1 cuts the list, while 2 fits exactly and must not
    // be reported as cut.
    for (const Case& c : {Case{"1", 1, true}, Case{"2", 2, false}, Case{"500", 2, false}}) {
        const QString limit = QString::fromLatin1(c.limit);
        CliRun run = seen(
            {QStringLiteral("--limit"), limit, QStringLiteral("seen"), QStringLiteral("knight")});
        EXPECT_EQ(run.exitCode, kExitOk) << c.limit;
        EXPECT_EQ(run.out.count('\n'), c.lines) << c.limit;
        EXPECT_EQ(run.err.contains("More sightings match"), c.truncated) << run.err.constData();
        // The newest one stays.
        EXPECT_TRUE(run.out.contains("knightmare")) << run.out.constData();

        run = seen({QStringLiteral("--json"), QStringLiteral("--limit"), limit,
                    QStringLiteral("seen"), QStringLiteral("knight")});
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(doc.value(QStringLiteral("results")).toArray().size(), c.lines) << c.limit;
        // The default is the opposite of the expected value, so a missing field fails: for limit 2
        // it would read as true where false is expected.
        EXPECT_EQ(doc.value(QStringLiteral("truncated")).toBool(!c.truncated), c.truncated);
        EXPECT_EQ(doc.value(QStringLiteral("limit")).toInt(), limit.toInt());
    }
}

TEST_F(CliSeenTest, NoHistoryFindsNothingAndADamagedOneIsReportedNotMoved)
{
    CliRun run = seen({QStringLiteral("seen"), QStringLiteral("anyone")});
    EXPECT_EQ(run.exitCode, kExitNotFound);
    EXPECT_FALSE(QFileInfo::exists(historyPath())); // reading makes no history

    {
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database\n").repeated(100));
    }
    run = seen({QStringLiteral("seen"), QStringLiteral("anyone")});
    EXPECT_EQ(run.exitCode, kExitError);
    EXPECT_TRUE(run.err.contains("cannot be read")) << run.err.constData();
    // The exact list shows that the damaged file kept its name and that no visible copy or extra
    // file was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("players.sqlite")});
}

TEST(ParseSeenTest, TakesTheWordsAsOneTextAndRefusesWhatSeenDoesNotUse)
{
    // The words are joined with one space, and an option after them does not become part of the
    // text.
    CliParseResult r = ParseCliArguments(Args({"seen", "Mr", "Bean", "--json"}));
    ASSERT_EQ(r.error, QString());
    EXPECT_EQ(r.request.action, CliRequest::Action::Seen);
    EXPECT_EQ(r.request.target, "Mr Bean");
    EXPECT_TRUE(r.request.json);
    EXPECT_EQ(r.request.limit, 500);
    EXPECT_EQ(ParseCliArguments(Args({"--limit=7", "seen", "x"})).request.limit, 7);
    // Each entry pairs arguments with a part of the expected error. For the limit, 0 is a number
    // out of range and "many" is no number, so their messages differ.
    const std::pair<QByteArrayList, const char*> bad[] = {
        {{"seen"}, "No text given"},
        {{"--password-file", "-", "seen", "x"}, "seen needs no password"},
        {{"--all", "seen", "x"}, "--all is for status, rcon and mod only"},
        {{"seen", "x", "--names"}, "--names is for servers only"},
        {{"look", "x"}, "Unknown action 'look' (status, rcon, mod, servers, seen, audit or bans)"},
        {{"--limit", "0", "seen", "x"}, "The limit must be 1 to 100000, not 0"},
        {{"--limit", "many", "seen", "x"}, "'many' is not a valid integer value"},
        {{"--limit", "5", "status", "a:1"}, "--limit is for seen only"},
    };
    for (const auto& [args, message] : bad) {
        r = ParseCliArguments(args);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(message))) << r.error.toStdString();
    }
}

} // namespace
