// SPDX-License-Identifier: GPL-3.0-or-later
// A command answer from the network, cleaned for the console.
#include "FuzzSupport.h"

#include "protocol/ReplyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = ot::fuzz::Bytes(data, size);
    const QByteArray cleaned = ot::CleanReply(reply);
    // Cleaning only ever takes bytes away, and the quote goes entirely.
    ot::fuzz::Require(cleaned.size() <= reply.size(), "cleaning never adds bytes");
    ot::fuzz::Require(!cleaned.contains('"'), "no double quote is left");
    return 0;
}
