// SPDX-License-Identifier: GPL-3.0-or-later
// WordAfter with any key, occurrence number and text.
#include "FuzzSupport.h"

#include "base/TextHelpers.h"

// Splits the fuzz input into an occurrence number, a short key and the remaining text, and
// requires WordAfter to return something, which must be exactly "Not Found" when the number is
// below 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const int n = input.ConsumeIntegralInRange(-1, 4);
    const QByteArray key = fuzz::Bytes(input.ConsumeRandomLengthString(16));
    const QByteArray text = fuzz::Bytes(input.ConsumeRemainingBytesAsString());
    const QByteArray word = WordAfter(key, text, n);
    fuzz::Require(!word.isEmpty(), "always a word or Not Found");
    if (n <= 0)
        fuzz::Require(word == "Not Found", "n below 1 finds nothing");
    return 0;
}
