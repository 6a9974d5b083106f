// SPDX-License-Identifier: GPL-3.0-or-later
// The player history through its public functions, on real database files
// in a temporary program folder.
#include "HistoryTestSupport.h"

#include "history/HistorySchema.h"
#include "protocol/PlayerDetails.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace ot;
using namespace ot::history;
using ot::test::At;
using ot::test::Poll;
using ot::test::RawValue;
using ot::test::Seen;
using ot::test::Server;

namespace {

// Drives the player history on real SQLite files: polls are recorded at chosen times, then
// searched, purged, forgotten or reopened, and some results are read back through a second
// connection. The fixture prepares an empty temporary folder and a path in it but leaves the
// database unopened, so that a test can first put an older, damaged or unusable file there. A test
// opens the history, records, then queries. Further down, older schemas are filled by hand to
// check migration, file bytes are damaged to check recovery, and two histories write to one file.
class PlayerHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QString::fromLatin1(kHistoryFileName));
    }

    // Demands Opened and not just success, so a file that was moved aside and replaced fails here.
    // A failed ASSERT leaves this helper alone; the calling test runs on.
    void openHistory()
    {
        const HistoryOpenResult opened = history.open(path);
        ASSERT_EQ(opened.status, HistoryOpenResult::Status::Opened) << opened.error.toStdString();
    }

    // The parser decides whether the text is a name part or an address pattern, so tests pass
    // either kind here.
    QList<Sighting> find(const QString& text) { return history.search(QueryFromText(text)); }

    // Declared before the history, so it is destroyed after it: the folder is deleted once the
    // history is gone.
    QTemporaryDir folder;
    QString path;
    PlayerHistory history;
};

// Keeps the order and any duplicates of the search result, so a caller can check the order or sort
// first.
QStringList Names(const QList<Sighting>& sightings)
{
    QStringList names;
    for (const Sighting& s : sightings)
        names << s.cleanName;
    return names;
}

TEST_F(PlayerHistoryTest, OneSightingWhileSeenAndANewOneAfterAGapOfMoreThanTwoPeriods)
{
    openHistory();
    // A one-minute poll: seen at 0, 1, 3 (a gap of two periods: still the
    // same sighting), then at 6 (a gap of three: a new one).
    for (int minute : {0, 1, 3, 6})
        ASSERT_TRUE(history.recordPoll(Poll(At(minute), {Seen("^1Sn^7ake"), Seen("Other")})));
    // Snake is absent from this poll, so its second sighting stays at minute 6 while Other's grows
    // to minute 7.
    ASSERT_TRUE(history.recordPoll(Poll(At(7), {Seen("Other")})));

    const QList<Sighting> snake = find(QStringLiteral("snake"));
    ASSERT_EQ(snake.size(), 2);
    EXPECT_EQ(snake[0].name, "^1Sn^7ake");
    EXPECT_EQ(snake[0].cleanName, QStringLiteral("Snake"));
    EXPECT_EQ(snake[0].firstSeen, At(6)); // newest first
    EXPECT_EQ(snake[0].lastSeen, At(6));
    EXPECT_EQ(snake[1].firstSeen, At(0));
    EXPECT_EQ(snake[1].lastSeen, At(3));
    EXPECT_EQ(snake[1].seenMs(), 3 * 60000);
    // The total adds up over the player's sightings: 180000 ms for minutes 0 to 3, and 0 ms for
    // the one seen in a single poll at minute 6.
    EXPECT_EQ(snake[0].totalMs, 3 * 60000); // both sightings on this server
    EXPECT_EQ(snake[0].server, Server());

    const QList<Sighting> other = find(QStringLiteral("Other"));
    ASSERT_EQ(other.size(), 2);
    EXPECT_EQ(other[0].lastSeen, At(7));
    // The same name on another server is a player of its own.
    ASSERT_TRUE(history.recordPoll(Poll(At(8), {Seen("Other")}, Server(27961))));
    // Two from the first server, minutes 0 to 3 and 6 to 7, and one from port 27961.
    EXPECT_EQ(find(QStringLiteral("Other")).size(), 3);
    HistoryQuery onFirst = QueryFromText(QStringLiteral("other"));
    onFirst.server = Server();
    EXPECT_EQ(history.search(onFirst).size(), 2);
}

