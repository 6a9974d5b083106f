// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace ot::ui {

// The TrackIP lookup over the GeoIP service: the lookup of one address and
// the country flag that goes with its answer. One lookup at a time; only the
// newest flag fetch is reported.
class TrackIpClient final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 5000;
    // The most a lookup's reply or a flag picture may hold; a real reply is a
    // few hundred bytes. A larger one is dropped unread.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    explicit TrackIpClient(QObject* parent = nullptr);
    ~TrackIpClient() override;

    bool busy() const { return !m_lookup.isNull(); }

    // Shows the empty flag, then asks `endpoint` about `address`.
    void lookUp(const QString& endpoint, const QByteArray& address);

signals:
    // The lookup's reply as plain text (see GeoIpPlainText); its flag follows.
    void lookupFinished(const QByteArray& plain);
    void lookupFailed(const QString& message);
    // The picture's bytes; empty when it cannot be had.
    void flagArrived(const QByteArray& image);

private:
    void onLookupFinished(QNetworkReply* reply);
    void fetchFlag(const QUrl& url);
    // Aborts `reply` once it brings more than kMaxReplyBytes.
    static void capSize(QNetworkReply* reply);
    static bool tooLarge(const QNetworkReply* reply);

    QNetworkAccessManager* m_http;
    QPointer<QNetworkReply> m_lookup;
    QString m_endpoint;
    quint64 m_flagRequest = 0;
};

} // namespace ot::ui
