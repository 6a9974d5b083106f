// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program as a process: one copy at a time, and the end of the
// program when a required file is missing.
#include "platform/SingleInstanceChannel.h"
#include "platform/SingleInstanceLock.h"
#include "storage/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace ot;
using ot::test::RunFor;
using ot::test::WaitUntil;

namespace {

// One dialog as it stands in the log: title, a tab, then the text. Line breaks inside the text are
// written as a backslash and an n, so each dialog stays on one line.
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
        // ASSERT ends SetUp at the first failure, since nothing further can work without the two
        // folders.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OT_APP_PATH), exePath()));
        // A portable program folder, as the build makes one.
        QFile marker(m_dir.filePath(QLatin1String(ot::kPortableMarkerFile)));
        // Opening for writing is enough to create the file. It stays empty; its presence is what
        // counts.
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        // The copy must be executable by its owner, or start() could not launch it.
        QFile::setPermissions(exePath(), QFile::permissions(exePath()) | QFile::ExeOwner);
        // All four tables are put in place, so a test that wants one missing has to remove it
        // itself.
        for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                            m_dir.filePath(QStringLiteral("data/")) + QLatin1String(table)));
        // The variable is changed in the test process too, because some tests take the lock
        // themselves. They must look in the same folder as the copies, which get it through
        // start().
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void TearDown() override
    {
        // Copies still running are killed here, while the temporary folders they work in exist.
        // Tests can therefore leave a program running at their end.
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    QString exePath() const { return m_dir.filePath(QStringLiteral("ostrel-tarvex")); }

    // The program as the package lays it out: no marker beside the
    // executable, the shipped tables in the share folder, the user's files in
    // the data folder of the test's home.
    QString installedExe()
    {
        // EXPECT is used in this method because ASSERT returns without a value, which a function
        // with a result does not allow. A failed step marks the test as failed but still yields a
        // path.
        const QString bin = m_dir.filePath(QStringLiteral("usr/bin"));
        const QString shipped = m_dir.filePath(QStringLiteral("usr/share/ostrel-tarvex/data"));
        EXPECT_TRUE(QDir().mkpath(bin));
        EXPECT_TRUE(QDir().mkpath(shipped));
        const QString exe = bin + QStringLiteral("/ostrel-tarvex");
        EXPECT_TRUE(QFile::copy(exePath(), exe));
        for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                                    shipped + QLatin1Char('/') + QLatin1String(table)));
        return exe;
    }
    // Only names the path, which start() hands over as XDG_DATA_HOME. A test that needs the folder
    // beforehand creates it.
    QString dataHome() const { return m_dir.filePath(QStringLiteral("home-data")); }
    QString userFolder() const { return dataHome() + QStringLiteral("/ostrel-tarvex"); }

    QProcess* start(const QString& log, const QStringList& args = {}, const QString& exe = {},
                    const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("OT_TEST_DIALOG_LOG"), log);
        if (adjust)
            adjust(env);
        process->setProcessEnvironment(env);
        process->start(exe.isEmpty() ? exePath() : exe, args);
        EXPECT_TRUE(process->waitForStarted(5000));
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    QString logPath(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A file that cannot be opened reads as empty text, so a test can poll the log before the
    // program has created it. Trimming drops the line end after the last dialog, which the exact
    // comparisons need.
    static QString readLog(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // Gives false when the process still runs after `ms` milliseconds. Tests use this both ways: a
    // long limit to wait for an end, and a false result after 1500 to show that a copy stays up.
    static bool ended(QProcess* p, int ms)
    {
        return WaitUntil([p] { return p->state() == QProcess::NotRunning; }, ms);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    // Declared after the folders and so destroyed before them: no process object outlives the
    // folder its program was started from.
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
    // ... and it is the one that now holds others off: they bring it
    // forward and end, without a box.
    QProcess* fourth = start(logPath("fourth.log"));
    ASSERT_TRUE(ended(fourth, 15000));
    EXPECT_EQ(fourth->exitCode(), 0);
    EXPECT_EQ(readLog(logPath("fourth.log")), QString());
    EXPECT_EQ(third->state(), QProcess::Running);
}

TEST_F(AppProcessTest, AKilledCopyLeavesNoLockBehind)
{
    QProcess* first = start(logPath("first.log"));
    EXPECT_FALSE(ended(first, 1500));
    first->kill(); // SIGKILL: no clean-up runs
    // The next copy may start only when the killed one is really gone, otherwise it could still
    // find the lock held.
    ASSERT_TRUE(ended(first, 5000));
    QProcess* next = start(logPath("next.log"));
    EXPECT_FALSE(ended(next, 1500));
    EXPECT_FALSE(
        readLog(logPath("next.log")).contains(QLatin1String("Application Already Running")));
}

TEST_F(AppProcessTest, MissingRequiredFileEndsTheProgramAndReleasesTheLock)
{
    // One missing table of the four is enough. The other three stay in place, so the message is
    // due to this file alone.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("data/GearTypes.db"))));
    QProcess* app = start(logPath("missing.log"));
    ASSERT_TRUE(ended(app, 15000));
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_EQ(
        readLog(logPath("missing.log")),
        QStringLiteral("Ostrel Tarvex\tApplication execution has stoppped because one or more "
                       "required files\\nare missing. Please reinstall the application to "
                       "restore the missing files."));
    // The test takes the lock under the same name as the program. This comes after the process has
    // ended, so success shows that nothing was left behind.
    SingleInstanceLock after(QStringLiteral("ostrel_tarvex_mutex"));
    EXPECT_TRUE(after.tryAcquire());
}

TEST_F(AppProcessTest, AUserFolderThatCannotBeMadeIsSaidAsItIs)
{
    // A file stands where the installed program's folder must be made: this
    // stops root too, which a read-only folder would not.
    const QString exe = installedExe();
    // The parent folder is made properly, so the only obstacle is the file put in place of the
    // last folder in the path.
    ASSERT_TRUE(QDir().mkpath(dataHome()));
    QFile blocker(userFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess* app = start(logPath("folder.log"), {}, exe);
    ASSERT_TRUE(ended(app, 15000));
    // Unlike the refused second copy and the missing table, which end with 0, this end is reported
    // as a failure.
    EXPECT_NE(app->exitCode(), 0);
    // One box: where, the system's reason and what it means; no talk of
    // missing files or reinstalling, which would not help.
    EXPECT_EQ(readLog(logPath("folder.log")),
              QStringLiteral("Ostrel Tarvex\tOstrel Tarvex cannot keep its files in the folder "
                             "%1: Not a directory.\\n\\nThe program cannot keep servers or "
                             "settings there, so it cannot start. Make the folder writable for "
                             "your user account, or move away what is in its way, and start the "
                             "program again.")
                  .arg(QDir::toNativeSeparators(userFolder())));
    SingleInstanceLock after(QStringLiteral("ostrel_tarvex_mutex"));
    EXPECT_TRUE(after.tryAcquire());
}

TEST_F(AppProcessTest, ImportFromCopiesAPortableFolderIntoTheUserFolder)
{
    const QString exe = installedExe();
    // The portable program's folder, its first server's password protected
    // on another account (a key this account does not have).
    const QString portable = m_dir.filePath(QStringLiteral("OldPortable"));
    ASSERT_TRUE(QDir().mkpath(portable + QStringLiteral("/data")));
    ASSERT_TRUE(QDir().mkpath(portable + QStringLiteral("/Logs")));
    const QByteArray servers =
        "ServerName,IP,Port,ModPass,RconPass\r\nFar Away,127.0.0.1,27960,,otp1:" +
        QByteArray(40, 'k').toBase64() + "\r\nTyped,127.0.0.2,27961,,plain-pw\r\n";
    const std::pair<const char*, QByteArray> files[] = {
        {"data/servers.db", servers},
        {"data/RconCmds.db", "Command,Description,Example\r\nmy-own,,\r\n"},
        {"settings.ini", "[General]\r\nStatus On Connect=1\r\n"},
        {"history.txt", "Typed\tstatus\r\n"},
        {"Logs/old.log", "a log\r\n"},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(portable + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The dialogs of a test build answer No: the seeded rcon list stays.
    const QString log = logPath("import.log");
    QProcess* app = start(log, {QStringLiteral("--import-from"), portable}, exe);
    ASSERT_TRUE(
        WaitUntil([&] { return readLog(log).contains(QLatin1String("Copied from")); }, 15000))
        << readLog(log).toStdString();
    const QStringList lines = readLog(log).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0],
              QStringLiteral("Replace File\tdata/RconCmds.db already exists in %1.\\n"
                             "Replace it with the one from %2?")
                  .arg(QDir::toNativeSeparators(userFolder()), QDir::toNativeSeparators(portable)));
    EXPECT_EQ(lines[1],
              QStringLiteral("Ostrel Tarvex\tCopied from %1 into %2: data/servers.db, "
                             "settings.ini, history.txt.\\nKept as they were: data/RconCmds.db."
                             "\\nNot in that folder: data/ModCmds.db.\\n\\nThe saved "
                             "passwords of \"Far Away\" cannot be read by this user account (they "
                             "were protected on another account or computer). Please enter them "
                             "again in the server list.")
                  .arg(QDir::toNativeSeparators(portable), QDir::toNativeSeparators(userFolder())));
    EXPECT_EQ(app->state(), QProcess::Running) << "the program goes on to its windows";

    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(bytesOf(userFolder() + QStringLiteral("/data/servers.db")), servers);
    EXPECT_EQ(bytesOf(userFolder() + QStringLiteral("/settings.ini")),
              "[General]\r\nStatus On Connect=1\r\n");
    EXPECT_EQ(bytesOf(userFolder() + QStringLiteral("/history.txt")), "Typed\tstatus\r\n");
    EXPECT_NE(bytesOf(userFolder() + QStringLiteral("/data/RconCmds.db")),
              "Command,Description,Example\r\nmy-own,,\r\n");
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/Logs/old.log")));

    // Without a folder the switch is refused before anything is done.
    app->kill();
    ASSERT_TRUE(ended(app, 5000));
    QProcess* bare = start(logPath("bare.log"), {QStringLiteral("--import-from")}, exe);
    ASSERT_TRUE(ended(bare, 15000));
    EXPECT_EQ(bare->exitCode(), 2);
    EXPECT_TRUE(QString::fromLocal8Bit(bare->readAllStandardError())
                    .startsWith(QLatin1String("ostrel-tarvex: --import-from needs the folder of a "
                                              "portable program to import from.\n")));
    EXPECT_FALSE(QFile::exists(logPath("bare.log")));
}

// What the command line asks for is done before any window system is
// reached: no display is needed, no box shows, no file is touched.
TEST_F(AppProcessTest, OptionsAreReadBeforeAnythingOpens)
{
    struct Case
    {
        QStringList args;
        int exitCode;
        const char* out; // the start of standard output
        const char* err; // the start of standard error
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: ", ""},
        {{QStringLiteral("-h")}, 0, "Usage: ", ""},
        {{QStringLiteral("--version")}, 0, "Ostrel Tarvex " OT_VERSION_TEXT "\n", ""},
        {{QStringLiteral("--demos")},
         2,
         "",
         "ostrel-tarvex: Unknown option 'demos'.\nTry 'ostrel-tarvex --help' for more "
         "information.\n"},
        {{QStringLiteral("--demo"), QStringLiteral("servers.db")},
         2,
         "",
         "ostrel-tarvex: Unexpected argument 'servers.db'."},
        {{QStringLiteral("--program-dir")}, 2, "", "ostrel-tarvex: --program-dir needs a folder."},
        {{QStringLiteral("--import-from=")},
         2,
         "",
         "ostrel-tarvex: --import-from needs the folder of a portable program to import from."},
    };
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const QString log = logPath("options.log");
        // An X display that is not there: reaching for it would abort the run.
        QProcess* app = start(log, c.args, {}, [](QProcessEnvironment& env) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97531"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        });
        ASSERT_TRUE(ended(app, 15000));
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(app->readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(app->readAllStandardError());
        EXPECT_EQ(out.left(qsizetype(std::strlen(c.out))), QLatin1String(c.out));
        EXPECT_EQ(err.left(qsizetype(std::strlen(c.err))), QLatin1String(c.err));
        EXPECT_EQ(out.isEmpty(), *c.out == 0) << out.toStdString();
        EXPECT_EQ(err.isEmpty(), *c.err == 0) << err.toStdString();
        EXPECT_FALSE(QFile::exists(log));
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_TRUE(QDir(m_runtime.path()).isEmpty()) << "no lock taken";
    }
    // The help names the program's own options, not Qt's.
    QProcess* help = start(logPath("help.log"), {QStringLiteral("--help")});
    ASSERT_TRUE(ended(help, 15000));
    const QString text = QString::fromLocal8Bit(help->readAllStandardOutput());
    for (const char* option :
         {"--demo", "--import-from <folder>", "--program-dir <folder>", "--version", "--help"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(text.contains(QLatin1String("platform")));
}

// --program-dir picks the folder the program works in: one without the
// tables ends the program with the missing-files message, though the
// executable's own folder has them.
TEST_F(AppProcessTest, ProgramDirPicksTheFolderItWorksIn)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QProcess* app = start(logPath("dir.log"), {QStringLiteral("--program-dir"), other.path()});
    ASSERT_TRUE(ended(app, 15000));
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_TRUE(readLog(logPath("dir.log")).contains(QLatin1String("required files")))
        << readLog(logPath("dir.log")).toStdString();
}

// A Qt option of the window system is the application object's, not an
// unknown option.
TEST_F(AppProcessTest, QtsOwnOptionsAreStillTaken)
{
    QProcess* app =
        start(logPath("qt.log"),
              {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--demo")});
    EXPECT_FALSE(ended(app, 1500)) << app->readAllStandardError().toStdString();
}

// A later start asks the running copy to come forward and ends without a
// box; the box is left for a running copy that cannot be reached.
TEST_F(AppProcessTest, ASecondStartBringsTheRunningCopyForward)
{
    const QString channel = m_runtime.filePath(QStringLiteral("ostrel_tarvex_mutex.socket"));
    QProcess* first = start(logPath("first.log"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(channel); }, 15000));
    // The test asks as a later start does and hears which window came forward.
    EXPECT_FALSE(SingleInstanceChannel::askToShow(channel, 5000).isEmpty());

    QProcess* second = start(logPath("second.log"));
    ASSERT_TRUE(ended(second, 15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(logPath("second.log"))) << "no box";
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    ASSERT_TRUE(ended(first, 5000));

    // A copy that holds the lock but does not answer: the box, after a wait.
    SingleInstanceLock held(QStringLiteral("ostrel_tarvex_mutex"));
    ASSERT_TRUE(held.tryAcquire());
    QLocalServer silent;
    QLocalServer::removeServer(channel);
    ASSERT_TRUE(silent.listen(channel));
    QProcess* third = start(logPath("third.log"));
    ASSERT_TRUE(ended(third, 15000));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(readLog(logPath("third.log")), kRefusal);
}

// On a real X display: the running copy's window is raised over another
// program's window when a second start asks.
TEST_F(AppProcessTest, ASecondStartRaisesTheRunningWindowOnTheDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || xmessage.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "Xvfb, xdotool, xmessage and xwininfo are needed";
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1024x768x24")});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return server.canReadLine(); }, 15000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
    auto onDisplay = [&](QProcessEnvironment& env) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    };
    auto run = [&](const QString& tool, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        onDisplay(env);
        p.setProcessEnvironment(env);
        p.start(tool, args);
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished(3000);
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    };
    auto windowOf = [&](const QString& title) {
        QString id;
        WaitUntil(
            [&] {
                id = run(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), title})
                         .section(QLatin1Char('\n'), 0, 0);
                return !id.isEmpty();
            },
            20000);
        return id;
    };
    // Top to bottom, the windows the root shows.
    auto stacking = [&] {
        QStringList ids;
        for (const QString& line :
             run(xwininfo, {QStringLiteral("-root"), QStringLiteral("-children")})
                 .split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("0x")))
                ids.append(QString::number(
                    line.trimmed().section(QLatin1Char(' '), 0, 0).toULong(nullptr, 16)));
        return ids;
    };

    const QString channel = m_runtime.filePath(QStringLiteral("ostrel_tarvex_mutex.socket"));
    QProcess* first = start(logPath("first.log"), {}, {}, onDisplay);
    const QString program = windowOf(QStringLiteral("^Ostrel Tarvex"));
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(channel); }, 15000));

    // Another program's window over it, with the focus.
    QProcess cover;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    onDisplay(env);
    cover.setProcessEnvironment(env);
    cover.start(xmessage,
                {QStringLiteral("-geometry"), QStringLiteral("1000x700+0+0"),
                 QStringLiteral("-title"), QStringLiteral("cover"), QStringLiteral("cover")});
    const QString coverId = windowOf(QStringLiteral("^cover$"));
    ASSERT_FALSE(coverId.isEmpty());
    run(xdotool, {QStringLiteral("windowraise"), coverId});
    ASSERT_LT(stacking().indexOf(coverId), stacking().indexOf(program)) << "covered";

    QProcess* second = start(logPath("second.log"), {}, {}, onDisplay);
    ASSERT_TRUE(ended(second, 15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(logPath("second.log"))) << "no box";
    // A window of the running copy is in front of the cover. (Without a
    // window manager the X server keeps the focus where a newer request put
    // it; with one, the window manager's rules decide.)
    const QStringList order = stacking();
    qsizetype ownFront = order.size();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (run(xdotool, {QStringLiteral("getwindowpid"), order.at(i)}) ==
            QString::number(first->processId())) {
            ownFront = i;
            break;
        }
    }
    EXPECT_LT(ownFront, order.indexOf(coverId)) << "in front";

    first->kill();
    ended(first, 5000);
    cover.kill();
    cover.waitForFinished(3000);
    server.kill();
    server.waitForFinished(3000);
}

} // namespace
