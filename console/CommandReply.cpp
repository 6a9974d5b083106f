// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandReply.h"

namespace ot {

// Appends the headline, the cleaned reply and any cut note in that order, with highlight passes in
// between that restyle matching words across everything the console holds by then.
void ShowCommandReply(ConsoleDocument& console, const CommandExchange& exchange,
                      const QDateTime& when)
{
    const QString headline = ReplyHeadline(exchange, when);
    if (!headline.isEmpty()) {
        const QByteArray line = headline.toLatin1();
        console.appendText(line);
        if (exchange.outcome != ReplyOutcome::Complete)
            console.highlightAll(line, HighlightStyle::BoldRed);
    }
    // Both passes run before the reply is appended, so the same words inside the reply stay plain
    // until a later pass.
    console.highlightAll("Command", HighlightStyle::BoldWhite);
    console.highlightAll(exchange.command, HighlightStyle::BoldYellow);
    console.appendText(CleanReply(exchange.reply));
    // An answer cut at a cap says so below what came of it.
    if (!exchange.cut.isEmpty()) {
        const QByteArray note = exchange.cut.toLatin1();
        console.appendText(note);
        console.highlightAll(note, HighlightStyle::BoldRed);
    }
}

} // namespace ot
