// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One real engine server (Debian's openarena-server) on 127.0.0.1, in a
// temporary home of its own: started, stopped, and started again in the same
// home (its files kept, as a restart keeps them).
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace ot::test {

// Runs an engine server as a child process for the tests that need a real one. start() finds the
// program, writes a small configuration into a temporary home, launches the server on loopback and
// reads its output until a line shows that the map is loaded. Afterwards the caller looks at
// skipReason, failedToStart() and running(), since start() itself returns nothing. stop() leaves
// port, password and home alone, so a later start() brings back the same server. This limit covers
// the wait for the ready line, not the launch.
inline constexpr int kEngineStartTimeoutMs = 60000;

// Debian installs games in /usr/games, which is not on every account's PATH, so that folder is
// tried second. Empty when neither has the program.
inline QString FindServerProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("openarena-server"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("openarena-server"),
                                          {QStringLiteral("/usr/games")});
}

// Binding to port 0 lets the system pick a free port. The probe closes on return, which frees the
// number for the server to bind; 0 means that no port could be had.
inline quint16 FreeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

class EngineServer final
{
public:
    // Kept as text for the command line and the queries. Empty until the first start, which is how
    // start() knows that it has to choose a port and password.
    QByteArray port;
    QByteArray rconPassword;
    QString skipReason;

    EngineServer() = default;
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;
    ~EngineServer() { stop(); }

    // Starts it (with two bots when `bots`) and waits until it is ready; the
    // port and password are chosen at the first start and kept after.
    // skipReason says why it is not running.
    void start(bool bots = true)
    {
        skipReason.clear();
        // Must be emptied before a restart: the ready line of the previous run would end the wait
        // below at once.
        m_output.clear();
        m_failedToStart = false;
        const QString program = FindServerProgram();
        if (program.isEmpty()) {
            skipReason = QStringLiteral("openarena-server is not installed");
            return;
        }
        // The port found here is only a check that one can be bound; the one to use is picked
        // below, or kept from the first start.
        if (!m_home.isValid() || FreeUdpPort() == 0) {
            skipReason = QStringLiteral("no temporary folder or no free UDP port");
            return;
        }
        if (port.isEmpty()) {
            port = QByteArray::number(FreeUdpPort());
            // A throwaway password for this loopback server; it goes through a
            // config file in the temporary home, never onto a command line.
            rconPassword = "ot" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        }
        // The engine looks for its files below HOME, which is set to the temporary folder further
        // down, so +exec finds the file written here.
        const QString gameDir = m_home.filePath(QStringLiteral(".openarena/baseoa"));
        QDir().mkpath(gameDir);
        QFile cfg(gameDir + QStringLiteral("/ot-test.cfg"));
        if (!cfg.open(QIODevice::WriteOnly)) {
            skipReason = QStringLiteral("cannot write the server configuration");
            return;
        }
        cfg.write("set rconpassword \"" + rconPassword + "\"\n");
        // Closing writes the buffered text out, so the file is complete before the server reads
        // it.
        cfg.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        m_process.setProcessEnvironment(env);
        // Both streams arrive in one, so the ready line is found whichever of them the engine
        // prints it to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Should this program die on the way, the server goes with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The empty master entries keep the server from announcing itself to public lists, and
        // net_ip holds it to loopback. The map comes after the settings it is to run with.
        QStringList args = {QStringLiteral("+set"),
                            QStringLiteral("dedicated"),
                            QStringLiteral("1"),
                            QStringLiteral("+set"),
                            QStringLiteral("net_ip"),
                            QStringLiteral("127.0.0.1"),
                            QStringLiteral("+set"),
                            QStringLiteral("net_port"),
                            QString::fromLatin1(port),
                            QStringLiteral("+set"),
                            QStringLiteral("sv_master1"),
                            QString(),
                            QStringLiteral("+set"),
                            QStringLiteral("sv_master2"),
                            QString(),
                            QStringLiteral("+set"),
                            QStringLiteral("sv_master3"),
                            QString(),
                            QStringLiteral("+exec"),
                            QStringLiteral("ot-test.cfg"),
                            QStringLiteral("+set"),
                            QStringLiteral("sv_maxclients"),
                            QStringLiteral("12"),
                            QStringLiteral("+set"),
                            QStringLiteral("bot_enable"),
                            bots ? QStringLiteral("1") : QStringLiteral("0"),
                            QStringLiteral("+map"),
                            QStringLiteral("oa_dm1")};
        // Behind +map, since bots can only join a game that is running.
        if (bots)
            args += QStringList{QStringLiteral("+addbot"), QStringLiteral("sarge"),
                                QStringLiteral("1"),       QStringLiteral("+addbot"),
                                QStringLiteral("grism"),   QStringLiteral("1")};
        m_process.start(program, args);
        if (!m_process.waitForStarted(10000)) {
            skipReason =
                QStringLiteral("openarena-server did not start: ") + m_process.errorString();
            return;
        }
        // Grism is added last, so his line means that both bots are in.
        const QByteArray ready =
            bots ? QByteArray("Grism^7 entered the game") : QByteArray("items registered");
        // Also ends when the process dies, so a crash does not use up the full minute.
        const bool up = WaitUntil(
            [&] {
                // Output is collected because the ready line may arrive split over two reads.
                m_output += m_process.readAll();
                return m_output.contains(ready) || m_process.state() == QProcess::NotRunning;
            },
            kEngineStartTimeoutMs);
        // The wait succeeds for a dead process too, so the state has to be looked at again.
        if (!up || m_process.state() == QProcess::NotRunning) {
            // Set only when the process was launched but ended early or never showed its ready
            // line.
            m_failedToStart = true;
            skipReason = QStringLiteral("openarena-server did not get ready:\n") +
                         QString::fromLatin1(m_output.right(2000));
        }
    }

    // Asks the server to end and kills it if it has not done so after five seconds. Does nothing
    // when no server runs, so the destructor may call it at any time.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool failedToStart() const { return m_failedToStart; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    // Declared before m_process and so destroyed after it: the folder is removed once the process
    // object is gone.
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
    bool m_failedToStart = false;
};

} // namespace ot::test
