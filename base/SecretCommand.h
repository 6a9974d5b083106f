// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What must never be kept: the one rule for the command history and the
// session log.
namespace ot {

// True when a server variable's name says it holds a password: the name
// ends in "password", letters in any case (rconpassword, g_password,
// sv_privatePassword).
bool IsSecretVariableName(QByteArrayView name);

// True when the command sets such a variable: "<name> <value>" or
// "set|seta|sets|setu <name> <value>", any letter case, the name possibly in
// quotes, a leading slash or backslash ignored. Every part of a command
// joined with ";" is checked.
bool CarriesSecret(QByteArrayView command);

// The text with the value that follows a password variable's name hidden,
// line by line: "sv_privatePassword xyz" (a cvarlist or serverinfo line)
// keeps the name and shows "********" in place of the rest of its line.
QByteArray MaskSecretValues(const QByteArray& text);

} // namespace ot