TEST_F(PlayerHistoryTest, SlotAndAddressOnlyWhenTheNameMapsToExactlyOneSlot)
{
    // Alpha matches one detail row once its colour code is dropped, Twin matches two rows, and
    // Nobody matches none.
    QList<SeenPlayer> players{Seen("^4Alpha"), Seen("Twin"), Seen("Twin"), Seen("Nobody")};
    const QList<PlayerDetail> details{{3, "Alpha", "RED", "203.0.113.7:27960"},
                                      {4, "Twin", "RED", "198.51.100.1:27960"},
                                      {5, "Twin", "BLUE", "198.51.100.2:27960"},
                                      {6, "Bot", "", "bot"}};
    // Changes the list in place. For Alpha the slot and the address come over together, and the
    // port is cut off the address.
    AttachSlotDetails(players, details);
    EXPECT_EQ(players[0].slot, 3);
    EXPECT_EQ(players[0].address, "203.0.113.7");
    // -1 and an empty address mean unknown. Twin stays unknown because nothing tells which of
    // slots 4 and 5 belongs to which of the two entries.
    for (int i : {1, 2, 3}) {
        EXPECT_EQ(players[i].slot, -1) << i;
        EXPECT_TRUE(players[i].address.isEmpty()) << i;
    }

    openHistory();
    // Recorded first without details and a minute later with them. An unknown address counts as no
    // contradiction, so the open sighting is filled in and not split.
    ASSERT_TRUE(history.recordPoll(Poll(At(0), {Seen("^4Alpha")})));
    ASSERT_TRUE(history.recordPoll(Poll(At(1), {players[0]})));
    QList<Sighting> alpha = find(QStringLiteral("alpha"));
    ASSERT_EQ(alpha.size(), 1); // the address came later to the same sighting
    EXPECT_EQ(alpha[0].address, "203.0.113.7");
    EXPECT_EQ(alpha[0].slot, 3);
    // The same name from another address is someone else: a new sighting.
    ASSERT_TRUE(history.recordPoll(Poll(At(2), {Seen("Alpha", "192.0.2.9", 1)})));
    alpha = find(QStringLiteral("alpha"));
    // One minute is well within the allowed gap, so the changed address alone starts the new
    // sighting.
    ASSERT_EQ(alpha.size(), 2);
    EXPECT_EQ(alpha[0].address, "192.0.2.9");
}

TEST_F(PlayerHistoryTest, SearchesByNamePartAddressPrefixServerAndDates)
{
    openHistory();
    // The name with \xF6 is sent as one Latin-1 byte and must come back as the Unicode letter. The
    // player xy has an address ending in 11.5, which the prefix ending in 113. must leave out and
    // the shorter prefix 203.0.* must take in.
    ASSERT_TRUE(history.recordPoll(
        Poll(At(0), {Seen("^1Dark^7Knight", "203.0.113.7"), Seen("J\xF6rg", "203.0.113.80"),
                     Seen("xy", "203.0.11.5"), Seen("Quote\"d", "198.51.100.4")})));
    ASSERT_TRUE(
        history.recordPoll(Poll(At(600), {Seen("NightOwl", "203.0.113.7")}, Server(27961))));

    struct Case
    {
        QString text;
        QStringList names; // newest first
    };
    // A trigram needs three characters, so two-letter parts such as XY test the search without
    // that index. The umlaut appears in a part of three letters and in one of two, which checks
    // that case folding beyond ASCII works both ways.
    const QList<Case> cases{
        {QStringLiteral("knig"), {QStringLiteral("DarkKnight")}}, // trigram index
        {QStringLiteral("KNIGHT"), {QStringLiteral("DarkKnight")}},
        {QStringLiteral("^1dark^^77k"), {QStringLiteral("DarkKnight")}}, // codes ignored here too
        {QStringLiteral("j\u00d6r"), {QStringLiteral("J\u00f6rg")}},     // any case beyond ASCII
        {QStringLiteral("XY"), {QStringLiteral("xy")}},                  // shorter than three
        {QStringLiteral("ght"), {QStringLiteral("NightOwl"), QStringLiteral("DarkKnight")}},
        // The name is kept as the table shows it (a quote inside stays), and
        // searches take quotes literally.
        {QStringLiteral("te\"d"), {QStringLiteral("Quote\"d")}},
        {QStringLiteral("\u00d6R"), {QStringLiteral("J\u00f6rg")}},
        {QStringLiteral("203.0.113.7"), {QStringLiteral("NightOwl"), QStringLiteral("DarkKnight")}},
        {QStringLiteral("203.0.113."),
         {QStringLiteral("NightOwl"), QStringLiteral("J\u00f6rg"), QStringLiteral("DarkKnight")}},
        {QStringLiteral("203.0.113.*"),
         {QStringLiteral("NightOwl"), QStringLiteral("J\u00f6rg"), QStringLiteral("DarkKnight")}},
        {QStringLiteral("203.0.*"),
         {QStringLiteral("NightOwl"), QStringLiteral("J\u00f6rg"), QStringLiteral("DarkKnight"),
          QStringLiteral("xy")}},
        {QStringLiteral("203.0.11"), {}}, // no prefix form: a name part
        {QStringLiteral("nobody"), {}},
    };
    for (const Case& c : cases) {
        QStringList names = Names(find(c.text));
        // Sorting gives up the check of the order, so it is done just where both sides hold
        // several names. A single or empty result is compared as it came.
        if (names.size() > 1 && c.names.size() > 1) {
            // Sightings of the same moment come in no fixed order.
            names.sort();
            QStringList expected = c.names;
            expected.sort();
            // NightOwl was seen ten hours after the others, so its place at the front is certain
            // and is checked on the unsorted result.
            if (c.names.first() == QStringLiteral("NightOwl")) {
                EXPECT_EQ(Names(find(c.text)).first(), QStringLiteral("NightOwl"));
            }
            EXPECT_EQ(names, expected) << c.text.toStdString();
        } else {
            EXPECT_EQ(names, c.names) << c.text.toStdString();
        }
    }

    // With no text the query takes in every player, and the dates narrow it: from minute 300 on
    // there is the poll at 600, and up to minute 300 there are the four players of minute 0.
    HistoryQuery range;
    range.from = At(300);
    EXPECT_EQ(Names(history.search(range)), QStringList{QStringLiteral("NightOwl")});
    range.from = QDateTime();
    range.to = At(300);
    EXPECT_EQ(history.search(range).size(), 4);
    // The conditions must hold together. The second server's one poll was at minute 600, past the
    // end of the range, so nothing is left.
    range.server = Server(27961);
    EXPECT_TRUE(history.search(range).isEmpty());
    // Without the server four sightings match again, and the limit cuts them to one.
    range.limit = 1;
    range.server.reset();
    EXPECT_EQ(history.search(range).size(), 1);
}

