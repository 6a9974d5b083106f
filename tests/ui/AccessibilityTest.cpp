// SPDX-License-Identifier: GPL-3.0-or-later
// Every window, dialog and page as a screen reader and the keyboard reach
// it: controls named after their labels, password fields that keep their
// text, a mnemonic for every labelled field, Tab in reading order, pictures
// and links that act on Space and Enter, and a focus that shows.
#include "AccessibleChecks.h"
#include "WindowsFixture.h"

#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/calc/CalcGrid.h"
#include "ui/calc/CalcGridModel.h"
#include "ui/calc/TCalcForm.h"
#include "ui/calc/TwoPictureImage.h"
#include "ui/calc/WarningPanel.h"
#include "ui/common/BalloonHint.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/history/TPlayerHistoryForm.h"
#include "ui/lists/ListGrid.h"
#include "ui/lists/TListForm.h"
#include "ui/lists/ToolImage.h"
#include "ui/main/ConsoleFindDialog.h"
#include "ui/main/TMainForm.h"
#include "ui/settings/ColorSwatch.h"
#include "ui/settings/TimeoutSpinBox.h"
#include "ui/update/TUpdateForm.h"
#include "ui/wizard/TWizardForm.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

namespace ot::test {
namespace {

// One window or page as the screenshot tool shows it.
struct View
{
    // Put in front of each fault, so that a failure tells which page it came from.
    QString name;
    // May return null when the window did not come up, which onEveryView reports as a fault. Tests
    // walk the views more than once, so it has to work again after its window was hidden.
    std::function<QWidget*()> show; // shows it and returns its window
};

class AccessibilityTest : public WindowsFixture
{
protected:
    // Hides whatever a test left open, also after a failed ASSERT cut it short, before the base
    // class tears down.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        WindowsFixture::TearDown();
    }

    // Every window, with a server to connect to.
    void createEveryWindowWithServer()
    {
        // The server starts first because the entry needs its port, and the entry is written
        // before the windows are created so that they can find it.
        sim::SimServer& server = startServer();
        writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
        createEveryWindow();
    }

    // Shown, painted and ready for input.
    static QWidget* shown(QWidget* window)
    {
        // Some views open their window through its own click handler, so it may be visible
        // already.
        if (!window->isVisible())
            window->show();
        // A visible window may not be on screen yet, so this waits until it is exposed. A timeout
        // is recorded as a failure but does not stop the test, and the window is returned all the
        // same.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << qPrintable(window->objectName());
        return window;
    }

