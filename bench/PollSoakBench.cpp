// SPDX-License-Identifier: GPL-3.0-or-later
// Memory over a long session: 10,000 status polls of a full 64-player server
// through the real main window (offscreen), with the window's own poll timer
// set to 1 ms instead of 2500 ms. Prints the resident set size before and
// after; the budget is flat within 2 MB.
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// VmRSS of this process in KiB.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Runs the event loop until `polls` more status queries reached the server,
// or `timeoutMs` passed. Returns how many did.
int RunPolls(ot::sim::SimServer& server, int polls, int timeoutMs)
{
    int seen = 0;
    QEventLoop loop;
    const auto connection =
        QObject::connect(&server, &ot::sim::SimServer::packetReceived, &loop, [&] {
            // The server keeps what it received; forget it, or the soak would
            // measure the simulator.
            server.clearReceived();
            if (++seen >= polls)
                loop.quit();
        });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The number of polls may be given; other arguments (those bench.sh hands
    // to every benchmark) are ignored.
    bool isNumber = false;
    const int given = argc > 1 ? QByteArray(argv[1]).toInt(&isNumber) : 0;
    const int polls = isNumber && given > 0 ? given : 10000;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
        QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                    dir.filePath(QStringLiteral("data/")) + QLatin1String(table));

    ot::sim::SimServer server;
    server.start();
    server.variables = ot::sim::DefaultVariables("ut4_turnpike", 64, true);
    for (int i = 0; i < 64; ++i)
        server.players.append(
            {i * 3 - 5, 20 + i,
             "^" + QByteArray::number(i % 10) + "Player " + QByteArray::number(i) + " [clan]"});
    QFile servers(dir.filePath(QStringLiteral("data/servers.db")));
    servers.open(QIODevice::WriteOnly);
    servers.write("ServerName,IP,Port,ModPass,RconPass\r\nFull,127.0.0.1," + server.portText() +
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
    if (RunPolls(server, 1, 5000) != 1) {
        std::fprintf(stderr, "the first status query never reached the server\n");
        return 1;
    }

    // The window's own poll, every millisecond; a tick that falls due while
    // a query is in flight is skipped by the window, as in real use.
    main->infoTimer().start(1);
    const int warmUp = 500;
    RunPolls(server, warmUp, 60000);
    const long before = ResidentKiB();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const int done = RunPolls(server, polls, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    main->infoTimer().stop();
    const long after = ResidentKiB();
    const int rows = main->players().gridRowCount() - 1;

    std::printf("Status poll soak: a full 64-player server through the main window (offscreen)\n");
    std::printf("  polls: %d of %d in %.1f s (%.2f ms each, %.3f ms of CPU each, whole process)\n",
                done, polls, seconds, seconds * 1000 / std::max(done, 1),
                cpu * 1000 / std::max(done, 1));
    std::printf("  players in the table at the end: %d\n", rows);
    std::printf("  resident memory after %d warm-up polls: %ld KiB; after the soak: %ld KiB; "
                "change %+ld KiB (budget: flat within 2048 KiB): %s\n",
                warmUp, before, after, after - before,
                std::labs(after - before) <= 2048 ? "within budget" : "OVER BUDGET");
    main.reset();
    connect.reset();
    return done == polls && rows == 64 ? 0 : 1;
}
