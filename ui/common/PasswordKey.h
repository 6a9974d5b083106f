// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/PasswordProtection.h"

#include <functional>

class QWidget;

namespace ot::ui {

// Runs `then` once the key that protects passwords is there for `use`,
// without waiting on the window thread: at once when there is nothing to
// fetch, else once the credential store has answered (it may prompt the
// user). What the fetch has to tell (a key file made, a key moved, the
// reason there is no key) is said first, over `window`. Nothing runs once
// `window` is gone. Where the user declined both the store and the key file,
// that is said and `then` does not run. `waited` runs first in either case,
// once nothing is waited for any more.
void WithPasswordKey(QWidget* window, KeyUse use, std::function<void()> then,
                     std::function<void()> waited = {});

// Asks the user, when the credential store did not take a new key, whether
// the key may be kept in the key file instead (PasswordProtection's offer).
bool OfferKeyFile(const QString& reason);

} // namespace ot::ui
