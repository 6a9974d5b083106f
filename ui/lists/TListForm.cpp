// SPDX-License-Identifier: GPL-3.0-or-later
#include "TListForm.h"

#include "ListGrid.h"
#include "TableGridModel.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "ui/common/AppContext.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>

namespace ot::ui {

namespace {

const QString kKeyText = QStringLiteral("Tab (Move to the next cell in the grid)\r\n"
                                        "Enter (Toggle editor on/off for selected cell)\r\n"
                                        "Arrow Keys (Select another cell in the grid)\r\n"
                                        "Esc (Undo changes to a cell while editing)");

QString ServersPath()
{
    return DataFilePath(QLatin1String(kServersFile));
}

} // namespace

TListForm::TListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    buildLayout();
    m_savedLabelTimer.setObjectName(QStringLiteral("SavedLabel_Timer"));
    m_savedLabelTimer.setInterval(1800);
    connect(&m_savedLabelTimer, &QTimer::timeout, this, &TListForm::SavedLabel_TimerTimer);
    connect(SvrsGrid, &ListGrid::lineBreakRefused, this,
            [this] { showLineBreakRefused(SvrMessage_Label); });
    connect(CmdsGrid, &ListGrid::lineBreakRefused, this,
            [this] { showLineBreakRefused(CmdMessage_Label); });
}

TListForm::~TListForm() = default;

int TListForm::currentPage() const
{
    return PageControl->currentIndex();
}

QString TListForm::commandFileOfMode() const
{
    // Before any connection the label holds neither mode: Moderator mode's
    // file, which only the unreachable commands page would show.
    return DataFilePath(QLatin1String(m_rconMode ? kRconCommandsFile : kModCommandsFile));
}

bool TListForm::SvrsGridIsPasswordCell(int column, int row) const
{
    return row > 0 && m_serversModel->isPasswordColumn(column);
}

void TListForm::openServersPage()
{
    showModally(kServersPage, QStringLiteral("Ostrel Tarvex - Manage Servers"));
}

void TListForm::openCommandsPage()
{
    // The moderator-level hint means nothing in Rcon mode; the mode does not
    // change during a run, so once hidden it stays hidden.
    if (m_rconMode)
        CmdAccess_Image->hide();
    showModally(kCommandsPage, QStringLiteral("Ostrel Tarvex - Manage Commands List"));
}

void TListForm::showModally(int page, const QString& caption)
{
    setWindowTitle(caption);
    PageControl->setCurrentIndex(page);
    // Modal without a nested event loop: the openers do nothing after the
    // window closes, the Close buttons refresh the other windows themselves.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    (page == kServersPage ? SvrsGrid : CmdsGrid)->setFocus();
}

void TListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring from the taskbar is no new opening.
    if (!event->spontaneous())
        FormShow();
}

void TListForm::FormShow()
{
    // Every showing starts from the files: edits that were not saved are gone.
    // The cells hold what the record reader reads, blanks around a value
    // trimmed, so a Save without edits changes no record.
    TableReadResult servers = ReadRecordCells(ServersPath());
    if (!servers.ok()) {
        Dialogs::instance().error(this, servers.error);
        return;
    }
    // A password this run cannot read shows empty and, unless the user types
    // a new one, is saved back exactly as it was stored.
    QList<StoredCell> unreadable;
    const QList<qsizetype> lostRows = UnprotectServerGrid(servers.rows, &unreadable);
    m_serversModel->setRows(servers.rows, unreadable);
    SvrMessage_Label->hide();
    CmdMessage_Label->hide();
    SvrsGrid->setCurrentCell(0, 0);

    if (!loadCommandsGrid())
        return;
    KeyAssign_Info_Image->setToolTip(kKeyText);
    KeyAssign_Info_Image2->setToolTip(kKeyText);

    if (!lostRows.isEmpty()) {
        // The cells of a password that could not be recovered are empty; the
        // user has to know which server needs it typed again.
        ServerListResult lost;
        for (const qsizetype row : lostRows) {
            ServerRecord server;
            server.ServerName = servers.rows[row].value(0);
            server.modPassLost = true;
            lost.servers.append(server);
        }
        Dialogs::instance().message(this, lost.lostPasswordMessage(), Dialogs::Icon::Warning);
    }
}

void TListForm::loadCommandsForMode(ConnectionMode mode)
{
    m_rconMode = mode == ConnectionMode::Rcon;
    loadCommandsGrid();
}

bool TListForm::loadCommandsGrid()
{
    const TableReadResult commands = ReadRecordCells(commandFileOfMode());
    if (!commands.ok()) {
        Dialogs::instance().error(this, commands.error);
        return false;
    }
    m_commandsModel->setRows(commands.rows);
    CmdsGrid->setCurrentCell(0, 0);
    return true;
}

