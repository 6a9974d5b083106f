// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing a portable program folder's files over into the installed
// program's folder, on real temporary folders.
#include "StorageTestSupport.h"

#include "storage/PortableImport.h"
#include "storage/Records.h"

#include <QFileInfo>

using namespace ot;
using namespace ot::test;

namespace {

// Each test lays out a source folder and a target folder under m_root, runs ImportProgramFolder
// with a scripted answer to its replace questions, then checks three things against each other:
// the lists in the result, the report text and the bytes on disk. The files are handled in a fixed
// order (servers, RconCmds, ModCmds, settings, history), and the expected lists built by Names
// rely on it, since lists compare by order as well as content. The fixture supplies both folders,
// a filled portable folder and a record of the questions asked.
QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QLatin1String(name));
    return list;
}

const QByteArray kServers = "ServerName,IP,Port,ModPass,RconPass\r\n";

class PortableImportTest : public StorageTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base one has to be called here, and
        // first: m_root is used right after it.
        StorageTest::SetUp();
        // mkpath also makes the portable folder itself. QFile makes no missing parent folders, so
        // these must stand before fillPortable writes into them.
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("portable/data")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("portable/Logs")));
    }

    QString portable() const { return m_root.filePath(QStringLiteral("portable")); }
    QString installed() const { return programFolder(); }
    // Joins with a forward slash, which Qt takes on every platform. Expected messages pass the
    // result through toNativeSeparators, because the import shows paths in native form.
    QString in(const QString& folder, const char* name) const
    {
        return folder + QLatin1Char('/') + QLatin1String(name);
    }

    // A portable folder as the portable program leaves it, its passwords
    // protected under the current key.
    void fillPortable()
    {
        // The record goes through WriteFirstServer rather than WriteBytes so that RconPass is
        // stored in protected form. Reading it back after the import then depends on the key as
        // well as on the copied bytes.
        ServerRecord first;
        first.ServerName = "EU One";
        first.IP = "127.0.0.1";
        first.Port = "27960";
        first.RconPass = "rc-secret";
        ASSERT_TRUE(WriteFirstServer(in(portable(), "data/servers.db"), first).ok());
        // Mode 0644, wider than the 0600 expected of the copy, so the test can tell a narrowed
        // file from one that merely kept its mode.
        QFile::setPermissions(in(portable(), "data/servers.db"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
        WriteBytes(in(portable(), "data/RconCmds.db"), "Command,Description,Example\r\nkick,,\r\n");
        WriteBytes(in(portable(), "data/ModCmds.db"), "Command,Description,Example\r\nmute,,\r\n");
        // This table and the log below are bait: the import must leave both behind, although they
        // sit in the same folders as files it could take.
        WriteBytes(in(portable(), "data/VoteTypes.db"), "shipped table\r\n");
        WriteBytes(in(portable(), "settings.ini"), "[General]\r\nStatus On Connect=1\r\n");
        QFile::setPermissions(in(portable(), "settings.ini"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
        WriteBytes(in(portable(), "history.txt"), "EU One\tkick 3\r\n");
        // Already 0600 here, unlike the two files above: for this one the test checks that copying
        // does not widen the rights.
        QFile::setPermissions(in(portable(), "history.txt"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        WriteBytes(in(portable(), "Logs/127.0.0.1_27960_2026-01-01.log"), "a console log\r\n");
    }

    QStringList asked;
    // The returned function owns its copy of the answers and takes one from the front per call,
    // which is why the lambda is mutable. Once they run out it answers no, so answer({}) refuses
    // every replacement. It writes to asked through this, so it must not outlive the fixture.
    ReplaceQuestion answer(QList<bool> answers)
    {
        return [this, answers](const QString& name) mutable {
            asked.append(name);
            return answers.isEmpty() ? false : answers.takeFirst();
        };
    }
};

TEST_F(PortableImportTest, CopiesTheUsersFilesAndNothingElse)
{
    fillPortable();
    // The installed program's first start seeded the shipped command lists;
    // one is the same as the portable one.
    WriteBytes(in(installed(), "data/RconCmds.db"), ReadBytes(in(portable(), "data/RconCmds.db")));

    // With no answers scripted, any question would be answered no and the file would land in kept.
    // The empty kept and asked lists below therefore show that new and identical files go through
    // without a question.
    const PortableImportResult result = ImportProgramFolder(portable(), installed(), answer({}));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.copied,
              Names({"data/servers.db", "data/ModCmds.db", "settings.ini", "history.txt"}));
    EXPECT_EQ(result.same, Names({"data/RconCmds.db"}));
    EXPECT_TRUE(result.kept.isEmpty());
    EXPECT_TRUE(asked.isEmpty()) << "nothing differed, so nothing was asked";
    for (const char* name :
         {"data/servers.db", "data/RconCmds.db", "data/ModCmds.db", "settings.ini", "history.txt"})
        EXPECT_EQ(ReadBytes(in(installed(), name)), ReadBytes(in(portable(), name))) << name;
    // The saved logs and the shipped tables stay behind.
    EXPECT_FALSE(QFileInfo::exists(in(installed(), "Logs")));
    EXPECT_FALSE(QFileInfo::exists(in(installed(), "data/VoteTypes.db")));
    // A history only its owner could read stays so; the server list and the
    // settings are made so, whatever rights they had in the old folder.
    for (const char* name : {"history.txt", "data/servers.db", "settings.ini"})
        EXPECT_EQ(ModeBits(in(installed(), name)), 0600) << name;

    // Same account: the passwords read back as they were.
    EXPECT_TRUE(result.passwordsToEnter.isEmpty());
    // The copied file still holds the protected value; it opens because the key store has not
    // changed since fillPortable.
    const ServerListResult list = ReadServerList(in(installed(), "data/servers.db"));
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].RconPass, "rc-secret");

    const QString report = result.report();
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Copied from %1 into %2: data/servers.db, "
                       "data/ModCmds.db, settings.ini, history.txt.")
            .arg(QDir::toNativeSeparators(portable()), QDir::toNativeSeparators(installed()))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Already the same: data/RconCmds.db.")));
    // The report mentions passwords only when some cannot be read, so the word must be absent
    // here.
    EXPECT_FALSE(report.contains(QStringLiteral("password")));
}

TEST_F(PortableImportTest, AFileAlreadyThereIsReplacedOnlyWhenTheUserSaysSo)
{
    fillPortable();
    // With the server list gone from the source, it has to turn up in missing, and the import must
    // go on with the other files.
    QFile::remove(in(portable(), "data/servers.db"));
    WriteBytes(in(installed(), "data/ModCmds.db"), "my own commands\r\n");
    WriteBytes(in(installed(), "settings.ini"), "[General]\r\nGame Exe Path=/mine\r\n");
    WriteBytes(in(installed(), "history.txt"), "my history\r\n");

    // Asked per file, in order: ModCmds (yes), settings (no), history (yes).
    const PortableImportResult result =
        ImportProgramFolder(portable(), installed(), answer({true, false, true}));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(asked, Names({"data/ModCmds.db", "settings.ini", "history.txt"}));
    // RconCmds.db comes first although it was never asked about: the installed folder has no such
    // file, so it is copied outright. ModCmds.db and history.txt follow on their yes answers.
    EXPECT_EQ(result.copied, Names({"data/RconCmds.db", "data/ModCmds.db", "history.txt"}));
    EXPECT_EQ(result.kept, Names({"settings.ini"}));
    EXPECT_EQ(result.missing, Names({"data/servers.db"}));
    EXPECT_EQ(ReadBytes(in(installed(), "data/ModCmds.db")),
              ReadBytes(in(portable(), "data/ModCmds.db")));
    // A no must leave the installed bytes untouched, not merge the two settings files.
    EXPECT_EQ(ReadBytes(in(installed(), "settings.ini")), "[General]\r\nGame Exe Path=/mine\r\n");
    EXPECT_EQ(ReadBytes(in(installed(), "history.txt")), "EU One\tkick 3\r\n");
    const QString report = result.report();
    EXPECT_TRUE(report.contains(QStringLiteral("Kept as they were: settings.ini.")));
    EXPECT_TRUE(report.contains(QStringLiteral("Not in that folder: data/servers.db.")));

    // The question names the file and both folders.
    EXPECT_EQ(
        ReplaceFileQuestion(QStringLiteral("settings.ini"), portable(), installed()),
        QStringLiteral("settings.ini already exists in %1.\nReplace it with the one from %2?")
            .arg(QDir::toNativeSeparators(installed()), QDir::toNativeSeparators(portable())));
}

TEST_F(PortableImportTest, PasswordsProtectedOnAnotherAccountAreNamed)
{
    // The portable program ran on another account: its key is not ours.
    WriteBytes(in(portable(), "data/servers.db"), kServers);
    // The first row is the header. The comma in "US, Two" checks that a server name survives the
    // quoting of the table and comes back whole in the list of names.
    TableRows rows = {{"ServerName", "IP", "Port", "ModPass", "RconPass"},
                      {"EU One", "127.0.0.1", "27960", "", "rc-secret"},
                      {"US, Two", "127.0.0.2", "27961", "mod-secret", "rc2"},
                      {"Plain", "127.0.0.3", "27962", "", "typed-by-hand"},
                      {"No passwords", "127.0.0.4", "27963", "", ""}};
    ASSERT_TRUE(WriteServerTable(in(portable(), "data/servers.db"), rows).ok());
    // Written by hand afterwards: a plain password reads on any account.
    QByteArray bytes = ReadBytes(in(portable(), "data/servers.db"));
    // WriteServerTable protected the password in the Plain row too, so that row has to be
    // replaced. indexOf gives -1 if the name is not found, and the assertion stops the test before
    // that is used as a length.
    const qsizetype plainRow = bytes.indexOf("Plain,");
    ASSERT_GT(plainRow, 0);
    // Cuts the last two rows and keeps the first two with their protected values; the lines added
    // next put the same rows back with the password in plain text.
    bytes.truncate(plainRow);
    bytes += "Plain,127.0.0.3,27962,,typed-by-hand\r\nNo passwords,127.0.0.4,27963,,\r\n";
    WriteBytes(in(portable(), "data/servers.db"), bytes);

    // Drops the key already loaded in this run. The store installed next belongs to another config
    // folder and does not hold the key the rows were protected with.
    PasswordProtection::reset();
    InstallFakeStore(m_root.filePath(QStringLiteral("this-account")));
    const PortableImportResult result = ImportProgramFolder(portable(), installed(), answer({}));
    ASSERT_TRUE(result.ok());
    // Only the two rows with protected values are named. Plain has a readable password and the
    // last row has none, so neither needs anything entered again.
    EXPECT_EQ(result.passwordsToEnter, QByteArrayList({"EU One", "US, Two"}));
    EXPECT_TRUE(result.report().contains(
        QStringLiteral("The saved passwords of \"EU One\", \"US, Two\" cannot be read by this user "
                       "account")))
        << result.report().toStdString();
    // The file is copied as it was: nothing protected is lost by the import.
    EXPECT_EQ(ReadBytes(in(installed(), "data/servers.db")), bytes);
}

TEST_F(PortableImportTest, WhatCannotBeImportedFromIsRefusedAndNothingIsWritten)
{
    fillPortable();
    WriteBytes(m_root.filePath(QStringLiteral("a-file")), "x");
    // A folder with an empty data folder inside: the right layout alone must not pass for a
    // portable folder when none of the five files is there.
    ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("empty/data")));
    struct Case
    {
        QString source;
        QString error;
    };
    const auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };
    // The third source reaches the installed folder by way of "/data/..", so comparing path text
    // would miss it; the expected error shows the resolved path.
    const Case cases[] = {
        {m_root.filePath(QStringLiteral("nowhere")),
         QStringLiteral("The folder %1 does not exist.")
             .arg(native(m_root.filePath(QStringLiteral("nowhere"))))},
        {m_root.filePath(QStringLiteral("a-file")),
         QStringLiteral("%1 is not a folder.")
             .arg(native(m_root.filePath(QStringLiteral("a-file"))))},
        {installed() + QStringLiteral("/data/.."),
         QStringLiteral("%1 is this program's own folder: there is nothing to import.")
             .arg(native(installed()))},
        {m_root.filePath(QStringLiteral("empty")),
         QStringLiteral("%1 is not a portable Ostrel Tarvex folder: it holds none of "
                        "data/servers.db, data/RconCmds.db, data/ModCmds.db, settings.ini, "
                        "history.txt.")
             .arg(native(m_root.filePath(QStringLiteral("empty"))))},
    };
    // All cases share one installed folder, so anything a refused import left behind would also
    // fail the cases after it.
    for (const Case& c : cases) {
        const PortableImportResult result = ImportProgramFolder(c.source, installed(), answer({}));
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.copied.isEmpty());
        EXPECT_EQ(result.report(), QStringLiteral("Nothing was imported. ") + c.error);
        EXPECT_TRUE(Entries(installed() + QStringLiteral("/data")).isEmpty());
        // The data folder is there before any import, so it is the one entry allowed.
        EXPECT_EQ(Entries(installed()), Names({"data"}));
    }
}

