// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace ot {

// A small secret kept for the user by the platform's credential store (the
// Windows Credential Store, the macOS Keychain, the Secret Service on Linux).
// The synchronous calls wait for the store (the command line has no window
// to keep alive); the windows use the asynchronous ones.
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

    // The same without waiting: `done` runs on the calling thread (which
    // needs an event loop) once the store has answered or the time-out has
    // passed; a store that answers at once may call it before returning.
    using ReadDone = std::function<void(const ReadResult&)>;
    using WriteDone = std::function<void(const QString& error)>;
    virtual void readKeyAsync(const QString& name, ReadDone done) { done(readKey(name)); }
    virtual void writeKeyAsync(const QString& name, const QByteArray& secret, WriteDone done)
    {
        done(writeKey(name, secret));
    }
};

// The desktop's credential store, entries under `service`. Needs a
// QCoreApplication. Each call waits for the store's answer (or reports it,
// for the asynchronous calls) at most `timeoutMs`; a store that does not
// answer in time counts as Unavailable.
std::unique_ptr<CredentialStore> CreateSystemCredentialStore(const QString& service,
                                                             int timeoutMs = 30000);

} // namespace ot
