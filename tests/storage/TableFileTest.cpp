// SPDX-License-Identifier: GPL-3.0-or-later
#include "StorageTestSupport.h"

#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "storage/TableFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>

using namespace ot;
using ot::test::Printable;
using ot::test::ReadBytes;
using ot::test::WriteBytes;

namespace {

// Adds nothing to StorageTest. GoogleTest builds a new fixture object for each test, so every test
// has its own temporary program folder and in-memory key store, and can reuse names such as
// servers.db without seeing another test's files.
class TableFileTest : public ot::test::StorageTest
{
};

// How WriteTableFile stores each kind of value, and that both readers give
// it back (ReadRecordTable trims blanks around a value, as it should).
TEST_F(TableFileTest, WriterQuotingReadsBackThroughBothReaders)
{
    struct Case
    {
        // The cell as the program holds it; `field` is the exact text the writer must put in the
        // file for it.
        QByteArray value;
        QByteArray field;
    };
    // A comma, a quote or an empty value brings quotes around the field, and each inner quote is
    // doubled: a,"b is stored as "a,""b". A backslash is ordinary text and needs neither.
    const QList<Case> cases{
        {"plain", "plain"},
        {"Bob's, server", "\"Bob's, server\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", "\"\""},
        {"\"", "\"\"\"\""},
        {"a,\"b", "\"a,\"\"b\""},
        {"back\\slash", "back\\slash"},
        {"\"lead", "\"\"\"lead\""},
        {"trail\"", "\"trail\"\"\""},
        {"\xE9t\xE9 \xFF", "\xE9t\xE9 \xFF"}, // 8-bit bytes, no conversion
    };
    // The names must be ones ReadCommandList knows, or it would reject the header and the second
    // half of the test could not run.
    TableRows rows{CommandColumns()};
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteTableField(c.value), c.field) << Printable(c.value).toStdString();
        rows.append({c.value, "d", c.value}); // the case both inside a line and at its end
    }
    const QString path = dataFile(QStringLiteral("RconCmds.db"));
    ASSERT_TRUE(WriteTableFile(path, rows).ok());

    // Spelled out here instead of read from the writer, so a change in quoting or line ends shows.
    // The last record ends in CR LF too.
    QByteArray expected = "Command,Description,Example\r\n";
    for (const Case& c : cases)
        expected += c.field + ",d," + c.field + "\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    const TableReadResult table = ReadTableFile(path);
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    EXPECT_EQ(table.rows, rows);

    const CommandListResult list = ReadCommandList(path);
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    // The header is not counted, so commands[i] belongs to cases[i]. The empty value still makes a
    // record, because its line is "",d,"" and not blank.
    ASSERT_EQ(list.commands.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(list.commands[i].Command, cases[i].value) << i;
        EXPECT_EQ(list.commands[i].Example, cases[i].value) << i;
    }
}

TEST_F(TableFileTest, ReadersAcceptEveryLineEnd)
{
    // The comma inside the quotes must not split the field, and the two bare commas after status
    // must give two empty cells.
    const QByteArrayList lines{"Command,Description,Example", "kick,\"Kick, now\",kick 3",
                               "status,,"};
    const TableRows expectedRows{
        {"Command", "Description", "Example"}, {"kick", "Kick, now", "kick 3"}, {"status", "", ""}};
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        // With a final line break no extra row may appear; without one the last line must still be
        // read. Together with the three line ends this makes six files.
        for (const bool finalBreak : {true, false}) {
            QByteArray bytes = lines.join(end);
            if (finalBreak)
                bytes += end;
            const QString path = dataFile(QStringLiteral("ModCmds.db"));
            WriteBytes(path, bytes);
            const std::string what = Printable(bytes).toStdString();

            const TableReadResult table = ReadTableFile(path);
            EXPECT_EQ(table.rows, expectedRows) << what;
            const CommandListResult list = ReadCommandList(path);
            ASSERT_EQ(list.commands.size(), 2) << what;
            EXPECT_EQ(list.commands[0].Description, "Kick, now") << what;
            EXPECT_EQ(list.commands[1].Command, "status") << what;
        }
    }
}

