// SPDX-License-Identifier: GPL-3.0-or-later
// The system credential store, loaded when first needed. QtKeychain and what
// it pulls in (D-Bus, libsecret, GLib on Linux) live in a module of their own
// beside the program; a run that never touches a stored secret, such as a
// command-line status query, never loads it.
#include "CredentialStore.h"
#include "CredentialStoreModule.h"
#include "ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>

#include <memory>
#include <mutex>
#include <utility>

namespace ot {

namespace {

struct Loaded
{
    std::unique_ptr<CredentialStore> store;
    QString error;
};

Loaded LoadStore(const QString& service, int timeoutMs)
{
    QStringList failures;
    for (const QString& folder : ProgramModuleFolders()) {
        // Never unloaded: the store's code and the jobs it leaves running
        // live in the module.
        QLibrary module(folder + QLatin1Char('/') + QLatin1String(credentialmodule::kModuleName));
        if (!module.load()) {
            failures.append(module.errorString());
            continue;
        }
        const auto create = reinterpret_cast<credentialmodule::Factory>(
            module.resolve(credentialmodule::kFactorySymbol));
        if (!create) {
            failures.append(QStringLiteral("%1 is not this version's credential store module")
                                .arg(QDir::toNativeSeparators(module.fileName())));
            continue;
        }
        return {std::unique_ptr<CredentialStore>(create(service, timeoutMs)), {}};
    }
    return {nullptr, QStringLiteral("the credential store module could not be loaded (%1)")
                         .arg(failures.join(QStringLiteral("; ")))};
}

// Stands for the system store until a call needs it, then loads the module
// once and hands every call on. Without the module every call reports the
// store Unavailable with the reason, and the callers' fallback applies.
class LazyCredentialStore final : public CredentialStore
{
public:
    LazyCredentialStore(QString service, int timeoutMs)
        : m_service(std::move(service)), m_timeoutMs(timeoutMs)
    {
    }

    ReadResult readKey(const QString& name) override
    {
        if (CredentialStore* store = real())
            return store->readKey(name);
        return unavailable();
    }

    QString writeKey(const QString& name, const QByteArray& secret) override
    {
        if (CredentialStore* store = real())
            return store->writeKey(name, secret);
        return m_loaded.error;
    }

    void readKeyAsync(const QString& name, ReadDone done) override
    {
        if (CredentialStore* store = real())
            return store->readKeyAsync(name, std::move(done));
        // Answered from the event loop, as the store itself would answer.
        QTimer::singleShot(0, [done = std::move(done), result = unavailable()] { done(result); });
    }

    void writeKeyAsync(const QString& name, const QByteArray& secret, WriteDone done) override
    {
        if (CredentialStore* store = real())
            return store->writeKeyAsync(name, secret, std::move(done));
        QTimer::singleShot(0, [done = std::move(done), error = m_loaded.error] { done(error); });
    }

    QString displayName() const override
    {
        if (CredentialStore* store = real())
            return store->displayName();
        return QStringLiteral("the system credential store");
    }

private:
    CredentialStore* real() const
    {
        std::call_once(m_once, [this] { m_loaded = LoadStore(m_service, m_timeoutMs); });
        return m_loaded.store.get();
    }

    ReadResult unavailable() const { return {Status::Unavailable, {}, m_loaded.error}; }

    QString m_service;
    int m_timeoutMs;
    mutable std::once_flag m_once;
    mutable Loaded m_loaded;
};

} // namespace

std::unique_ptr<CredentialStore> CreateSystemCredentialStore(const QString& service, int timeoutMs)
{
    return std::make_unique<LazyCredentialStore>(service, timeoutMs);
}

} // namespace ot
