// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ot::cli {

// A value of the text form: every control byte (0x00 to 0x1F, 0x7F and 0x80
// to 0x9F) is written as "\xNN" (two upper-case hex digits), so that server
// text never reaches a terminal as a control sequence and a tab or line feed
// inside a value never splits the fields. Other bytes stay as they are.
QByteArray TextValue(const QByteArray& bytes);

// A server's multi-line answer (an rcon or mod reply) for a terminal: the
// same escapes, but line feeds and tabs stay, since they are the answer's own
// layout.
QByteArray TerminalText(const QByteArray& bytes);

// True when the locale's character set is ISO-8859-1, the servers' own: their
// text then goes out and arguments come in as they are. Any other locale is
// read and written as UTF-8.
bool LocaleIsLatin1();

// The servers' 8-bit (Latin-1) text in the locale's encoding, for the text
// forms on a terminal or in a file.
QByteArray LocalText(const QByteArray& latin1);

// A message in the locale's encoding.
QByteArray LocalText(const QString& text);

// An argument that names a server, a player or a command word as the
// servers' text (Latin-1). Bytes that are not text of the locale are taken as
// they are; a character that Latin-1 cannot hold is an error.
std::optional<QByteArray> ArgumentText(const QByteArray& arg, QString* error);

} // namespace ot::cli
