// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread's longest stall, measured by a 1 ms timer probe, while
// the main window waits on a silent server: a command waiting out its read
// time-out, and polls (with their pings) that get no status answer; first,
// as a baseline, while nothing is waited for. The smoke run (OT_BENCH_SMOKE=1) waits out one
// command and one poll.
#include "BenchLimit.h"
#include "BenchWindows.h"
#include "SimServer.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The smoke run: one command and one poll instead of three and four.
    const bool smoke = ot::bench::SmokeRun();
    const int commands = smoke ? 1 : 3;
    const int pollMs = smoke ? 2800 : 10500;
    const ot::bench::TimeLimit limit("ot_bench_uistall", 120);

    ot::sim::SimServer server;
    server.start();
    server.silent = true;
    ot::bench::BenchWindows windows("Silent", server.portText(), 1500);
    // The baseline: the same probe while the program waits for nothing. On a
    // busy machine the scheduler alone makes stalls of this size.
    StallProbe probe;
    probe.start();
    if (!windows.run(pollMs))
        return 2;
    probe.stop();
    const double idleMs = probe.longestMs();
    const long idleTicks = probe.ticks();
    if (!windows.connectInRcon() || !windows.run(2000)) // the first status query times out
        return 2;

    std::printf(
        "Window-thread stall while waiting on a silent server (1 ms probe, budget 20 ms)\n");
    std::printf("  baseline, nothing to wait for, %.1f s: longest stall %.2f ms over %ld ticks\n",
                pollMs / 1000.0, idleMs, idleTicks);
    for (int i = 0; i < commands; ++i) {
        probe.start();
        if (!windows.click("StatusBtn") || !windows.run(1800))
            return 2;
        probe.stop();
        std::printf("  command waiting 1500 ms: longest stall %.2f ms over %ld ticks\n",
                    probe.longestMs(), probe.ticks());
    }
    windows.main().infoTimer().start();
    probe.start();
    if (!windows.run(pollMs)) // each poll a ping and a status query with no answer
        return 2;
    probe.stop();
    std::printf("  polling a silent server for %.1f s (%d polls and pings): longest stall %.2f ms "
                "over %ld ticks\n",
                pollMs / 1000.0, pollMs / 2500, probe.longestMs(), probe.ticks());
    return 0;
}
