// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: one copy at a time, every window created once in a fixed
// order, the connect window first.
#include "platform/SingleInstanceChannel.h"
#include "platform/SingleInstanceLock.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "tools/DemoSession.h"
#include "ui/app/WindowSet.h"
#include "ui/common/AppContext.h"
#include "ui/common/BringForward.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"
#include "ui/common/PasswordKey.h"
#include "ui/connect/TConnectForm.h"
#include "ui/main/TMainForm.h"
#include "ui/wizard/ImportWithDialogs.h"
#include "ui/wizard/TWizardForm.h"
#ifdef OT_TEST_HOOKS
#include "ui/common/ScriptedInput.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPointer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString kLockName = QStringLiteral("ostrel_tarvex_mutex");
const QString kImportSwitch = QStringLiteral("--import-from");
const QString kProgramDirSwitch = QStringLiteral("--program-dir");

// How long a later start waits for the running copy to come forward before
// it says that one runs.
constexpr int kShowRunningCopyMs = 3000;

// What the command line asked for.
struct StartOptions
{
    bool demo = false;
    std::optional<QString> importFrom;
    QString programDir;
};

// Options of Qt's own (the window system's, a session manager's), taken by the
// application object: accepted here, not listed in the help.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "geometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "session",
                                       "display",
                                       "name",
                                       "style",
                                       "stylesheet",
                                       "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Reads the command line before any window system is reached, so --help,
// --version and a mistyped option work without a display. Help and version
// are printed; both end the program, as does a refused option, whose reason
// goes to standard error. Nothing is read or written before this.
std::optional<StartOptions> ParseStartOptions(int argc, char* argv[], int* exitCode)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-tarvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OT_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Ostrel Tarvex: remote administration console for Urban Terror game "
                       "servers. Only one copy runs at a time; a second start brings the "
                       "running one forward."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Start a simulated game server on 127.0.0.1 and a scratch program folder "
                       "whose server list points at it."));
    const QCommandLineOption importFrom(
        kImportSwitch.mid(2),
        QStringLiteral("Copy a portable program folder's server list, command lists, settings "
                       "and command history into the program folder before the windows open."),
        QStringLiteral("folder"));
    const QCommandLineOption programDir(
        kProgramDirSwitch.mid(2), QStringLiteral("Program folder to use instead of the usual one."),
        QStringLiteral("folder"));
    parser.addOptions({demo, importFrom, programDir});
    for (const char* name : kQtValueOptions) {
        QCommandLineOption qt(QLatin1String(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption qt{QLatin1String(name), QString{}};
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    const QString needsPortable =
        QStringLiteral("%1 needs the folder of a portable program to import from.")
            .arg(kImportSwitch);
    const QString needsFolder = QStringLiteral("%1 needs a folder.").arg(kProgramDirSwitch);
    auto refuse = [exitCode](const QString& why) {
        std::fprintf(stderr,
                     "ostrel-tarvex: %s\nTry 'ostrel-tarvex --help' for more information.\n",
                     qPrintable(why));
        *exitCode = 2;
        return std::nullopt;
    };
    if (!parser.parse(QCoreApplication::arguments())) {
        // A folder option without its folder says what the folder is for.
        const QString error = parser.errorText();
        if (error.contains(kImportSwitch))
            return refuse(needsPortable);
        if (error.contains(kProgramDirSwitch))
            return refuse(needsFolder);
        return refuse(error);
    }
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QCoreApplication::arguments()); // prints Qt's options too and ends
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        *exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::printf("Ostrel Tarvex %s\n", OT_VERSION_TEXT);
        *exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                          .arg(parser.positionalArguments().constFirst()));

    StartOptions options;
    options.demo = parser.isSet(demo);
    if (parser.isSet(importFrom)) {
        options.importFrom = parser.value(importFrom);
        if (options.importFrom->isEmpty())
            return refuse(needsPortable);
    }
    if (parser.isSet(programDir)) {
        options.programDir = parser.value(programDir);
        if (options.programDir.isEmpty())
            return refuse(needsFolder);
    }
    return options;
}

