// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainMenus.h"

#include "ConsolePanel.h"
#include "platform/DesktopOpen.h"
#include "storage/ProgramFolder.h"
#include "ui/common/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>

namespace ot::ui {

namespace {

// Builds the main window's menu bar and opens the shipped help page. Building creates the File,
// Edit, Tools and Help menus in that order and keeps nearly every item in a member, so that other
// code can connect it afterwards; Exit alone is connected here. Items that lead to other windows
// start disabled and stay so until someone enables them. Opening the help does not touch the
// menus: it checks that the file is there, hands it to the desktop and reports a failure in a
// message box.
const QString kHelpFile = QStringLiteral("help.html");

} // namespace

// The item members are null until this has run, so connect them only afterwards. Run it once for a
// bar: a second run would add the four menus again and point the members at the new items.
void MainMenus::build(QMenuBar* bar, QWidget* window)
{
    // The menu owns the item it creates, so the members only borrow it and must not outlive the
    // menu. Without a shortcut argument the item gets none, as with About.
    auto add = [](QMenu* menu, const char* name, const QString& text,
                  const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    SaveConsoleAs_MI = add(file, "SaveConsoleAs_MI", QStringLiteral("&Save Console As..."),
                           QKeySequence(kSaveKeys));
    OpenLogsFolder_MI = add(file, "OpenLogsFolder_MI", QStringLiteral("&Open Session Logs Folder"));
    // The item is not kept in a member; it can still be found by its object name. Going through
    // close() lets the window's close event run, which may refuse.
    QObject::connect(
        add(file, "Exit_MI", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+Q"))),
        &QAction::triggered, window, &QWidget::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    Copy_MI = add(edit, "Copy_MI", QStringLiteral("&Copy"), QKeySequence(kCopyKeys));
    Copy_MI->setToolTip(QStringLiteral("Copy"));
    Copy_MI->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    Clear_MI = add(edit, "Clear_MI", QStringLiteral("C&lear"), QKeySequence(kClearKeys));
    Find_MI = add(edit, "Find_MI", QStringLiteral("&Find"), QKeySequence(kFindKeys));
    SelectAll_MI = add(edit, "SelectAll_MI", QStringLiteral("Select &All"),
                       QKeySequence(QStringLiteral("Ctrl+A")));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    // A new item here that opens a window also belongs in the list at the end of this method, or
    // it can be clicked before anything is connected to it.
    ManageServers_MI = add(tools, "ManageServers_MI", QStringLiteral("Manage &Servers"),
                           QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    ManageCommands_MI = add(tools, "ManageCommands_MI", QStringLiteral("Manage &Commands"),
                            QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    VoteCalc_MI = add(tools, "VoteCalc_MI", QStringLiteral("&Vote Calculator"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    GearCalc_MI = add(tools, "GearCalc_MI", QStringLiteral("&Gear Calculator"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    // Ctrl+Alt+S already belongs to Manage Servers. Two enabled items of one window with the same
    // shortcut make it ambiguous, and Qt then triggers neither.
    Settings_MI = add(tools, "Settings_MI", QStringLiteral("Se&ttings"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    Overview_MI = add(tools, "Overview_MI", QStringLiteral("Servers &Overview"),
                      QKeySequence(QStringLiteral("Ctrl+Alt+W")));
    PlayerHistory_MI = add(tools, "PlayerHistory_MI", QStringLiteral("&Player History"),
                           QKeySequence(QStringLiteral("Ctrl+Alt+H")));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    // Left out of the disabling list below, so it is enabled from the start.
    Help_MI = add(help, "Help_MI", QStringLiteral("Ostrel Rcon &Help"), QKeySequence(Qt::Key_F1));
    CheckUpdate_MI = add(help, "CheckUpdate_MI", QStringLiteral("Check for &update"),
                         QKeySequence(QStringLiteral("Ctrl+U")));
    About_MI = add(help, "About_MI", QStringLiteral("&About"));

    // These open other windows; each is enabled once its window exists.
    for (QAction* opener : {ManageServers_MI, ManageCommands_MI, VoteCalc_MI, GearCalc_MI,
                            Settings_MI, PlayerHistory_MI, CheckUpdate_MI, About_MI, Overview_MI})
        opener->setEnabled(false);
}

void ShowHelpFile(QWidget* parent)
{
    const QString help = ShippedFolder() + QLatin1Char('/') + kHelpFile;
    // False for a folder of that name as well as for a missing file.
    if (!QFileInfo(help).isFile()) {
        Dialogs::instance().message(parent,
                                    QStringLiteral("Help file could not be found. Please "
                                                   "reinstall the applcation to restore the "
                                                   "missing file"));
        return;
    }
    // Whether a viewer was found may be known only once the desktop's helper
    // has looked; the window may be gone by then.
    DesktopOpen::instance().openDocumentThen(
        help, [window = QPointer<QWidget>(parent), help](bool shown) {
            // Runs possibly after this function has returned, hence the path captured by value. If
            // the window has been destroyed, the guarded pointer is null and the message gets no
            // parent.
            if (!shown)
                Dialogs::instance().message(
                    window,
                    QStringLiteral("The help file could not be opened: no program to show it was "
                                   "found.\nThe file is %1")
                        .arg(QDir::toNativeSeparators(help)));
        });
}

} // namespace ot::ui
