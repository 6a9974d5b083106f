// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SimServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace ot::sim {

// A try-out session without a game server: a simulated server on 127.0.0.1
// with a few players and both passwords, and a scratch program folder (the
// shipped tables plus a server list that points at it).
class DemoSession final
{
public:
    // Prepares everything; on failure returns false and sets `error`.
    bool start(const QString& shippedDataFolder, QString* error);
    QString programFolder() const { return m_folder ? m_folder->path() : QString(); }
    SimServer& server() { return *m_server; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SimServer> m_server;
};

} // namespace ot::sim