    // Every window and page of the screenshot tool's list whose controls are
    // done, each shown alone.
    QList<View> checkedViews()
    {
        auto* connect = m_connect.get();
        auto* cmds = m_windows.cmdsDialog.get();
        auto* settings = m_settings.get();
        auto* calc = m_windows.calcForm.get();
        auto* about = m_windows.aboutForm.get();
        auto* update = m_windows.updateForm.get();
        auto* overview = m_windows.overviewForm.get();
        auto* functions = m_windows.functionsForm.get();
        auto* wizard = m_wizard.get();
        auto* main = m_main.get();
        auto* list = m_list.get();
        return {
            {QStringLiteral("connect window"),
             [connect] {
                 shown(connect);
                 // The password fields hold the chosen server's passwords.
                 EXPECT_TRUE(WaitUntil([connect] {
                     return !connect->findChild<QLineEdit*>(QStringLiteral("SvrRconPass_Edit"))
                                 ->text()
                                 .isEmpty();
                 }));
                 return connect;
             }},
            {QStringLiteral("force-team dialog"),
             [cmds] {
                 cmds->FTeamBtnClick();
                 return shown(cmds);
             }},
            {QStringLiteral("ban dialog"),
             [cmds] {
                 cmds->BanUser_BtnClick();
                 return shown(cmds);
             }},
            {QStringLiteral("settings window"),
             [settings] {
                 settings->Settings1Click();
                 return shown(settings);
             }},
            {QStringLiteral("calculator with its warning"),
             [calc] {
                 calc->VoteCalculator1Click();
                 EXPECT_TRUE(calc->Warning_Panel->isVisible());
                 return shown(calc);
             }},
            {QStringLiteral("vote calculator"),
             [calc] {
                 calc->VoteCalculator1Click();
                 calc->Understand_LabelClick();
                 return shown(calc);
             }},
            {QStringLiteral("gear calculator"),
             [calc] {
                 calc->GearCalculator1Click();
                 return shown(calc);
             }},
            {QStringLiteral("about window"),
             [about] {
                 about->About2Click();
                 return shown(about);
             }},
            {QStringLiteral("about window, third parties"),
             [about] {
                 about->About2Click();
                 about->About_PageControl->setCurrentIndex(1);
                 return shown(about);
             }},
            {QStringLiteral("update window"), [update] { return shown(update); }},
            {QStringLiteral("picture page 1"),
             [functions] {
                 functions->openPage(0);
                 return shown(functions);
             }},
            {QStringLiteral("picture page 2"),
             [functions] {
                 functions->openPage(1);
                 return shown(functions);
             }},
            {QStringLiteral("servers overview"),
             [overview] {
                 overview->showOverview();
                 return shown(overview);
             }},
            {QStringLiteral("servers overview, send preview"),
             [overview] {
                 overview->showOverview();
                 overview->model().setAllChecked(true);
                 overview->OverviewCmd_Edit->setText(QStringLiteral("say hi"));
                 overview->OverviewSend_BtnClick();
                 return overview->sendPreview() ? shown(overview->sendPreview()) : nullptr;
             }},
            {QStringLiteral("main window"),
             [this, main] {
                 if (!main->isVisible())
                     connectToServer();
                 return shown(main);
             }},
            {QStringLiteral("console find dialog"),
             [main] {
                 Part<ui::ConsolePanel>(*main).Console_Find_IamgeClick();
                 return shown(Part<ui::ConsolePanel>(*main).findDialog());
             }},
            {QStringLiteral("list window, servers"),
             [list] {
                 list->openServersPage();
                 return shown(list);
             }},
            {QStringLiteral("list window, commands"),
             [list] {
                 list->openCommandsPage();
                 return shown(list);
             }},
            {QStringLiteral("wizard"),
             [wizard] {
                 shown(wizard);
                 // Typed passwords, for the check that they are not told.
                 wizard->MPass_Edit->setText(QStringLiteral("typedmod"));
                 wizard->RPass_Edit->setText(QStringLiteral("typedrcon"));
                 return wizard;
             }},
        };
    }

    // Runs `check` on every view in turn; each view is hidden afterwards.
    QStringList onEveryView(const QList<View>& views,
                            const std::function<QStringList(QWidget*)>& check)
    {
        // Faults are collected and not asserted here, so a faulty view does not keep the later
        // ones from being checked.
        QStringList faults;
        for (const View& view : views) {
            QWidget* window = view.show();
            // Without a window there is nothing to check or hide, so the view counts as one fault
            // and the walk goes on.
            if (!window) {
                faults << view.name + QStringLiteral(": not shown");
                continue;
            }
            for (const QString& fault : check(window))
                faults << view.name + QStringLiteral(" - ") + fault;
            // Several views share a window, such as the three of the calculator; hiding it makes
            // the next view open it anew.
            window->hide();
        }
        return faults;
    }

    void connectToServer()
    {
        shown(m_connect.get());
        ASSERT_TRUE(
            WaitUntil([&] { return connectChild<QPushButton>("Rcon_Conn_Btn")->isEnabled(); }));
        QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return m_main->isVisible() && Watched(*m_main).isIdle(); }));
    }
};

