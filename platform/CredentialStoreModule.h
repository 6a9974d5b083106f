// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot {
class CredentialStore;
}

// What the credential store's module exports: one C function that creates
// the store, found by name when the module is loaded. The name carries the
// interface's version, so that a module left from a build with another
// CredentialStore layout is refused instead of called.
extern "C" ot::CredentialStore* otCreateCredentialStoreV1(const QString& service, int timeoutMs);

namespace ot::credentialmodule {

inline constexpr char kFactorySymbol[] = "otCreateCredentialStoreV1";
// The module's base name; the loader adds the platform's prefix and suffix
// (libot_keychain.so, ot_keychain.dll, libot_keychain.dylib... as QLibrary does).
inline constexpr char kModuleName[] = "ot_keychain";
using Factory = decltype(&otCreateCredentialStoreV1);

} // namespace ot::credentialmodule