TEST_F(PlayerHistoryTest, ADateRangeFindsEverySightingThatOverlapsIt)
{
    openHistory();
    // 36000000 ms fits in an int. Gaps of up to two periods are joined, so twenty hours may pass
    // between polls of one sighting, and a few polls make a very long one.
    const int tenHours = 10 * 3600 * 1000;
    // Lists one name per poll. Being left out of a poll doesn't end a sighting; the length of the
    // gap does, so Marathon carries on across the polls of Short and Later.
    const auto poll = [&](int minute, const QByteArray& name) {
        ASSERT_TRUE(history.recordPoll(Poll(At(minute), {Seen(name)}, Server(), tenHours)));
    };
    poll(0, "Marathon");
    poll(10, "Marathon");
    poll(50, "Short");
    poll(200, "Later");
    // A negative start leaves the range open at the beginning.
    const auto between = [&](int from, int to) {
        HistoryQuery q;
        if (from >= 0)
            q.from = At(from);
        q.to = At(to);
        QStringList names = Names(history.search(q));
        names.sort();
        return names;
    };
    // Marathon runs from minute 0 to 10 here, so neither of its ends lies between 5 and 8. The
    // search has to test for overlap, not for a first or last time inside the range.
    EXPECT_EQ(between(5, 8), QStringList{QStringLiteral("Marathon")});
    // The longest sighting grows while it is recorded after a search read it.
    poll(500, "Marathon");
    // Marathon now runs from 0 to 500. A greatest length of ten minutes, remembered from the
    // search above, would look back too little to find it.
    EXPECT_EQ(between(300, 310), QStringList{QStringLiteral("Marathon")});
    EXPECT_EQ(between(-1, 60), (QStringList{QStringLiteral("Marathon"), QStringLiteral("Short")}));
    // Short ended at minute 50 and stays out, while Later's single moment at 200 is enough to
    // count.
    EXPECT_EQ(between(150, 250),
              (QStringList{QStringLiteral("Later"), QStringLiteral("Marathon")}));
    // One minute past Marathon's last poll is already outside: the ten-hour period doesn't stretch
    // the end of a sighting.
    EXPECT_EQ(between(501, 600), QStringList());
}

// Two links are followed from one sighting: from the name, whatever its case or server, to its
// addresses, and from those addresses to other names. Cheater used two addresses, one shared with
// Innocent and one with Alias, so both are listed. Bystander shares neither and is not.
TEST_F(PlayerHistoryTest, AlsoSeenAsListsOtherNamesOfTheAddressesAndOtherAddressesOfTheName)
{
    openHistory();
    ASSERT_TRUE(history.recordPoll(
        Poll(At(0), {Seen("Cheater", "203.0.113.7"), Seen("Bystander", "192.0.2.1")})));
    ASSERT_TRUE(history.recordPoll(Poll(At(10), {Seen("^2Innocent", "203.0.113.7")}, Server(2))));
    ASSERT_TRUE(history.recordPoll(Poll(At(20), {Seen("cheater", "198.51.100.3")}, Server(3))));
    ASSERT_TRUE(history.recordPoll(Poll(At(30), {Seen("Alias", "198.51.100.3")})));

    const QList<Sighting> found = find(QStringLiteral("203.0.113.7"));
    ASSERT_EQ(found.size(), 2);
    // The newest comes first, so Innocent of minute 10 is at index 0 and Cheater of minute 0 at
    // index 1.
    ASSERT_EQ(found[1].cleanName, QStringLiteral("Cheater"));
    const AlsoSeenAs also = history.alsoSeenAs(found[1]);
    EXPECT_EQ(also.names, (QStringList{QStringLiteral("Alias"), QStringLiteral("Innocent")}));
    // The sighting's own address is left out, just as its own name, in either case, is missing
    // from the names above.
    EXPECT_EQ(also.addresses, QByteArrayList{"198.51.100.3"});
}

