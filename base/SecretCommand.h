// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What must never be kept: the one rule for the command history and the
// session log.
namespace ot {

// True when a server variable holds a password: every name that ends in
// "password", letters in any case (rconpassword, g_password,
// sv_privatePassword), and the game's other password variables (g_refpass,
// the referee password). g_needpass is a flag and is no secret.
bool IsSecretVariableName(QByteArrayView name);

// True when the command may set such a variable, read as the engine reads a
// command: every byte up to 0x20 separates words (a lone carriage return
// too; only a line feed ends a command that comes by rcon), a double quote starts and
// ends a quoted word and also ends a bare word, "//" to the end of the line
// and "/* ... */" are comments outside quotes. It sets one with
// "<name> <value>" or "set|seta|sets|setu|toggle <name> <value>", any letter
// case; a leading "rcon" word, slash or backslash is looked past. The value
// of an assigning verb, and every quoted word, is read as a command of its
// own too (a variable that holds a command runs it through vstr). Every part
// of the command joined with ";" or a line break is checked, though the
// engine splits at ";" only in what vstr runs: the filter may say yes where
// the engine would set nothing, never the other way round.
bool CarriesSecret(QByteArrayView command);

// The text with the value that follows a password variable's name hidden,
// line by line: "sv_privatePassword xyz" (a cvarlist or serverinfo line)
// keeps the name and shows "********" in place of the rest of its line.
QByteArray MaskSecretValues(const QByteArray& text);

} // namespace ot
