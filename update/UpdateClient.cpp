// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace ot {

namespace {

// Fetches a short release text and downloads an installer over https, with at most one current
// request of each kind. Both go through get(), which arms the time-outs, and end in a finished
// handler that emits the result. A new fetch replaces the running one, whereas a second download
// is refused. The fetch leaves its body in the reply until the end; the download writes each chunk
// to m_file. m_fetch and m_download name the current replies and are cleared before a result is
// emitted, so a slot may start the next request. A connect time-out leaves its reason as a
// property on the reply.
const char* const kTimeoutReason = "otTimeoutReason";

// One list for the whole process, shared by every client and read anew for each request.
QList<QSslCertificate>& TestCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

UpdateClient::UpdateClient(QObject* parent) : QObject(parent)
{
    // Never follow a redirect from https down to http.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateClient::~UpdateClient()
{
    // Both requests are silenced before they are aborted, because abort() emits finished and would
    // call back into an object being destroyed. The replies are children of m_network and go with
    // it.
    abortDownload();
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch->abort();
    }
}

QString UpdateClient::endpointError(const QString& endpoint)
{
    const QUrl url(endpoint + kDescriptorPath, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return {};
    return QStringLiteral("The update server address \"%1\" is not accepted: updates are only "
                          "fetched from an https:// address, because the program installs what "
                          "it downloads. Nothing was fetched.")
        .arg(endpoint);
}

void UpdateClient::trustCertificatesForTests(const QList<QSslCertificate>& certificates)
{
    TestCertificates() = certificates;
}

bool UpdateClient::fetchRunning() const
{
    return !m_fetch.isNull();
}

bool UpdateClient::downloadRunning() const
{
    return !m_download.isNull();
}

// Affects only requests started afterwards; a running one keeps the values it was given.
void UpdateClient::setTimeouts(int connectMs, int readMs)
{
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

QNetworkReply* UpdateClient::get(const QUrl& url, const QByteArray& userAgent)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_readTimeoutMs);
    if (!userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // Extra certificates are added to a copy of the default configuration, so the system's own
    // stay in force and other connections are unaffected.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!TestCertificates().isEmpty())
        ssl.addCaCertificates(TestCertificates());
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = m_network.get(request);

    // The transfer time-out covers the reading; this timer covers getting
    // connected, which ends once the request has gone out.
    auto* connectTimer = new QTimer(reply);
    // The timer is a child of the reply, so it cannot fire after the reply is deleted.
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, [reply] {
        // Set before abort(), which emits finished at once; the handler then reads this reason
        // through errorText.
        reply->setProperty(kTimeoutReason, QStringLiteral("Connect timed out."));
        reply->abort();
    });
    for (auto signal : {&QNetworkReply::requestSent, &QNetworkReply::metaDataChanged})
        connect(reply, signal, connectTimer, &QTimer::stop);
    connectTimer->start(m_connectTimeoutMs);
    return reply;
}

QString UpdateClient::errorText(QNetworkReply* reply)
{
    // Checked first, since a connect time-out also ends as a cancelled operation and would
    // otherwise read "Read timed out."
    if (const QVariant reason = reply->property(kTimeoutReason); reason.isValid())
        return reason.toString();
    // The transfer time-out aborts the reply; nothing else here cancels one
    // that still reports.
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        return QStringLiteral("Read timed out.");
    return reply->errorString();
}

void UpdateClient::fetchDescriptor(const QString& endpoint)
{
    // Disconnecting first keeps the dropped fetch from reporting a failure. fetchFinished then no
    // longer runs for it, so the reply is released here. This happens even if the new address is
    // refused.
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch->abort();
        m_fetch->deleteLater();
    }
    if (const QString refused = endpointError(endpoint); !refused.isEmpty()) {
        // Reported from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this, refused] { emit descriptorFailed(refused); });
        return;
    }
    QNetworkReply* reply = get(QUrl(endpoint + kDescriptorPath, QUrl::StrictMode), {});
    m_fetch = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { fetchFinished(reply); });
}

void UpdateClient::fetchFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (m_fetch == reply)
        m_fetch = nullptr;
    // Qt also reports HTTP statuses from 400 up as errors, so the body of a 404 page is not passed
    // on as a descriptor.
    if (reply->error() != QNetworkReply::NoError) {
        emit descriptorFailed(errorText(reply));
        return;
    }
    emit descriptorFetched(reply->readAll());
}

QString UpdateClient::startDownload(const QUrl& url, const QString& fileName,
                                    const QByteArray& userAgent)
{
    if (m_download)
        return QStringLiteral("A download is already running.");
    // Only scheme and host matter here, so the path is removed and endpointError adds its own.
    // Checking before the file is opened leaves an existing file untouched on refusal.
    if (const QString refused = endpointError(url.adjusted(QUrl::RemovePath).toString());
        !refused.isEmpty())
        return refused;
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Unable to create the file %1: %2")
            .arg(fileName, m_file.errorString());
    m_downloadUrl = url;
    m_written = 0;
    m_writeError.clear();
    QNetworkReply* reply = get(url, userAgent);
    m_download = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateClient::downloadReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateClient::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadDone(reply); });
    return {};
}

void UpdateClient::downloadReadyRead()
{
    if (!m_download)
        return;
    const QByteArray chunk = m_download->readAll();
    // A short write counts as a failure. The error is stored before abort(), because that runs
    // downloadDone, which reports it and clears m_download.
    if (m_file.write(chunk) != chunk.size()) {
        m_writeError = QStringLiteral("Unable to write to the file %1: %2")
                           .arg(m_file.fileName(), m_file.errorString());
        m_download->abort();
        return;
    }
    m_written += chunk.size();
}

void UpdateClient::downloadDone(QNetworkReply* reply)
{
    // Ignores a reply that is no longer the current download.
    if (reply != m_download)
        return;
    // Must come before m_download is cleared, as downloadReadyRead does nothing without it. After
    // a write error no more is written.
    if (m_writeError.isEmpty())
        downloadReadyRead(); // whatever is still buffered
    m_download = nullptr;
    reply->deleteLater();
    // Writes can sit in the file's buffer, so a full disk may show only here.
    if (m_writeError.isEmpty() && !m_file.flush())
        m_writeError = QStringLiteral("Unable to write to the file %1: %2")
                           .arg(m_file.fileName(), m_file.errorString());
    m_file.close();

    DownloadResult result;
    result.fileName = m_file.fileName();
    result.url = m_downloadUrl;
    result.bytes = m_written;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A write error outranks any HTTP status. Otherwise a status alone makes the download
    // answered, even a 404 or a transfer cut off later, so it does not prove the file complete.
    if (!m_writeError.isEmpty()) {
        result.error = m_writeError;
    } else if (!status.isValid()) {
        result.error = errorText(reply);
    } else {
        result.answered = true;
        result.status = status.toInt();
    }
    emit downloadFinished(result);
}

void UpdateClient::abortDownload()
{
    if (!m_download)
        return;
    QNetworkReply* reply = m_download;
    // Cleared and disconnected before abort(), so downloadDone does not run and nothing is
    // emitted. What was already written stays on disk.
    m_download = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_file.close();
}

} // namespace ot
