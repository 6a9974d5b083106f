// SPDX-License-Identifier: GPL-3.0-or-later
// IsPlayerLine and FilterPlayerLines on any text.
#include "FuzzSupport.h"

#include "base/TextHelpers.h"

// Tries the raw input first as a single line and then as a text to split and filter. An accepted
// line must meet the length and closing-quote rules, and whatever the filter returns must pass
// IsPlayerLine again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    const QByteArray text = fuzz::Bytes(data, size);
    if (IsPlayerLine(text)) {
        fuzz::Require(text.size() >= 6, "a player line has at least 6 characters");
        qsizetype last = text.size() - 1;
        // `last` becomes -1 if the text is all blanks, so it is tested before each access.
        while (last >= 0 && IsBlankChar(text[last]))
            --last;
        fuzz::Require(last >= 0 && text[last] == '"', "a player line ends with a quote");
    }
    const QByteArrayList players = FilterPlayerLines(text);
    for (const QByteArray& line : players) {
        fuzz::Require(IsPlayerLine(line), "filtered lines are player lines");
        fuzz::Require(!line.contains('\n') && !line.contains('\r'), "lines hold no break");
    }
    return 0;
}
