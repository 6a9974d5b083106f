// SPDX-License-Identifier: GPL-3.0-or-later
// Command round trips against the real engine server (openarena-server) on
// 127.0.0.1, through ServerLink: with the read time-out alone ending the
// answer, and with quick answers on. For each exchange it prints the time
// from the send to the answer being handed over, and from the answer's last
// datagram to that moment (measured on the link's own socket).
//
//   ot_bench_quickanswer [runs] [silence-ms]   (defaults 10 and 250; the
//                                               smoke run's runs: 1)
#include "BenchLimit.h"
#include "protocol/ServerLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>

using namespace ot;

namespace {

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : ot::bench::SmokeRun() ? 1 : 10;
    const int silence = argc > 2 ? std::clamp(atoi(argv[2]), 100, 1000) : 250;
    // The engine's start (at most 60 s below), then two series of runs, each
    // run at most a pause, the read time-out and room for a loaded machine.
    const ot::bench::TimeLimit limit("ot_bench_quickanswer", 90 + 2 * runs * 5);

    QString program = QStandardPaths::findExecutable(QStringLiteral("openarena-server"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("openarena-server"),
                                                 {QStringLiteral("/usr/games")});
    QTemporaryDir home;
    if (program.isEmpty() || !home.isValid()) {
        std::puts("openarena-server is not installed: nothing measured");
        return 0;
    }
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const QByteArray port = QByteArray::number(probe.localPort());
    probe.close();
    const QByteArray password =
        "b" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    QDir().mkpath(home.filePath(QStringLiteral(".openarena/baseoa")));
    QFile cfg(home.filePath(QStringLiteral(".openarena/baseoa/ot-bench.cfg")));
    if (!cfg.open(QIODevice::WriteOnly))
        return 1;
    cfg.write("set rconpassword \"" + password + "\"\n");
    cfg.close();

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::MergedChannels);
    // The engine ends with this process, however it ends (the time limit
    // included).
    server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const QStringList args =
        QString::fromLatin1("+set dedicated 1 +set net_ip 127.0.0.1 +set net_port " + port +
                            " +exec ot-bench.cfg +set bot_enable 1 +map oa_dm1"
                            " +addbot sarge 1 +addbot grism 1")
            .split(QLatin1Char(' '));
    server.start(program,
                 QStringList{QStringLiteral("+set"), QStringLiteral("sv_master1"), QString()} +
                     args);
    QByteArray output;
    QElapsedTimer startClock;
    startClock.start();
    // The engine writes the bot's name with its colour code. Waiting for the
    // name alone waited out the whole minute on every run.
    const QByteArray ready = "Grism^7 entered the game";
    while (!output.contains(ready) && server.state() != QProcess::NotRunning &&
           startClock.elapsed() < 60000) {
        server.waitForReadyRead(500);
        output += server.readAll();
    }
    if (!output.contains(ready)) {
        std::puts("the engine server did not come up");
        server.kill();
        server.waitForFinished();
        return 1;
    }

    ServerLink link;
    link.setReadTimeout(1500);
    std::printf("engine server on 127.0.0.1:%s, read time-out 1500 ms, %d runs each\n",
                port.constData(), runs);
    for (const int quick : {0, silence}) {
        link.setAnswerSilence(quick);
        QList<double> total;
        QList<double> afterLast;
        for (int i = 0; i < runs; ++i) {
            // The engine takes about one rcon a second from one address.
            Wait(1100);
            QElapsedTimer clock;
            double lastDatagram = -1;
            bool done = false;
            // The link's socket reports each datagram before the link reads it.
            QMetaObject::Connection watch;
            clock.start();
            link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", port, password, "status",
                             [&](const CommandExchange& e) {
                                 total.append(clock.nsecsElapsed() / 1e6);
                                 if (lastDatagram >= 0 && !e.reply.isEmpty())
                                     afterLast.append(total.last() - lastDatagram);
                                 done = true;
                             });
            if (auto* socket = link.findChild<QUdpSocket*>())
                watch = QObject::connect(socket, &QUdpSocket::readyRead, &link,
                                         [&] { lastDatagram = clock.nsecsElapsed() / 1e6; });
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QObject::disconnect(watch);
        }
        std::printf("%-26s median round trip %8.1f ms, median last datagram to answer %8.1f ms "
                    "(%lld answers)\n",
                    quick ? qPrintable(QStringLiteral("quick answers, %1 ms:").arg(quick))
                          : "read time-out alone:",
                    Median(total), Median(afterLast), static_cast<long long>(afterLast.size()));
    }
    server.kill();
    server.waitForFinished();
    return 0;
}
