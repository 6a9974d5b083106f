// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSet.h"

#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/calc/TCalcForm.h"
#include "ui/common/AppContext.h"
#include "ui/connect/TConnectForm.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/lists/TListForm.h"
#include "ui/main/TMainForm.h"
#include "ui/settings/TSettingsForm.h"
#include "ui/update/TUpdateForm.h"
#include "ui/wizard/TWizardForm.h"

#include <QAction>

namespace ot::ui {

namespace {

// A main-window menu item that opens a window created after the main one:
// it is enabled and connected once that window exists.
template <typename Window> void Open(QAction* item, Window* window, void (Window::*handler)())
{
    item->setEnabled(true);
    QObject::connect(item, &QAction::triggered, window, handler);
}

} // namespace

WindowSet::WindowSet() = default;

WindowSet::~WindowSet()
{
    destroyAll();
}

bool WindowSet::createAll()
{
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
    return true;
}

TConnectForm* WindowSet::createConnectForm()
{
    connectForm = std::make_unique<TConnectForm>();
    App().connectForm = connectForm.get();
    return connectForm.get();
}

TMainForm* WindowSet::createMainForm()
{
    mainForm = std::make_unique<TMainForm>(connectForm->servers());
    App().mainForm = mainForm.get();
    return mainForm.get();
}

TListForm* WindowSet::createListForm()
{
    listForm = std::make_unique<TListForm>();
    App().listForm = listForm.get();
    TListForm* list = listForm.get();
    if (connectForm) {
        QObject::connect(connectForm.get(), &TConnectForm::manageServersRequested, list,
                         &TListForm::openServersPage);
        QObject::connect(connectForm.get(), &TConnectForm::connectedInMode, list,
                         [list](ConnectionMode) { list->loadCommandsForMode(); });
    }
    if (mainForm) {
        Open(mainForm->ManageServers_MI, list, &TListForm::ManageServers1Click);
        Open(mainForm->ManageCommands_MI, list, &TListForm::CommandList1Click);
    }
    return list;
}

TAboutForm* WindowSet::createAboutForm()
{
    aboutForm = std::make_unique<TAboutForm>();
    App().aboutForm = aboutForm.get();
    if (mainForm)
        Open(mainForm->About_MI, aboutForm.get(), &TAboutForm::About2Click);
    return aboutForm.get();
}

TUpdateForm* WindowSet::createUpdateForm()
{
    updateForm = std::make_unique<TUpdateForm>();
    App().updateForm = updateForm.get();
    if (mainForm)
        Open(mainForm->CheckUpdate_MI, updateForm.get(), &TUpdateForm::Checkforupdate1Click);
    return updateForm.get();
}

TCmdsDialog* WindowSet::createCmdsDialog()
{
    cmdsDialog = std::make_unique<TCmdsDialog>();
    App().cmdsDialog = cmdsDialog.get();
    return cmdsDialog.get();
}

TWizardForm* WindowSet::createWizardForm()
{
    wizardForm = std::make_unique<TWizardForm>();
    App().wizardForm = wizardForm.get();
    return wizardForm.get();
}

TSettingsForm* WindowSet::createSettingsForm()
{
    settingsForm = std::make_unique<TSettingsForm>();
    App().settingsForm = settingsForm.get();
    if (mainForm)
        Open(mainForm->Settings_MI, settingsForm.get(), &TSettingsForm::Settings1Click);
    return settingsForm.get();
}

TCalcForm* WindowSet::createCalcForm()
{
    calcForm = std::make_unique<TCalcForm>();
    App().calcForm = calcForm.get();
    if (mainForm) {
        Open(mainForm->VoteCalc_MI, calcForm.get(), &TCalcForm::VoteCalculator1Click);
        Open(mainForm->GearCalc_MI, calcForm.get(), &TCalcForm::GearCalculator1Click);
    }
    return calcForm.get();
}

TFunctionsForm* WindowSet::createFunctionsForm()
{
    functionsForm = std::make_unique<TFunctionsForm>();
    App().functionsForm = functionsForm.get();
    return functionsForm.get();
}

void WindowSet::destroyAll()
{
    AppContext& ctx = App();
    auto drop = [](auto& window, auto*& registered) {
        if (registered == window.get())
            registered = nullptr;
        window.reset();
    };
    drop(functionsForm, ctx.functionsForm);
    drop(calcForm, ctx.calcForm);
    drop(settingsForm, ctx.settingsForm);
    drop(wizardForm, ctx.wizardForm);
    drop(cmdsDialog, ctx.cmdsDialog);
    drop(updateForm, ctx.updateForm);
    drop(aboutForm, ctx.aboutForm);
    drop(listForm, ctx.listForm);
    drop(mainForm, ctx.mainForm);
    drop(connectForm, ctx.connectForm);
}

} // namespace ot::ui
