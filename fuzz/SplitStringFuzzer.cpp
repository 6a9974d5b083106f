// SPDX-License-Identifier: GPL-3.0-or-later
// SplitString on any separator, text and limit.
#include "FuzzSupport.h"

#include "base/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const int limit = input.ConsumeIntegralInRange(-1, 6);
    const QByteArray separator = fuzz::Bytes(input.ConsumeRandomLengthString(6));
    const QByteArray text = fuzz::Bytes(input.ConsumeRemainingBytesAsString());

    const QByteArrayList items = SplitString(separator, text, limit);
    if (limit > 0)
        fuzz::Require(items.size() <= limit, "at most `limit` items");
    if (limit >= 0 && !separator.isEmpty()) {
        // The text up to its first zero byte, possibly without one trailing
        // separator, is the items joined again.
        const qsizetype nul = text.indexOf('\0');
        const QByteArray body = nul >= 0 ? text.left(nul) : text;
        const QByteArray joined = items.join(separator);
        fuzz::Require(joined == body || joined + separator == body, "items rebuild the text");
    }
    return 0;
}
