// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a process on its first start: the wizard saves the
// first server and Continue starts a new copy, which must not be refused by
// the single-instance lock that the ending copy held.
#include "platform/SingleInstanceLock.h"
#include "storage/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace ot;
using ot::test::RunFor;
using ot::test::WaitUntil;

namespace {

class WizardRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        if (!QFileInfo(QStringLiteral("/proc/self/exe")).exists())
            GTEST_SKIP() << "needs /proc to find the restarted copy";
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
        // Every copy of this program folder's executable, the restarted one
        // included, which is no child of ours.
        for (const qint64 pid : copiesRunning())
            ::kill(pid_t(pid), SIGKILL);
        if (m_first && m_first->state() != QProcess::NotRunning) {
            m_first->kill();
            WaitUntil([this] { return m_first->state() == QProcess::NotRunning; }, 3000);
        }
        WaitUntil([this] { return copiesRunning().isEmpty(); }, 3000);
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    QString exePath() const { return m_dir.filePath(QStringLiteral("ostrel-tarvex")); }
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // The processes whose executable is the copy in our program folder.
    QList<qint64> copiesRunning() const
    {
        QList<qint64> pids;
        const QString exe = QFileInfo(exePath()).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
            if (!target.isEmpty() && target == exe)
                pids.append(pid);
        }
        return pids;
    }

    static QString readLog(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    std::unique_ptr<QProcess> m_first;
};

TEST_F(WizardRestartTest, ContinueStartsANewCopyThatIsNotRefused)
{
    // What the user does in the wizard, as the program's input script.
    QFile script(path("input.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("set SName_Edit First Server\n"
                 "set SIp_Edit 127.0.0.1\n"
                 "set SPort_Edit 27960\n"
                 "set RPass_Edit wizard-pass\n"
                 "click SaveNow_Btn\n"
                 "click Continue_Btn\n");
    script.close();

    m_first = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("OT_TEST_DIALOG_LOG"), path("dialogs.log"));
    env.insert(QStringLiteral("OT_TEST_INPUT"), path("input.txt"));
    m_first->setProcessEnvironment(env);
    m_first->start(exePath(), {});
    ASSERT_TRUE(m_first->waitForStarted(5000));
    const qint64 firstPid = m_first->processId();

    // The first copy saves the server; Continue follows within a step or two.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(path("data/servers.db")); }, 30000))
        << readLog(path("dialogs.log")).toStdString();
    // The new copy usually reaches the lock only after the old one has ended,
    // which would hide a lock still held at the restart. So the old copy is
    // frozen the moment the new one appears, and thawed once the new one has
    // had time to take the lock or be refused.
    bool frozen = false;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 10000) {
        const QList<qint64> pids = copiesRunning();
        if (std::any_of(pids.begin(), pids.end(), [&](qint64 pid) { return pid != firstPid; })) {
            frozen = ::kill(pid_t(firstPid), SIGSTOP) == 0;
            break;
        }
    }
    // Time enough for the new copy to pass its lock check, or to be refused.
    WaitUntil(
        [&] { return readLog(path("dialogs.log")).contains(QLatin1String("Already Running")); },
        2000);
    if (frozen)
        ::kill(pid_t(firstPid), SIGCONT);

    // The first copy ends.
    ASSERT_TRUE(WaitUntil([&] { return m_first->state() == QProcess::NotRunning; }, 30000))
        << readLog(path("dialogs.log")).toStdString();
    EXPECT_EQ(m_first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_first->exitCode(), 0);
    const QByteArray servers = [&] {
        QFile f(path("data/servers.db"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(servers.startsWith("ServerName,IP,Port,ModPass,RconPass\r\n"
                                   "First Server,127.0.0.1,27960,,otp1:"));
    EXPECT_FALSE(servers.contains("wizard-pass"));

    // The new copy runs and holds the lock; it was not refused.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QList<qint64> pids = copiesRunning();
            return !pids.isEmpty() && !pids.contains(firstPid);
        },
        10000));
    ASSERT_TRUE(WaitUntil(
        [] {
            SingleInstanceLock probe(QStringLiteral("ostrel_tarvex_mutex"));
            return !probe.tryAcquire();
        },
        10000));
    RunFor(1000);
    EXPECT_EQ(copiesRunning().size(), 1);
    EXPECT_FALSE(
        readLog(path("dialogs.log")).contains(QLatin1String("Application Already Running")));
    // The key stayed in the test's own folders.
    EXPECT_TRUE(QFile::exists(path("config/ostrel-tarvex/password.key")));
}

} // namespace
