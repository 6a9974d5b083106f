// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace ot {

// A small secret kept for the user by the platform's credential store (the
// Windows Credential Store, the macOS Keychain, the Secret Service on Linux).
// The calls are synchronous; see CreateSystemCredentialStore for why.
class CredentialStore
{
public:
    enum class Status
    {
        Found,       // the secret is in `secret`
        NotFound,    // the store answered: it holds no secret of that name
        Unavailable, // no store could be reached, it refused, or it did not answer
    };

    struct ReadResult
    {
        Status status = Status::Unavailable;
        QByteArray secret;
        QString error; // the store's description when Unavailable
    };

    virtual ~CredentialStore() = default;

    virtual ReadResult readKey(const QString& name) = 0;
    // Empty when stored; else the store's description of the failure.
    virtual QString writeKey(const QString& name, const QByteArray& secret) = 0;
    // What the user would call the store, for messages.
    virtual QString displayName() const = 0;
};

// The desktop's credential store, entries under `service`. Needs a
// QCoreApplication. Each call waits for the store's answer, at most
// `timeoutMs`; a store that does not answer in time counts as Unavailable.
std::unique_ptr<CredentialStore> CreateSystemCredentialStore(const QString& service,
                                                             int timeoutMs = 30000);

} // namespace ot
