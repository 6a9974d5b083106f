// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerListPage.h"

#include "ListGrid.h"
#include "TableGridModel.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ServerListModel.h"

#include <utility>

namespace ot::ui {

namespace {

QString ServersPath()
{
    return DataFilePath(QLatin1String(kServersFile));
}

ListPage::Names ServersNames()
{
    return {
        "ServersPage",
        "SvrList_GB",
        QStringLiteral("Server List"),
        "SvrsGrid",
        ServerColumns(),
        {220, 110, 75, 126, 126},
        "AddSrv_Image",
        QStringLiteral("Add a new row/server to the list."),
        "EditSrv_Image",
        "DelSrv_Image",
        QStringLiteral("Remove selected row/server from the list."),
        nullptr,
        QString(),
        "KeyAssign_Info_Image",
        "KeyAssign_Label",
        "SvrListSaved_Label",
        QStringLiteral("Server List Saved To Database"),
        "SvrMessage_Label",
        "SvrChanges_Label",
        QStringLiteral(" Note: Changes are only saved to the database after clicking the Save "
                       "button."),
        "SvrList_SaveList_Btn",
        "ListForm_CloseBtn1",
        QStringLiteral("Active row/server cannot be removed. If you want to remove this \r\n"
                       " row/server from the list please add another row/server first."),
        QStringLiteral("Remove Row/Server"),
        QStringLiteral("Are you sure you want to remove this row/server from the list?"),
        QStringLiteral("Servers"),
    };
}

} // namespace

ServerListPage::ServerListPage(ServerListModel& servers, QWidget* parent)
    : ListPage(ServersNames(), parent), m_servers(servers)
{
    gridModel()->setPasswordColumnNames({"ModPass", "RconPass"});
}

bool ServerListPage::isPasswordCell(int column, int row) const
{
    return row > 0 && gridModel()->isPasswordColumn(column);
}

bool ServerListPage::load()
{
    // The cells hold what the record reader reads, blanks around a value
    // trimmed, so a Save without edits changes no record.
    TableReadResult servers = ReadRecordCells(ServersPath());
    if (!servers.ok()) {
        Dialogs::instance().error(window(), servers.error);
        return false;
    }
    // A password this run cannot read shows empty and, unless the user types
    // a new one, is saved back exactly as it was stored.
    QList<StoredCell> unreadable;
    const QList<qsizetype> lostRows = UnprotectServerGrid(servers.rows, &unreadable);
    showRows(servers.rows, unreadable);
    // The rows are the run's list, each the record it was read as, as long
    // as the file still holds that list, one line per record; rows of a
    // file changed behind the list are new ones.
    if (m_servers.holds(ReadServerList(ServersPath()).servers))
        gridModel()->setRowKeys(m_servers.keys());
    // The cells of a password that could not be recovered are empty; the
    // user has to know which server needs it typed again.
    ServerListResult lost;
    for (const qsizetype row : lostRows) {
        ServerRecord server;
        server.ServerName = servers.rows[row].value(0);
        server.modPassLost = true;
        lost.servers.append(server);
    }
    m_lostPasswords = lost.lostPasswordMessage();
    return true;
}

void ServerListPage::warnOfLostPasswords()
{
    if (!m_lostPasswords.isEmpty())
        Dialogs::instance().message(window(), std::exchange(m_lostPasswords, QString()),
                                    Dialogs::Icon::Warning);
}

bool ServerListPage::save()
{
    Grid->commitEdit();
    // The password columns are protected on the way out; the file never
    // holds them in the clear.
    const WriteResult result =
        WriteServerTable(ServersPath(), gridModel()->rows(), gridModel()->storedCells());
    if (!result.ok()) {
        Dialogs::instance().error(window(), result.error);
        return false;
    }
    showSaved();
    QList<quint64> keys = gridModel()->rowKeys();
    const ServerListResult list = m_servers.applySaved(ServersPath(), &keys);
    if (!list.ok()) {
        Dialogs::instance().error(window(), list.error);
        return true;
    }
    // A second Save keeps the rows that the first one added.
    gridModel()->setRowKeys(keys);
    warnOfSharedNames();
    return true;
}

void ServerListPage::warnOfSharedNames()
{
    // The names as the rest of the program reads them from the saved file.
    const QByteArrayList shared = SharedServerNames(m_servers.records());
    if (shared.isEmpty())
        return;
    QStringList quoted;
    for (const QByteArray& name : shared)
        quoted.append(QStringLiteral("\"%1\"").arg(QString::fromLatin1(name)));
    Dialogs::instance().message(
        window(),
        QStringLiteral("The server list was saved, but more than one server is named %1. The "
                       "windows use the entry you pick; the command line refuses a name that "
                       "several servers share.")
            .arg(quoted.join(QStringLiteral(", "))),
        Dialogs::Icon::Warning);
}

void ServerListPage::reloadList()
{
    const ServerListResult result = m_servers.load(ServersPath());
    if (!result.ok())
        Dialogs::instance().error(window(), result.error);
}

} // namespace ot::ui