TEST_F(AccessibilityTest, EveryControlHasItsOwnNameAndPasswordsStayUntold)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    const QStringList faults = onEveryView(checkedViews(), AccessibilityFaults);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));

    // The names are the labels' texts, and hints describe their fields.
    auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    auto description = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    // On Linux a box is called by its current item and labelled by its label.
    EXPECT_EQ(connectChild<QComboBox>("SvrsCB")->accessibleName(), QStringLiteral("Servername"));
    QStringList labels;
    for (const auto& relation :
         QAccessible::queryAccessibleInterface(connectChild<QComboBox>("SvrsCB"))
             ->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    EXPECT_EQ(labels.value(0), QStringLiteral("Servername:"));
    EXPECT_EQ(name(connectChild<QLineEdit>("SvrIP_Edit")), QStringLiteral("Server IP"));
    EXPECT_EQ(name(connectChild<QLineEdit>("SvrRconPass_Edit")), QStringLiteral("Rcon Pasword"));
    EXPECT_EQ(description(connectChild<QLineEdit>("SvrModPass_Edit")),
              QStringLiteral("This field is required if using the Mod system."));
    EXPECT_EQ(name(m_wizard->RPass_Edit), QStringLiteral("Rcon Password"));
    m_wizard->show();
    EXPECT_EQ(description(m_wizard->SName_Edit),
              QStringLiteral("Enter the name of your server here.\r\nIt can be whatever you want "
                             "but it must be unique. (Required)"));
    EXPECT_EQ(name(m_settings->Timeout_SpinEdit), QStringLiteral("Receive Timeout"));
    EXPECT_EQ(name(m_settings->Console_FC_Panel), QStringLiteral("Console Font Color"));
    EXPECT_EQ(name(m_windows.cmdsDialog->TeamCB), QStringLiteral("Team"));

    // The main and list windows' controls without labels have names of
    // their own, and the list's key hint describes its grid.
    EXPECT_EQ(name(Control<QTableView>(*m_main, "PlayersGrid")), QStringLiteral("Players"));
    EXPECT_EQ(name(Control<QTextEdit>(*m_main, "ConsoleRE")), QStringLiteral("Console output"));
    EXPECT_EQ(name(Control<QComboBox>(*m_main, "rcon_mod_CB")), QStringLiteral("Command"));
    EXPECT_EQ(name(Control<QLabel>(*m_main, "Console_Find_Image")), QStringLiteral("Find"));
    EXPECT_EQ(name(Control<QLabel>(*m_main, "JoinServer_Label")), QStringLiteral("Join Server"));
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->accessibleName(),
              QStringLiteral("Servername"));
    EXPECT_EQ(name(m_list->SvrsGrid), QStringLiteral("Servers"));
    EXPECT_FALSE(description(m_list->SvrsGrid).isEmpty());
    EXPECT_EQ(description(m_list->SvrsGrid), m_list->KeyAssign_Info_Image->toolTip());
}

// Checks fields and menus on every view, then presses one real key to show that a mnemonic reaches
// its field.
TEST_F(AccessibilityTest, EveryLabelledFieldHasAMnemonicOfItsOwn)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    const QStringList faults = onEveryView(checkedViews(), MnemonicFaults);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
    // Every menu entry too: the menu bar's and the context menus'.
    const QStringList menuFaults = onEveryView(checkedViews(), MenuFaults);
    EXPECT_TRUE(menuFaults.isEmpty()) << qPrintable(menuFaults.join(QLatin1Char('\n')));

    // A mnemonic moves the focus to its field.
    shown(m_settings.get());
    // Shortcuts work only in the active window, and activation may take a while, so it is waited
    // for before the key.
    m_settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_settings.get()));
    // Alt+R belongs to the "Receive Timeout" label, and the spin box is the field of that label.
    QTest::keyClick(m_settings.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_settings->Timeout_SpinEdit);
}

TEST_F(AccessibilityTest, TabFollowsTheReadingOrderAndTheFocusShows)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    // Wrapped in a lambda because TabOrderFaults can also take a list to fill, as it does below,
    // while a view check has the window as its one argument.
    QStringList faults =
        onEveryView(checkedViews(), [](QWidget* window) { return TabOrderFaults(window); });
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));

    // Receives the names of the controls in the order Tab reached them.
    QStringList visited;
    m_windows.calcForm->VoteCalculator1Click();
    shown(m_windows.calcForm.get());
    EXPECT_TRUE(TabOrderFaults(m_windows.calcForm.get(), &visited).isEmpty());
    // Under the warning the grid is passed by; the link and the check box are not.
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("Understand_Label"), QStringLiteral("DSA_Checkbox"),
                           QStringLiteral("Vote_Close_Btn")}));
    // This window was shown outside onEveryView, so it is hidden by hand before the next walk.
    m_windows.calcForm->hide();

    faults = onEveryView(checkedViews(), FocusFaults);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
}

