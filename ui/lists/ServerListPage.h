// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListPage.h"

namespace ot::ui {

class ServerListModel;

// The list window's servers page: an editing copy of the run's server list,
// read from data/servers.db with the passwords in the clear. Nothing of it
// reaches the file or the list before Save; Save writes the file with the
// passwords protected and hands the saved rows back to the list, each row
// still the record it was edited from, so every server box follows at once.
class ServerListPage final : public ListPage
{
    Q_OBJECT
public:
    ServerListPage(ServerListModel& servers, QWidget* parent);

    // Fills the grid from the file. False, after an error box, when the file
    // cannot be read: the grid keeps its rows.
    bool load();
    // After a load: a warning naming the servers whose stored password this
    // run could not read, so their cells are empty.
    void warnOfLostPasswords();
    // Writes the grid to the file and hands it to the run's list. False,
    // after an error box, when nothing was written.
    bool save();
    // Reads the file again into the run's list, its first record current;
    // an error is shown.
    void reloadList();

    // Whether a grid cell is shown masked: the password columns of every
    // row below the header row (rows counted as in the file, the header
    // being row 0).
    bool isPasswordCell(int column, int row) const;

private:
    // After a Save: a warning naming the names that several saved servers
    // share.
    void warnOfSharedNames();

    ServerListModel& m_servers;
    QString m_lostPasswords;
};

} // namespace ot::ui
