// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/CommandHistory.h"
#include "storage/ProgramSettings.h"

class QWidget;

namespace ot {
class SingleInstanceLock;
}

namespace ot::ui {

class TAboutForm;
class TCalcForm;
class TCmdsDialog;
class TConnectForm;
class TFunctionsForm;
class TListForm;
class TMainForm;
class TSettingsForm;
class TUpdateForm;
class TWizardForm;

// The windows of the run, each created once at start, and the settings of the
// run. Windows reach each other through here.
struct AppContext
{
    ProgramSettings settings;
    // The commands sent, per server: recalled in the main window, cleared
    // from the settings window.
    CommandHistory history;
    TConnectForm* connectForm = nullptr;
    TMainForm* mainForm = nullptr;
    TListForm* listForm = nullptr;
    TAboutForm* aboutForm = nullptr;
    TUpdateForm* updateForm = nullptr;
    TCmdsDialog* cmdsDialog = nullptr;
    TWizardForm* wizardForm = nullptr;
    TSettingsForm* settingsForm = nullptr;
    TCalcForm* calcForm = nullptr;
    TFunctionsForm* functionsForm = nullptr;
    SingleInstanceLock* lock = nullptr;
};

AppContext& App();

// Starts a new copy of the program and ends this one. The lock is handed
// over first, so the new copy is not refused as a second instance.
bool RestartProgram();

} // namespace ot::ui
