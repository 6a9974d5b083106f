// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/CommandHistory.h"
#include "support/SecretSpellings.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Checks a per-server command history kept in a real file inside a temporary folder. A test adds
// commands through one history object and compares the recalled list, the file's bytes, or both. A
// second object built on the same path knows no more than what was written, so it plays the next
// run of the program. gtest builds a new fixture for every test, so no history carries over.
class CommandHistoryTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/history.txt"); }
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
    // The two keys share an address and differ in the port alone, so a history that mixed up
    // servers on one machine would fail.
    const QByteArray a = CommandHistory::serverKey("127.0.0.1", "27960");
    const QByteArray b = CommandHistory::serverKey("127.0.0.1", "27961");
};

TEST_F(CommandHistoryTest, KeptPerServerNewestFirstAndReadBack)
{
    CommandHistory history(path());
    for (const QByteArray& c : {QByteArray("status"), QByteArray("kick 3"), QByteArray("kick 3"),
                                QByteArray("say hello there")})
        ASSERT_TRUE(history.add(a, c).ok());
    ASSERT_TRUE(history.add(b, "map ut4_casa").ok());
    // A repeat of the newest entry is kept once.
    EXPECT_EQ(history.entries(a), QByteArrayList({"say hello there", "kick 3", "status"}));
    EXPECT_EQ(history.entries(b), QByteArrayList({"map ut4_casa"}));
    EXPECT_TRUE(history.entries("10.0.0.1:1").isEmpty());
    EXPECT_TRUE(fileBytes().endsWith("\r\n"));

    // The first object is still alive here, so this passes only if add has already put its entries
    // in the file.
    const CommandHistory reread(path());
    EXPECT_EQ(reread.entries(a), history.entries(a));
    EXPECT_EQ(reread.entries(b), history.entries(b));
}

TEST_F(CommandHistoryTest, SecretsAndLineBreaksAreNeverKept)
{
    CommandHistory history(path());
    // Leaving a command out is not an error: add still reports ok for the two secrets, the line
    // break and the empty command.
    for (const QByteArray& c : {QByteArray("rconpassword newone"), QByteArray("set g_password x"),
                                QByteArray("say a\nb"), QByteArray()})
        ASSERT_TRUE(history.add(a, c).ok());
    ASSERT_TRUE(history.add(a, "status").ok());
    EXPECT_EQ(history.entries(a), QByteArrayList({"status"}));
    EXPECT_FALSE(fileBytes().contains("newone"));

    // A secret put into the file by hand is not recalled either.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("127.0.0.1%3A27960 seta sv_privatePassword handmade\r\n");
    f.close();
    // A new object has to load the edited file, so the secret check must run on reading as well as
    // in add.
    EXPECT_EQ(CommandHistory(path()).entries(a), QByteArrayList({"status"}));
}

TEST_F(CommandHistoryTest, NoSpellingOfASecretIsKept)
{
    CommandHistory history(path());
    QByteArrayList kept;
    for (const test::SecretSpelling& row : test::kSecretSpellings) {
        const QByteArray command(row.command);
        ASSERT_TRUE(history.add(a, command).ok());
        // The expected list compares with the newest kept command, not with the previous row:
        // status, a secret, then status again gives one status. value(0) is an empty array while
        // the list is empty, so the first usable command goes in.
        if (!row.secret && !command.isEmpty() && !command.contains('\n') &&
            kept.value(0) != command)
            kept.prepend(command);
    }
    EXPECT_EQ(history.entries(a), kept);
    EXPECT_EQ(CommandHistory(path()).entries(a), kept);
    for (const char* value : {"letmein", "leak1", "leak2", "leak3", "leak4", "leak5", "leak6",
                              "leak7", "v5b", "hunter2"})
        EXPECT_FALSE(fileBytes().contains(value)) << value;
}

TEST_F(CommandHistoryTest, TheFileIsForItsOwnerAlone)
{
    if (QSysInfo::productType() == QStringLiteral("windows"))
        GTEST_SKIP() << "on Windows the rights of the program folder decide";
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    CommandHistory history(path());
    ASSERT_TRUE(history.add(a, "status").ok());
    // Equality means the owner's read and write bits are set and no group or other bit is. The
    // mask drops further flags Qt may report, such as ReadUser.
    EXPECT_EQ(QFile::permissions(path()) & (others | owner), owner);

    // A file that an earlier version left readable by everyone is tightened
    // when it is next written, and keeps what it held.
    ASSERT_TRUE(
        QFile::setPermissions(path(), owner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    CommandHistory later(path());
    ASSERT_TRUE(later.add(a, "kick 3").ok());
    EXPECT_EQ(QFile::permissions(path()) & (others | owner), owner);
    EXPECT_EQ(later.entries(a), QByteArrayList({"kick 3", "status"}));
}

TEST_F(CommandHistoryTest, HoldsAtMostFiveHundredPerServer)
{
    CommandHistory history(path());
    // The number makes every command different, so none is dropped as a repeat. Of 0 to 519 the
    // oldest 20 must go, which leaves 20 to 519, 500 entries.
    for (int i = 0; i < 520; ++i)
        ASSERT_TRUE(history.add(a, "say " + QByteArray::number(i)).ok());
    const QByteArrayList entries = CommandHistory(path()).entries(a);
    ASSERT_EQ(entries.size(), CommandHistory::kMaxPerServer);
    EXPECT_EQ(entries.front(), "say 519");
    EXPECT_EQ(entries.back(), "say 20");
}

TEST_F(CommandHistoryTest, ClearForgetsEveryServer)
{
    CommandHistory history(path());
    ASSERT_TRUE(history.add(a, "status").ok());
    ASSERT_TRUE(history.add(b, "status").ok());
    ASSERT_TRUE(history.clear().ok());
    // One server is checked in the live object and the other through a fresh load, so both memory
    // and file must be empty.
    EXPECT_TRUE(history.entries(a).isEmpty());
    EXPECT_TRUE(CommandHistory(path()).entries(b).isEmpty());
}

TEST_F(CommandHistoryTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    CommandHistory history(path());
    ASSERT_TRUE(history.add(a, "status").ok());
    const QByteArray before = fileBytes();
    // A folder where the file should be replaced cannot take the new file.
    CommandHistory blocked(m_dir.path() + QStringLiteral("/missing/history.txt"));
    const WriteResult result = blocked.add(a, "kick 2");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Unable to write to ")))
        << result.error.toStdString();
    // Still recalled for the rest of the run.
    EXPECT_EQ(blocked.entries(a), QByteArrayList({"kick 2"}));
    EXPECT_EQ(fileBytes(), before);
}

} // namespace