TEST_F(TableFileTest, ReadTableFileFieldRules)
{
    // Hand-written lines that no writer produces.
    const QString path = dataFile(QStringLiteral("VoteTypes.db"));
    // Traced: "open,x,y gives an empty cell, then x and y. In a"b,c""d,"e" the single quote goes
    // and the pair becomes one, which leaves ab, c"d and e.
    WriteBytes(path, "A,B,C\r\n"
                     "\"open,x,y\r\n"        // unclosed quote: empty, then the rest
                     "\"q\" junk,b\r\n"      // text after the closing quote is dropped
                     "a\"b,c\"\"d,\"e\"\r\n" // loose quotes: pairs become one, singles go
                     "\r\n"                  // empty line: a row of empty cells
                     " spaced , x ,\r\n"     // blanks kept; a final comma adds a field
                     "1,2,3,4,5\r\n");       // the longest line sets the width
    const TableReadResult table = ReadTableFile(path);
    ASSERT_TRUE(table.ok());
    // Every row, the header included, is filled up with empty cells to the five of the longest
    // line.
    const TableRows expected{
        {"A", "B", "C", "", ""},     {"", "x", "y", "", ""}, {"q", "b", "", "", ""},
        {"ab", "c\"d", "e", "", ""}, {"", "", "", "", ""},   {" spaced ", " x ", "", "", ""},
        {"1", "2", "3", "4", "5"},
    };
    EXPECT_EQ(table.rows, expected);
}

// The list window's cells: each line read as the record reader reads it,
// every field kept, nothing cut; what the writer makes of such cells reads
// back the same, blanks at a value's ends included.
TEST_F(TableFileTest, RecordCellsReadAsRecordsAndWriteBack)
{
    const QString path = dataFile(QStringLiteral("RconCmds.db"));
    // Longer than kRecordValueLimit, so it shows which reader cuts: the cells keep all 100 bytes,
    // while ReadCommandList shortens them at the end of the test.
    const QByteArray longValue(100, 'v');
    WriteBytes(path, " Command ,\t\"Description\",Example\r\n"
                     " kick ,\"a, \"\"b\"\"\" , \" c \"\r\n"
                     "a\"b,c,d\r\n"
                     "\r\n" +
                         longValue + ",x\r\n");
    const TableReadResult cells = ReadRecordCells(path);
    ASSERT_TRUE(cells.ok());
    // Blanks and tabs outside quotes go, those inside stay, as in " c ". A loose quote in an
    // unquoted value makes the commas after it text, so a"b,c,d is one cell here, whereas
    // ReadTableFile drops such a quote and splits at the commas.
    const TableRows expected{{"Command", "Description", "Example"},
                             {"kick", "a, \"b\"", " c "},
                             {"a\"b,c,d", "", ""},
                             {"", "", ""},
                             {longValue, "x", ""}};
    EXPECT_EQ(cells.rows, expected);
    // Has to be read now, because the write below replaces the same file.
    const CommandListResult before = ReadCommandList(path);
    ASSERT_TRUE(before.ok());

    ASSERT_TRUE(WriteTableFile(path, cells.rows).ok());
    // The writer must quote a value with blanks at its ends; bare, the record reader would trim
    // them and the cell would change on the next read.
    EXPECT_TRUE(ReadBytes(path).contains(",\" c \"\r\n")) << ReadBytes(path).constData();
    EXPECT_EQ(ReadRecordCells(path).rows, expected);
    // Both readers agree now, though they differ on the hand-written file: the writer stored the
    // loose quote as "a""b,c,d", which leaves nothing to interpret.
    EXPECT_EQ(ReadTableFile(path).rows, expected);
    const CommandListResult after = ReadCommandList(path);
    ASSERT_EQ(after.commands.size(), before.commands.size() + 1); // the blank line is a record now
    // Only these two records stand before the blank line, so their positions do not shift. The
    // long value moves from index 2 to 3.
    for (const qsizetype i : {0, 1}) {
        EXPECT_EQ(after.commands[i].Command, before.commands[i].Command) << i;
        EXPECT_EQ(after.commands[i].Description, before.commands[i].Description) << i;
        EXPECT_EQ(after.commands[i].Example, before.commands[i].Example) << i;
    }
    EXPECT_EQ(after.commands[3].Command, longValue.left(kRecordValueLimit));
}

