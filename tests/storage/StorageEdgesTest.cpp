// SPDX-License-Identifier: GPL-3.0-or-later
// What the files must survive: line breaks in values, byte-order marks,
// records wider than their header, reordered password columns, passwords a
// run could not read, and a key file that cannot be opened.
#include "StorageTestSupport.h"

#include "storage/IniFile.h"
#include "storage/PasswordProtection.h"
#include "storage/Records.h"
#include "storage/TableFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <functional>
#include <sys/stat.h>
#include <vector>

using namespace ot;
using ot::test::ReadBytes;
using ot::test::WriteBytes;

namespace {

class StorageEdgesTest : public ot::test::StorageTest
{
protected:
    QString servers() const { return dataFile(QStringLiteral("servers.db")); }
    QString keyFile() const { return configFolder() + QStringLiteral("/password.key"); }
};

TEST_F(StorageEdgesTest, EveryWriterRefusesALineBreakAndKeepsTheOldFile)
{
    const QByteArray old = "Command,Description,Example\r\nstatus,Shows,status\r\n";
    const QString commands = dataFile(QStringLiteral("RconCmds.db"));
    struct Case
    {
        const char* what;
        TableRows rows;
        const char* where;
    };
    const QList<Case> cases{
        {"LF in a description",
         {CommandColumns(), {"kick", "one\ntwo", "kick 3"}},
         "record 1, column 2 (Description)"},
        {"CR at the end",
         {CommandColumns(), {"a", "b", "c"}, {"map\r", "", ""}},
         "record 2, column 1 (Command)"},
        {"CR LF in the header",
         {{"Command", "Desc\r\nription", "Example"}},
         "the header line, column 2"},
    };
    for (const Case& c : cases) {
        WriteBytes(commands, old);
        for (const WriteResult& result :
             {WriteTableFile(commands, c.rows), WriteCommandTable(commands, c.rows)}) {
            EXPECT_FALSE(result.ok()) << c.what;
            EXPECT_TRUE(result.error.contains(QLatin1String(c.where)))
                << c.what << ": " << result.error.toStdString();
        }
        EXPECT_EQ(ReadBytes(commands), old) << c.what;
    }

    // The wizard's writer: a name ending in CR would give a server without
    // address and a nameless one; a password would keep a hidden line end.
    WriteBytes(servers(), "untouched");
    for (const ServerRecord& record :
         {ServerRecord{"Name\r", "1.2.3.4", "27960", "", "pw", false, false},
          ServerRecord{"Name", "1.2.3.4", "27960", "", "pw\n", false, false}}) {
        EXPECT_FALSE(WriteFirstServer(servers(), record).ok());
        EXPECT_EQ(ReadBytes(servers()), "untouched");
    }
    EXPECT_FALSE(
        WriteServerTable(servers(), {ServerColumns(), {"A", "1.2.3.4", "1", "", "p\r"}}).ok());
    EXPECT_EQ(ReadBytes(servers()), "untouched");
}

TEST_F(StorageEdgesTest, AByteOrderMarkIsNotData)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    WriteBytes(servers(), bom + "ServerName,IP,Port\r\nAlpha,1.2.3.4,27960\r\n");
    const ServerListResult list = ReadServerList(servers());
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].ServerName, "Alpha");
    const TableReadResult grid = ReadTableFile(servers());
    EXPECT_EQ(grid.rows.value(0).value(0), "ServerName");

    // Written without one; a first value that begins with the mark keeps it.
    const TableRows marked{{bom + "x", "y"}, {"1", "2"}};
    ASSERT_TRUE(WriteTableFile(servers(), marked).ok());
    EXPECT_FALSE(ReadBytes(servers()).startsWith(bom));
    EXPECT_EQ(ReadTableFile(servers()).rows, marked);
    WriteBytes(servers(), bom + bom + "ServerName\r\nA\r\n");
    EXPECT_EQ(ReadServerList(servers()).servers.value(0).ServerName, "A");

    // settings.ini: the first section is found, and a write neither adds a
    // second one nor keeps the mark.
    const QString ini = dataFile(QStringLiteral("../settings.ini"));
    WriteBytes(ini, bom + "[General]\r\nReceive Timeout=2000 milliseconds\r\n");
    IniFile file(ini);
    EXPECT_EQ(file.readText("General", "Receive Timeout"), "2000 milliseconds");
    ASSERT_TRUE(file.writeText("General", "Status On Connect", "1").ok());
    EXPECT_EQ(ReadBytes(ini),
              "[General]\r\nReceive Timeout=2000 milliseconds\r\nStatus On Connect=1\r\n");
}

