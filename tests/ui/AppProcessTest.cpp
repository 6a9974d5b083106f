// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a process: one copy at a time, and the end of the
// program when a required file is missing.
#include "platform/SingleInstanceLock.h"
#include "storage/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace ot;
using ot::test::RunFor;
using ot::test::WaitUntil;

namespace {

const QString kRefusal = QStringLiteral(
    "Application Already Running\tOstrel Tarvex is already running. Please close the currently\\n"
    "running instance before opening another.");

// A program folder of its own (the executable and the shipped tables) and a
// private runtime folder, which is where the single-instance lock lives.
class AppProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OT_APP_PATH), exePath()));
        // A portable program folder, as the build makes one.
        QFile marker(m_dir.filePath(QLatin1String(ot::kPortableMarkerFile)));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        QFile::setPermissions(exePath(), QFile::permissions(exePath()) | QFile::ExeOwner);
        for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                            m_dir.filePath(QStringLiteral("data/")) + QLatin1String(table)));
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void TearDown() override
    {
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    QString exePath() const { return m_dir.filePath(QStringLiteral("ostrel-tarvex")); }

    QProcess* start(const QString& log)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("OT_TEST_DIALOG_LOG"), log);
        process->setProcessEnvironment(env);
        process->start(exePath(), {});
        EXPECT_TRUE(process->waitForStarted(5000));
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    QString logPath(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    static QString readLog(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    static bool ended(QProcess* p, int ms)
    {
        return WaitUntil([p] { return p->state() == QProcess::NotRunning; }, ms);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(AppProcessTest, SecondCopyIsRefusedAndTheFirstCarriesOn)
{
    {
        // Another copy holds the lock.
        SingleInstanceLock held(QStringLiteral("ostrel_tarvex_mutex"));
        ASSERT_TRUE(held.tryAcquire());
        QProcess* second = start(logPath("second.log"));
        ASSERT_TRUE(ended(second, 15000));
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_EQ(readLog(logPath("second.log")), kRefusal);
    }
    // Once the lock is free a copy starts and stays up.
    QProcess* third = start(logPath("third.log"));
    EXPECT_FALSE(ended(third, 1500));
    EXPECT_FALSE(
        readLog(logPath("third.log")).contains(QLatin1String("Application Already Running")));
    // ... and it is the one that now refuses others.
    QProcess* fourth = start(logPath("fourth.log"));
    ASSERT_TRUE(ended(fourth, 15000));
    EXPECT_EQ(readLog(logPath("fourth.log")), kRefusal);
    EXPECT_EQ(third->state(), QProcess::Running);
}

TEST_F(AppProcessTest, AKilledCopyLeavesNoLockBehind)
{
    QProcess* first = start(logPath("first.log"));
    EXPECT_FALSE(ended(first, 1500));
    first->kill(); // SIGKILL: no clean-up runs
    ASSERT_TRUE(ended(first, 5000));
    QProcess* next = start(logPath("next.log"));
    EXPECT_FALSE(ended(next, 1500));
    EXPECT_FALSE(
        readLog(logPath("next.log")).contains(QLatin1String("Application Already Running")));
}

TEST_F(AppProcessTest, MissingRequiredFileEndsTheProgramAndReleasesTheLock)
{
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("data/GearTypes.db"))));
    QProcess* app = start(logPath("missing.log"));
    ASSERT_TRUE(ended(app, 15000));
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_EQ(
        readLog(logPath("missing.log")),
        QStringLiteral("Ostrel Tarvex\tApplication execution has stoppped because one or more "
                       "required files\\nare missing. Please reinstall the application to "
                       "restore the missing files."));
    SingleInstanceLock after(QStringLiteral("ostrel_tarvex_mutex"));
    EXPECT_TRUE(after.tryAcquire());
}

} // namespace
