// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConsoleDocument.h"
#include "protocol/ReplyText.h"

#include <QDateTime>

namespace ot {

// Writes the console record of a finished exchange: header or error line,
// the highlight passes and the cleaned answer. Only the console is written;
// the window scrolls it and empties its own command box.
void ShowCommandReply(ConsoleDocument& console, const CommandExchange& exchange,
                      const QDateTime& when = QDateTime::currentDateTime());

} // namespace ot
