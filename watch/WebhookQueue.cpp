// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebhookQueue.h"

#include "platform/OwnerOnlyFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace ot::watch {

namespace {

// An answer that says the same post may go through later.
bool WorthRetrying(int status)
{
    return status == 0 || status == 408 || status == 429 || status >= 500;
}

} // namespace

QString WebhookSpoolPath(const QString& folder, const QUrl& url, WebhookFormat format)
{
    const QByteArray form = format == WebhookFormat::Discord ? "discord " : "json ";
    const QByteArray digest =
        QCryptographicHash::hash(form + url.toEncoded(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("webhook-%1.spool").arg(QLatin1String(digest)));
}

WebhookQueue::WebhookQueue(WebhookConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_shownName(WebhookShownName(m_config.url))
{
    // The webhook's own redirects are followed only to as safe a scheme.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &WebhookQueue::sendNext);
    // The changes of one turn of the event loop (the events of one reading,
    // a delivery) are written together.
    m_save.setSingleShot(true);
    m_save.setInterval(0);
    connect(&m_save, &QTimer::timeout, this, &WebhookQueue::saveSpool);
    loadSpool();
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &WebhookQueue::sendNext);
}

WebhookQueue::~WebhookQueue()
{
    if (m_save.isActive())
        saveSpool();
    // What is out stays on the spool and goes again next time.
    if (m_out) {
        m_out->disconnect(this);
        m_out->abort();
    }
}

void WebhookQueue::setBackoff(int firstMs, int longestMs)
{
    m_firstBackoffMs = std::max(1, firstMs);
    m_longestBackoffMs = std::max(m_firstBackoffMs, longestMs);
    m_backoffMs = m_firstBackoffMs;
}

void WebhookQueue::post(const WatchEvent& event)
{
    if (m_waiting.size() >= kMaxWaiting) {
        // The oldest not out goes; one that is out may be arriving now.
        m_waiting.removeAt(m_out ? 1 : 0);
        ++m_dropped;
    }
    m_waiting.append({QUuid::createUuid().toByteArray(QUuid::WithoutBraces),
                      WebhookBody(event, m_config.format)});
    m_save.start();
    if (!m_out && !m_retry.isActive())
        sendNext();
}

void WebhookQueue::loadSpool()
{
    if (m_config.spoolPath.isEmpty())
        return;
    QFile file(m_config.spoolPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A line is the delivery id, a blank and the body (compact JSON has no
    // line break); anything else is no post of ours.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0 && blank + 1 < line.size())
            m_waiting.append({line.left(blank), line.mid(blank + 1)});
    }
}

void WebhookQueue::saveSpool()
{
    m_save.stop();
    if (m_config.spoolPath.isEmpty())
        return;
    if (m_waiting.isEmpty()) {
        if (QFile::exists(m_config.spoolPath) && !QFile::remove(m_config.spoolPath))
            m_spoolError = QStringLiteral("Cannot remove %1").arg(m_config.spoolPath);
        else
            m_spoolError.clear();
        return;
    }
    QByteArray bytes;
    for (const Waiting& w : m_waiting)
        bytes += w.id + ' ' + w.body + '\n';
    // The file exists for its owner alone before the temporary file that
    // replaces it takes its rights.
    const bool created = PrepareOwnerOnlyFile(m_config.spoolPath);
    QSaveFile file(m_config.spoolPath);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (ok) {
        m_spoolError.clear();
        return;
    }
    m_spoolError =
        QStringLiteral("Cannot write %1: %2").arg(m_config.spoolPath, file.errorString());
    if (created)
        QFile::remove(m_config.spoolPath);
}

void WebhookQueue::sendNext()
{
    if (m_out || m_waiting.isEmpty())
        return;
    const Waiting& next = m_waiting.first();
    QNetworkRequest request(m_config.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("ostrel-tarvex-watch"));
    request.setRawHeader("X-Delivery-Id", next.id);
    if (!m_config.secret.isEmpty())
        request.setRawHeader("X-Signature-256", WebhookSignature(m_config.secret, next.body));
    request.setTransferTimeout(kTimeoutMs);
    m_out = m_network.post(request, next.body);
    QNetworkReply* reply = m_out;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void WebhookQueue::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    m_out = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        m_waiting.removeFirst();
        m_save.start();
        m_backoffMs = m_firstBackoffMs;
        if (m_failing) {
            m_failing = false;
            emit outageEnded(m_shownName, m_failedAttempts, m_dropped, waiting());
            m_failedAttempts = 0;
            m_dropped = 0;
        }
        emit delivered();
        sendNext();
        return;
    }
    // Qt's texts may quote the address, whose path is a credential.
    QString error = status != 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    for (const QString& full :
         {m_config.url.toString(), QString::fromLatin1(m_config.url.toEncoded())})
        error.replace(full, m_shownName);
    if (!WorthRetrying(status)) {
        m_waiting.removeFirst();
        m_save.start();
        ++m_dropped;
        failed(error + QStringLiteral(" (the post was refused and dropped)"));
        sendNext();
        return;
    }
    failed(error);
    m_retry.start(m_backoffMs);
    m_backoffMs = std::min(m_longestBackoffMs, m_backoffMs * 2);
}

void WebhookQueue::failed(const QString& error)
{
    ++m_failures;
    ++m_failedAttempts;
    if (!m_failing) {
        m_failing = true;
        emit outageBegan(m_shownName, error);
    }
}

} // namespace ot::watch
