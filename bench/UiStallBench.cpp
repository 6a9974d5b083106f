// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread's longest stall, measured by a 1 ms timer probe, while
// the main window waits on a silent server: a command waiting out its read
// time-out, and polls (with their pings) that get no status answer.
#include "SimServer.h"
#include "storage/ProgramFolder.h"
#include "ui/app/WindowSet.h"
#include "ui/common/AppContext.h"
#include "ui/connect/TConnectForm.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Records the longest gap between ticks of a 1 ms timer.
class StallProbe final : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest / 1e6; }
    long ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    long m_ticks = 0;
};

void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
        QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                    dir.filePath(QStringLiteral("data/")) + QLatin1String(table));
    ot::sim::SimServer server;
    server.start();
    server.silent = true;
    QFile servers(dir.filePath(QStringLiteral("data/servers.db")));
    servers.open(QIODevice::WriteOnly);
    servers.write("ServerName,IP,Port,ModPass,RconPass\r\nSilent,127.0.0.1," + server.portText() +
                  ",modpass,secret\r\n");
    servers.close();
    ot::SetProgramFolder(dir.path());
    ot::ui::App().settings.receiveTimeoutMs = 1500;

    ot::ui::WindowSet windows;
    auto& connect = windows.connectForm;
    auto& main = windows.mainForm;
    windows.createConnectForm();
    windows.createMainForm();
    connect->show();
    connect->Rcon_Conn_BtnClick();
    Run(2000); // the first status query waits out its time-out

    StallProbe probe;
    std::printf(
        "Window-thread stall while waiting on a silent server (1 ms probe, budget 20 ms)\n");
    for (int i = 0; i < 3; ++i) {
        probe.start();
        main->StatusBtn->click();
        Run(1800);
        probe.stop();
        std::printf("  command waiting 1500 ms: longest stall %.2f ms over %ld ticks\n",
                    probe.longestMs(), probe.ticks());
    }
    main->infoTimer().start();
    probe.start();
    Run(10500); // four polls, each a ping and a status query with no answer
    probe.stop();
    std::printf("  polling a silent server for 10.5 s (4 polls and pings): longest stall %.2f ms "
                "over %ld ticks\n",
                probe.longestMs(), probe.ticks());
    main.reset();
    connect.reset();
    return 0;
}