TEST_F(PlayerHistoryTest, RetentionAndForgetDeleteSightingsAndWhatOnlyTheyNeeded)
{
    openHistory();
    ASSERT_TRUE(history.recordPoll(Poll(At(0), {Seen("OldTimer", "192.0.2.1")})));
    ASSERT_TRUE(history.recordPoll(
        Poll(At(0, 0).addDays(80), {Seen("Recent", "192.0.2.2"), Seen("^3Gone", "192.0.2.3"),
                                    Seen("Addr", "192.0.2.4")})));
    // 91 days after the first poll: only it is past 90 days.
    EXPECT_EQ(history.purge(At(0).addDays(91), 90), 1);
    // Looks for the player by name and then by address, as a row left behind could still show
    // through one of the two.
    EXPECT_TRUE(find(QStringLiteral("OldTimer")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("192.0.2.1")).isEmpty());
    EXPECT_EQ(find(QStringLiteral("Recent")).size(), 1);

    // Typed in capitals and without the colour code, it still matches the name sent as ^3Gone.
    EXPECT_EQ(history.forgetName(QStringLiteral("GONE")), 1);
    EXPECT_TRUE(find(QStringLiteral("gon")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("192.0.2.3")).isEmpty());
    EXPECT_EQ(history.forgetAddress("192.0.2.4"), 1);
    EXPECT_TRUE(find(QStringLiteral("Addr")).isEmpty());
    EXPECT_EQ(Names(history.search({})), QStringList{QStringLiteral("Recent")});

    // Nothing of the forgotten names is left in the tables or the name index.
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT count(*) FROM players")).toInt(), 1);
    // Asks the full-text table directly. The history's own search might hide a stale index entry
    // because the player it belongs to is gone.
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT count(*) FROM name_index WHERE "
                                            "name_index MATCH 'gone'")),
              QVariant(0));

    // A poll after a purge still records the players it had open.
    ASSERT_TRUE(history.recordPoll(Poll(At(0).addDays(80).addSecs(60), {Seen("Recent")})));
    // The poll came one minute after Recent's last one, so the same sighting goes on. The purge
    // and the two deletions must not have upset what the history knows of sightings still open.
    EXPECT_EQ(find(QStringLiteral("Recent")).size(), 1);
}

// A name with nested colour codes is kept as the windows show it, and the
// shown name, typed back, finds and forgets it.
TEST_F(PlayerHistoryTest, TheShownNameFindsAndForgetsANameWithNestedCodes)
{
    openHistory();
    ASSERT_TRUE(history.recordPoll(
        Poll(At(0), {Seen("^^21Bob", "192.0.2.1"), Seen("^^12Ann", "192.0.2.2")})));
    QStringList names = Names(history.search({}));
    names.sort();
    // Taking ^2 out of ^^21Bob leaves ^1Bob, which begins with a code again. That one must go too
    // before the name is Bob. Ann's name works the same way with the digits swapped.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(find(QStringLiteral("Bob")).size(), 1);
    // The name as sent can be typed as well, since search text is cleaned in the same way.
    EXPECT_EQ(find(QStringLiteral("^^21Bob")).size(), 1);
    EXPECT_EQ(history.forgetName(QStringLiteral("Bob")), 1);
    // Bob was the one player at this address, so the address finds nothing once he is forgotten.
    EXPECT_TRUE(find(QStringLiteral("192.0.2.1")).isEmpty());
    EXPECT_EQ(history.forgetName(QStringLiteral("^^12Ann")), 1);
    EXPECT_TRUE(history.search({}).isEmpty());
}

// Whatever a name looks like once cleaned, the name a search lists finds it,
// and forgetting it deletes it and nothing else; a NUL in a typed part is
// no character of any name.
TEST_F(PlayerHistoryTest, EveryListedNameFindsAndForgetsItself)
{
    openHistory();
    // Pairs the name as sent with the name as listed. Spaces at either end are kept, and so are
    // carets that begin no colour code, as in Bo^^b and Bob^.
    const struct
    {
        const char* sent;
        const char* shown;
    } names[] = {
        {"Bob ^7", "Bob "}, {"^1 Bob", " Bob"}, {"^^21Bob", "Bob"},
        {"Bo^^b", "Bo^^b"}, {"^7Bob^", "Bob^"},
    };
    QList<SeenPlayer> players;
    int n = 0;
    for (const auto& name : names)
        players.append(Seen(name.sent, "192.0.2." + QByteArray::number(++n)));
    ASSERT_TRUE(history.recordPoll(Poll(At(0), players)));
    for (const auto& name : names) {
        SCOPED_TRACE(name.sent);
        const QString shown = QString::fromLatin1(name.shown);
        HistoryQuery query = QueryFromText(shown);
        // Looks for an exact entry and doesn't count, because a search for Bob also finds the two
        // names with a space and the one with a caret.
        bool listed = false;
        for (const Sighting& s : history.search(query))
            listed = listed || s.cleanName == shown;
        EXPECT_TRUE(listed);
    }
    QString withNul = QStringLiteral("Bo");
    withNul += QChar(u'\0');
    // Without the NUL the part is Bo, which occurs in the five names; taken as a character it
    // would match none.
    EXPECT_EQ(find(withNul).size(), 5);
    // Carets that form no code are searched as plain text, so Bo^^ fits Bo^^b alone.
    EXPECT_EQ(find(withNul + QStringLiteral("^^")).size(), 1);

    int left = int(std::size(names));
    for (const auto& name : names) {
        SCOPED_TRACE(name.sent);
        // Forgetting compares the whole name, spaces and carets included. Forgetting Bob must
        // leave Bob^ in place, though a search for Bob finds it.
        EXPECT_EQ(history.forgetName(QString::fromLatin1(name.shown)), 1);
        // Counts down from 4 to 0, so a call that deleted a neighbour as well would show at once.
        EXPECT_EQ(history.search({}).size(), --left);
    }
}

