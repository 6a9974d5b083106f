// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListPage.h"
#include "protocol/Packets.h"

namespace ot::ui {

// The list window's commands page: the command file of the connection's
// mode as an editable grid. Nothing reaches the file before Save.
class CommandListPage final : public ListPage
{
    Q_OBJECT
public:
    explicit CommandListPage(QWidget* parent);

    // A connection was made in `mode`: from now on the page edits the
    // command file of that mode.
    void setMode(ConnectionMode mode) { m_rconMode = mode == ConnectionMode::Rcon; }
    bool rconMode() const { return m_rconMode; }

    // data/RconCmds.db once a connection was made in Rcon mode, otherwise
    // data/ModCmds.db.
    QString commandFile() const;

    // Fills the grid from the command file. False, after an error box, when
    // the file cannot be read: the grid keeps its rows.
    bool load();
    // Writes the grid to the command file. False, after an error box, when
    // nothing was written.
    bool save();

private:
    bool m_rconMode = false;
};

} // namespace ot::ui