TEST_F(TableFileTest, HeaderInAnyOrderOrCaseAndMissingColumns)
{
    const QString path = dataFile(QStringLiteral("servers.db"));
    // The quotes and blanks around a header name and its letter case must not matter, and each
    // value must follow its name, not its position.
    WriteBytes(path, " \"rconpass\" ,SERVERNAME,Port,ip,modPass\r\nrp,Name,27960,1.2.3.4,mp\r\n");
    ServerListResult list = ReadServerList(path);
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].ServerName, "Name");
    EXPECT_EQ(list.servers[0].IP, "1.2.3.4");
    EXPECT_EQ(list.servers[0].Port, "27960");
    EXPECT_EQ(list.servers[0].ModPass, "mp");
    EXPECT_EQ(list.servers[0].RconPass, "rp");

    // Only three columns named: the passwords read empty; extra fields are ignored.
    WriteBytes(path, "ServerName,IP,Port\nA,1.1.1.1,1,extra,more\nB,2.2.2.2\n");
    list = ReadServerList(path);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[0].Port, "1");
    EXPECT_TRUE(list.servers[0].ModPass.isEmpty());
    EXPECT_TRUE(list.servers[0].RconPass.isEmpty());
    EXPECT_EQ(list.servers[1].IP, "2.2.2.2");
    EXPECT_TRUE(list.servers[1].Port.isEmpty());
}

TEST_F(TableFileTest, HeaderErrorsNameTheFullPath)
{
    // DataFilePath now leads into the temporary folder. The setting outlives the fixture and
    // TearDown does not undo it, so the test resets it at its end; an ASSERT in this body could
    // return before that.
    SetProgramFolder(programFolder());
    const QString path = DataFilePath(QString::fromLatin1(kServersFile));
    const QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString notDefined = QStringLiteral(": ProcessCsvHeaderRow: Field %1 found in file, but "
                                              "not in field definitions");
    const QString firstLine = QStringLiteral(": Error processing first line of CSV file");
    struct Case
    {
        QByteArray header;
        QString error;
    };
    // An unknown name is quoted in the error, without the quotes it had in the file. An empty
    // name, after a final comma or between two commas, gives the general first-line error instead.
    const QList<Case> cases{
        {"ServerName,IP,Port,ModPass,RconPass,Extra",
         full + notDefined.arg(QStringLiteral("Extra"))},
        {"ServerName,IP,Port,ModPass,RconPass,", full + firstLine},
        {"ServerName,,IP", full + firstLine},
        {"ServerName,IP,Port,ModPass,\"Rcon Pass\"",
         full + notDefined.arg(QStringLiteral("Rcon Pass"))},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.header + "\r\nA,1.2.3.4,27960,m,r\r\n");
        const ServerListResult list = ReadServerList(path);
        EXPECT_EQ(list.error, c.error) << c.header.toStdString();
        // The record under the header is well formed, yet a bad header must keep it from being
        // returned.
        EXPECT_TRUE(list.servers.isEmpty()) << c.header.toStdString();
    }
    SetProgramFolder(QString());
}

