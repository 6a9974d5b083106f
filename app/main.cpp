// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: one copy at a time, every window created once in a fixed
// order, the connect window first.
#include "platform/SingleInstanceLock.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "tools/DemoSession.h"
#include "ui/app/WindowSet.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"
#include "ui/connect/TConnectForm.h"
#include "ui/wizard/ImportWithDialogs.h"
#ifdef OT_TEST_HOOKS
#include "ui/common/ScriptedInput.h"
#endif

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const QString kLockName = QStringLiteral("ostrel_tarvex_mutex");

bool WantsDemo(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--demo") == 0)
            return true;
    return false;
}

const QString kImportSwitch = QStringLiteral("--import-from");

// The folder given with --import-from (as "--import-from DIR" or
// "--import-from=DIR"): nothing when the switch is not given, an empty text
// when it has no folder.
std::optional<QString> ImportSource(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == kImportSwitch)
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.startsWith(kImportSwitch + QLatin1Char('=')))
            return argument.mid(kImportSwitch.size() + 1);
    }
    return std::nullopt;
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
    QApplication app(argc, argv);
    ot::ui::ApplyApplicationLook(app);
    QApplication::setApplicationVersion(QStringLiteral(OT_VERSION_TEXT));
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef OT_TEST_HOOKS
    InstallTestDialogs();
#endif

    ot::SingleInstanceLock lock(kLockName);
    if (!lock.tryAcquire()) {
        ot::ui::Dialogs::instance().message(
            nullptr,
            QStringLiteral("Ostrel Tarvex is already running. Please close the currently\n"
                           "running instance before opening another."),
            ot::ui::Dialogs::Icon::Warning, QStringLiteral("Application Already Running"));
        return 0;
    }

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
    if (const std::optional<QString> source = ImportSource(QCoreApplication::arguments())) {
        if (source->isEmpty()) {
            ot::ui::Dialogs::instance().error(
                nullptr, QStringLiteral("%1 needs the folder of a portable program to import from.")
                             .arg(kImportSwitch));
            return 2;
        }
        if (!ot::ui::ImportWithDialogs(nullptr, *source).ok())
            return 1;
    }

    ot::sim::DemoSession demo;
    if (WantsDemo(argc, argv)) {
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

    // The player history opens once the settings are read, its file checked
    // beside the windows; a run without it goes on (an unusable database
    // was moved aside and the user told).
    ctx.openPlayerHistoryInBackground(ot::ProgramFolder());

    // The key that protects stored passwords is fetched without waiting: the
    // credential store may be slow or prompt to unlock, and the connect window
    // shows meanwhile. What needs the key waits for it. It starts once the
    // windows stand, so its notices never open over a box that ends the
    // program.
    ot::PasswordProtection::fetchKey(&app, [] {
        if (const QString error = ot::PasswordProtection::keyError(); !error.isEmpty())
            ot::ui::Dialogs::instance().message(nullptr, error, ot::ui::Dialogs::Icon::Warning);
        if (const QString notice = ot::PasswordProtection::takeNotice(); !notice.isEmpty())
            ot::ui::Dialogs::instance().message(nullptr, notice,
                                                ot::ui::Dialogs::Icon::Information);
    });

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