TEST_F(StorageEdgesTest, SavedFilesAlwaysReadBackThroughTheRecordReader)
{
    // An unquoted comma in a hand-written password made the record wider
    // than the header.
    WriteBytes(servers(), "ServerName,IP,Port,ModPass,RconPass\r\nA,1.2.3.4,1,,pass,word\r\n");
    TableRows rows = ReadTableFile(servers()).rows;
    ASSERT_EQ(rows[0].size(), 6);
    const QByteArray before = ReadBytes(servers());
    const WriteResult refused = WriteServerTable(servers(), rows);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(QStringLiteral("record 1 holds a value in column 6")))
        << refused.error.toStdString();
    EXPECT_EQ(ReadBytes(servers()), before);

    // Mended in the grid: the empty extra column is dropped on Save.
    rows[1][4] = "pass,word";
    rows[1][5].clear();
    ASSERT_TRUE(WriteServerTable(servers(), rows).ok());
    const ServerListResult list = ReadServerList(servers());
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    EXPECT_EQ(list.servers.value(0).RconPass, "pass,word");
    EXPECT_EQ(ReadTableFile(servers()).rows[0], ServerColumns());

    // A header name the reader does not know, with values under it.
    const WriteResult unknown =
        WriteCommandTable(dataFile(QStringLiteral("ModCmds.db")),
                          {{"Command", "Notes", "Example"}, {"kick", "x", "y"}});
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("column 2 (\"Notes\")")))
        << unknown.error.toStdString();
}

TEST_F(StorageEdgesTest, PasswordColumnsAreFoundByTheirHeaderNames)
{
    WriteBytes(servers(), "ServerName,RconPass,ModPass,IP,Port\r\nA,rc,md,10.0.0.1,27960\r\n");
    TableRows rows = ReadTableFile(servers()).rows;
    EXPECT_EQ(PasswordColumns(rows[0]), (QList<qsizetype>{1, 2}));
    UnprotectServerGrid(rows);
    ASSERT_TRUE(WriteServerTable(servers(), rows).ok());

    const TableRows stored = ReadTableFile(servers()).rows;
    EXPECT_EQ(stored[0], rows[0]); // the file's column order stays
    EXPECT_EQ(stored[1][3], "10.0.0.1");
    EXPECT_EQ(stored[1][4], "27960");
    EXPECT_TRUE(IsProtectedPassword(stored[1][1]));
    EXPECT_TRUE(IsProtectedPassword(stored[1][2]));
    const ServerListResult list = ReadServerList(servers());
    EXPECT_EQ(list.servers.value(0).IP, "10.0.0.1");
    EXPECT_EQ(list.servers.value(0).RconPass, "rc");
    EXPECT_EQ(list.servers.value(0).ModPass, "md");
}

TEST_F(StorageEdgesTest, ASaveWithoutTheKeyKeepsThePasswordsItCouldNotRead)
{
    // Saved under the right key...
    ASSERT_TRUE(WriteServerTable(servers(), {ServerColumns(),
                                             {"A", "1.2.3.4", "1", "mod-a", "rcon-a"},
                                             {"B", "5.6.7.8", "2", "", "rcon-b"}})
                    .ok());
    const TableRows original = ReadTableFile(servers()).rows;
    const auto rightKey = m_store->secrets;

    // ...then a run with another key: the cells read empty; one is retyped.
    m_store->secrets.clear();
    PasswordProtection::reset();
    TableRows rows = ReadTableFile(servers()).rows;
    QList<StoredCell> unreadable;
    EXPECT_EQ(UnprotectServerGrid(rows, &unreadable), (QList<qsizetype>{1, 2}));
    EXPECT_EQ(unreadable.size(), 3);
    EXPECT_TRUE(rows[1][4].isEmpty());
    rows[2][4] = "new-b";
    unreadable.removeIf([](const StoredCell& c) { return c.row == 2 && c.column == 4; });
    ASSERT_TRUE(WriteServerTable(servers(), rows, unreadable).ok());
    const TableRows saved = ReadTableFile(servers()).rows;
    EXPECT_EQ(saved[1][3], original[1][3]); // byte for byte
    EXPECT_EQ(saved[1][4], original[1][4]);

    // The right key is back: every password it protected is still there.
    m_store->secrets = rightKey;
    PasswordProtection::reset();
    const ServerListResult list = ReadServerList(servers());
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[0].ModPass, "mod-a");
    EXPECT_EQ(list.servers[0].RconPass, "rcon-a");
    EXPECT_TRUE(list.servers[1].rconPassLost); // retyped under the other key
}

