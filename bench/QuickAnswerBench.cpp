// SPDX-License-Identifier: GPL-3.0-or-later
// How soon an answer is known to be over, with the default settings: the
// time from an answer's last datagram to the answer shown in the main window
// (offscreen) and to the end of the command-line process. Against the real
// engine server (openarena-server: status, cvarlist, serverinfo) and two
// simulated servers (ot-simserver --answers spaced and --answers large), all
// on 127.0.0.1, through a relay of our own: straight, then 100 ± 20 ms each
// way. The relay sees every datagram, so it also tells whether each answer
// was whole: the answer must be everything the server sent for it.
//
//   ot_bench_quickanswer [runs]   (default 5 of each case; the smoke run's: 1)
#include "BenchLimit.h"
#include "BenchWindows.h"
#include "UdpDelay.h"
#include "protocol/ReplyText.h"
#include "ui/common/AppContext.h"
#include "ui/main/ConnectionPart.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <signal.h>
#include <sys/prctl.h>

using namespace ot;
using ot::sim::UdpDelay;

namespace {

// Waited before every command of both fronts, to the simulated servers as well, so these pauses
// make up much of the running time.
constexpr int kPaceMs = 1150; // the engine takes about one rcon a second

// Takes its list by value because it sorts it; the caller's list keeps the order of the runs. With
// an even count it is the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3)
// / 2 = 2.5.
double Median(QList<double> values)
{
    // A case in which no print datagram was seen has no figures; without this return the even
    // branch would read values[-1].
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits in an event loop instead of sleeping, so this thread's sockets, timers and windows go on
// being served meanwhile.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tries `done` before the first pass and again after each one, so it may do work of its own, such
// as collecting a child's output. The last call decides the result: a condition that comes true
// just as the time runs out still counts.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// To be called before start(): the modifier runs in the child between fork and exec, and the
// channel mode must be set by then too.
void KeepChild(QProcess& process)
{
    // One stream for both channels, so readAll() finds the line a caller waits for whichever
    // channel the child prints it on.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The child ends with this process, however it ends.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The engine server with the benchmark's own throwaway password "secret" (the
// one the benchmark windows store); its port, or 0.
quint16 StartEngine(QProcess& server, const QTemporaryDir& home)
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("openarena-server"));
    // The first search covers PATH only, and /usr/games need not be in it.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("openarena-server"),
                                                 {QStringLiteral("/usr/games")});
    if (program.isEmpty() || !home.isValid())
        return 0;
    // Binding to port 0 lets the system pick a free port. The probe is closed again before the
    // engine starts, or the engine would find its port taken.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    // This is where the engine looks for its configuration once HOME points at the temporary
    // folder, and `+exec ot-bench.cfg` below names the file without a path.
    QDir().mkpath(home.filePath(QStringLiteral(".openarena/baseoa")));
    QFile cfg(home.filePath(QStringLiteral(".openarena/baseoa/ot-bench.cfg")));
    if (!cfg.open(QIODevice::WriteOnly))
        return 0;
    cfg.write("set rconpassword \"secret\"\n");
    // Closing writes the buffered text out; the engine must find the whole file when it starts.
    cfg.close();
    // Only HOME differs from the benchmark's own environment. It keeps the engine away from the
    // user's own settings folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    server.setProcessEnvironment(env);
    KeepChild(server);
    // Split at every space, so no value in this string may contain one: "+set dedicated 1" becomes
    // three arguments.
    const QStringList args = QStringLiteral("+set dedicated 1 +set net_ip 127.0.0.1 +set net_port "
                                            "%1 +exec ot-bench.cfg +set bot_enable 1 +map oa_dm1 "
                                            "+addbot sarge 1 +addbot grism 1")
                                 .arg(port)
                                 .split(QLatin1Char(' '));
    server.start(program,
                 QStringList{QStringLiteral("+set"), QStringLiteral("sv_master1"), QString()} +
                     args);
    // Collected over all passes, as the line waited for may arrive in pieces.
    QByteArray output;
    const QByteArray ready = "Grism^7 entered the game";
    // Grism is the last bot added, so its line means that the map is loaded and the player list is
    // filled. An engine that fails to start or quits ends the wait early, which is why the output,
    // not the result of WaitFor, decides about the port.
    WaitFor(
        [&] {
            output += server.readAll();
            return output.contains(ready) || server.state() == QProcess::NotRunning;
        },
        60000);
    return output.contains(ready) ? port : 0;
}