TEST_F(PlayerHistoryTest, RecordingOffWritesNothingAndTheHistoryStaysReadable)
{
    openHistory();
    ASSERT_TRUE(history.recordPoll(Poll(At(0), {Seen("Before")})));
    history.setRecording(false);
    // Polls dropped because recording is off still give true, so a caller doesn't take the setting
    // for a failed write.
    ASSERT_TRUE(history.recordPoll(Poll(At(1), {Seen("Before"), Seen("During")})));
    EXPECT_TRUE(find(QStringLiteral("During")).isEmpty());
    const QList<Sighting> before = find(QStringLiteral("Before"));
    ASSERT_EQ(before.size(), 1);
    // The time stays at minute 0: the dropped poll neither added a player nor lengthened a
    // sighting already there.
    EXPECT_EQ(before[0].lastSeen, At(0));
}

TEST_F(PlayerHistoryTest, TheDatabaseAndItsLogFilesAreForTheirOwnerAlone)
{
    // Under this mask an ordinary new file would be readable by others, so the mode 0600 expected
    // below has to come from the history. The mask belongs to the whole process and is put back
    // before the checks.
    const mode_t old = umask(022);
    openHistory();
    ASSERT_TRUE(history.recordPoll(Poll(At(0), {Seen("Someone", "192.0.2.1")})));
    umask(old);
    // In WAL mode recorded names and addresses reach the log before the main file, so the log
    // needs the same protection. The history stays open here because SQLite normally deletes both
    // side files when the last connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        ASSERT_TRUE(QFileInfo::exists(file)) << suffix;
        struct stat st
        {
        };
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
        // Masking with 0777 drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
}

TEST_F(PlayerHistoryTest, AVersionOneDatabaseIsMigratedWithItsPlayers)
{
    {
        // The inner block ends the connection object and its query before removeDatabase, which
        // needs both gone.
        QSqlDatabase v1 =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        v1.setDatabaseName(path);
        ASSERT_TRUE(v1.open());
        QSqlQuery q(v1);
        // The statements run one by one because Qt's SQLite driver takes a single statement per
        // call.
        for (const QString& statement : SchemaVersion1())
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO servers (id, address, port) VALUES (1, '127.0.0.1', 27960)")));
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO players (id, server_id, name, clean) VALUES (1, 1, ?, ?)")));
        // The name column gets the bytes as sent, with one Latin-1 byte for the umlaut, and the
        // clean column gets the decoded text without the colour code.
        q.addBindValue(QByteArray("^1\xC4RGER"));
        q.addBindValue(QStringLiteral("\u00c4RGER"));
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO sightings (player_id, first_seen, "
                                          "last_seen, slot, address) VALUES (1, %1, %2, 2, "
                                          "'203.0.113.7')")
                               .arg(At(0).toMSecsSinceEpoch())
                               .arg(At(5).toMSecsSinceEpoch())));
        // SQLite leaves this number in the file header to the application. It marks the file as
        // version 1, so the newer schema steps still have to run on opening.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 1")));
        v1.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    openHistory();
    // The migrated name is found through the new index, case folded beyond ASCII.
    const QList<Sighting> found = find(QStringLiteral("\u00e4rge"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].address, "203.0.113.7");
    EXPECT_EQ(found[0].lastSeen, At(5));
    // And recording goes on in the same sighting.
    ASSERT_TRUE(history.recordPoll(Poll(At(6), {Seen("^1\xC4RGER")})));
    // On an empty list value(0) gives a default sighting, so a name not found fails the comparison
    // and doesn't crash the test.
    EXPECT_EQ(find(QStringLiteral("rger")).value(0).lastSeen, At(6));
    EXPECT_EQ(find(QStringLiteral("rger")).size(), 1);
    EXPECT_TRUE(history.addWatch({0, WatchEntry::Kind::Name, QStringLiteral("rger"), {}, At(0)}))
        << history.lastError().toStdString();
    history.close();

    EXPECT_EQ(RawValue(path, QStringLiteral("PRAGMA user_version")),
              QVariant(PlayerHistory::kSchemaVersion));
    EXPECT_EQ(RawValue(path, QStringLiteral("PRAGMA journal_mode")),
              QVariant(QStringLiteral("wal")));
}

