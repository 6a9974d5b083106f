// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSet.h"

#include "core/WatchedServer.h"
#include "history/PlayerHistory.h"
#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/calc/TCalcForm.h"
#include "ui/common/AppContext.h"
#include "ui/connect/TConnectForm.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/history/TPlayerHistoryForm.h"
#include "ui/lists/TListForm.h"
#include "ui/main/TMainForm.h"
#include "ui/overview/TOverviewForm.h"
#include "ui/settings/TSettingsForm.h"
#include "ui/update/TUpdateForm.h"
#include "ui/wizard/TWizardForm.h"

#include <QAction>
#include <QPointer>

namespace ot::ui {

namespace {

// A main-window menu item that opens a window created after the main one:
// it is enabled and connected once that window exists.
template <typename Window> void Open(QAction* item, Window* window, void (Window::*handler)())
{
    item->setEnabled(true);
    // The window is the receiver, so Qt drops the connection when the window is destroyed. The
    // handler takes no argument, so the checked flag of triggered is left out.
    QObject::connect(item, &QAction::triggered, window, handler);
}

} // namespace

// Defaulted here and not in the header, which only forward-declares the windows: unique_ptr needs
// their complete types to delete them.
WindowSet::WindowSet() = default;

// Without this call the members would go in reverse order of declaration, which takes the player
// history down before the overview, although the overview is created last.
WindowSet::~WindowSet()
{
    destroyAll();
}

bool WindowSet::createAll()
{
    // On false only connectForm is set and every other window pointer stays null. The connect
    // window itself remains owned until destroyAll.
    if (!createConnectForm()->createdOk())
        return false;
    createMainForm();
    createListForm();
    createAboutForm();
    createUpdateForm();
    createCmdsDialog();
    createWizardForm();
    createSettingsForm();
    createCalcForm();
    createFunctionsForm();
    createPlayerHistoryForm();
    createOverviewForm();
    return true;
}

TConnectForm* WindowSet::createConnectForm()
{
    connectForm = std::make_unique<TConnectForm>();
    return connectForm.get();
}

// Both windows must exist to be connected, so the connect window's links are made only if it was
// created earlier. The history service's signals are connected in either case, which lets a set
// without a connect window still show notices and watch hits.
TMainForm* WindowSet::createMainForm()
{
    mainForm = std::make_unique<TMainForm>(App().servers);
    TMainForm* main = mainForm.get();
    if (TConnectForm* connect = connectForm.get()) {
        QObject::connect(connect, &TConnectForm::connectRequested, main,
                         [main](ConnectionMode mode, const ServerRecord& server) {
                             // The mode and server are handed over before show, so the window does
                             // not appear ahead of them.
                             main->handOver(mode, server);
                             main->show();
                         });
        // Ending the program goes through closing the connect window; the update and wizard
        // windows' requests are wired to the same slot.
        QObject::connect(main, &TMainForm::endProgramRequested, connect, &TConnectForm::close);
    }
    // Watch alerts the desktop could not show are said in the main window,
    // and so is a player history that cannot be written for a while.
    QObject::connect(&App().playerHistory(), &HistoryService::notificationUnavailable, main,
                     &TMainForm::showWatchNotice);
    QObject::connect(&App().playerHistory(), &HistoryService::recordingFailed, main,
                     &TMainForm::showWatchNotice);
    // The player history records the watched servers' polls itself; the
    // watched players among those of the connection are marked here.
    QObject::connect(&App().playerHistory(), &HistoryService::pollRecorded, main,
                     &TMainForm::showWatchHits);
    return main;
}

TListForm* WindowSet::createListForm()
{
    // Built on the same App().servers object as the main window, so the two work from one server
    // list.
    listForm = std::make_unique<TListForm>(App().servers);
    TListForm* list = listForm.get();
    if (TConnectForm* connect = connectForm.get()) {
        QObject::connect(connect, &TConnectForm::manageServersRequested, list,
                         &TListForm::openServersPage);
        QObject::connect(connect, &TConnectForm::connectedInMode, list,
                         &TListForm::loadCommandsForMode);
        // The way back: after a reload in the list window, the connect window fills its server box
        // again.
        QObject::connect(list, &TListForm::serverListReloaded, connect,
                         &TConnectForm::refillServerBox);
    }
    if (TMainForm* main = mainForm.get()) {
        Open(main->menus().ManageServers_MI, list, &TListForm::ManageServers1Click);
        Open(main->menus().ManageCommands_MI, list, &TListForm::CommandList1Click);
        QObject::connect(list, &TListForm::commandListClosed, main, &TMainForm::reloadCommandList);
    }
    return list;
}

TAboutForm* WindowSet::createAboutForm()
{
    aboutForm = std::make_unique<TAboutForm>();
    if (TMainForm* main = mainForm.get()) {
        Open(main->menus().About_MI, aboutForm.get(), &TAboutForm::About2Click);
        QObject::connect(aboutForm.get(), &TAboutForm::okClicked, main, &TMainForm::show);
    }
    return aboutForm.get();
}

TUpdateForm* WindowSet::createUpdateForm()
{
    updateForm = std::make_unique<TUpdateForm>();
    TUpdateForm* update = updateForm.get();
    // Either pointer is null when that window has not been created yet, so in a partial set this
    // call belongs after the windows it should know.
    update->setHostWindows(connectForm.get(), mainForm.get());
    if (TConnectForm* connect = connectForm.get()) {
        // The startup check is a round trip: the connect window asks, the update window checks,
        // and the callback carries the result back to startupCheckDone.
        QObject::connect(connect, &TConnectForm::startupCheckRequested, update, [update, connect] {
            update->CheckUpdateAtStartup(
                [window = QPointer<TConnectForm>(connect)](bool completed) {
                    // The callback is a plain function, not a Qt connection, so nothing cancels it
                    // when the connect window is destroyed. The QPointer turns null then and the
                    // result is dropped.
                    if (window)
                        window->startupCheckDone(completed);
                });
        });
        QObject::connect(update, &TUpdateForm::endProgramRequested, connect, &TConnectForm::close);
    }
    if (mainForm)
        Open(mainForm->menus().CheckUpdate_MI, update, &TUpdateForm::Checkforupdate1Click);
    return update;
}

// The dialog sits in the middle of a loop: the main window asks for a force-team or a ban, the
// dialog emits the finished command, and the main window sends it.
TCmdsDialog* WindowSet::createCmdsDialog()
{
    cmdsDialog = std::make_unique<TCmdsDialog>();
    TCmdsDialog* cmds = cmdsDialog.get();
    if (TMainForm* main = mainForm.get()) {
        QObject::connect(main, &TMainForm::forceTeamRequested, cmds, &TCmdsDialog::FTeamBtnClick);
        QObject::connect(main, &TMainForm::banRequested, cmds, &TCmdsDialog::BanUser_BtnClick);
        QObject::connect(cmds, &TCmdsDialog::commandReady, main, &TMainForm::sendThroughCommandBox);
    }
    return cmds;
}

TWizardForm* WindowSet::createWizardForm()
{
    wizardForm = std::make_unique<TWizardForm>();
    TWizardForm* wizard = wizardForm.get();
    if (TConnectForm* connect = connectForm.get()) {
        // Takes effect only from here on: a firstServerNeeded emitted before the wizard exists
        // reaches nobody.
        QObject::connect(connect, &TConnectForm::firstServerNeeded, wizard, &TWizardForm::show);
        QObject::connect(wizard, &TWizardForm::endProgramRequested, connect, &TConnectForm::close);
    }
    return wizard;
}

TSettingsForm* WindowSet::createSettingsForm()
{
    settingsForm = std::make_unique<TSettingsForm>();
    TSettingsForm* settings = settingsForm.get();
    if (TMainForm* main = mainForm.get()) {
        Open(main->menus().Settings_MI, settings, &TSettingsForm::Settings1Click);
        QObject::connect(settings, &TSettingsForm::answerSilenceChanged, main,
                         &TMainForm::setAnswerSilence);
        QObject::connect(settings, &TSettingsForm::readTimeoutChanged, main,
                         &TMainForm::setReadTimeout);
        QObject::connect(settings, &TSettingsForm::settingsSaved, main, &TMainForm::applySettings);
        // The settings window loaded the run's settings as it was created,
        // before these connections: the main window's link takes the two
        // values in force at once from them now.
        main->setReadTimeout(App().settings.receiveTimeoutMs);
        main->setAnswerSilence(App().settings.answerSilenceMs);
    }
    return settings;
}

TCalcForm* WindowSet::createCalcForm()
{
    calcForm = std::make_unique<TCalcForm>();
    TCalcForm* calc = calcForm.get();
    if (TMainForm* main = mainForm.get()) {
        // Two menu items share one window; the handler chosen decides which calculator it opens
        // on.
        Open(main->menus().VoteCalc_MI, calc, &TCalcForm::VoteCalculator1Click);
        Open(main->menus().GearCalc_MI, calc, &TCalcForm::GearCalculator1Click);
        QObject::connect(calc, &TCalcForm::commandReady, main, &TMainForm::sendAsTyped);
    }
    return calc;
}

TFunctionsForm* WindowSet::createFunctionsForm()
{
    functionsForm = std::make_unique<TFunctionsForm>();
    // The signal's argument arrives in openPage as the page index, so the main window picks the
    // page without knowing the window.
    if (TMainForm* main = mainForm.get())
        QObject::connect(main, &TMainForm::hiddenPhraseEntered, functionsForm.get(),
                         &TFunctionsForm::openPage);
    return functionsForm.get();
}

TPlayerHistoryForm* WindowSet::createPlayerHistoryForm()
{
    playerHistoryForm = std::make_unique<TPlayerHistoryForm>();
    TPlayerHistoryForm* history = playerHistoryForm.get();
    if (TMainForm* main = mainForm.get()) {
        // Only enabled, not passed to Open: the history window is reached through
        // playerHistoryRequested, connected next, and not straight from the item's triggered
        // signal.
        main->menus().PlayerHistory_MI->setEnabled(true);
        QObject::connect(main, &TMainForm::playerHistoryRequested, history,
                         &TPlayerHistoryForm::showHistoryOf);
    }
    // Needs the ban dialog to exist already. If createCmdsDialog is called after this method, the
    // history window's ban request stays unconnected.
    if (TCmdsDialog* cmds = cmdsDialog.get())
        QObject::connect(history, &TPlayerHistoryForm::banRequested, cmds,
                         &TCmdsDialog::banAddress);
    return history;
}

// Created last because it links to both the connect and the main window. Either may be missing:
// its opening signal is then not connected, and a chosen server goes to whichever window is left.
TOverviewForm* WindowSet::createOverviewForm()
{
    overviewForm = std::make_unique<TOverviewForm>();
    TOverviewForm* overview = overviewForm.get();
    TConnectForm* connect = connectForm.get();
    TMainForm* main = mainForm.get();
    if (connect)
        QObject::connect(connect, &TConnectForm::overviewRequested, overview,
                         &TOverviewForm::showOverview);
    if (main)
        Open(main->menus().Overview_MI, overview, &TOverviewForm::showOverview);
    // The chosen row's own record is opened. A main window that is
    // connected switches to it as its own Connect does; otherwise it opens
    // on it through the connect window's checks, whatever its fields hold.
    QObject::connect(overview, &TOverviewForm::serverChosen, overview,
                     [connect = QPointer<TConnectForm>(connect), main = QPointer<TMainForm>(main)](
                         const ServerRecord& server, ConnectionMode mode) {
                         // Visibility stands for being connected: the main window exists from
                         // startup but is shown by connectRequested. Before that, a chosen row
                         // takes the connect branch. With neither window present the choice does
                         // nothing.
                         if (main && main->isVisible()) {
                             main->connectInMode(mode, server);
                             main->raise();
                             // raise only changes the stacking order; activateWindow also asks for
                             // the keyboard focus, which the overview has at this point.
                             main->activateWindow();
                         } else if (connect) {
                             connect->connectToServer(mode, server);
                         }
                     });
    // The watched players of each recorded poll are marked in the rows of
    // that server.
    QObject::connect(&App().playerHistory(), &HistoryService::pollRecorded, overview,
                     [overview](const WatchedServer* server, const QList<history::SeenPlayer>&,
                                const QList<WatchHit>& hits) {
                         // Keyed by the hit's player, so two hits on player 3 leave one entry with
                         // the later note. A poll without hits still passes an empty hash on, so
                         // the overview hears of that too.
                         QHash<qsizetype, QString> watched;
                         for (const WatchHit& hit : hits)
                             watched.insert(hit.player, hit.entry.note);
                         overview->setWatchMarks(server, watched);
                     });
    return overview;
}

// Later windows go first because they were wired to earlier ones. Resetting an empty pointer does
// nothing, so this works on a partial set, and the destructor may run it again after an explicit
// call.
void WindowSet::destroyAll()
{
    overviewForm.reset();
    playerHistoryForm.reset();
    functionsForm.reset();
    calcForm.reset();
    settingsForm.reset();
    wizardForm.reset();
    cmdsDialog.reset();
    updateForm.reset();
    aboutForm.reset();
    listForm.reset();
    mainForm.reset();
    connectForm.reset();
}

} // namespace ot::ui
