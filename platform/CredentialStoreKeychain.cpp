// SPDX-License-Identifier: GPL-3.0-or-later
#include "CredentialStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace ot {

namespace {

// QtKeychain jobs only report through a signal. The key is needed once, at
// start, before any window exists, and by the command-line front that has no
// window at all; so the wait is done here with a local event loop that takes
// no user input and is bounded by a time-out (a locked keyring may prompt the
// user, so the bound is generous). This is the only nested loop of the
// program; nothing above this file sees the asynchrony.
bool RunJob(QKeychain::Job* job, int timeoutMs)
{
    job->setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // Let the job end on its own whenever the store answers; nobody waits
        // for it any more.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    return finished;
}

QString TimeoutText(int timeoutMs)
{
    return QStringLiteral("the credential store did not answer within %1 seconds")
        .arg(timeoutMs / 1000.0);
}

class KeychainStore final : public CredentialStore
{
public:
    KeychainStore(QString service, int timeoutMs)
        : m_service(std::move(service)), m_timeoutMs(timeoutMs)
    {
    }

    ReadResult readKey(const QString& name) override
    {
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(name);
        ReadResult result;
        if (!RunJob(job, m_timeoutMs)) {
            result.error = TimeoutText(m_timeoutMs);
            return result;
        }
        switch (job->error()) {
        case QKeychain::NoError:
            result.status = Status::Found;
            result.secret = job->binaryData();
            break;
        case QKeychain::EntryNotFound:
            result.status = Status::NotFound;
            break;
        default:
            result.error = job->errorString();
            break;
        }
        delete job;
        return result;
    }

    QString writeKey(const QString& name, const QByteArray& secret) override
    {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(name);
        job->setBinaryData(secret);
        if (!RunJob(job, m_timeoutMs))
            return TimeoutText(m_timeoutMs);
        QString error;
        if (job->error() != QKeychain::NoError)
            error =
                job->errorString().isEmpty() ? QStringLiteral("unknown error") : job->errorString();
        delete job;
        return error;
    }

    QString displayName() const override
    {
#if defined(Q_OS_WIN)
        return QStringLiteral("the Windows Credential Manager");
#elif defined(Q_OS_MACOS)
        return QStringLiteral("the macOS Keychain");
#else
        return QStringLiteral("the desktop keyring (Secret Service)");
#endif
    }

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace

std::unique_ptr<CredentialStore> CreateSystemCredentialStore(const QString& service, int timeoutMs)
{
    return std::make_unique<KeychainStore>(service, timeoutMs);
}

} // namespace ot