// A simulated server of that answer shape; its port, or 0.
quint16 StartSim(QProcess& sim, const char* shape)
{
    KeepChild(sim);
    sim.start(QStringLiteral(OT_SIMSERVER_PATH),
              {QStringLiteral("--answers"), QString::fromLatin1(shape)});
    QByteArray output;
    WaitFor(
        [&] {
            output += sim.readAll();
            return output.contains('\n') || sim.state() == QProcess::NotRunning;
        },
        10000);
    // The port is what follows the last colon of the output: a line ending in ":40123" gives
    // 40123. Without a colon, or with something other than a number after it, the result is 0,
    // which the caller takes as a failed start.
    const qsizetype colon = output.lastIndexOf(':');
    return colon < 0 ? 0 : static_cast<quint16>(output.mid(colon + 1).trimmed().toUInt());
}

// The print datagrams the relay handed to the client at `port`, from
// `sinceNs` on, joined.
QByteArray PrintSince(const UdpDelay& relay, quint16 port, qint64 sinceNs, qint64* lastNs)
{
    // Each payload keeps its print prefix, so the result compares directly with the window's raw
    // reply, while the command line's output needs CleanReply first. `lastNs` stays -1 when
    // nothing matched, and callers test that before using it.
    QByteArray joined;
    *lastNs = -1;
    for (const UdpDelay::Forwarded& f : relay.answersTo(port)) {
        // The time bound drops the answers of earlier runs to the same port; the prefix test drops
        // replies of other kinds, which would otherwise shift the time of the last datagram.
        if (f.atNs < sinceNs || !f.payload.startsWith(kPrintAnswerPrefix))
            continue;
        joined += f.payload;
        *lastNs = f.atNs;
    }
    return joined;
}

// The results of one front for one case on one link. `runs` counts every run, but the lists grow
// only when a print datagram was seen, so they can be shorter.
struct Figures
{
    QList<double> afterLastMs;
    QList<double> roundTripMs;
    int whole = 0;
    int runs = 0;
};

