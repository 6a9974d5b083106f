// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated game server on loopback, for trying the console without a real
// one and for tests that need a separate process.
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Passwords come from files so they never show on a command line.
bool ReadSecret(const QString& path, QByteArray* out)
{
    QFile file(path);
    // On failure *out keeps its old value.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    // Text editors usually end a file with a line break, which must not become part of the
    // password: "abc\r\n" gives "abc". Spaces, and line breaks further in, are kept.
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    *out = text;
    return true;
}

} // namespace

// Reads the options, sets up and starts one server, then starts copies of it for --count and runs
// the event loop that serves them all. A rejected option value, an unreadable password file or a
// failed bind ends the process with 1 before the loop begins.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ot-simserver"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated Quake III game server on loopback (getstatus, rcon, mod)."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("UDP port, 0 to 65535 (0: any free)."),
                                     QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption addressOpt(QStringLiteral("address"),
                                        QStringLiteral("Loopback IPv4 address to bind."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption playersOpt(QStringLiteral("players"),
                                        QStringLiteral("Number of players."), QStringLiteral("n"),
                                        QStringLiteral("4"));
    const QCommandLineOption maxOpt(QStringLiteral("maxclients"), QStringLiteral("sv_maxclients."),
                                    QStringLiteral("n"), QStringLiteral("16"));
    const QCommandLineOption mapOpt(QStringLiteral("map"), QStringLiteral("mapname."),
                                    QStringLiteral("name"), QStringLiteral("ut4_turnpike"));
    const QCommandLineOption needPassOpt(QStringLiteral("needpass"),
                                         QStringLiteral("Report g_needpass 1."));
    const QCommandLineOption hostnameOpt(QStringLiteral("hostname"), QStringLiteral("sv_hostname."),
                                         QStringLiteral("name"), QStringLiteral("^1Sim ^7Server"));
    // Read with values() below, which collects each use of a repeated option; value() would give
    // only the last one.
    const QCommandLineOption dropOpt(
        QStringLiteral("drop"),
        QStringLiteral("Leave this variable out of the status answer (may be repeated)."),
        QStringLiteral("name"));
    const QCommandLineOption rconOpt(QStringLiteral("rcon-password-file"),
                                     QStringLiteral("File holding the rcon password."),
                                     QStringLiteral("file"));
    const QCommandLineOption modOpt(QStringLiteral("mod-password-file"),
                                    QStringLiteral("File holding the moderator password."),
                                    QStringLiteral("file"));
    const QCommandLineOption countOpt(
        QStringLiteral("count"),
        QStringLiteral("Servers to run, 1 to 100: the first at --port, the others on free ports."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption limitOpt(
        QStringLiteral("rate-limit"),
        QStringLiteral("Keep the engine's request limit: per client address a burst of 10, then "
                       "1 a second (status, info and rcon together); status and info also "
                       "server-wide 10, then 10 a second. The rest is dropped silently."));
    const QCommandLineOption shapeOpt(
        QStringLiteral("answers"),
        QStringLiteral("How commands other than status and players are answered: plain (an "
                       "echo), spaced (8 KiB in pieces of at most 1000 bytes at line ends, 100 ms "
                       "apart) or large (64 KiB in 40 datagrams, back to back)."),
        QStringLiteral("shape"), QStringLiteral("plain"));
    parser.addOptions({portOpt, addressOpt, playersOpt, maxOpt, mapOpt, needPassOpt, hostnameOpt,
                       dropOpt, rconOpt, modOpt, countOpt, limitOpt, shapeOpt});
    // Ends the process by itself on --help or an unknown option, so the code below sees only
    // options that were parsed.
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOpt).toInt(&portOk);
    // The range is checked on the int, before the cast to quint16 further down, where 65536 would
    // wrap to 0 and quietly mean any free port.
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "the port must be 0 to 65535, not '%s'\n",
                     qPrintable(parser.value(portOpt)));
        return 1;
    }
    // Tests and demos stay on this machine: only loopback addresses are bound.
    const QHostAddress address(parser.value(addressOpt));
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        std::fprintf(stderr, "the address must be a loopback IPv4 address, not '%s'\n",
                     qPrintable(parser.value(addressOpt)));
        return 1;
    }

    ot::sim::SimServer server;
    server.variables = ot::sim::DefaultVariables(
        parser.value(mapOpt).toLatin1(), parser.value(maxOpt).toInt(), parser.isSet(needPassOpt));
    const QStringList dropped = parser.values(dropOpt);
    // Names must match exactly, including case; one that matches nothing is ignored.
    server.variables.removeIf([&](const QPair<QByteArray, QByteArray>& v) {
        return dropped.contains(QString::fromLatin1(v.first));
    });
    // Bound by reference so the assignment changes the list itself. This runs after the removal,
    // so with --drop sv_hostname there is no entry left to rename and --hostname has no effect.
    for (auto& [name, value] : server.variables)
        if (name == "sv_hostname")
            value = parser.value(hostnameOpt).toLatin1();
    static const char* const names[] = {"^1Sarge",  "Grism",   "^4Major ^7Tom", "Doom",
                                        "Angelyss", "Kyonshi", "Slash",         "Tony"};
    // Text that isn't a number gives 0, and like a negative count that leaves the server without
    // players.
    const int count = parser.value(playersOpt).toInt();
    // Values are computed from the index, so each run gets the same players. The first number
    // stays within -1 to 21 and the second grows by 11. Names repeat after eight, so later ones
    // get their index appended: player 0 is -1, 30, "^1Sarge" and player 8 is 9, 118, "^1Sarge8".
    for (int i = 0; i < count; ++i)
        server.players.append({(i * 7) % 23 - 1, 30 + i * 11,
                               QByteArray(names[i % 8]) + (i >= 8 ? QByteArray::number(i) : "")});
    QByteArray secret;
    if (parser.isSet(rconOpt)) {
        if (!ReadSecret(parser.value(rconOpt), &secret)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(parser.value(rconOpt)));
            return 1;
        }
        server.rconPassword = secret;
    }
    // secret is reused here; rconPassword already holds its own value, and a failed read exits
    // before modPassword is set.
    if (parser.isSet(modOpt)) {
        if (!ReadSecret(parser.value(modOpt), &secret)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(parser.value(modOpt)));
            return 1;
        }
        server.modPassword = secret;
    }
    server.rateLimit = parser.isSet(limitOpt);
    using Shape = ot::sim::SimServer::AnswerShape;
    const QString shapeName = parser.value(shapeOpt);
    // Checked before the mapping below, whose last branch would otherwise turn a mistyped shape
    // into plain.
    if (shapeName != QStringLiteral("plain") && shapeName != QStringLiteral("spaced") &&
        shapeName != QStringLiteral("large")) {
        std::fprintf(stderr, "--answers must be plain, spaced or large, not '%s'\n",
                     qPrintable(shapeName));
        return 1;
    }
    const Shape shape = shapeName == QStringLiteral("spaced")  ? Shape::Spaced
                        : shapeName == QStringLiteral("large") ? Shape::Large
                                                               : Shape::Plain;
    server.useShape(shape);
    if (!server.start(static_cast<quint16>(port), address)) {
        std::fprintf(stderr, "cannot bind %s:%d\n", qPrintable(address.toString()), port);
        return 1;
    }
    // Prints the port actually bound, since --port 0 leaves the choice to the system and a caller
    // can learn it only from this line.
    std::printf("listening on %s:%u\n", qPrintable(address.toString()), server.port());
    // More servers of the same kind in this process, for runs against many.
    const int servers = std::clamp(parser.value(countOpt).toInt(), 1, 100);
    // Keeps the extra servers alive until the event loop ends. Holding them by pointer lets the
    // vector grow without moving a running server.
    std::vector<std::unique_ptr<ot::sim::SimServer>> more;
    // Starts at 1 because the server above counts as the first: --count 3 adds two. The clamp
    // turns 0 or text into 1 and 500 into 100, without an error message.
    for (int i = 1; i < servers; ++i) {
        auto copy = std::make_unique<ot::sim::SimServer>();
        // Settings are copied one by one from the finished first server, with dropped variables
        // and the host name already applied. A setting newly added to the first server has to be
        // copied here too, or the extra servers will differ from it.
        copy->variables = server.variables;
        copy->players = server.players;
        copy->rconPassword = server.rconPassword;
        copy->modPassword = server.modPassword;
        copy->rateLimit = server.rateLimit;
        copy->useShape(shape);
        // Port 0 gives each copy a free port of its own, as the first server already holds the
        // requested one on this address. One failed bind ends the whole process, including servers
        // already announced.
        if (!copy->start(0, address)) {
            std::fprintf(stderr, "cannot bind %s\n", qPrintable(address.toString()));
            return 1;
        }
        std::printf("listening on %s:%u\n", qPrintable(address.toString()), copy->port());
        more.push_back(std::move(copy));
    }
    // Output to a pipe or file is buffered, and exec() blocks while the servers run. Without the
    // flush, a parent process waiting for the "listening on" lines could wait forever.
    std::fflush(stdout);
    return app.exec();
}
