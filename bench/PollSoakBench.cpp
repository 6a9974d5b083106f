// SPDX-License-Identifier: GPL-3.0-or-later
// Memory over a long session: 10,000 status polls of a full 64-player server
// through the real main window (offscreen), with the window's own poll timer
// set to 1 ms instead of 2500 ms. Prints the resident set size before and
// after; the budget is flat within 2 MB. The smoke run (OT_BENCH_SMOKE=1)
// makes 200 polls after 200 warm-up polls.
#include "BenchLimit.h"
#include "BenchWindows.h"
#include "SimServer.h"
#include "protocol/ServerBudget.h"
#include "ui/common/AppContext.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    // The number of polls may be given (the smoke run's default is 200); other
    // arguments (those bench.sh hands to every benchmark) are ignored.
    bool isNumber = false;
    const int given = argc > 1 ? QByteArray(argv[1]).toInt(&isNumber) : 0;
    const int polls = isNumber && given > 0 ? given : ot::bench::SmokeRun() ? 200 : 10000;
    const int warmUp = std::min(500, polls);
    // A poll takes a few milliseconds; the limit leaves room for a loaded machine.
    const ot::bench::TimeLimit limit("ot_bench_pollsoak", 120 + (warmUp + polls) / 20);

    ot::sim::SimServer server;
    server.start();
    server.variables = ot::sim::DefaultVariables("ut4_turnpike", 64, true);
    for (int i = 0; i < 64; ++i)
        server.players.append(
            {i * 3 - 5, 20 + i,
             "^" + QByteArray::number(i % 10) + "Player " + QByteArray::number(i) + " [clan]"});
    ot::bench::BenchWindows windows("Full", server.portText(), 1500);
    // The simulated server here keeps no request limit, and the soak needs
    // thousands of polls a minute: the program's own per-server budget is off.
    ot::ui::App().budgets.setLimit(0, ot::ServerBudget::kRefillMs);
    if (!windows.connectInRcon())
        return 2;
    if (RunPolls(server, 1, 5000) != 1) {
        std::fprintf(stderr, "the first status query never reached the server\n");
        return 1;
    }

    // The window's watched server polled every millisecond; a tick that
    // falls due while a query is in flight is skipped, as in real use, and
    // every answer goes through the window.
    ot::ui::TMainForm& main = windows.main();
    ot::WatchedServer* watched = main.findChild<ot::ui::ConnectionPart*>()->watched();
    if (!watched)
        return 2;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, watched, [watched] { watched->pollNow(); });
    ticks.start(1);
    RunPolls(server, warmUp, 60000);
    const long before = ResidentKiB();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    const int done = RunPolls(server, polls, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    ticks.stop();
    const long after = ResidentKiB();
    const int rows = main.findChild<ot::ui::PlayerPanel*>()->players().gridRowCount() - 1;
    if (windows.stopped())
        return 2;

    std::printf("Status poll soak: a full 64-player server through the main window (offscreen)\n");
    std::printf("  polls: %d of %d in %.1f s (%.2f ms each, %.3f ms of CPU each, whole process)\n",
                done, polls, seconds, seconds * 1000 / std::max(done, 1),
                cpu * 1000 / std::max(done, 1));
    std::printf("  players in the table at the end: %d\n", rows);
    std::printf("  resident memory after %d warm-up polls: %ld KiB; after the soak: %ld KiB; "
                "change %+ld KiB (budget: flat within 2048 KiB): %s\n",
                warmUp, before, after, after - before,
                std::labs(after - before) <= 2048 ? "within budget" : "OVER BUDGET");
    return done == polls && rows == 64 ? 0 : 1;
}