TEST_F(AccessibilityTest, PicturesAndLinksActOnSpaceAndEnter)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    // Focuses the widget as Tab would and then presses the key. hasFocus() holds only in the
    // active window, so activation is waited for first. Its expectations do not end the test, so
    // the key is sent even after one fails and the later steps still run.
    auto press = [](QWidget* w, Qt::Key key) {
        w->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w->hasFocus()) << qPrintable(Described(w));
        QTest::keyClick(w, key);
    };

    // The connect window's link to the server list.
    shown(m_connect.get());
    auto* manage = connectChild<QLabel>("MngSvrs_Label");
    ASSERT_TRUE(WaitUntil([&] { return connectChild<QPushButton>("Rcon_Conn_Btn")->isEnabled(); }));
    // Set up before the key press, since a spy records only signals sent after it was made. It
    // checks the link by its request alone, whatever window answers it.
    QSignalSpy manageAsked(m_connect.get(), &ui::TConnectForm::manageServersRequested);
    press(manage, Qt::Key_Space);
    EXPECT_EQ(manageAsked.count(), 1);
    // The request may have opened another window, so all of them are hidden before the settings
    // window has to become active.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();

    // The settings window's colours and its browse button.
    m_settings->Settings1Click();
    shown(m_settings.get());
    // Queued before the key press, because the dialog takes its answer the moment it is asked.
    // With an empty queue it would count as cancelled.
    m_dialogs.colorAnswers.push_back(QColor(10, 20, 30));
    press(m_settings->Console_BGC_Panel, Qt::Key_Return);
    EXPECT_EQ(m_settings->Console_BGC_Panel->color(), QColor(10, 20, 30));
    auto* browse = m_settings->FilenameEdit1->findChild<QToolButton*>();
    ASSERT_TRUE(browse);
    // No file answer is queued, so the dialog counts as cancelled; the one additional filter
    // recorded is the proof that it was opened.
    const qsizetype opened = m_dialogs.openFilters.size();
    press(browse, Qt::Key_Space);
    EXPECT_EQ(m_dialogs.openFilters.size(), opened + 1);
    m_settings->hide();

    // The calculator's link past the warning and its pictures.
    ui::TCalcForm* calc = m_windows.calcForm.get();
    calc->VoteCalculator1Click();
    shown(calc);
    // The link has to take the warning away first, since Tab passes by the pictures while the
    // warning is up. Key_Enter is the key of the number pad and Key_Return the main one; the steps
    // of this test use both.
    press(calc->Understand_Label, Qt::Key_Enter);
    EXPECT_FALSE(calc->Warning_Panel->isVisible());
    press(calc->CheckAll_Image, Qt::Key_Space);
    const QList<bool> marks = calc->Allow_Vote_Grid->cells().checkMarks();
    // An empty list contains neither true nor false, so without this line both contains() checks
    // would pass on a grid with no rows.
    EXPECT_FALSE(marks.isEmpty());
    EXPECT_FALSE(marks.contains(false));
    press(calc->UnCheckAll_Image, Qt::Key_Return);
    EXPECT_FALSE(calc->Allow_Vote_Grid->cells().checkMarks().contains(true));
    calc->hide();

    // A picture page closes from the keyboard as on a click.
    // It has the focus at once; a Tab (to itself, the page's only control)
    // shows it.
    m_windows.functionsForm->openPage(0);
    shown(m_windows.functionsForm.get());
    QLabel* picture = m_windows.functionsForm->func_ee1_image;
    m_windows.functionsForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_windows.functionsForm.get()));
    EXPECT_TRUE(picture->hasFocus());
    // Taken while the picture has the focus from the opening but no mark yet. After the Tab the
    // focus is on the same picture, so a difference between the two images comes from the mark and
    // not from a move.
    const QImage unmarked = picture->grab().toImage();
    QTest::keyClick(picture, Qt::Key_Tab);
    EXPECT_TRUE(picture->hasFocus());
    EXPECT_NE(picture->grab().toImage(), unmarked);
    press(m_windows.functionsForm->func_ee1_image, Qt::Key_Return);
    EXPECT_FALSE(m_windows.functionsForm->isVisible());
}

