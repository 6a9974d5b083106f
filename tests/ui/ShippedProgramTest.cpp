// SPDX-License-Identifier: GPL-3.0-or-later
// The program as built for use, run as a process on a virtual X display and
// driven from outside with xdotool, as a user would: it has no test switches,
// so the environment variables of the test build change nothing.
#include "storage/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ot::test::WaitUntil;

namespace {

class ShippedProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed to drive the program from outside";
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(QStringLiteral(OT_APP_PATH), exePath()));
        // A portable program folder, as the build makes one.
        QFile marker(m_dir.filePath(QLatin1String(ot::kPortableMarkerFile)));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                            m_dir.filePath(QStringLiteral("data/")) + QLatin1String(table)));
        startDisplay();
    }

    void TearDown() override
    {
        for (QProcess* p : {&m_app, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    QString exePath() const { return m_dir.filePath(QStringLiteral("ostrel-tarvex")); }

    // A private X server; it names its display number once it is ready.
    void startDisplay()
    {
        m_server.start(m_xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-screen"), QStringLiteral("0"),
                                QStringLiteral("1024x768x24")});
        ASSERT_TRUE(m_server.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return m_server.canReadLine(); }, 15000));
        m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    // Runs xdotool on the test's display; its standard output, trimmed.
    QString xdotool(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(m_xdotool, args);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished(3000);
            return {};
        }
        return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
    }

    // The first window whose title is exactly `title`, or empty.
    QString windowTitled(const QString& title)
    {
        QString found;
        WaitUntil(
            [&] {
                found =
                    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                        .section(QLatin1Char('\n'), 0, 0);
                return !found.isEmpty();
            },
            20000);
        return found;
    }

    QTemporaryDir m_dir;
    QString m_xvfb;
    QString m_xdotool;
    QProcess m_server;
    QProcess m_app;
    QString m_display;
};

TEST_F(ShippedProgramTest, TestSwitchesChangeNothingAndTheUserAnswersTheBox)
{
    // A required table is missing: the program says so in a box and ends when
    // the box is confirmed. The test switches must neither answer that box
    // nor write what it shows into a file.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("data/GearTypes.db"))));
    const QString log = m_dir.filePath(QStringLiteral("dialogs.log"));
    const QString script = m_dir.filePath(QStringLiteral("input.txt"));
    QFile input(script);
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write("click Connect_Btn\n");
    input.close();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("OT_TEST_DIALOG_LOG"), log);
    env.insert(QStringLiteral("OT_TEST_INPUT"), script);
    m_app.setProcessEnvironment(env);
    m_app.start(exePath(), {});
    ASSERT_TRUE(m_app.waitForStarted(5000));

    // The box is on screen, under the application title, and the program waits.
    const QString box = windowTitled(QStringLiteral("Ostrel Tarvex"));
    ASSERT_FALSE(box.isEmpty()) << "no message box appeared";
    EXPECT_EQ(m_app.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(log));

    // Confirming it from the keyboard ends the program.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return m_app.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(log));
}

TEST(ShippedProgramFileTest, CarriesNoTestSwitches)
{
    QFile exe(QStringLiteral(OT_APP_PATH));
    ASSERT_TRUE(exe.open(QIODevice::ReadOnly));
    const QByteArray bytes = exe.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("OT_TEST_DIALOG_LOG"));
    EXPECT_FALSE(bytes.contains("OT_TEST_INPUT"));
}

} // namespace