void TListForm::addRow(ListGrid* grid)
{
    grid->gridModel()->appendEmptyRow();
    grid->setCurrentCell(grid->gridModel()->rowCount() - 1, 0);
    grid->editCurrentCell();
}

void TListForm::removeRow(ListGrid* grid, const QString& refusal, const QString& caption,
                          const QString& question)
{
    TableGridModel* model = grid->gridModel();
    // A table in this window never loses its last record.
    if (model->rowCount() == 1) {
        Dialogs::instance().message(this, refusal);
        return;
    }
    const int row = grid->currentIndex().row();
    if (row < 0)
        return;
    if (!Dialogs::instance().question(this, caption, question, Dialogs::Icon::Question))
        return;
    model->removeRowAt(row);
}

void TListForm::AddSrv_ImageClick()
{
    addRow(SvrsGrid);
}

void TListForm::EditSrv_ImageClick()
{
    SvrsGrid->editCurrentCell();
}

void TListForm::DelSrv_ImageClick()
{
    removeRow(SvrsGrid,
              QStringLiteral("Active row/server cannot be removed. If you want to remove this \r\n"
                             " row/server from the list please add another row/server first."),
              QStringLiteral("Remove Row/Server"),
              QStringLiteral("Are you sure you want to remove this row/server from the list?"));
}

void TListForm::AddCmd_ImageClick()
{
    addRow(CmdsGrid);
}

void TListForm::EditCmd_ImageClick()
{
    CmdsGrid->editCurrentCell();
}

void TListForm::DelCmd_ImageClick()
{
    removeRow(CmdsGrid,
              QStringLiteral("Active row/command cannot be removed. If you want to remove this \r\n"
                             " row/command from the list please add another row/command first."),
              QStringLiteral("Remove Row/Command"),
              QStringLiteral("Are you sure you want to remove this row/command from the list?"));
}

void TListForm::SvrList_SaveList_BtnClick()
{
    SvrsGrid->commitEdit();
    // The password columns are protected on the way out; the file never
    // holds them in the clear.
    const WriteResult result =
        WriteServerTable(ServersPath(), m_serversModel->rows(), m_serversModel->storedCells());
    if (!result.ok()) {
        Dialogs::instance().error(this, result.error);
        return;
    }
    showSaved(SvrListSaved_Label);
    warnOfSharedNames();
}

void TListForm::warnOfSharedNames()
{
    // The names as the rest of the program reads them from the saved file.
    const QByteArrayList shared = SharedServerNames(ReadServerAddresses(ServersPath()).servers);
    if (shared.isEmpty())
        return;
    QStringList quoted;
    for (const QByteArray& name : shared)
        quoted.append(QStringLiteral("\"%1\"").arg(QString::fromLatin1(name)));
    Dialogs::instance().message(
        this,
        QStringLiteral("The server list was saved, but more than one server is named %1. The "
                       "windows use the entry you pick; the command line refuses a name that "
                       "several servers share.")
            .arg(quoted.join(QStringLiteral(", "))),
        Dialogs::Icon::Warning);
}

void TListForm::CmdList_SaveList_BtnClick()
{
    CmdsGrid->commitEdit();
    const WriteResult result = WriteCommandTable(commandFileOfMode(), m_commandsModel->rows());
    if (!result.ok()) {
        Dialogs::instance().error(this, result.error);
        return;
    }
    showSaved(CmdListSaved_Label);
}

void TListForm::showSaved(QLabel* label)
{
    label->show();
    // One timer for both labels: a second Save does not restart it.
    if (!m_savedLabelTimer.isActive())
        m_savedLabelTimer.start();
}

void TListForm::showLineBreakRefused(QLabel* label)
{
    label->setText(QStringLiteral("A value cannot hold a line break; it was not taken."));
    label->show();
    if (!m_savedLabelTimer.isActive())
        m_savedLabelTimer.start();
}

void TListForm::SavedLabel_TimerTimer()
{
    SvrListSaved_Label->hide();
    CmdListSaved_Label->hide();
    SvrMessage_Label->hide();
    CmdMessage_Label->hide();
    m_savedLabelTimer.stop();
}

void TListForm::ListForm_CloseBtn1Click()
{
    // The whole program's server list comes from the file again, and its
    // first record becomes the current server; the main window keeps its
    // connection and passwords until its own next Connect.
    const ServerListResult result = App().servers.load(ServersPath());
    if (!result.ok())
        Dialogs::instance().error(this, result.error);
    emit serverListReloaded();
    close();
}

void TListForm::ListForm_CloseBtn2Click()
{
    emit commandListClosed();
    close();
}

void TListForm::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    event->accept();
}

void TListForm::FormCloseQuery()
{
    SvrsGrid->setCurrentCell(0, 0);
    CmdsGrid->setCurrentCell(0, 0);
}

void TListForm::reject()
{
    // Esc belongs to the grids' editors; it never closes the window.
}

} // namespace ot::ui
