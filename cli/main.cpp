// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front: status, rcon and mod on the same exchange code as
// the window, driven by an event loop.
#include "CliJson.h"
#include "CliRequest.h"
#include "CliRun.h"

#include "protocol/ServerLink.h"
#include "storage/ProgramFolder.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void Write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// An error before any server is asked; with --json, standard output still
// gets its one document.
int Fail(const QString& message, bool json)
{
    Write(stderr, "ostrel-tarvex-cli: " + message.toLocal8Bit() +
                      "\nTry 'ostrel-tarvex-cli --help' for more information.\n");
    if (json)
        Write(stdout, ot::cli::JsonErrorDocument(message));
    return ot::cli::kExitError;
}

} // namespace

int main(int argc, char* argv[])
{
    // The arguments are taken as bytes: a command goes to the server as typed.
    QByteArrayList args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-tarvex-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OT_VERSION_TEXT));

    using namespace ot::cli;
    const CliParseResult parsed = ParseCliArguments(args);
    if (!parsed.error.isEmpty())
        return Fail(parsed.error, parsed.request.json);
    const CliRequest& request = parsed.request;
    if (request.action == CliRequest::Action::Help) {
        Write(stdout, CliHelpText());
        return kExitOk;
    }
    if (request.action == CliRequest::Action::Version) {
        Write(stdout, CliVersionText());
        return kExitOk;
    }

    QByteArray password;
    QString error;
    if (!ReadPassword(request.passwordFile, &password, &error))
        return Fail(error, request.json);

    // The program folder of the windows: the portable folder beside the
    // executable, or an installed program's folder in the user's data folder.
    if (!request.programDir.isEmpty())
        ot::SetProgramFolder(request.programDir);
    const QString programDir = ot::ProgramFolder();
    // The game's packets go straight to the server over UDP. Asking the
    // desktop's proxy configuration first (libproxy, on a thread of its own)
    // would cost a status query much of its CPU time for nothing.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    ot::ServerLink link;
    link.setReadTimeout(EffectiveReadTimeout(request, programDir));
    link.setAnswerSilence(EffectiveAnswerSilence(request, programDir));

    const CliOutput output{[](const QByteArray& b) { Write(stdout, b); },
                           [](const QByteArray& b) { Write(stderr, b); }};
    QTimer::singleShot(0, &app, [&] {
        RunCliRequest(link, request, password, output,
                      [](int code) { QCoreApplication::exit(code); });
    });
    const int code = app.exec();
    // A name lookup that the system never ends would hold the exit until its
    // resolver gives up; every answer is written, so leave at once.
    std::fflush(nullptr);
    std::_Exit(code);
}
