// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace ot::ui {

class TAboutForm;
class TCalcForm;
class TCmdsDialog;
class TConnectForm;
class TFunctionsForm;
class TListForm;
class TPlayerHistoryForm;
class TMainForm;
class TOverviewForm;
class TSettingsForm;
class TUpdateForm;
class TWizardForm;

// The one place that knows more than one window: it creates the program's
// windows and makes every connection between them. Windows are created in
// the program's order (connect, main, list, About, update, force-team and
// ban, wizard, settings, calculator, picture pages, player history,
// overview); each one is connected, signal to slot, to the windows that
// exist already. No window holds a
// pointer to another; the run's services they share (settings, history, the
// server list) are in AppContext. The program, the tests, the benchmarks and
// the screenshot tool all build their windows here, whole or in part.
// Destroying the set takes the windows down in the reverse order.
class WindowSet final
{
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Every window in the program's order. False when the connect window
    // found a required data file missing: the program must end.
    bool createAll();

    // One window each, for a set that needs only some of them; call them in
    // the program's order. Each returns the window, which the set owns.
    TConnectForm* createConnectForm();
    TMainForm* createMainForm();
    TListForm* createListForm();
    TAboutForm* createAboutForm();
    TUpdateForm* createUpdateForm();
    TCmdsDialog* createCmdsDialog();
    TWizardForm* createWizardForm();
    // Loads settings.ini into the run's settings.
    TSettingsForm* createSettingsForm();
    TCalcForm* createCalcForm();
    TFunctionsForm* createFunctionsForm();
    TOverviewForm* createOverviewForm();
    // The Player History window, opened from the main window's Tools menu
    // and player menu; its ban action opens the ban dialog.
    TPlayerHistoryForm* createPlayerHistoryForm();

    // Takes every window down now, in the reverse order.
    void destroyAll();

    // The windows, owned here; public so that a test can take one down or
    // look at it like any pointer.
    std::unique_ptr<TConnectForm> connectForm;
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TListForm> listForm;
    std::unique_ptr<TAboutForm> aboutForm;
    std::unique_ptr<TUpdateForm> updateForm;
    std::unique_ptr<TCmdsDialog> cmdsDialog;
    std::unique_ptr<TWizardForm> wizardForm;
    std::unique_ptr<TSettingsForm> settingsForm;
    std::unique_ptr<TCalcForm> calcForm;
    std::unique_ptr<TFunctionsForm> functionsForm;
    std::unique_ptr<TOverviewForm> overviewForm;
    std::unique_ptr<TPlayerHistoryForm> playerHistoryForm;
};

} // namespace ot::ui