TEST_F(TableFileTest, BlankLinesAndLongValues)
{
    const QString path = dataFile(QStringLiteral("servers.db"));
    const QByteArray longName(100, 'n');
    const QByteArray longPass = QByteArray(95, 'p');
    // Both the empty row and the three-cell row are shorter than the header; the writer fills them
    // up to its five columns.
    TableRows rows{
        ServerColumns(), {longName, "1.2.3.4", "27960", "", longPass}, {}, {"B", "5.6.7.8", "1"}};
    ASSERT_TRUE(WriteServerTable(path, rows).ok());
    // The table keeps everything, and its empty row is a row of five quoted empties.
    TableReadResult table = ReadTableFile(path);
    ASSERT_TRUE(table.ok());
    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rows[1][0], longName);
    // Decrypts the password cells in place and returns the rows it could not read, none here. It
    // must run before the next check, since the table reader returns passwords as stored.
    EXPECT_EQ(UnprotectServerGrid(table.rows), QList<qsizetype>{});
    EXPECT_EQ(table.rows[1][4], longPass);
    EXPECT_EQ(table.rows[2], QByteArrayList(5, QByteArray()));
    // The quotes matter: a line holding only "" fields is a record, while a bare line end would be
    // skipped by the record reader.
    EXPECT_TRUE(ReadBytes(path).contains("\r\n\"\",\"\",\"\",\"\",\"\"\r\n"));

    // The record reader cuts to 80 (after unprotecting) and returns the
    // saved empty row as a server with an empty name.
    ServerListResult list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 3);
    EXPECT_EQ(list.servers[0].ServerName, longName.left(80));
    EXPECT_EQ(list.servers[0].RconPass, longPass.left(80));
    EXPECT_TRUE(list.servers[1].ServerName.isEmpty());
    EXPECT_EQ(list.servers[2].ServerName, "B");

    // Truly blank lines in the file are skipped by the record reader only.
    WriteBytes(path, "ServerName,IP,Port,ModPass,RconPass\r\n\r\nA,1,2,,\r\n\n\nB,3,4,,\r\n\r\n");
    list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[1].ServerName, "B");
    // The header, two servers and four blank lines make seven rows; a lone LF between CR LF lines
    // counts as a line end as well.
    EXPECT_EQ(ReadTableFile(path).rows.size(), 7);
}

TEST_F(TableFileTest, FirstServerLeavesEmptyFieldsEmpty)
{
    const QString path = dataFile(QStringLiteral("servers.db"));
    // The name needs quoting, and ModPass is empty to show how this writer treats an empty field.
    ServerRecord server{"My, \"best\" server", "10.0.0.1", "27960", "", "rc0n-pass", false, false};
    ASSERT_TRUE(WriteFirstServer(path, server).ok());
    const QByteArray bytes = ReadBytes(path);
    // Between 27960 and the protected password stands a bare empty field, where WriteTableFile
    // would put "". Only the otp1: prefix of the password is compared, as the text behind it is
    // the protected form.
    EXPECT_TRUE(bytes.startsWith("ServerName,IP,Port,ModPass,RconPass\r\n"
                                 "\"My, \"\"best\"\" server\",10.0.0.1,27960,,otp1:"))
        << Printable(bytes).toStdString();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One line end for the header and one for the single server.
    EXPECT_EQ(bytes.count("\r\n"), 2);

    const ServerListResult list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].ServerName, server.ServerName);
    EXPECT_TRUE(list.servers[0].ModPass.isEmpty());
    EXPECT_EQ(list.servers[0].RconPass, "rc0n-pass");
    EXPECT_FALSE(list.servers[0].passwordLost());

    TableReadResult table = ReadTableFile(path);
    // Turns the stored otp1: text back into the password, so that the row can be compared with
    // plain values.
    UnprotectServerGrid(table.rows);
    EXPECT_EQ(table.rows[1],
              (QByteArrayList{server.ServerName, "10.0.0.1", "27960", "", "rc0n-pass"}));

    // Replaces whatever was there.
    server.ServerName = "Other";
    ASSERT_TRUE(WriteFirstServer(path, server).ok());
    ASSERT_EQ(ReadServerList(path).servers.size(), 1);
    EXPECT_EQ(ReadServerList(path).servers[0].ServerName, "Other");
}

TEST_F(TableFileTest, FindServerTakesTheFirstExactMatch)
{
    // The addresses differ so that a result shows which record was found: the first of the two
    // Alphas, and alpha apart from both.
    const QList<ServerRecord> servers{{"Alpha", "1.1.1.1", "1", "", "", false, false},
                                      {"alpha", "2.2.2.2", "2", "", "", false, false},
                                      {"Alpha", "3.3.3.3", "3", "", "", false, false}};
    ASSERT_NE(FindServer(servers, "Alpha"), nullptr);
    EXPECT_EQ(FindServer(servers, "Alpha")->IP, "1.1.1.1");
    EXPECT_EQ(FindServer(servers, "alpha")->IP, "2.2.2.2");
    EXPECT_EQ(FindServer(servers, "ALPHA"), nullptr);
}

