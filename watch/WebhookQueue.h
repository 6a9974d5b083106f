// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WatchEvent.h"
#include "WebhookBody.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace ot::watch {

struct WebhookConfig
{
    QUrl url;
    WebhookFormat format = WebhookFormat::Json;
    QByteArray secret; // empty: the posts are not signed
    QString spoolPath; // where the posts not yet delivered wait (WebhookSpoolPath)
};

// The spool file of the webhook `url` posted to in `format`, in `folder`:
// one file per webhook and form, named by a digest of both (the address may
// hold a token).
QString WebhookSpoolPath(const QString& folder, const QUrl& url, WebhookFormat format);

// The posts to one webhook. post() returns at once: the event's body is
// added to the spool file (replaced whole, through a temporary file, for
// its owner alone, once for all the posts and deliveries of one turn of the
// event loop) and sent in the background. One post is out at a time,
// so the webhook gets them in order; one is taken off the spool only when
// the webhook accepted it (a 2xx answer). A failed one (no connection, a
// time-out, a 5xx, 408 or 429 answer) is sent again after a wait that
// doubles from the first back-off to the longest; any other answer (the
// webhook refuses the post itself, say 400 or 404) would refuse it again,
// so that post is dropped and counted as a failure. A queue made on a
// spool that holds posts sends them first: a restart, or a crash, loses
// none (a crash between a delivery and the spool's write sends that one
// post twice; each post carries an X-Delivery-Id header by which the
// receiver may tell).
//
// Signed posts carry X-Signature-256 (WebhookSignature of the exact body).
// HTTPS goes through Qt's certificate checks; no SSL error is ignored.
//
// The watcher makes one queue per --webhook, calls post() for each event,
// prints outageBegan and outageEnded on standard error, and reads
// failures() for the metrics.
class WebhookQueue final : public QObject
{
    Q_OBJECT
public:
    // Posts waiting beyond this drop the oldest, counted in outageEnded.
    static constexpr int kMaxWaiting = 10000;
    static constexpr int kTimeoutMs = 30000;

    explicit WebhookQueue(WebhookConfig config, QObject* parent = nullptr);
    ~WebhookQueue() override;

    void post(const WatchEvent& event);
    // The first wait after a failure and the longest (default 1 s and 5 min).
    void setBackoff(int firstMs, int longestMs);

    const WebhookConfig& config() const { return m_config; }
    int waiting() const { return int(m_waiting.size()); }
    // Failed attempts since the queue was made.
    quint64 failures() const { return m_failures; }
    // The spool could not be written when last tried (with why).
    const QString& spoolError() const { return m_spoolError; }

signals:
    // The first failed attempt after deliveries went well: why.
    void outageBegan(const QString& webhook, const QString& error);
    // A post went through after failures: how many attempts failed, how
    // many posts were dropped (refused by the webhook, or pushed out of a
    // full spool) in the outage, how many still wait.
    void outageEnded(const QString& webhook, int failedAttempts, int dropped, int waiting);
    // A post was accepted.
    void delivered();

private:
    struct Waiting
    {
        QByteArray id;
        QByteArray body;
    };
    void loadSpool();
    void saveSpool();
    void sendNext();
    void finished(QNetworkReply* reply);
    void failed(const QString& error);

    WebhookConfig m_config;
    QString m_shownName;
    QList<Waiting> m_waiting;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_out;
    QTimer m_retry;
    QTimer m_save; // the spool is written when it runs
    int m_firstBackoffMs = 1000;
    int m_longestBackoffMs = 300000;
    int m_backoffMs = 1000;
    bool m_failing = false;
    int m_failedAttempts = 0; // in this outage
    int m_dropped = 0;        // in this outage
    quint64 m_failures = 0;
    QString m_spoolError;
};

} // namespace ot::watch
