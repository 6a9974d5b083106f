// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot {

// The outcome of a write: empty when it succeeded, else the text for the
// error box.
struct [[nodiscard]] WriteResult
{
    QString error;

    bool ok() const { return error.isEmpty(); }
};

} // namespace ot
