// SPDX-License-Identifier: GPL-3.0-or-later
#include "TListForm.h"

#include "CommandListPage.h"
#include "ListGrid.h"
#include "ServerListPage.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/PasswordKey.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

const QString kKeyText = QStringLiteral("Tab (Move to the next cell in the grid)\r\n"
                                        "Enter (Toggle editor on/off for selected cell)\r\n"
                                        "Arrow Keys (Select another cell in the grid)\r\n"
                                        "Esc (Undo changes to a cell while editing)");

} // namespace

TListForm::TListForm(ServerListModel& servers, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    buildLayout(servers);
    m_savedLabelTimer.setObjectName(QStringLiteral("SavedLabel_Timer"));
    m_savedLabelTimer.setInterval(1800);
    connect(&m_savedLabelTimer, &QTimer::timeout, this, &TListForm::SavedLabel_TimerTimer);
}

TListForm::~TListForm() = default;

void TListForm::buildLayout(ServerListModel& servers)
{
    setFixedSize(708, 451);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new HeaderBand(this));

    // The page tabs are hidden: the opener decides the page.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    m_serversPage = new ServerListPage(servers, this);
    m_commandsPage = new CommandListPage(this);
    PageControl->insertWidget(kServersPage, m_serversPage);
    PageControl->insertWidget(kCommandsPage, m_commandsPage);
    root->addWidget(PageControl, 1);

    ServersPage = m_serversPage;
    SvrList_GB = m_serversPage->Group;
    SvrsGrid = m_serversPage->Grid;
    AddSrv_Image = m_serversPage->AddImage;
    EditSrv_Image = m_serversPage->EditImage;
    DelSrv_Image = m_serversPage->RemoveImage;
    KeyAssign_Info_Image = m_serversPage->KeyHint;
    KeyAssign_Label = m_serversPage->KeyLabel;
    SvrListSaved_Label = m_serversPage->SavedLabel;
    SvrMessage_Label = m_serversPage->MessageLabel;
    SvrChanges_Label = m_serversPage->ChangesLabel;
    SvrList_SaveList_Btn = m_serversPage->SaveBtn;
    ListForm_CloseBtn1 = m_serversPage->CloseBtn;

    CommandsPage = m_commandsPage;
    CmdList_GB = m_commandsPage->Group;
    CmdsGrid = m_commandsPage->Grid;
    AddCmd_Image = m_commandsPage->AddImage;
    EditCmd_Image = m_commandsPage->EditImage;
    DelCmd_Image = m_commandsPage->RemoveImage;
    CmdAccess_Image = m_commandsPage->ExtraHint;
    KeyAssign_Info_Image2 = m_commandsPage->KeyHint;
    KeyAssign_Label2 = m_commandsPage->KeyLabel;
    CmdListSaved_Label = m_commandsPage->SavedLabel;
    CmdMessage_Label = m_commandsPage->MessageLabel;
    CmdChanges_Label = m_commandsPage->ChangesLabel;
    CmdList_SaveList_Btn = m_commandsPage->SaveBtn;
    ListForm_CloseBtn2 = m_commandsPage->CloseBtn;

    for (ListPage* page : std::initializer_list<ListPage*>{m_serversPage, m_commandsPage})
        connect(page, &ListPage::labelShown, this, &TListForm::startLabelTimer);
    connect(SvrList_SaveList_Btn, &QPushButton::clicked, this,
            &TListForm::SvrList_SaveList_BtnClick);
    connect(ListForm_CloseBtn1, &QPushButton::clicked, this, &TListForm::ListForm_CloseBtn1Click);
    connect(CmdList_SaveList_Btn, &QPushButton::clicked, this,
            &TListForm::CmdList_SaveList_BtnClick);
    connect(ListForm_CloseBtn2, &QPushButton::clicked, this, &TListForm::ListForm_CloseBtn2Click);
}

int TListForm::currentPage() const
{
    return PageControl->currentIndex();
}

QString TListForm::commandFileOfMode() const
{
    return m_commandsPage->commandFile();
}

bool TListForm::SvrsGridIsPasswordCell(int column, int row) const
{
    return m_serversPage->isPasswordCell(column, row);
}

void TListForm::openServersPage()
{
    showModally(kServersPage, QStringLiteral("Ostrel Tarvex - Manage Servers"));
}

void TListForm::openCommandsPage()
{
    // The moderator-level hint means nothing in Rcon mode; the mode does not
    // change during a run, so once hidden it stays hidden.
    if (m_commandsPage->rconMode())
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
    if (!m_serversPage->load())
        return;
    SvrMessage_Label->hide();
    CmdMessage_Label->hide();
    if (!m_commandsPage->load())
        return;
    KeyAssign_Info_Image->setToolTip(kKeyText);
    KeyAssign_Info_Image2->setToolTip(kKeyText);
    m_serversPage->warnOfLostPasswords();
}

void TListForm::loadCommandsForMode(ConnectionMode mode)
{
    m_commandsPage->setMode(mode);
    m_commandsPage->load();
}

void TListForm::AddSrv_ImageClick()
{
    m_serversPage->addRow();
}

void TListForm::EditSrv_ImageClick()
{
    m_serversPage->editCell();
}

void TListForm::DelSrv_ImageClick()
{
    m_serversPage->removeRow();
}

void TListForm::AddCmd_ImageClick()
{
    m_commandsPage->addRow();
}

void TListForm::EditCmd_ImageClick()
{
    m_commandsPage->editCell();
}

void TListForm::DelCmd_ImageClick()
{
    m_commandsPage->removeRow();
}

void TListForm::SvrList_SaveList_BtnClick()
{
    // The passwords are protected on the way out: the credential store is
    // asked for the key now if no password was stored before (it may
    // prompt). Save waits for its answer.
    SvrList_SaveList_Btn->setEnabled(false);
    WithPasswordKey(
        this, KeyUse::Store, [this] { m_serversPage->save(); },
        [this] { SvrList_SaveList_Btn->setEnabled(true); });
}

void TListForm::CmdList_SaveList_BtnClick()
{
    m_commandsPage->save();
}

void TListForm::startLabelTimer()
{
    // One timer for both pages' labels: a second Save does not restart it.
    if (!m_savedLabelTimer.isActive())
        m_savedLabelTimer.start();
}

void TListForm::SavedLabel_TimerTimer()
{
    m_serversPage->hideLabels();
    m_commandsPage->hideLabels();
    m_savedLabelTimer.stop();
}

void TListForm::ListForm_CloseBtn1Click()
{
    // The whole program's server list comes from the file again, and its
    // first record becomes the current server; the main window keeps its
    // connection and passwords until its own next Connect.
    m_serversPage->reloadList();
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
    // Escape that a grid's editor did not take (it ends the edit first)
    // closes the window as its title bar's button does.
    close();
}

} // namespace ot::ui
