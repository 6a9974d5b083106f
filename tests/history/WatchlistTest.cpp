// SPDX-License-Identifier: GPL-3.0-or-later
// The watchlist: which players of a poll it matches, its storage beside the
// history, and its CSV form.
#include "HistoryTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot::history;
using ot::test::At;
using ot::test::Seen;

namespace {

// Checks the watchlist from four sides: which players the matcher picks, the CSV text written and
// read back, the entries kept in a PlayerHistory file, and the plain words made from database
// error texts. The matching, CSV and error-text tests call free functions on values in memory,
// while the two store tests open a players.sqlite in a temporary folder of their own and read the
// list back after their edits. Entry builds most of the input, with id 0 and At(0) as the added
// time. Within a store test the steps build on one another, so the expected counts and indexes
// rest on the edits before them.
WatchEntry Entry(WatchEntry::Kind kind, const char* pattern, const QString& note = {})
{
    return {0, kind, QString::fromUtf8(pattern), note, At(0)};
}

constexpr auto kName = WatchEntry::Kind::Name;
constexpr auto kAddress = WatchEntry::Kind::Address;

TEST(WatchlistMatchTest, NamesByPartInAnyCaseAndAddressesByAddressPrefixOrBlock)
{
    // The position in this list is the second number of an expected pair below, so a new entry
    // belongs at the end.
    const QList<WatchEntry> entries{
        Entry(kName, "camper"),          Entry(kName, "J\xC3\xB6RG"), // "JöRG"
        Entry(kAddress, "203.0.113.7"),  Entry(kAddress, "198.51.100.*"),
        Entry(kAddress, "192.0.2.0/25"),
    };
    const QList<SeenPlayer> players{
        Seen("^1Super^7CAMPER", "10.0.0.1"), // name part across colour codes
        Seen("j\xF6rgen"),                   // Latin-1 from the server
        Seen("Clean", "203.0.113.7"),
        Seen("Near", "203.0.113.70"),
        Seen("Prefixed", "198.51.100.200"),
        Seen("InBlock", "192.0.2.127"),
        Seen("OutOfBlock", "192.0.2.128"),
        Seen("NoAddress"),
        Seen("camper", "198.51.100.1"), // two entries at once
    };
    QList<QPair<int, int>> got;
    for (const WatchMatch& m : MatchWatchlist(entries, players))
        got.append({m.player, m.entry});
    // The order is checked too: by player, then by entry. Player 8 gives two pairs, one for the
    // name and one for the address prefix, while players 3, 6 and 7 give none.
    const QList<QPair<int, int>> expected{{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}, {8, 0}, {8, 3}};
    EXPECT_EQ(got, expected);
}

TEST(WatchlistCsvTest, RoundTripsNotesWithCommasQuotesLineBreaksAndNonAsciiNames)
{
    const WatchEntry fromServer =
        WatchEntry::forServerName("^1J\xF6rg", QStringLiteral("said \"hi\", then\nleft"), At(1));
    // The server's raw bytes become a clean pattern: the colour code ^1 is dropped and the Latin-1
    // byte F6 is read as ö.
    EXPECT_EQ(fromServer.pattern, QStringLiteral("J\u00f6rg"));
    const QList<WatchEntry> entries{fromServer,
                                    Entry(kAddress, "203.0.113.*", QStringLiteral("ISP"))};

    const QByteArray csv = WatchlistCsv(entries);
    // A quote inside a field is doubled and the whole field quoted, so the note's start, said
    // "hi", is written as "said ""hi"". The line break further on stays inside those quotes and
    // does not end the row.
    EXPECT_TRUE(csv.startsWith("kind,pattern,note,added\r\nname,J\xC3\xB6rg,\"said \"\"hi\"\""));
    // The second entry was made with At(0), which is written as noon UTC in ISO form.
    EXPECT_TRUE(csv.contains("address,203.0.113.*,ISP,2026-12-01T12:00:00Z\r\n"));

    const WatchCsvRead read = ReadWatchlistCsv(csv);
    ASSERT_TRUE(read.errors.isEmpty()) << read.errors.join(u'\n').toStdString();
    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(read.entries.size(), 2);
    EXPECT_EQ(read.entries[0].pattern, fromServer.pattern);
    EXPECT_EQ(read.entries[0].note, fromServer.note);
    EXPECT_EQ(read.entries[0].added, At(1));
    EXPECT_EQ(read.entries[1].kind, kAddress);
    EXPECT_EQ(read.entries[1].pattern, QStringLiteral("203.0.113.*"));
}

// A field a spreadsheet would run as a formula is written quoted behind an
// apostrophe, and reads back as it was; so does one that begins with an
// apostrophe of its own, while other apostrophes are left alone.
TEST(WatchlistCsvTest, FormulaLikeFieldsAreExportedInertAndReadBackUnchanged)
{
    // An apostrophe of the field's own gets a second one in front: '=already is written as
    // ''=already, and taking one off on reading gives '=already again. With a single apostrophe
    // the reader would take away part of the text. O'Brien has its apostrophe further in and needs
    // neither the mark nor the quotes.
    const struct
    {
        const char* text;
        const char* written; // the pattern's field in the file
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+2", "\"'+1+2\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"'=already", "\"''=already\""},
        {"'quoted'", "\"''quoted'\""},
        {"O'Brien", "O'Brien"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The same text serves as pattern and as note, so both columns are put through the
        // escaping.
        const QByteArray csv = WatchlistCsv({Entry(kName, c.text, text)});
        // Element 0 is the header and element 1 the only entry. Splitting at line feeds works
        // because none of the texts holds one.
        const QByteArray line = csv.split('\n').value(1);
        // The comma after the second field pins its end: for plain the row has to begin with
        // name,plain,plain, and nothing may follow the text before that comma.
        EXPECT_TRUE(line.startsWith(QByteArray("name,") + c.written + ',' + c.written + ','))
            << line.toStdString();
        const WatchCsvRead read = ReadWatchlistCsv(csv);
        ASSERT_TRUE(read.errors.isEmpty()) << read.errors.join(u'\n').toStdString();
        ASSERT_EQ(read.entries.size(), 1);
        EXPECT_EQ(read.entries[0].pattern, text);
        EXPECT_EQ(read.entries[0].note, text);
    }
    // A file written elsewhere keeps its bare fields as they stand.
    const WatchCsvRead bare = ReadWatchlistCsv("kind,pattern,note,added\r\nname,=1+2,'note,\r\n");
    ASSERT_EQ(bare.entries.size(), 1);
    EXPECT_EQ(bare.entries[0].pattern, QStringLiteral("=1+2"));
    // The apostrophe comes off only where the field was quoted, as 'quoted' above was; here there
    // are no quotes, so it belongs to the text.
    EXPECT_EQ(bare.entries[0].note, QStringLiteral("'note"));
}

TEST(WatchlistStoreTest, ImportAddsAllOrNothingAndKeepsWhatIsStored)
{
    // Declared before the history, so the folder is removed only after the history object is gone.
    QTemporaryDir folder;
    PlayerHistory history;
    ASSERT_TRUE(history.open(folder.filePath(QStringLiteral("players.sqlite"))).ok());
    ASSERT_TRUE(history.addWatch(Entry(kName, "Griefer", QStringLiteral("teamkills"))));
    // Spaces round a name do not make it a different one.
    EXPECT_FALSE(history.addWatch(Entry(kName, " Griefer "))); // already listed
    EXPECT_FALSE(history.addWatch(Entry(kAddress, "not.an.address")));
    ASSERT_TRUE(history.addWatch(Entry(kAddress, "203.0.113.")));
    const QList<WatchEntry> before = history.watchlist();
    ASSERT_EQ(before.size(), 2);
    // The prefix was added as 203.0.113. and is stored in its full form with the star.
    EXPECT_EQ(before[1].pattern, QStringLiteral("203.0.113.*"));

    struct Bad
    {
        const char* csv;
        const char* message; // part of the first error
    };
    const Bad bads[] = {
        {"", "Line 1: the header must be"},
        {"kind;pattern;note;added\r\n", "Line 1: the header"},
        {"kind,pattern,note,added\nname,ok,,\nban,x,,\n", "Line 3: the kind \"ban\""},
        {"kind,pattern,note,added\naddress,300.1.1.1,,\n", "Line 2: \"300.1.1.1\" is not an"},
        {"kind,pattern,note,added\nname,,,\n", "Line 2: the name is empty"},
        {"kind,pattern,note,added\nname,a,b\n", "Line 2: 3 fields, not 4"},
        {"kind,pattern,note,added\nname,a,\"open,\n", "Line 2: a quote is not closed"},
        {"kind,pattern,note,added\nname,a,b,yesterday\n", "Line 2: \"yesterday\" is not a date"},
        {"kind,pattern,note,added\nname,\xFF\xFE,,\n", "not UTF-8"},
    };
    for (const Bad& bad : bads) {
        const WatchImportResult result = history.importWatchlist(QByteArray(bad.csv));
        ASSERT_FALSE(result.errors.isEmpty()) << bad.csv;
        EXPECT_TRUE(result.errors.first().contains(QString::fromUtf8(bad.message)))
            << result.errors.first().toStdString();
        EXPECT_EQ(result.added, 0);
        EXPECT_EQ(history.watchlist().size(), 2) << bad.csv;
    }

    // One import mixes what other programs may write: a byte order mark, a blank line and a quoted
    // comma. Of its two entries griefer is already listed and the address block is new, hence one
    // added and one already there.
    const WatchImportResult good =
        history.importWatchlist("\xEF\xBB\xBFkind,pattern,note,added\r\nname,griefer,,\r\n\r\n"
                                "address,192.0.2.0/24,\"block, shared\",2026-11-30T10:00:00Z\r\n");
    ASSERT_TRUE(good.errors.isEmpty()) << good.errors.join(u'\n').toStdString();
    EXPECT_EQ(good.added, 1);
    EXPECT_EQ(good.alreadyThere, 1); // names match in any case: already listed
    const QList<WatchEntry> after = history.watchlist();
    ASSERT_EQ(after.size(), 3);
    // The file's griefer row has an empty note and a lower-case name; neither replaces what was
    // stored.
    EXPECT_EQ(after[0].note, QStringLiteral("teamkills"));
    EXPECT_EQ(after[0].pattern, QStringLiteral("Griefer"));
    EXPECT_EQ(after[2].note, QStringLiteral("block, shared"));
    // The added time comes from the file, not from the moment of the import.
    EXPECT_EQ(after[2].added, QDateTime(QDate(2026, 11, 30), QTime(10, 0), QTimeZone::utc()));

    EXPECT_EQ(ReadWatchlistCsv(history.exportWatchlist()).entries.size(), 3);
    EXPECT_TRUE(history.removeWatch(after[0].id));
    EXPECT_FALSE(history.removeWatch(after[0].id));
    EXPECT_EQ(history.watchlist().size(), 2);
}

// Each edit says how it went, and a change is made in place in one
// transaction: whatever stops it leaves the entry as it was.
TEST(WatchlistStoreTest, EditsSayWhyTheyFailAndAChangeIsMadeInPlace)
{
    using R = WatchEdit::Result;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("players.sqlite"));
    PlayerHistory history;
    ASSERT_TRUE(history.open(path).ok());
    ASSERT_EQ(history.addWatch(Entry(kName, "Griefer", QStringLiteral("teamkills"))).result,
              R::Done);
    ASSERT_EQ(history.addWatch(Entry(kAddress, "203.0.113.7")).result, R::Done);
    const QList<WatchEntry> before = history.watchlist();
    const qint64 griefer = before[0].id;
    // The changes run in order on the same list, so a row starts from what the rows before it
    // left. The third gives the entry its own name in another case: an entry does not count as its
    // own duplicate, so this is Done and not AlreadyListed. The two NotValid rows after it must
    // leave griefer2 and its new note standing.
    const struct
    {
        qint64 id;
        WatchEntry entry;
        R result;
    } changes[] = {
        {griefer, Entry(kAddress, "203.0.113.7"), R::AlreadyListed},
        {griefer, Entry(kName, "  GRIEFER2 "), R::Done},
        {griefer, Entry(kName, "griefer2", QStringLiteral("its own case, a new note")), R::Done},
        {griefer, Entry(kAddress, "300.1.1.1"), R::NotValid},
        {griefer, Entry(kName, "   "), R::NotValid},
        {before[1].id + 100, Entry(kName, "Nobody"), R::NotListed},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.entry.pattern.toStdString());
        EXPECT_EQ(history.changeWatch(c.id, c.entry).result, c.result);
        // A refusal such as NotValid or NotListed is an answer, not a database error, so no error
        // text is left behind.
        EXPECT_TRUE(history.lastError().isEmpty()) << history.lastError().toStdString();
    }
    QList<WatchEntry> after = history.watchlist();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].id, griefer);
    EXPECT_EQ(after[0].pattern, QStringLiteral("griefer2"));
    EXPECT_EQ(after[0].note, QStringLiteral("its own case, a new note"));
    EXPECT_EQ(after[0].added, before[0].added);
    EXPECT_EQ(history.addWatch(Entry(kName, "Griefer2")).result, R::AlreadyListed);
    EXPECT_EQ(history.addWatch(Entry(kAddress, "not.an.address")).result, R::NotValid);

    // Another program holds the file: a failure with its cause, nothing changed.
    history.setBusyTimeout(50);
    ASSERT_TRUE(history.open(path).ok());
    {
        // The block bounds the lock's life: the lock object is gone before the list is read again
        // below.
        ot::test::WriteLock lock(path);
        ASSERT_TRUE(lock.ok());
        const WatchEdit edit = history.changeWatch(griefer, Entry(kName, "Renamed"));
        EXPECT_EQ(edit.result, R::Failed);
        // Failed, unlike the refusals above, comes with its cause in lastError.
        EXPECT_TRUE(IsBusyError(history.lastError())) << history.lastError().toStdString();
        EXPECT_EQ(history.addWatch(Entry(kName, "Another")).result, R::Failed);
    }
    after = history.watchlist();
    // Still two entries: neither the rename nor the new name tried under the lock was stored.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].pattern, QStringLiteral("griefer2"));
}

// The plain words for SQLite's errors.
TEST(HistoryErrorCauseTest, NamesTheCausesTheUserCanMend)
{
    // The cause is found although the database's words are followed by others, such as Unable to
    // fetch row. An error with no plain wording, like the missing table, gives an empty text.
    const struct
    {
        const char* error;
        const char* cause;
    } cases[] = {
        {"database or disk is full Unable to fetch row", "the disk is full"},
        {"attempt to write a readonly database Unable to fetch row", "players.sqlite is read-only"},
        {"database is locked Unable to begin transaction",
         "another program has players.sqlite open"},
        {"disk I/O error", "the disk could not be written"},
        {"The database was made by a newer version of the program",
         "it was made by a newer version of the program"},
        {"no such table: sightings", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryErrorCause(QString::fromLatin1(c.error)).toStdString(), c.cause)
            << c.error;
}

} // namespace
