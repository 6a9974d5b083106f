// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainStatusView.h"

#include "TMainForm.h"
#include "ui/common/ElidedLabel.h"

#include "ui/common/GradientBar.h"
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace ot::ui {

void MainStatusView::setMapText(const QByteArray& text)
{
    m_form.MapValue_Label->setText(QString::fromLatin1(text));
}

void MainStatusView::setPassFlagText(const QByteArray& text)
{
    m_form.IsPassProt_Label->setText(QString::fromLatin1(text));
}

void MainStatusView::setMaxPlayersText(const QByteArray& text)
{
    m_form.MaxPlayers_Label->setText(QString::fromLatin1(text));
}

void MainStatusView::setBarMaximum(int maximum)
{
    m_form.PlayersPB->setMaximum(maximum);
}

void MainStatusView::setPlayerCountText(const QByteArray& text)
{
    m_form.PlayersOn_Label->setText(QString::fromLatin1(text));
}

void MainStatusView::setPadlockVisible(bool visible)
{
    m_form.PassProt_Image->setVisible(visible);
}

void MainStatusView::setBarPosition(int position)
{
    m_form.PlayersPB->setBarValue(position);
}

void MainStatusView::firstShowStep()
{
    if (onFirstShow)
        onFirstShow();
}

void MainStatusView::restoreNameColumnWidth()
{
    QTableView* grid = m_form.PlayersGrid;
    grid->setColumnHidden(PlayerTableModel::NumCol, true);
    grid->setColumnWidth(PlayerTableModel::ScoreCol, PlayerTableModel::kScoreColWidth);
    grid->setColumnWidth(PlayerTableModel::PingCol, PlayerTableModel::kPingColWidth);
    grid->setColumnWidth(PlayerTableModel::NameCol, PlayerTableModel::kNameColWidth);
    const PlayerTableModel& model = m_form.players();
    if (model.detailsShown()) {
        grid->setColumnWidth(model.detailColumn(PlayerTableModel::SlotDetail),
                             PlayerTableModel::kSlotColWidth);
        grid->setColumnWidth(model.detailColumn(PlayerTableModel::TeamDetail),
                             PlayerTableModel::kTeamColWidth);
        grid->setColumnWidth(model.detailColumn(PlayerTableModel::IpDetail),
                             PlayerTableModel::kIpColWidth);
    }
}

} // namespace ot::ui
