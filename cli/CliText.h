// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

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

} // namespace ot::cli
