// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/SessionLog.h"
#include "protocol/Packets.h"
#include "protocol/ReplyText.h"
#include "storage/LogFile.h"
#include "storage/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace ot;

namespace {

// Checks the log files that SessionLog writes, by comparing their raw bytes, names and
// permissions. The fixture points the program folder at a temporary directory, so paths from
// SessionLog::filePath() lead there; tests then build exchanges, write them with a fixed time and
// read the file back. The program folder and the log write function are shared state outside the
// fixture, which is why TearDown() resets both. Whether a server heading is written depends on
// what the same SessionLog object wrote before, so the order of calls within a test matters.
class SessionLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetProgramFolder(m_dir.path());
    }
    // Runs even after a failed ASSERT has ended the test early, so neither a replaced write
    // function nor the path of a deleted directory reaches the next test.
    void TearDown() override
    {
        detail::SetLogWriteFunction({});
        SetProgramFolder(QString());
    }

    // Sets the outcome by hand instead of judging the reply: an empty answer means that nothing
    // came back, anything else is complete. An answer of "\n" is therefore a complete reply with
    // blank text.
    static CommandExchange Exchange(const QByteArray& command, const QByteArray& answer,
                                    const QByteArray& port = "27960")
    {
        CommandExchange e;
        e.command = command;
        e.ip = "127.0.0.1";
        e.port = port;
        e.reply = answer.isEmpty() ? QByteArray() : kPrintAnswerPrefix + '\n' + answer;
        e.outcome = answer.isEmpty() ? ReplyOutcome::Empty : ReplyOutcome::Complete;
        return e;
    }
    // Opens the file without text translation so that CRLF line ends can be checked byte by byte.
    // A file that cannot be opened reads as empty, which fails the comparisons for expected
    // content.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    const QDateTime m_when{QDate(2024, 5, 1), QTime(12, 30, 15)};
};

TEST_F(SessionLogTest, RecordsGoToOneFilePerServerAndDayWithoutSecrets)
{
    SessionLog log;
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("status", "map: ut4_casa\n"), m_when).ok());
    // Succeeds without leaving a record: the expected text below goes straight from status to
    // cvarlist.
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("rconpassword newpass", "\n"), m_when).ok());
    ASSERT_TRUE(log.writeExchange(
                       "Sim", Exchange("cvarlist", "S A sv_privatePassword \"hush^7\"\n"), m_when)
                    .ok());
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("kick 3", ""), m_when).ok());

    const QString path = SessionLog::filePath("127.0.0.1", "27960", m_when.date());
    EXPECT_EQ(path, m_dir.path() + QStringLiteral("/Logs/127.0.0.1_27960_2024-05-01.log"));
    const QByteArray text = Read(path);
    const QByteArray status = "Command: status - " + TimestampText(m_when).toLatin1();
    const QByteArray cvarlist = "Command: cvarlist - " + TimestampText(m_when).toLatin1();
    // Comparing the whole file also fixes the layout: one heading at the top, CRLF line ends
    // although the answers use LF, and an empty line after each record. The private password's
    // value is masked while its name stays, and the unanswered kick appears as the error line
    // alone.
    EXPECT_EQ(text, "Server: Sim (127.0.0.1:27960)\r\n" + status + "\r\nmap: ut4_casa\r\n\r\n" +
                        cvarlist +
                        "\r\nS A sv_privatePassword ********\r\n\r\n"
                        "Error receiving information from server 127.0.0.1:27960 please try "
                        "again.\r\n\r\n");
    EXPECT_FALSE(text.contains("newpass"));
    EXPECT_FALSE(text.contains("hush"));
}

TEST_F(SessionLogTest, AnotherServerOrDayStartsItsOwnFileWithAHeading)
{
    SessionLog log;
    ASSERT_TRUE(log.writeExchange("One", Exchange("status", "a\n"), m_when).ok());
    ASSERT_TRUE(log.writeExchange("Two", Exchange("status", "b\n", "27961"), m_when).ok());
    ASSERT_TRUE(log.writeExchange("One", Exchange("status", "c\n"), m_when).ok());
    ASSERT_TRUE(log.writeExchange("One", Exchange("status", "d\n"), m_when.addDays(1)).ok());

    const QByteArray one = Read(SessionLog::filePath("127.0.0.1", "27960", m_when.date()));
    // The heading appears twice because the log went to the other server's file in between: once
    // before "a", and again when it returns to write "c".
    EXPECT_EQ(one.count("Server: One (127.0.0.1:27960)\r\n"), 2);
    // The line breaks around the letter make sure that a whole line is matched, not a letter
    // inside another word.
    EXPECT_TRUE(one.contains("\r\na\r\n") && one.contains("\r\nc\r\n"));
    EXPECT_FALSE(one.contains("\r\nb\r\n"));
    const QByteArray two = Read(SessionLog::filePath("127.0.0.1", "27961", m_when.date()));
    EXPECT_TRUE(two.startsWith("Server: Two (127.0.0.1:27961)\r\n"));
    const QByteArray next =
        Read(SessionLog::filePath("127.0.0.1", "27960", m_when.date().addDays(1)));
    EXPECT_TRUE(next.startsWith("Server: One (127.0.0.1:27960)\r\n"));
    EXPECT_TRUE(next.contains("\r\nd\r\n"));
}

