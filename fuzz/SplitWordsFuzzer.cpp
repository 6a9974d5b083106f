// SPDX-License-Identifier: GPL-3.0-or-later
// SplitWords on any text: quotes, doubled quotes, unclosed quotes, blanks.
#include "FuzzSupport.h"

#include "base/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    const QByteArray text = fuzz::Bytes(data, size);
    const QByteArrayList words = SplitWords(text);
    qsizetype total = 0;
    for (const QByteArray& word : words)
        total += word.size();
    fuzz::Require(total <= text.size(), "words are taken from the text");
    // Without a quote every word is a run of non-blank bytes.
    if (!text.contains('"')) {
        for (const QByteArray& word : words) {
            fuzz::Require(!word.isEmpty(), "unquoted words are not empty");
            for (char c : word)
                fuzz::Require(!IsBlankChar(c), "unquoted words hold no blank");
        }
    }
    return 0;
}