// A focused button acts on Enter as on Space, though the windows' buttons
// are no dialog defaults: Enter elsewhere in the window presses none.
TEST_F(AccessibilityTest, AFocusedButtonActsOnEnter)
{
    createEveryWindowWithServer();
    shown(m_connect.get());
    m_connect->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_connect.get()));
    auto* rcon = connectChild<QPushButton>("Rcon_Conn_Btn");
    ASSERT_TRUE(WaitUntil([&] { return rcon->isEnabled(); }));
    QSignalSpy overviewAsked(m_connect.get(), &ui::TConnectForm::overviewRequested);

    m_connect->findChild<QComboBox*>(QStringLiteral("SvrsCB"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(overviewAsked.count(), 0);
    EXPECT_FALSE(m_main->isVisible());

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* overview = connectChild<QPushButton>("Overview_Btn");
        overview->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(overview->hasFocus());
        QTest::keyClick(overview, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(overviewAsked.count(), key == Qt::Key_Return ? 1 : 2);
    }
    rcon->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rcon, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return m_main->isVisible(); }));
}

TEST_F(AccessibilityTest, MainAndListWindowsFromTheKeyboard)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    connectToServer();
    auto press = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        w->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
        if (!w->hasFocus())
            w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w->hasFocus()) << qPrintable(Described(w));
        QTest::keyClick(w, key, modifiers);
    };

    // The console's tools act on Space and Enter.
    Console(*m_main).appendText("a line");
    press(Control<QLabel>(*m_main, "Console_Clear_Image"), Qt::Key_Space);
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
    press(Control<QLabel>(*m_main, "Console_Find_Image"), Qt::Key_Return);
    ASSERT_TRUE(Part<ui::ConsolePanel>(*m_main).findDialog());
    EXPECT_TRUE(Part<ui::ConsolePanel>(*m_main).findDialog()->isVisible());
    Part<ui::ConsolePanel>(*m_main).findDialog()->hide();

    // Tab completes in the command box while it holds text; Shift+Tab
    // leaves it, with the list of choices open or not.
    QComboBox* box = Control<QComboBox>(*m_main, "rcon_mod_CB");
    box->setEditText(QString());
    press(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    box->setEditText(QStringLiteral("ki"));
    press(box, Qt::Key_Tab);
    EXPECT_TRUE(box->hasFocus());
    press(box, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Control<QLabel>(*m_main, "Console_Savelog_Image"));
    box->setEditText(QStringLiteral("s"));
    press(box, Qt::Key_Tab);
    QAbstractItemView* choices = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("CommandCompleterList"))
            choices = qobject_cast<QAbstractItemView*>(w);
    ASSERT_TRUE(choices);
    EXPECT_TRUE(choices->isVisible());
    if (choices->isVisible()) {
        QTest::keyClick(choices, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(choices->isVisible());
        EXPECT_FALSE(box->hasFocus());
    }
    // The player menu opens from the keyboard and its entries act on their
    // letters.
    ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).rowCount() > 0; }));
    QAction* history =
        Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QStringLiteral("PlayerHistory1"));
    ASSERT_TRUE(history);
    QSignalSpy historyChosen(history, &QAction::triggered);
    press(Control<QTableView>(*m_main, "PlayersGrid"), Qt::Key_Menu);
    ASSERT_TRUE(WaitUntil([&] { return Control<QMenu>(*m_main, "UserPopup")->isVisible(); }));
    QTest::keyClick(Control<QMenu>(*m_main, "UserPopup"), Qt::Key_H);
    EXPECT_EQ(historyChosen.count(), 1);
    EXPECT_FALSE(Control<QMenu>(*m_main, "UserPopup")->isVisible());
    m_main->hide();

    // The list window's row tools.
    m_list->openServersPage();
    shown(m_list.get());
    const int rows = m_list->SvrsGrid->model()->rowCount();
    press(m_list->AddSrv_Image, Qt::Key_Space);
    EXPECT_EQ(m_list->SvrsGrid->model()->rowCount(), rows + 1);

    // Tab goes from cell to cell and leaves after the last; Ctrl+Tab leaves
    // from any cell.
    ui::ListGrid* grid = m_list->SvrsGrid;
    const int columns = grid->model()->columnCount();
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_list->AddSrv_Image);
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(rows, columns - 1));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_list->AddSrv_Image);
}

