// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// Which of the engine's two ban lists a server's bans go to, and the
// commands for each. Tried on the engine server (ioquake3 1.36 with the
// OpenArena game module, over rcon):
//
//   list                      | add / lift / read back            | map change | restart
//   --------------------------+-----------------------------------+------------+-----------------------
//   engine (serverbans.dat)   | banaddr A.B.C.D/N, bandel #,      | kept       | kept in the file,
//   but
//                             | listbans "Ban #1: A.B.C.D/N";     |            | empty until
//                             rehashbans | exceptaddr/exceptdel, rehashbans  |            | is sent
//   game module (g_banIPs)    | addip A.B.C.D (or A.B.*.*),       | kept       | kept (archived
//   cvar,
//                             | removeip; read back only through  |            | written at each
//                             change) | the g_banIPs variable             |            |
//
// The engine's list takes any prefix, answers each command ("Added ban:
// ...", "Error: Invalid address ...") and is read back line by line, so it
// is the default; a sync sends rehashbans before it reads the list, so a
// restarted server has its file's bans (the program's and others') again
// before anything is added. The game module's list takes whole octets only
// (/8, /16, /24, /32), lists nothing over rcon, and its variable is cut at
// 256 characters, so bans past about twenty are lost at the next restart
// without a word: it is there for servers whose admins keep it. banaddr
// reads a word that is not an address as a slot number, so only a checked
// address is ever sent.
namespace ot::history {

enum class BanMethod
{
    EngineList, // banaddr / bandel / listbans
    GameFilter  // addip / removeip / g_banIPs
};

inline constexpr BanMethod kDefaultBanMethod = BanMethod::EngineList;

QString BanMethodName(BanMethod method); // "engine" or "game"
std::optional<BanMethod> BanMethodFromName(const QString& name);

// An IPv4 address or block as "A.B.C.D/N" with its host bits cleared, from
// "A.B.C.D", "A.B.C.D/N" or "A.B.*.*"; nothing when the text is none of
// these.
std::optional<QByteArray> NormalBanBlock(const QByteArray& text);

// The command that adds `block` (as NormalBanBlock gives it) to the list;
// empty when the list cannot hold it (the game module's, for a prefix that
// is not whole octets).
QByteArray BanAddCommand(BanMethod method, const QByteArray& block);
// The command that reads the list back.
QByteArray BanListCommand(BanMethod method);
// The blocks the read-back answer lists, as NormalBanBlock gives them.
QByteArrayList ListedBanBlocks(BanMethod method, const QByteArray& answer);

} // namespace ot::history
