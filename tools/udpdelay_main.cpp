// SPDX-License-Identifier: GPL-3.0-or-later
// A delaying UDP relay on loopback: a long, jittery link between a client and
// a (simulated or real) game server on this machine, for benchmarks and
// trials.
#include "UdpDelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Parses and checks the command line, then runs a UdpDelay relay inside Qt's event loop. The port
// checks come first, so a bad port ends the program with 1 before a socket is bound. The relay
// gets its delay and jitter before it starts, and lives on the stack of main until app.exec()
// returns.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ot-udp-delay"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Relays UDP datagrams on 127.0.0.1 to a server on 127.0.0.1, each way "
                       "after a delay plus or minus an even jitter, keeping their order."));
    parser.addHelpOption();
    const QCommandLineOption listenOpt(QStringLiteral("listen"),
                                       QStringLiteral("Port to listen on (0: any free)."),
                                       QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption toOpt(QStringLiteral("to"),
                                   QStringLiteral("The server's port on 127.0.0.1."),
                                   QStringLiteral("port"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"),
                                      QStringLiteral("Delay each way, in milliseconds."),
                                      QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption jitterOpt(QStringLiteral("jitter"),
                                       QStringLiteral("Jitter each way, plus or minus, in ms."),
                                       QStringLiteral("ms"), QStringLiteral("20"));
    parser.addOptions({listenOpt, toOpt, delayOpt, jitterOpt});
    parser.process(app);

    bool ok = false;
    const int to = parser.value(toOpt).toInt(&ok);
    // A missing --to also ends here: the option has no default, so its value is empty and toInt
    // clears ok. The range must hold for the quint16 cast below, where 65536 would wrap to 0.
    if (!ok || to < 1 || to > 65535) {
        std::fprintf(stderr, "--to needs the server's port, 1 to 65535\n");
        return 1;
    }
    // Unlike --to, 0 is allowed here, and it is also the default.
    const int listen = parser.value(listenOpt).toInt(&ok);
    if (!ok || listen < 0 || listen > 65535) {
        std::fprintf(stderr, "--listen must be 0 to 65535\n");
        return 1;
    }
    ot::sim::UdpDelay relay;
    relay.setDelay(parser.value(delayOpt).toInt(), parser.value(jitterOpt).toInt());
    if (!relay.start(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(to),
                     static_cast<quint16>(listen))) {
        std::fprintf(stderr, "cannot bind 127.0.0.1:%d\n", listen);
        return 1;
    }
    // The port comes from the relay because listen is still 0 when any free port was asked for.
    std::printf("relaying 127.0.0.1:%u to 127.0.0.1:%d\n", relay.port(), to);
    // Output to a pipe is buffered in full, so without the flush a script waiting for the port
    // would see nothing while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
