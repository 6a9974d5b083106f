// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

namespace ot {

// Quick answers: the shortest silence, in milliseconds, that ends a
// command's answer once a datagram could be its last (protocol/AnswerEnd
// lengthens it where the link is long or jittery). 0 keeps the plain rule:
// the read time-out after every datagram. Shared by the settings file, the
// windows and the command line.
inline constexpr int kDefaultAnswerSilenceMs = 60;
inline constexpr int kMinAnswerSilenceMs = 20;
inline constexpr int kMaxAnswerSilenceMs = 1000;

// A silence as it is used: 0 (or less) is the plain rule, the rest held to
// the range.
constexpr int AnswerSilenceInRange(int ms)
{
    return ms <= 0 ? 0 : std::clamp(ms, kMinAnswerSilenceMs, kMaxAnswerSilenceMs);
}

} // namespace ot