TEST_F(StorageEdgesTest, AKeyFileIsNeverThrownAway)
{
    m_store->unavailable = true;
    // A key file that cannot be opened (a folder stands at its path): left
    // alone, and nothing is protected until it can be read.
    ASSERT_TRUE(QDir().mkpath(keyFile()));
    WriteBytes(keyFile() + QStringLiteral("/inside"), "mine");
    PasswordProtection::reset();
    QString error;
    EXPECT_FALSE(PasswordProtection::ensureKey(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    EXPECT_FALSE(ProtectPassword("secret", &error).has_value());
    EXPECT_TRUE(QFileInfo(keyFile()).isDir());
    EXPECT_EQ(ReadBytes(keyFile() + QStringLiteral("/inside")), "mine");

    // A file that is provably no key is moved aside, never deleted, and the
    // user is told where it went.
    ASSERT_TRUE(QDir(keyFile()).removeRecursively());
    WriteBytes(keyFile(), "not a key");
    PasswordProtection::reset();
    ASSERT_TRUE(PasswordProtection::ensureKey(&error)) << error.toStdString();
    const QStringList aside =
        QDir(configFolder()).entryList({QStringLiteral("password.key.not-a-key-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadBytes(configFolder() + QLatin1Char('/') + aside[0]), "not a key");
    EXPECT_TRUE(PasswordProtection::takeNotice().contains(aside[0]));
    EXPECT_EQ(ReadBytes(keyFile()).size(), 32);
}

} // namespace

// The server list (addresses, protected passwords) and the settings are the
// user's alone, as the history and the logs are: made so when written, and
// a file an earlier version left readable by everyone is tightened at its
// next write, keeping what it held. The command lists keep the usual rights.
TEST_F(StorageEdgesTest, TheServerListAndTheSettingsAreForTheirOwnerAlone)
{
    using ot::test::ModeBits;
    if (QSysInfo::productType() == QStringLiteral("windows"))
        GTEST_SKIP() << "on Windows the rights of the program folder decide";
    const QString ini = programFolder() + QStringLiteral("/settings.ini");
    const QString commands = dataFile(QStringLiteral("RconCmds.db"));
    ServerRecord record;
    record.ServerName = "EU One";
    record.IP = "127.0.0.1";
    record.Port = "27960";
    record.RconPass = "rc-secret";
    const TableRows grid{{"ServerName", "IP", "Port", "ModPass", "RconPass"},
                         {"EU Two", "127.0.0.2", "27961", "", "other-secret"}};

    // What a file holds, as its reader gives it back (a protected password
    // is written anew, with a new nonce, at every save).
    const auto serverPassword = [this] {
        const ServerListResult list = ReadServerList(servers());
        return list.servers.size() == 1 ? list.servers[0].RconPass : QByteArray("?");
    };
    const auto bytes = [](const QString& path) { return [path] { return ReadBytes(path); }; };
    struct Case
    {
        const char* what;
        QString path;
        std::function<bool()> write;
        std::function<QByteArray()> content;
        int mode;
    };
    const std::vector<Case> cases{
        {"the wizard's first server", servers(),
         [&] { return WriteFirstServer(servers(), record).ok(); }, serverPassword, 0600},
        {"the list window's servers Save", servers(),
         [&] { return WriteServerTable(servers(), grid).ok(); }, serverPassword, 0600},
        {"a setting", ini,
         [&] { return IniFile(ini).writeText("General", "Status On Connect", "1").ok(); },
         bytes(ini), 0600},
        {"the commands Save", commands,
         [&] {
             return WriteCommandTable(commands,
                                      {{"Command", "Description", "Example"}, {"kick", "", ""}})
                 .ok();
         },
         bytes(commands), 0644},
    };
    const mode_t old = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(c.path);
        ASSERT_TRUE(c.write());
        EXPECT_EQ(ModeBits(c.path), c.mode) << "made";
        ASSERT_EQ(::chmod(QFile::encodeName(c.path).constData(), 0644), 0);
        const QByteArray before = c.content();
        ASSERT_TRUE(c.write());
        EXPECT_EQ(ModeBits(c.path), c.mode) << "written again";
        EXPECT_EQ(c.content(), before);
    }
    ::umask(old);
    EXPECT_EQ(serverPassword(), "other-secret");
}
