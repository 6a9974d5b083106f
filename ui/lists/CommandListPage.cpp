// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandListPage.h"

#include "ListGrid.h"
#include "TableGridModel.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "ui/common/Dialogs.h"

namespace ot::ui {

namespace {

// Supplies the shared list page with the texts, columns and widget names for commands, and moves
// the rows between its grid and the command file of the current mode. The values in
// CommandsNames() are positional, so their order must match the members of ListPage::Names. load()
// replaces the shown rows only after a successful read, and save() reports success only after a
// successful write.
ListPage::Names CommandsNames()
{
    return {
        "CommandsPage",
        "CmdList_GB",
        QStringLiteral("Commands List"),
        "CmdsGrid",
        CommandColumns(),
        {135, 373, 150},
        "AddCmd_Image",
        QStringLiteral("Add a new row/command to the list."),
        "EditCmd_Image",
        "DelCmd_Image",
        QStringLiteral("Remove selected row/command  from the list."),
        "CmdAccess_Image",
        QStringLiteral("Depending on your moderator level,  some commands may not be available "
                       "to you."),
        "KeyAssign_Info_Image2",
        "KeyAssign_Label2",
        "CmdListSaved_Label",
        QStringLiteral("Command List Saved To Database"),
        "CmdMessage_Label",
        "CmdChanges_Label",
        QStringLiteral("Note: Changes are only saved to the database after clicking the Save "
                       "button."),
        "CmdList_SaveList_Btn",
        "ListForm_CloseBtn2",
        QStringLiteral("Active row/command cannot be removed. If you want to remove this \r\n"
                       " row/command from the list please add another row/command first."),
        QStringLiteral("Remove Row/Command"),
        QStringLiteral("Are you sure you want to remove this row/command from the list?"),
        QStringLiteral("Commands"),
    };
}

} // namespace

CommandListPage::CommandListPage(QWidget* parent) : ListPage(CommandsNames(), parent) {}

// The path is worked out at each call, so load() and save() follow the latest setMode(). After a
// mode change load() has to run before save(), or the rows shown for one mode would be written to
// the other mode's file.
QString CommandListPage::commandFile() const
{
    // Before any connection the page counts as Moderator mode's, which only
    // the unreachable commands page would show.
    return DataFilePath(QLatin1String(m_rconMode ? kRconCommandsFile : kModCommandsFile));
}

bool CommandListPage::load()
{
    const TableReadResult commands = ReadRecordCells(commandFile());
    if (!commands.ok()) {
        Dialogs::instance().error(window(), commands.error);
        return false;
    }
    showRows(commands.rows);
    return true;
}

bool CommandListPage::save()
{
    // Ends an edit still open in a cell first, so that its text is among the rows read from the
    // model below.
    Grid->commitEdit();
    const WriteResult result = WriteCommandTable(commandFile(), gridModel()->rows());
    if (!result.ok()) {
        Dialogs::instance().error(window(), result.error);
        return false;
    }
    showSaved();
    return true;
}

} // namespace ot::ui