// A version-2 file as the main window and the overview left it: the main
// window recorded the player table's names (colour codes removed), the
// overview the names as sent, so one player polled by both is two.
TEST_F(PlayerHistoryTest, TheMainWindowsCleanedDuplicatesAreMergedIntoThePlayersAsSent)
{
    // One player with one sighting. An invalid slot or address means the column is to be NULL.
    struct Row
    {
        int server;
        QByteArray name;
        int from; // minutes
        int to;
        QVariant slot;
        QVariant address;
    };
    const QVariant none;
    // RedFox's minutes 1 to 12 overlap the coloured player's 0 to 10, so the two become one
    // sighting from 0 to 12. Green's minutes 30 to 40 begin 25 minutes after the coloured one's
    // end, so they must stay a sighting of their own.
    const QList<Row> rows{
        // Both windows at once: one player, one sighting, the main window's
        // slot and address kept.
        {1, "^1Red^7Fox", 0, 10, none, none},
        {1, "RedFox", 1, 12, 3, QStringLiteral("203.0.113.7")},
        // Not at the same time: two sightings of one player.
        {1, "^2Green", 0, 5, none, none},
        {1, "Green", 30, 40, none, none},
        // On another server: nothing to merge.
        {1, "^4Blue", 0, 10, none, none},
        {2, "Blue", 0, 10, none, none},
        // No coloured twin: left alone.
        {1, "Plain", 0, 10, none, none},
    };
    {
        QSqlDatabase v2 =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v2"));
        v2.setDatabaseName(path);
        ASSERT_TRUE(v2.open());
        // Stops the schema at version 2, so the step that merges duplicates meets these rows when
        // the history opens the file later.
        ASSERT_EQ(MigrateSchema(v2, 2), QString());
        QSqlQuery q(v2);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO servers (id, address, port) VALUES "
                                          "(1, '127.0.0.1', 27960), (2, '127.0.0.1', 27961)")));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            const QString clean = CleanName(r.name);
            // A coloured name and its cleaned twin fold to the same text. The second insert is
            // ignored, and both players then point at one row of names.
            q.prepare(QStringLiteral("INSERT OR IGNORE INTO names (folded) VALUES (?)"));
            q.addBindValue(FoldedName(clean));
            ASSERT_TRUE(q.exec());
            q.prepare(
                QStringLiteral("INSERT INTO players (id, server_id, name, clean, name_id) "
                               "VALUES (?, ?, ?, ?, (SELECT id FROM names WHERE folded = ?))"));
            // The row's position plus one is the player's id, and the sighting below uses the same
            // number to refer to it.
            q.addBindValue(i + 1);
            q.addBindValue(r.server);
            q.addBindValue(r.name);
            q.addBindValue(clean);
            q.addBindValue(FoldedName(clean));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            q.prepare(QStringLiteral("INSERT INTO sightings (player_id, first_seen, last_seen, "
                                     "slot, address) VALUES (?, ?, ?, ?, ?)"));
            q.addBindValue(i + 1);
            q.addBindValue(At(r.from).toMSecsSinceEpoch());
            q.addBindValue(At(r.to).toMSecsSinceEpoch());
            // Swaps the invalid value for a typed null, so the column is stored as NULL.
            q.addBindValue(r.slot.isValid() ? r.slot : QVariant(QMetaType(QMetaType::Int)));
            q.addBindValue(r.address.isValid() ? r.address
                                               : QVariant(QMetaType(QMetaType::QString)));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        // Lets go of the last statement before the connection is closed.
        q.finish();
        v2.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v2"));

    openHistory();
    const QList<Sighting> fox = find(QStringLiteral("redfox"));
    ASSERT_EQ(fox.size(), 1);
    EXPECT_EQ(fox[0].name, "^1Red^7Fox");
    // The merged sighting takes the earlier start from the coloured row and the later end from the
    // cleaned one. Slot and address come from the cleaned row, the one that had them.
    EXPECT_EQ(fox[0].firstSeen, At(0));
    EXPECT_EQ(fox[0].lastSeen, At(12));
    EXPECT_EQ(fox[0].slot, 3);
    EXPECT_EQ(fox[0].address, "203.0.113.7");

    struct Expected
    {
        const char* name;
        QList<QByteArray> sent; // newest first
    };
    const QList<Expected> others{
        {"green", {"Green", "^2Green"}},
        {"blue", {"^4Blue", "Blue"}},
        {"plain", {"Plain"}},
    };
    for (const Expected& e : others) {
        SCOPED_TRACE(e.name);
        QList<QByteArray> sent;
        for (const Sighting& s : find(QString::fromLatin1(e.name)))
            sent << s.name;
        // Both Blue sightings end at minute 10, so their order is open. Sorting downwards puts
        // ^4Blue first, since the caret has a higher byte value than B.
        if (QByteArray(e.name) == "blue")
            std::sort(sent.begin(), sent.end(), std::greater<>());
        EXPECT_EQ(sent, e.sent);
    }
    // Counts in the file itself, to show that the cleaned duplicate is gone and not merely left
    // out of the search.
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT count(*) FROM players WHERE clean = 'RedFox'")),
              QVariant(1));
    // The next poll of the player as sent goes on in the merged sighting.
    ASSERT_TRUE(history.recordPoll(Poll(At(13), {Seen("^1Red^7Fox")})));
    // Minute 13 is one minute after the merged end at 12 but three after the coloured row's old
    // end at 10. Had the merge not moved the end, the gap would exceed two periods and a second
    // sighting would appear.
    EXPECT_EQ(find(QStringLiteral("redfox")).size(), 1);
    history.close();
    EXPECT_EQ(RawValue(path, QStringLiteral("PRAGMA user_version")),
              QVariant(PlayerHistory::kSchemaVersion));
}

// A file that can't be opened gives the same empty bytes as an empty one, so existence has to be
// checked separately where it matters.
QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing empties an existing file first, so shorter bytes leave no tail of the old
// content. It returns nothing because ASSERT needs a void function.
void WriteAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A database damaged in one of the ways disks and crashes damage files.
enum class Damage
{
    NotADatabase, // some other file under the name
    OverwrittenPages,
    Truncated
};

