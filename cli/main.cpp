// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line front: status, rcon and mod on the same exchange code as
// the window, driven by an event loop.
#include "CliJson.h"
#include "CliNagios.h"
#include "CliRequest.h"
#include "CliRun.h"
#include "CliText.h"
#include "CliWatch.h"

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

// Where the document goes: standard output, or gathered for --output and
// saved whole once the run is over.
class Document
{
public:
    explicit Document(const ot::cli::CliRequest& request)
        : m_file(request.outputFile.value_or(QString())),
          m_text(!request.json && !request.prometheus)
    {
    }

    void write(const QByteArray& bytes)
    {
        // The text forms carry the servers' Latin-1 text.
        const QByteArray out = m_text ? ot::cli::LocalText(bytes) : bytes;
        m_written = true;
        if (m_file.isEmpty())
            Write(stdout, out);
        else
            m_bytes += out;
    }

    // Saves a document that was written; false (and a line on standard
    // error) when the file cannot be written.
    bool save()
    {
        QString error;
        if (m_file.isEmpty() || !m_written || ot::cli::SaveOutput(m_file, m_bytes, &error))
            return true;
        Write(stderr, ot::cli::CliErrorLine(error));
        return false;
    }

private:
    QString m_file;
    bool m_text = true;
    bool m_written = false;
    QByteArray m_bytes;
};

// An error before any server is asked; with --json, the document is still
// the one JSON document, and a monitoring plugin still says UNKNOWN.
int Fail(const QString& message, const ot::cli::CliRequest& request)
{
    using namespace ot::cli;
    Write(stderr, CliErrorLine(message) + "Try 'ostrel-tarvex-cli --help' for more information.\n");
    Document document(request);
    if (request.json)
        document.write(JsonErrorDocument(message));
    else if (request.nagios)
        document.write(NagiosUnknown(message).line);
    document.save();
    return request.nagios ? int{kNagiosUnknown} : int{kExitError};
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
    if (IsWatchAction(args)) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        if (args.contains("watch-key"))
            return RunWatchKey(args);
        const WatchParseResult watch = ParseWatchArguments(args);
        if (watch.help) {
            Write(stdout, CliHelpText());
            return kExitOk;
        }
        if (!watch.error.isEmpty()) {
            Write(stderr, CliErrorLine(watch.error) +
                              "Try 'ostrel-tarvex-cli --help' for more information.\n");
            return kExitError;
        }
        return RunWatch(watch.options);
    }
    CliParseResult parsed = ParseCliArguments(args);
    if (!parsed.error.isEmpty())
        return Fail(parsed.error, parsed.request);
    CliRequest& request = parsed.request;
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
    if (!ReadPassword(request.passwordFile, &password, &error) || !ReadCommand(&request, &error))
        return Fail(error, request);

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

    Document document(request);
    const CliOutput output{[&document](const QByteArray& b) { document.write(b); },
                           [](const QByteArray& b) { Write(stderr, b); }};
    QTimer::singleShot(0, &app, [&] {
        RunCliRequest(link, request, password, output,
                      [](int code) { QCoreApplication::exit(code); });
    });
    int code = app.exec();
    if (!document.save())
        code = request.nagios ? int{kNagiosUnknown} : int{kExitError};
    // A name lookup that the system never ends would hold the exit until its
    // resolver gives up; every answer is written, so leave at once.
    std::fflush(nullptr);
    std::_Exit(code);
}