TEST_F(PortableImportTest, AFailedCopyStopsAndSaysWhereAndWhy)
{
    fillPortable();
    // A folder stands where the settings file goes (this stops root too).
    ASSERT_TRUE(QDir(installed()).mkpath(QStringLiteral("settings.ini")));
    // The single yes is for settings.ini, should the import ask about it: the copy must then fail
    // on the write itself and not because the user declined.
    const PortableImportResult result =
        ImportProgramFolder(portable(), installed(), answer({true}));
    EXPECT_EQ(result.copied, Names({"data/servers.db", "data/RconCmds.db", "data/ModCmds.db"}));
    // Only the start is compared, because the reason after the colon comes from the system and may
    // differ between platforms.
    EXPECT_TRUE(result.error.startsWith(
        QStringLiteral("%1 could not be written: ")
            .arg(QDir::toNativeSeparators(in(installed(), "settings.ini")))))
        << result.error.toStdString();
    // What came before stays; what comes after is not tried.
    EXPECT_TRUE(QFileInfo::exists(in(installed(), "data/servers.db")));
    EXPECT_FALSE(QFileInfo::exists(in(installed(), "history.txt")));
    // The leading line break shows that the failure follows other report text, unlike a refused
    // import, whose report opens with "Nothing was imported."
    EXPECT_TRUE(result.report().contains(QStringLiteral("\nThe import stopped: ") + result.error));
}

} // namespace
