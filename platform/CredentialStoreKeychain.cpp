// SPDX-License-Identifier: GPL-3.0-or-later
// The credential store on QtKeychain, built as a module of its own (see
// CredentialStoreModule.h): only a process that needs a stored secret loads
// it, and with it QtKeychain and the libraries behind it.
#include "CredentialStore.h"
#include "CredentialStoreModule.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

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

// Starts `job` and calls `report(true)` when it finishes, or `report(false)`
// when the time-out passes first; never both. The job deletes itself.
void StartJob(QKeychain::Job* job, int timeoutMs, std::function<void(bool finished)> report)
{
    job->setAutoDelete(true);
    auto reported = std::make_shared<bool>(false);
    auto* timer = new QTimer(job);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, job, [reported, report] {
        if (!std::exchange(*reported, true))
            report(false);
    });
    QObject::connect(job, &QKeychain::Job::finished, job, [reported, report, timer] {
        timer->stop();
        if (!std::exchange(*reported, true))
            report(true);
    });
    timer->start(timeoutMs);
    job->start();
}

// What went wrong, in words: the store's own text is often a raw D-Bus
// message, given only where nothing better is known.
QString Reason(const QKeychain::Job* job)
{
    const QString text = job->errorString();
    auto has = [&text](const char* part) {
        return text.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    switch (job->error()) {
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("the request was cancelled");
    case QKeychain::AccessDenied:
        return QStringLiteral("access was refused");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("no credential store is available in this session");
    default:
        break;
    }
    if (has("cancel") || has("dismiss"))
        return QStringLiteral("the request was cancelled");
    if (has("ServiceUnknown") || has("not provided by any"))
        return QStringLiteral("no credential store (Secret Service) runs in this session");
    if (has("Could not connect") || has("DBUS_SESSION_BUS_ADDRESS") || has("autolaunch") ||
        has("Cannot connect"))
        return QStringLiteral("there is no desktop session bus here, as from cron or SSH");
    if (has("NoReply") || has("Timeout") || has("timed out"))
        return QStringLiteral("the credential store did not answer");
    if (has("locked"))
        return QStringLiteral("the keyring is locked");
    if (has("collection") && (has("does not exist") || has("No such")))
        return QStringLiteral("it has no keyring to keep it in: no login keyring was made, or "
                              "the prompt to make one could not open");
    return text.isEmpty() ? QStringLiteral("an unknown error")
                          : QStringLiteral("the store said: %1").arg(text);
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
            result.error = Reason(job);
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
            error = Reason(job);
        delete job;
        return error;
    }

    void readKeyAsync(const QString& name, ReadDone done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(name);
        const int timeoutMs = m_timeoutMs;
        StartJob(job, timeoutMs, [job, done, timeoutMs](bool finished) {
            ReadResult result;
            if (!finished)
                result.error = TimeoutText(timeoutMs);
            else if (job->error() == QKeychain::NoError)
                result = {Status::Found, job->binaryData(), {}};
            else if (job->error() == QKeychain::EntryNotFound)
                result.status = Status::NotFound;
            else
                result.error = Reason(job);
            done(result);
        });
    }

    void writeKeyAsync(const QString& name, const QByteArray& secret, WriteDone done) override
    {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(name);
        job->setBinaryData(secret);
        const int timeoutMs = m_timeoutMs;
        StartJob(job, timeoutMs, [job, done, timeoutMs](bool finished) {
            if (!finished)
                return done(TimeoutText(timeoutMs));
            if (job->error() == QKeychain::NoError)
                return done(QString());
            done(Reason(job));
        });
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

} // namespace ot

extern "C" Q_DECL_EXPORT ot::CredentialStore* otCreateCredentialStoreV1(const QString& service,
                                                                        int timeoutMs)
{
    return new ot::KeychainStore(service, timeoutMs);
}
