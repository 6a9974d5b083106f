// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackIpClient.h"

#include "GeoIpReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ot::ui {

namespace {

// Runs an address lookup and the flag fetches around it on one network manager, each asynchronous
// with its own time-out. A lookup first requests the blank flag, then the address; a readable
// reply is turned into plain text, emitted, and its country code picks the next flag. Both kinds
// of request share one size cap, which marks an oversized reply through this dynamic property so
// that the finished handlers can tell why it ended.
constexpr char kTooLarge[] = "ot_tooLarge";

} // namespace

void TrackIpClient::capSize(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count is tested too.
        // Exactly 65536 bytes pass; 65537 abort.
        if ((received > kMaxReplyBytes || total > kMaxReplyBytes) && !tooLarge(reply)) {
            // Set before abort(), which emits finished() at once: the handlers read this mark.
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
}

bool TrackIpClient::tooLarge(const QNetworkReply* reply)
{
    return reply->property(kTooLarge).toBool();
}

TrackIpClient::TrackIpClient(QObject* parent)
    : QObject(parent), m_http(new QNetworkAccessManager(this))
{
}

TrackIpClient::~TrackIpClient()
{
    // Replies still under way must not call back into a half-destroyed client.
    for (QNetworkReply* reply : m_http->findChildren<QNetworkReply*>())
        reply->disconnect(this);
}

void TrackIpClient::lookUp(const QString& endpoint, const QByteArray& address)
{
    fetchFlag(GeoIpFlagUrl(endpoint, "blank"));
    QNetworkRequest request(GeoIpLookupUrl(endpoint, address));
    request.setRawHeader("Accept", "text/html, */*");
    request.setTransferTimeout(kTimeoutMs);
    m_endpoint = endpoint;
    QNetworkReply* reply = m_http->get(request);
    m_lookup = reply;
    capSize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onLookupFinished(reply); });
}

void TrackIpClient::onLookupFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Cleared before any signal goes out, so busy() is already false in the receivers.
    m_lookup.clear();
    // Tested before the general error, because abort() also yields OperationCanceledError, which
    // would be reported as a time-out.
    if (tooLarge(reply)) {
        emit lookupFailed(QStringLiteral("The GeoIP service's reply was larger than %1 KB; it "
                                         "was not read.")
                              .arg(kMaxReplyBytes / 1024));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The transfer time-out is the only way this request is cancelled.
        emit lookupFailed(
            reply->error() == QNetworkReply::OperationCanceledError
                ? QStringLiteral("The GeoIP service did not answer within %1 seconds.")
                      .arg(kTimeoutMs / 1000)
                : reply->errorString());
        return;
    }
    const QByteArray plain = GeoIpPlainText(GeoIpDisplayText(reply->readAll()));
    emit lookupFinished(plain);
    fetchFlag(GeoIpFlagUrl(m_endpoint, GeoIpCountryCode(plain)));
}

void TrackIpClient::fetchFlag(const QUrl& url)
{
    // If the blank flag is request 1 and the country's is 2, a late reply to 1 no longer matches
    // and is dropped.
    const quint64 request = ++m_flagRequest;
    QNetworkRequest get(url);
    get.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_http->get(get);
    capSize(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, request] {
        reply->deleteLater();
        if (request != m_flagRequest)
            return; // a newer picture was asked for meanwhile
        emit flagArrived(reply->error() == QNetworkReply::NoError && !tooLarge(reply)
                             ? reply->readAll()
                             : QByteArray());
    });
}

} // namespace ot::ui