// The keys every desktop program answers: Escape closes a window that is
// not the program's main one, Enter presses the focused button, Ctrl+Q
// quits, and Tab moves between visible controls only.
TEST_F(AccessibilityTest, EscapeEnterTabAndQuitAsOnEveryDesktop)
{
    createEveryWindowWithServer();
    ASSERT_TRUE(m_main);
    ui::TPlayerHistoryForm* history = m_windows.createPlayerHistoryForm();
    connectToServer();
    auto activate = [](QWidget* window) {
        shown(window);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << qPrintable(window->objectName());
    };

    // Escape, with the focus on the window's first control.
    struct Closing
    {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Closing closing[] = {
        {"servers list",
         [&] {
             m_list->openServersPage();
             return static_cast<QWidget*>(m_list.get());
         }},
        {"player history",
         [&] {
             history->PlayerHistory1Click();
             return static_cast<QWidget*>(history);
         }},
        {"settings", [&] { return static_cast<QWidget*>(m_settings.get()); }},
        {"console find",
         [&] {
             Part<ui::ConsolePanel>(*m_main).Console_Find_IamgeClick();
             return static_cast<QWidget*>(Part<ui::ConsolePanel>(*m_main).findDialog());
         }},
    };
    for (const Closing& c : closing) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open();
        ASSERT_TRUE(window);
        activate(window);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    }

    // In the list window's grid Escape first ends the edit, and only then
    // closes the window.
    m_list->openServersPage();
    activate(m_list.get());
    ui::ListGrid* grid = m_list->SvrsGrid;
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid && grid->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(m_list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(m_list->isVisible());

    // Enter on a focused button presses it.
    struct Pressing
    {
        const char* name;
        std::function<QPushButton*()> open; // the button, its window shown
        std::function<bool()> pressed;
    };
    ui::TCalcForm* calc = m_windows.calcForm.get();
    const Pressing pressing[] = {
        {"vote calculator's Close",
         [&] {
             calc->VoteCalculator1Click();
             return calc->Vote_Close_Btn;
         },
         [&] { return !calc->isVisible(); }},
        {"gear calculator's Close",
         [&] {
             calc->GearCalculator1Click();
             return calc->Gear_Close_Btn;
         },
         [&] { return !calc->isVisible(); }},
        {"wizard's Save Now with empty fields",
         [&] {
             m_dialogs.shown.clear();
             return m_wizard->SaveNow_Btn;
         },
         [&] { return !m_dialogs.shown.isEmpty(); }},
    };
    for (const Pressing& p : pressing) {
        SCOPED_TRACE(p.name);
        QPushButton* button = p.open();
        activate(button->window());
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(WaitUntil(p.pressed));
        button->window()->hide();
    }

    // Tab on the gear page passes its visible controls only, the hidden
    // tab bar never among them.
    calc->GearCalculator1Click();
    activate(calc);
    QStringList visited;
    EXPECT_TRUE(TabOrderFaults(calc, &visited).isEmpty());
    for (int i = 0; i < visited.size() + 2; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before ? before : calc, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->isVisible()) << qPrintable(Described(now));
        EXPECT_FALSE(qobject_cast<QTabBar*>(now) || qobject_cast<QTabWidget*>(now))
            << qPrintable(Described(now));
        EXPECT_NE(now, before) << "Tab stuck on " << qPrintable(Described(now));
    }
    calc->hide();

    // The player history is a window to screen readers.
    history->PlayerHistory1Click();
    shown(history);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(history)->role(), QAccessible::Window);

    // Ctrl+Q on the main window ends the program: the main window and the
    // connect window close.
    activate(m_main.get());
    QTest::keyClick(m_main.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return !m_main->isVisible(); }));
    EXPECT_EQ(m_connectCloses.closes, 1);
}

} // namespace
} // namespace ot::test
