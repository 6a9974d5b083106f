// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QTimer;

namespace ot {

// What a finished installer download reports.
struct DownloadResult
{
    // False when no HTTP answer arrived at all (no connection, a failed TLS
    // handshake, a time-out before the status line) or the file could not be
    // written: none of the download's outcomes applies then.
    bool answered = false;
    int status = 0;   // the HTTP status code when answered
    qint64 bytes = 0; // bytes written to the file
    QString fileName; // the target file
    QUrl url;         // the address asked for
    QString error;    // the reason when not answered
};

// The HTTP side of the update window: the release descriptor and the
// installer, event-driven, over https only. A request gets 5000 ms to connect
// (up to the request being sent, the TLS handshake included) and 5000 ms
// without data while it reads.
class UpdateClient final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReadTimeoutMs = 5000;
    static inline const QString kDescriptorPath = QStringLiteral("/ostrelrcon/releases/latest.txt");
    static inline const QString kInstallerPath =
        QStringLiteral("/ostrelrcon/releases/Ostrel_Tarvex_Setup.exe");

    explicit UpdateClient(QObject* parent = nullptr);
    ~UpdateClient() override;

    // The program runs what it downloads, so the update server must be
    // reached over https with a certificate the system trusts. Empty when
    // `endpoint` is acceptable, else the reason it is refused.
    static QString endpointError(const QString& endpoint);

    // Certificates trusted besides the system's, for tests against a local
    // server only.
    static void trustCertificatesForTests(const QList<QSslCertificate>& certificates);

    void setTimeouts(int connectMs, int readMs);
    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    int readTimeoutMs() const { return m_readTimeoutMs; }

    // GET endpoint + kDescriptorPath; ends in descriptorFetched or
    // descriptorFailed. A fetch already running is dropped.
    void fetchDescriptor(const QString& endpoint);
    bool fetchRunning() const;

    // GET `url` into `fileName`, the body written as it arrives whatever the
    // status. Returns an error text (and starts nothing) when the file cannot
    // be created; otherwise the download ends in downloadFinished.
    QString startDownload(const QUrl& url, const QString& fileName, const QByteArray& userAgent);
    bool downloadRunning() const;
    // Drops the running download without a report.
    void abortDownload();

signals:
    void descriptorFetched(const QByteArray& text);
    void descriptorFailed(const QString& error);
    void downloadProgress(qint64 received, qint64 total);
    void downloadFinished(const ot::DownloadResult& result);

private:
    QNetworkReply* get(const QUrl& url, const QByteArray& userAgent);
    void fetchFinished(QNetworkReply* reply);
    void downloadReadyRead();
    void downloadDone(QNetworkReply* reply);
    static QString errorText(QNetworkReply* reply);

    QNetworkAccessManager m_network;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_readTimeoutMs = kReadTimeoutMs;
    QPointer<QNetworkReply> m_fetch;
    QPointer<QNetworkReply> m_download;
    QFile m_file;
    QUrl m_downloadUrl;
    qint64 m_written = 0;
    QString m_writeError;
};

} // namespace ot