#ifdef OT_TEST_HOOKS
// Whole-program tests answer the dialogs through a log file. Only test
// builds have this switch.
void InstallTestDialogs()
{
    static std::unique_ptr<ot::ui::RecordingDialogs> recording;
    const QString log = qEnvironmentVariable("OT_TEST_DIALOG_LOG");
    if (log.isEmpty())
        return;
    recording = std::make_unique<ot::ui::RecordingDialogs>(log);
    ot::ui::Dialogs::setInstance(recording.get());
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    int refusedExit = 0;
    const std::optional<StartOptions> options = ParseStartOptions(argc, argv, &refusedExit);
    if (!options)
        return refusedExit;

    QApplication app(argc, argv);
    ot::ui::ApplyApplicationLook(app);
    QApplication::setApplicationVersion(QStringLiteral(OT_VERSION_TEXT));
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef OT_TEST_HOOKS
    InstallTestDialogs();
#endif

    ot::SingleInstanceLock lock(kLockName);
    if (!lock.tryAcquire()) {
        // The running copy brings its window forward, with the desktop's
        // permission to take the focus that this start was given (Wayland's
        // activation token); only when it cannot be reached is the user told
        // that it runs.
        if (!ot::SingleInstanceChannel::askToShow(lock.channelName(), kShowRunningCopyMs,
                                                  qgetenv("XDG_ACTIVATION_TOKEN"))
                 .isEmpty())
            return 0;
        ot::ui::Dialogs::instance().message(
            nullptr,
            QStringLiteral("Ostrel Tarvex is already running. Please close the currently\n"
                           "running instance before opening another."),
            ot::ui::Dialogs::Icon::Warning, QStringLiteral("Application Already Running"));
        return 0;
    }
    // Later starts ask this copy to come forward. The windows it can bring
    // forward are named once they stand; until then an open box comes forward.
    ot::ui::TrackLastActiveWindow();
    QList<QPointer<QWidget>> mainWindows;
    ot::SingleInstanceChannel channel;
    channel.setHandler([&mainWindows](const QByteArray& activationToken) {
        // Qt's Wayland activation takes the token from the environment.
        if (!activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken);
        QList<QWidget*> mains;
        for (const QPointer<QWidget>& w : mainWindows)
            if (w)
                mains.append(w);
        return ot::ui::BringProgramForward(mains);
    });
    channel.listen(lock.channelName());

    // The credential store is asked for the key that protects stored
    // passwords only when one is first stored or read (the demo stores its
    // own at once); when it does not take a new key, the user is offered the
    // key file.
    ot::PasswordProtection::setKeyFileOffer(ot::ui::OfferKeyFile);

    if (!options->programDir.isEmpty())
        ot::SetProgramFolder(QDir(options->programDir).absolutePath());

    // An installed program's first start copies the shipped tables into the
    // user's own program folder; later starts keep what is there. A folder
    // that cannot hold them is said as it is: the tables are not missing from
    // the installation, and reinstalling would not help.
    if (const ot::FolderProblem problem = ot::PrepareProgramFolder(); !problem.ok()) {
        ot::ui::Dialogs::instance().message(nullptr, problem.message(),
                                            problem.fatal ? ot::ui::Dialogs::Icon::Error
                                                          : ot::ui::Dialogs::Icon::Warning);
        if (problem.fatal)
            return 1;
    }

    // Moving from the portable program: its files come over before the
    // windows read them.
    if (options->importFrom && !ot::ui::ImportWithDialogs(nullptr, *options->importFrom).ok())
        return 1;

    ot::sim::DemoSession demo;
    if (options->demo) {
        QString error;
        if (!demo.start(ot::ShippedFolder() + QStringLiteral("/data"), &error)) {
            std::fprintf(stderr, "demo: %s\n", qPrintable(error));
            return 1;
        }
        ot::SetProgramFolder(demo.programFolder());
        std::printf("Demo: simulated server on 127.0.0.1:%u, program folder %s\n",
                    demo.server().port(), qPrintable(demo.programFolder()));
        std::fflush(stdout);
    }

    ot::ui::AppContext& ctx = ot::ui::App();
    ctx.lock = &lock;

    ot::ui::WindowSet windows;
    if (!windows.createAll())
        return 0;
    // The window the user works in: the main window once connected, else the
    // connect window (or the wizard that stands in for it).
    mainWindows = {QPointer<QWidget>(windows.mainForm.get()),
                   QPointer<QWidget>(windows.connectForm.get()),
                   QPointer<QWidget>(windows.wizardForm.get())};

    // The player history opens once the settings are read, its file checked
    // beside the windows; a run without it goes on (an unusable database
    // was moved aside and the user told).
    ctx.openPlayerHistoryInBackground(ot::ProgramFolder());

    windows.connectForm->show();
#ifdef OT_TEST_HOOKS
    ot::ui::ScriptedInput::startFromEnvironment();
#endif
    app.exec();
    windows.destroyAll();
    ctx = ot::ui::AppContext{};
    lock.release();
    return 0;
}