// Adds the kind of damage as a parameter to the fixture's folder, path and history, so one test
// body serves the three kinds.
class BrokenDatabaseTest : public PlayerHistoryTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(BrokenDatabaseTest, IsMovedAsideWithItsLogFilesAndANewOneStarted)
{
    if (GetParam() == Damage::NotADatabase) {
        WriteAll(path, QByteArray("this is not a database\n").repeated(200));
    } else {
        openHistory();
        // The 400 polls bring 800 different names, half of them over a hundred characters long, so
        // the tables spread over many pages for the damage to hit.
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(history.recordPoll(Poll(
                At(i * 10),
                {Seen("Player" + QByteArray::number(i), "192.0.2.1"),
                 Seen(QByteArray("LongerNameToFillPages").repeated(5) + QByteArray::number(i))})));
        }
        history.close(); // checkpoints the log into the file
        QByteArray bytes = ReadAll(path);
        // The overwriting below ends at byte 36864, nine times 4096. More than 65536 bytes makes
        // sure that it stays inside the file.
        ASSERT_GT(bytes.size(), 16 * 4096);
        // The first 4096 bytes with SQLite's header are kept, so the file still passes for a
        // database at first sight and the damage shows further in. The other case keeps the header
        // too but cuts the file to a third.
        if (GetParam() == Damage::OverwrittenPages)
            bytes.replace(4096, 8 * 4096, QByteArray(8 * 4096, '\x5A'));
        else
            bytes.truncate(bytes.size() / 3);
        WriteAll(path, bytes);
    }
    // Written after the history closed, so these texts replace any real side files. They belong to
    // the damaged file, and a new database must not start beside them.
    WriteAll(path + QStringLiteral("-wal"), "stale log");
    WriteAll(path + QStringLiteral("-shm"), "stale index");
    // Taken before opening, so the moved file can be compared byte for byte with what lay there.
    const QByteArray damaged = ReadAll(path);

    const HistoryOpenResult opened = history.open(path);
    // A working new database is not reported as a plain success: the status says Recreated, and
    // the error text still gives the reason.
    ASSERT_EQ(opened.status, HistoryOpenResult::Status::Recreated) << opened.error.toStdString();
    EXPECT_FALSE(opened.error.isEmpty());
    ASSERT_FALSE(opened.movedTo.isEmpty());
    EXPECT_EQ(QFileInfo(opened.movedTo).dir(), QFileInfo(path).dir());
    EXPECT_EQ(ReadAll(opened.movedTo), damaged);
    EXPECT_EQ(ReadAll(opened.movedTo + QStringLiteral("-wal")), "stale log");
    // The shared-memory index is rebuilt from the log by whoever reads it;
    // it goes along, whatever it holds.
    EXPECT_TRUE(QFileInfo::exists(opened.movedTo + QStringLiteral("-shm")));
    // The new database may have a log of its own by now, so the file may exist as long as it
    // doesn't hold the old text.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")) &&
                 ReadAll(path + QStringLiteral("-wal")) == "stale log");

    ASSERT_TRUE(history.recordPoll(Poll(At(0), {Seen("Fresh")})));
    EXPECT_EQ(find(QStringLiteral("Fresh")).size(), 1);
    EXPECT_TRUE(find(QStringLiteral("Player")).isEmpty());
}

// GoogleTest puts this text into the test's name, which makes a failing case readable by its kind
// of damage and not by a number.
std::string DamageName(const ::testing::TestParamInfo<Damage>& info)
{
    // Indexed by the enum's value, so the order must follow Damage. A kind added there needs a
    // name here too, or the read goes past the end of the array.
    static const char* const names[] = {"NotADatabase", "OverwrittenPages", "Truncated"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Damages, BrokenDatabaseTest,
                         ::testing::Values(Damage::NotADatabase, Damage::OverwrittenPages,
                                           Damage::Truncated),
                         DamageName);

TEST_F(PlayerHistoryTest, ADatabaseOfANewerVersionIsLeftAloneAndNothingIsRecorded)
{
    // Creates a sound current file first, so the raised number is the one thing that sets it
    // apart.
    openHistory();
    history.close();
    RawValue(path, QStringLiteral("PRAGMA user_version = 99"));
    ASSERT_EQ(RawValue(path, QStringLiteral("PRAGMA user_version")), QVariant(99));
    const HistoryOpenResult opened = history.open(path);
    // Unlike damage, a newer version is no reason to start afresh: replacing the file would take
    // the history away from the program that can read it.
    EXPECT_EQ(opened.status, HistoryOpenResult::Status::Failed);
    EXPECT_TRUE(opened.movedTo.isEmpty());
    EXPECT_FALSE(opened.error.isEmpty());
    EXPECT_FALSE(history.isOpen());
    // The rest goes on without it.
    EXPECT_TRUE(history.recordPoll(Poll(At(0), {Seen("Anyone")})));
    // With no database open a poll is accepted and dropped, and a search gives an empty list, so
    // callers need no special case.
    EXPECT_TRUE(find(QStringLiteral("Anyone")).isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.broken-*")}).size(), 0);
}

// A folder in the file's place is no damaged database: it is left where it
// is, and the error says what it is.
TEST_F(PlayerHistoryTest, AFolderOfTheFilesNameIsLeftAloneAndSaidSo)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromLatin1(kHistoryFileName)));
    const HistoryOpenResult opened = history.open(path);
    EXPECT_EQ(opened.status, HistoryOpenResult::Status::Failed);
    EXPECT_TRUE(opened.movedTo.isEmpty());
    // The message gives the bare file name, without the folder that holds it.
    EXPECT_EQ(opened.error.toStdString(), "players.sqlite is a folder, not a file");
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Asks for directories as well as files, because a folder moved aside would still be a folder.
    EXPECT_EQ(
        QDir(folder.path()).entryList({QStringLiteral("*.broken-*")}, QDir::AllEntries).size(), 0);
}