TEST_F(SessionLogTest, FileNamesHoldOnlyPlainCharacters)
{
    // Slashes and spaces turn into underscores while dots stay. With no separator left, "../x"
    // becomes ".._x" and the file remains directly in Logs.
    EXPECT_EQ(SessionLog::filePath("../x", " 27 960/", QDate(2024, 1, 2)),
              m_dir.path() + QStringLiteral("/Logs/.._x__27_960__2024-01-02.log"));
}

TEST_F(SessionLogTest, LogsAreForTheirOwnerAlone)
{
    if (QSysInfo::productType() == QStringLiteral("windows"))
        GTEST_SKIP() << "on Windows the rights of the program folder decide";
    using P = QFileDevice;
    // Used below as part of a mask with the owner's rights. The mask drops the further user bits
    // that Qt reports, yet still shows rights that should be absent, such as execute on the file.
    const P::Permissions others =
        P::ReadGroup | P::WriteGroup | P::ExeGroup | P::ReadOther | P::WriteOther | P::ExeOther;
    const P::Permissions file = P::ReadOwner | P::WriteOwner;
    const P::Permissions folder = file | P::ExeOwner;
    const QString logs = m_dir.path() + QStringLiteral("/Logs");
    const QString path = SessionLog::filePath("127.0.0.1", "27960", m_when.date());

    SessionLog log;
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("status", "a\n"), m_when).ok());
    EXPECT_EQ(QFile::permissions(logs) & (others | folder), folder);
    EXPECT_EQ(QFile::permissions(path) & (others | folder), file);

    // What an earlier version left open to everyone is tightened at the next
    // record.
    ASSERT_TRUE(QFile::setPermissions(logs, folder | P::ReadGroup | P::ExeGroup | P::ReadOther |
                                                P::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(path, file | P::ReadGroup | P::ReadOther));
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("status", "b\n"), m_when).ok());
    EXPECT_EQ(QFile::permissions(logs) & (others | folder), folder);
    EXPECT_EQ(QFile::permissions(path) & (others | folder), file);
    // Both records are present, so the rights were changed on the existing file and its content
    // was kept.
    EXPECT_TRUE(Read(path).contains("\r\na\r\n") && Read(path).contains("\r\nb\r\n"));
}

// A disk that takes the first bytes of a record and then fills up, as a real
// one does: a short write, then ENOSPC.
TEST_F(SessionLogTest, ARecordCutByAFullDiskIsReportedAndTheNextStartsOnItsOwnLine)
{
    SessionLog log;
    ASSERT_TRUE(log.writeExchange("Sim", Exchange("status", "a\n"), m_when).ok());
    const QString path = SessionLog::filePath("127.0.0.1", "27960", m_when.date());
    const QByteArray before = Read(path);

    // Enough for exactly "Command: cva", which cuts the record in the middle of the command name.
    qint64 room = 12;
    // The first call takes 12 bytes and reports a short write; the next finds no room and fails.
    // The writer must therefore go on with the remainder after a short write to learn the cause.
    // errno is set before returning because the expected message contains its text.
    detail::SetLogWriteFunction([&room](QFile& file, const char* data, qint64 size) -> qint64 {
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const qint64 written = file.write(data, std::min(size, room));
        room -= written;
        return written;
    });
    const WriteResult cut = log.writeExchange("Sim", Exchange("cvarlist", "long\n"), m_when);
    // Restores normal writing before the next record; with room at 0 that one would fail as well.
    detail::SetLogWriteFunction({});
    EXPECT_EQ(cut.error, QStringLiteral("Unable to write to %1: No space left on device")
                             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));

    ASSERT_TRUE(log.writeExchange("Sim", Exchange("status", "b\n"), m_when).ok());
    const QByteArray stamp = TimestampText(m_when).toLatin1();
    // The cut line is ended first, then the heading is repeated although server and day are the
    // same, and the new record follows in full. The broken record stays in the file as it was cut.
    EXPECT_EQ(Read(path), before + "Command: cva" + "\r\nServer: Sim (127.0.0.1:27960)\r\n" +
                              "Command: status - " + stamp + "\r\nb\r\n\r\n");
}

} // namespace