TEST_F(TableFileTest, MissingAndUnreadableFiles)
{
    const QString missing = dataFile(QStringLiteral("servers.db"));
    const ServerListResult list = ReadServerList(missing);
    // The record reader takes a missing file as an empty list without an error; the table reader,
    // further down, must report the same file as an error.
    EXPECT_TRUE(list.ok());
    EXPECT_TRUE(list.servers.isEmpty());

    // An existing file of zero bytes has no header line, and neither reader may treat that as a
    // fault.
    WriteBytes(missing, "");
    EXPECT_TRUE(ReadServerList(missing).ok());
    EXPECT_TRUE(ReadServerList(missing).servers.isEmpty());
    EXPECT_TRUE(ReadTableFile(missing).rows.isEmpty());
    QFile::remove(missing);

    const TableReadResult table = ReadTableFile(missing);
    EXPECT_FALSE(table.ok());
    EXPECT_TRUE(table.rows.isEmpty());
    EXPECT_TRUE(table.error.contains(QDir::toNativeSeparators(missing)))
        << table.error.toStdString();
    EXPECT_TRUE(table.error.contains(QStringLiteral("No such file"))) << table.error.toStdString();

    // A folder where the file should be cannot be read by either reader.
    const QString folder = dataFile(QStringLiteral("GearTypes.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(ReadTableFile(folder).ok());
    EXPECT_FALSE(ReadCommandList(folder).ok());
}

TEST_F(TableFileTest, FailedWritesKeepTheOldFile)
{
    // No data folder: nothing is created.
    const QString noFolder = m_root.filePath(QStringLiteral("nowhere/data/servers.db"));
    const WriteResult result = WriteTableFile(noFolder, {ServerColumns()});
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot create file \"")))
        << result.error.toStdString();
    // The writer must not create missing parent folders, so not even the topmost one may appear.
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("nowhere"))));

    // A parent that is a regular file fails for root too.
    const ServerRecord server{"S", "1.2.3.4", "27960", "m", "r", false, false};
    EXPECT_FALSE(WriteFirstServer(impossiblePath(QStringLiteral("servers.db")), server).ok());

    // A full disk in the middle of the write: the old file stays whole, and
    // no temporary file is left beside it.
    const QString path = dataFile(QStringLiteral("RconCmds.db"));
    const TableRows old{CommandColumns(), {"status", "Shows the players", "status"}};
    ASSERT_TRUE(WriteTableFile(path, old).ok());
    const QByteArray oldBytes = ReadBytes(path);
    // Each record takes about 50 bytes, so the 2000 come to roughly 100 KB, far past the 16 KB
    // limit below.
    TableRows big{CommandColumns()};
    for (int i = 0; i < 2000; ++i)
        big.append({"say", QByteArray(40, 'x'), QByteArray::number(i)});
    WriteResult failed;
    {
        // The limit ends with this block, so it covers only the one write; the later write of the
        // same rows must run without it. The result is declared outside to outlive the block.
        ot::test::ScopedFileSizeLimit limit(16 * 1024);
        failed = WriteTableFile(path, big);
    }
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.contains(QDir::toNativeSeparators(path)))
        << failed.error.toStdString();
    EXPECT_EQ(ReadBytes(path), oldBytes);
    // Entries lists hidden files too, so a temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(Entries(QFileInfo(path).path()), QStringList{QStringLiteral("RconCmds.db")});
    // And the same write goes through once there is room.
    EXPECT_TRUE(WriteTableFile(path, big).ok());
    EXPECT_EQ(ReadTableFile(path).rows, big);
}

TEST_F(TableFileTest, ReadOnlyFileIsNotReplaced)
{
    // Root is not held back by permission bits, so the write would succeed and the test would fail
    // for no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const QString path = dataFile(QStringLiteral("servers.db"));
    WriteBytes(path, "ServerName,IP,Port,ModPass,RconPass\r\n");
    // Only the file loses its write permission; its folder stays writable, so putting a new file
    // in its place by renaming would still work. The writer has to respect the file's own
    // permission.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_FALSE(WriteTableFile(path, {ServerColumns(), {"A"}}).ok());
    EXPECT_EQ(ReadBytes(path), "ServerName,IP,Port,ModPass,RconPass\r\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