TEST(AddressPatternTest, ReadsAddressesPrefixesAndBlocks)
{
    // The written form is what text() gives back. The inside address must match and the outside
    // one must not; the pointers are null where they don't apply.
    struct Case
    {
        const char* text;
        bool valid;
        const char* written;
        const char* inside;
        const char* outside;
    };
    // A trailing dot and a star mean the same prefix, and spaces around the text are dropped. A
    // block is written from its first address: with 28 bits fixed, 77 falls in the sixteen
    // addresses from 64 to 79, so 64 is written, 79 is inside and 80 is outside. A full address
    // matches as a whole, so one ending in 7 doesn't take in 70. Two bare numbers without a dot or
    // star at the end are no pattern.
    const Case cases[] = {
        {"203.0.113.7", true, "203.0.113.7", "203.0.113.7", "203.0.113.70"},
        {" 203.0.113. ", true, "203.0.113.*", "203.0.113.255", "203.0.114.1"},
        {"203.0.113.*", true, "203.0.113.*", "203.0.113.1", "203.0.11.1"},
        {"10.*", true, "10.*", "10.200.0.1", "11.0.0.1"},
        {"203.0.113.0/24", true, "203.0.113.0/24", "203.0.113.9", "203.0.112.9"},
        {"203.0.113.77/28", true, "203.0.113.64/28", "203.0.113.79", "203.0.113.80"},
        {"0.0.0.0/0", true, "0.0.0.0/0", "1.2.3.4", nullptr},
        {"203.0.113.0/33", false, nullptr, nullptr, nullptr},
        {"203.0", false, nullptr, nullptr, nullptr},
        {"203..113.*", false, nullptr, nullptr, nullptr},
        {"1.2.3.4.*", false, nullptr, nullptr, nullptr},
        {"256.0.0.*", false, nullptr, nullptr, nullptr},
        {"Player", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<AddressPattern> p = ParseAddressPattern(QString::fromLatin1(c.text));
        ASSERT_EQ(p.has_value(), c.valid) << c.text;
        // Rejected texts end here, before their null strings are used.
        if (!p)
            continue;
        EXPECT_EQ(p->text(), c.written) << c.text;
        EXPECT_TRUE(p->contains(QByteArray(c.inside))) << c.text;
        // A block of 0 bits takes in any IPv4 address, so its case has none outside.
        if (c.outside) {
            EXPECT_FALSE(p->contains(QByteArray(c.outside))) << c.text;
        }
    }
}

} // namespace

// The windows and a watcher record into one file, each through a connection
// of its own and with its own polls, written late and in batches: one
// stretch of a player on a server is still one sighting, whoever saw it.
TEST(PlayerHistorySharedStore, TwoRecordersOnOneFileRecordOneSightingPerStretch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(kHistoryFileName));
    PlayerHistory windows;
    PlayerHistory watcher;
    ASSERT_TRUE(windows.open(path).ok());
    ASSERT_TRUE(watcher.open(path, true, false).ok());
    // With ten seconds a period, gaps of up to 20 s are joined. The 60 s between the two stretches
    // are well over that.
    const int period = 10000;
    const auto poll = [&](int seconds, QList<SeenPlayer> players) {
        return Poll(At(0, seconds), std::move(players), Server(), period);
    };
    // Seen from 0 to 60 s, gone, back from 120 s: the windows poll at even
    // tens, the watcher five seconds later, its polls written two at a time
    // after the windows' later ones.
    for (const auto& [from, to] : {std::pair{0, 60}, std::pair{120, 140}}) {
        QList<PollRecord> batch;
        for (int t = from; t <= to; t += 10) {
            // The windows know Ann's address and slot and the watcher doesn't. That difference
            // must not split her into two sightings.
            ASSERT_TRUE(windows.recordPoll(poll(t, {Seen("Ann", "192.0.2.7", 3)})));
            // Keeps the watcher within the stretch, so the expected last times are those of the
            // windows' final polls.
            if (t + 5 <= to)
                batch.append(poll(t + 5, {Seen("Ann")}));
            if (batch.size() == 2) {
                ASSERT_TRUE(watcher.recordPolls(batch));
                batch.clear();
            }
        }
        // The stretches give the watcher six and two polls, both even, so the list is empty here
        // and recording an empty batch has to succeed.
        ASSERT_TRUE(watcher.recordPolls(batch));
        // A poll with nobody on the server, at 110 s and again at 190 s. The first falls before
        // Ann's return at 120 s, so the windows' polls stay in time order.
        ASSERT_TRUE(windows.recordPoll(poll(to + 50, {})));
    }
    QList<Sighting> ann = windows.search(QueryFromText(QStringLiteral("Ann")));
    // One sighting per stretch. If each recorder kept its own, there would be four.
    ASSERT_EQ(ann.size(), 2);
    EXPECT_EQ(ann[0].firstSeen, At(0, 120));
    EXPECT_EQ(ann[0].lastSeen, At(0, 140));
    EXPECT_EQ(ann[1].firstSeen, At(0, 0));
    EXPECT_EQ(ann[1].lastSeen, At(0, 60));
    // The address came from the windows' polls, and the watcher's polls without one didn't clear
    // it.
    EXPECT_EQ(ann[1].address, "192.0.2.7");
}
