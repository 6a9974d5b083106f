// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoSession.h"

#include "storage/Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace ot::sim {

namespace {

// Passwords live only in this process: the server holds them, the server list
// stores them protected.
QByteArray RandomPassword()
{
    // Has no l, o, 0 or 1, which are easily misread. That leaves 32 characters, and the sizeof
    // below also counts the closing zero byte, hence the minus one.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QByteArray out;
    for (int i = 0; i < 12; ++i)
        out += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return out;
}

} // namespace

// The order matters: the folder must exist before the tables are copied, and the server must be
// running before its port can go into the server list. On failure it returns false with a text in
// *error, so error must not be null.
bool DemoSession::start(const QString& shippedDataFolder, QString* error)
{
    // The object owns the folder and deletes it with its contents when it is destroyed, so
    // m_folder has to live as long as the demo data is in use.
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/ostrel-tarvex-demo-XXXXXX"));
    if (!m_folder->isValid()) {
        *error = m_folder->errorString();
        return false;
    }
    const QString data = m_folder->path() + QStringLiteral("/data");
    QDir().mkpath(data);
    const QStringList tables =
        QDir(shippedDataFolder).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& table : tables) {
        // The shipped server list is left out because the demo writes its own below.
        if (table == QLatin1String("servers.db"))
            continue;
        QFile::copy(shippedDataFolder + QLatin1Char('/') + table, data + QLatin1Char('/') + table);
    }
    // The help file sits beside the program, one folder above data.
    const QString help = QFileInfo(shippedDataFolder).dir().filePath(QStringLiteral("help.html"));
    if (QFileInfo::exists(help))
        QFile::copy(help, m_folder->path() + QStringLiteral("/help.html"));

    m_server = std::make_unique<SimServer>();
    m_server->rconPassword = RandomPassword();
    m_server->modPassword = RandomPassword();
    m_server->variables = DefaultVariables("ut4_casa", 16, false);
    m_server->players = {{12, 48, "^1Sarge"}, {7, 61, "Grism"},    {-1, 112, "^4Major ^7Tom"},
                         {3, 35, "Angelyss"}, {0, 999, "Kyonshi"}, {21, 27, "^3Slash"}};
    if (!m_server->start(0)) {
        *error = QStringLiteral("Cannot start the simulated server on 127.0.0.1");
        return false;
    }

    ServerRecord record;
    record.ServerName = "Demo Server (simulated)";
    record.IP = "127.0.0.1";
    // Read back from the running server, since start was given port 0 and not a fixed number.
    record.Port = m_server->portText();
    // Dereferencing is fine here because modPassword was filled above.
    record.ModPass = *m_server->modPassword;
    record.RconPass = m_server->rconPassword;
    const WriteResult written = WriteFirstServer(data + QStringLiteral("/servers.db"), record);
    if (!written.ok()) {
        *error = written.error;
        return false;
    }
    return true;
}

} // namespace ot::sim
