// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of a sent command: the command history and the session log,
// each as the settings say, never a command that carries a secret.
#include "console/SentCommandRecorder.h"
#include "protocol/Packets.h"
#include "storage/CommandHistory.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;

namespace {

class SentCommandRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetProgramFolder(m_dir.path());
    }
    void TearDown() override { SetProgramFolder(QString()); }

    static CommandExchange Exchange(const QByteArray& command)
    {
        CommandExchange e;
        e.command = command;
        e.ip = "127.0.0.1";
        e.port = "27960";
        e.reply = kPrintAnswerPrefix + QByteArray("\nok\n");
        e.outcome = ReplyOutcome::Complete;
        return e;
    }
    QByteArray logText() const
    {
        QFile f(SessionLog::filePath("127.0.0.1", "27960", QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(SentCommandRecorderTest, KeepsWhatTheSettingsSayAndNoSecret)
{
    struct Case
    {
        QByteArray command;
        bool history;
        bool log;
        bool kept;   // in the command history afterwards
        bool logged; // in the session log afterwards
    };
    const Case cases[] = {
        {"say one", true, true, true, true},
        {"say two", false, true, false, true},
        {"say three", true, false, true, false},
        {"rconpassword hush", true, true, false, false},
        {"set g_password \"hush\"", true, true, false, false},
    };
    CommandHistory history(m_dir.path() + QStringLiteral("/history.txt"));
    ProgramSettings settings;
    SentCommandRecorder recorder(history, settings);
    const QByteArray key = CommandHistory::serverKey("127.0.0.1", "27960");
    for (const Case& c : cases) {
        settings.commandHistory = c.history;
        settings.sessionLog = c.log;
        EXPECT_TRUE(recorder.record("Sim", Exchange(c.command)).isEmpty()) << c.command.data();
        EXPECT_EQ(history.entries(key).contains(c.command), c.kept) << c.command.data();
        EXPECT_EQ(logText().contains(c.command), c.logged) << c.command.data();
    }
    EXPECT_FALSE(logText().contains("hush"));
}

// A store that cannot be written is said, with its cause; the other is
// still written.
TEST_F(SentCommandRecorderTest, AFailedWriteIsSaidAndTheOtherRecordStillMade)
{
    const QString folder = m_dir.path() + QStringLiteral("/history.txt");
    ASSERT_TRUE(QDir().mkpath(folder)); // a folder where the file should be
    CommandHistory history(folder);
    ProgramSettings settings;
    SentCommandRecorder recorder(history, settings);
    const QString failure = recorder.record("Sim", Exchange("say hello"));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("The command history could not be saved.\n")))
        << failure.toStdString();
    EXPECT_GT(failure.size(), QStringLiteral("The command history could not be saved.\n").size());
    EXPECT_TRUE(logText().contains("say hello"));
}

} // namespace