void Print(const char* front, const QString& what, bool delayed, const Figures& f)
{
    const double rtt = Median(f.roundTripMs);
    // Over the delayed link the goal follows the measured round trip: 200 ms gives 3 * 200 + 50 =
    // 650 ms. The worst run, not the median, has to meet it.
    const double goal = delayed ? 3 * rtt + 50 : 100;
    const double worst =
        f.afterLastMs.isEmpty() ? 0 : *std::max_element(f.afterLastMs.begin(), f.afterLastMs.end());
    std::printf("%-12s %-22s %-9s last datagram to %s: median %7.1f ms, worst %7.1f ms; "
                "round trip %6.1f ms; goal %6.1f ms %s; whole %d/%d\n",
                front, qPrintable(what), delayed ? "delayed" : "loopback",
                front[0] == 'w' ? "shown" : "end", Median(f.afterLastMs), worst, rtt, goal,
                worst <= goal ? "met" : "missed", f.whole, f.runs);
    QByteArray each;
    for (const double ms : f.afterLastMs)
        each += ' ' + QByteArray::number(ms, 'f', 1);
    std::printf("%-12s   each run (ms):%s\n", "", each.constData());
    // Shows each case as soon as it is done, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number counts as 0 and so gives one run. Five runs make the limit
    // below 120 + 5 * 20 * 6 = 720.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : ot::bench::SmokeRun() ? 1 : 5;
    // The engine's start, then 5 cases x 2 links x 2 fronts, each run a pace
    // and its answer, with room for a loaded machine.
    const ot::bench::TimeLimit limit("ot_bench_quickanswer", 120 + runs * 20 * 6);

    // Declared before the processes, so on any return the engine is ended before its home folder
    // is deleted.
    QTemporaryDir home;
    QTemporaryDir cliFolder;
    QProcess engine;
    const quint16 enginePort = StartEngine(engine, home);
    // A machine without the engine is no failure, hence exit code 0; a simulator that does not
    // start is one.
    if (enginePort == 0) {
        std::puts("openarena-server is not installed or did not come up: nothing measured");
        return 0;
    }
    QProcess spaced;
    QProcess large;
    const quint16 spacedPort = StartSim(spaced, "spaced");
    const quint16 largePort = StartSim(large, "large");
    if (spacedPort == 0 || largePort == 0) {
        std::puts("ot-simserver did not start");
        return 1;
    }

    // One relay stands in front of all three servers. The window and the command line only ever
    // know its port, and each case just changes where it forwards to.
    UdpDelay relay;
    if (!relay.start(QHostAddress(QHostAddress::LocalHost), enginePort))
        return 1;
    bench::BenchWindows windows("Bench", relay.portText(), 1500);
    ui::App().settings.playerSlots = false; // no background lists beside the commands
    if (!windows.connectInRcon())
        return 1;
    ui::TMainForm& main = windows.main();
    auto* connection = main.findChild<ui::ConnectionPart*>();
    auto* commandBox = main.findChild<QComboBox*>(QStringLiteral("rcon_mod_CB"));
    if (!connection || !commandBox)
        return 1;
    // Empty means that no answer has come since the last reset; the wait after Send depends on
    // that.
    std::optional<CommandExchange> answered;
    qint64 shownNs = 0;
    // Connected after the window's own handlers: the console has the answer.
    QObject::connect(connection, &ui::ConnectionPart::exchangeDone, &app,
                     [&](const CommandExchange& e) {
                         // Read from the relay's clock, so it can be subtracted from datagram
                         // times directly, and read before the exchange is copied, so the copy is
                         // not measured.
                         shownNs = relay.clock().nsecsElapsed();
                         answered = e;
                     });

    struct Case
    {
        QString name;
        QByteArray command;
        quint16 port;
    };
    const QList<Case> cases = {
        {QStringLiteral("engine status"), "status", enginePort},
        {QStringLiteral("engine cvarlist"), "cvarlist", enginePort},
        {QStringLiteral("engine serverinfo"), "serverinfo", enginePort},
        {QStringLiteral("sim spaced 8 KiB/100ms"), "cvarlist", spacedPort},
        {QStringLiteral("sim large 64 KiB/40"), "cvarlist", largePort},
    };
    std::printf("default settings (read time-out 1500 ms, answer silence %d ms), %d runs each\n",
                ui::App().settings.answerSilenceMs, runs);
    for (const bool delayed : {false, true}) {
        // 100 ± 20 ms each way makes a delayed round trip of about 160 to 240 ms, plus the
        // server's own time.
        relay.setDelay(delayed ? 100 : 0, delayed ? 20 : 0);
        for (const Case& c : cases) {
            relay.setServer(QHostAddress(QHostAddress::LocalHost), c.port);
            Figures window;
            Figures cli;
            for (int i = 0; i < runs; ++i) {
                // The window: the command box and Send, as a user sends.
                connection->infoTimer().stop();
                Wait(kPaceMs);
                // Must come before the click, or the previous run's answer would end the wait
                // below at once.
                answered.reset();
                // Taken before the click, so every datagram of this answer lies after it and those
                // of earlier runs before it.
                const qint64 sentNs = relay.clock().nsecsElapsed();
                commandBox->setEditText(QString::fromLatin1(c.command));
                if (!windows.click("SendBtn"))
                    return 1;
                if (!WaitFor([&] { return answered.has_value(); }, 20000) || windows.stopped())
                    return 1;
                // The shown time is already taken, so this pause does not enter the figure. A
                // datagram arriving during it makes the joined answer longer than the reply, and
                // the run does not count as whole.
                Wait(delayed ? 400 : 150); // anything late would show now
                qint64 lastNs = 0;
                const quint16 windowPort = connection->link().localPort();
                const QByteArray sent = PrintSince(relay, windowPort, sentNs, &lastNs);
                ++window.runs;
                if (lastNs >= 0) {
                    window.afterLastMs.append((shownNs - lastNs) / 1e6);
                    // The info timer is stopped, so the last request from this port is taken to be
                    // the command.
                    const QList<qint64> asked = relay.requestsFrom(windowPort);
                    for (const UdpDelay::Forwarded& f : relay.answersTo(windowPort))
                        if (f.atNs >= sentNs && f.payload.startsWith(kPrintAnswerPrefix)) {
                            // Only the first print datagram counts, so the gaps a server leaves
                            // between its datagrams stay out of the round trip.
                            window.roundTripMs.append((f.atNs - asked.constLast()) / 1e6);
                            break;
                        }
                }
                // The last test keeps an empty reply from matching an empty record and passing as
                // whole.
                const bool whole = answered->outcome == ReplyOutcome::Complete &&
                                   answered->reply == sent && !sent.isEmpty();
                window.whole += whole;
                if (!whole)
                    std::fprintf(stderr, "window %s: %lld bytes shown of %lld sent\n",
                                 c.command.constData(),
                                 static_cast<long long>(answered->reply.size()),
                                 static_cast<long long>(sent.size()));

                // The command line: its whole process, from start to end.
                connection->infoTimer().stop();
                Wait(kPaceMs);
                QProcess process;
                std::optional<qint64> endNs;
                QObject::connect(&process, &QProcess::finished, &app,
                                 [&] { endNs = relay.clock().nsecsElapsed(); });
                // Only selects this run's datagrams. The figure runs from the last datagram to the
                // end of the process, so start-up time is not in it.
                const qint64 startNs = relay.clock().nsecsElapsed();
                process.start(QStringLiteral(OT_CLI_PATH),
                              {QStringLiteral("--program-dir"), cliFolder.path(),
                               QStringLiteral("--show-secrets"), QStringLiteral("--password-file"),
                               QStringLiteral("-"), QStringLiteral("rcon"),
                               QStringLiteral("127.0.0.1:") + QString::fromLatin1(relay.portText()),
                               QString::fromLatin1(c.command)});
                process.write("secret\n");
                // Gives the child end of file after the password, so reading its input to the end
                // cannot block.
                process.closeWriteChannel();
                if (!WaitFor([&] { return endNs.has_value(); }, 20000))
                    return 1;
                Wait(delayed ? 400 : 150);
                // The program's socket is the relay's newest client.
                const QByteArray cliSent =
                    PrintSince(relay, relay.newestClientPort(), startNs, &lastNs);
                ++cli.runs;
                if (lastNs >= 0) {
                    cli.afterLastMs.append((*endNs - lastNs) / 1e6);
                    // The command line gets the window's round trips for the same case and link,
                    // so both fronts are held to the same goal.
                    cli.roundTripMs = window.roundTripMs;
                }
                // The channels are separate here, unlike those of the servers, so error text
                // cannot spoil the byte-for-byte comparison.
                const QByteArray out = process.readAllStandardOutput();
                const bool cliWhole =
                    process.exitCode() == 0 && !cliSent.isEmpty() && out == CleanReply(cliSent);
                cli.whole += cliWhole;
                if (!cliWhole)
                    std::fprintf(stderr,
                                 "command line %s: exit %d, %lld bytes written of %lld sent: %s\n",
                                 c.command.constData(), process.exitCode(),
                                 static_cast<long long>(out.size()),
                                 static_cast<long long>(CleanReply(cliSent).size()),
                                 process.readAllStandardError().constData());
            }
            Print("window", c.name, delayed, window);
            Print("command line", c.name, delayed, cli);
        }
    }
    // Waiting after the kill makes sure that the engine no longer writes to its home folder when
    // that is removed.
    for (QProcess* p : {&engine, &spaced, &large}) {
        p->kill();
        p->waitForFinished();
    }
    // Missed goals and answers that were not whole show in the printed lines only; they do not
    // change the exit code.
    return 0;
}
