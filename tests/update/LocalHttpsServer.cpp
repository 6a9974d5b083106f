// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpsServer.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace ot::test {

namespace {

// Answers canned HTTP replies over loopback sockets, one request per connection.
// incomingConnection wraps each accepted descriptor in a socket, serve gathers bytes until the
// headers are complete and records the request, and respond writes the matching route in timed
// pieces before it closes. All of this runs from the Qt event loop, so a test has to keep that
// loop turning while it waits. The TLS certificate and key sit in one function-local static that
// the TLS instances of the process share.
struct Credentials
{
    QSslCertificate certificate;
    QSslKey key;
};

// Made once per test run with the openssl tool: a short-lived self-signed
// certificate whose alternative name is the loopback address.
const Credentials& TestCredentials()
{
    // Runs on the first call only, and a failure is kept too: both members then stay null and
    // start() refuses TLS for the rest of the process.
    static const Credentials credentials = [] {
        Credentials c;
        QTemporaryDir dir;
        if (!dir.isValid())
            return c;
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // -nodes leaves the key without a passphrase, which is why QSslKey can read it below
        // without being given one.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return c;
        QFile cert(certPath);
        QFile key(keyPath);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return c;
        c.certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
        c.key = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
        return c;
    }();
    return credentials;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LocalHttpsServer::LocalHttpsServer(Mode mode) : m_mode(mode) {}

QSslCertificate LocalHttpsServer::certificate()
{
    return TestCredentials().certificate;
}

QSslKey LocalHttpsServer::privateKey()
{
    return TestCredentials().key;
}

bool LocalHttpsServer::start()
{
    if (m_mode == Mode::Tls && (certificate().isNull() || privateKey().isNull()))
        return false;
    // Port 0 lets the system pick a free port, so baseUrl() is only useful once this has
    // succeeded.
    return listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpsServer::baseUrl() const
{
    // Silent also gets https, so a client begins a handshake that nobody answers.
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_mode == Mode::Plain ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(serverPort());
}

void LocalHttpsServer::incomingConnection(qintptr descriptor)
{
    ++connections;
    QTcpSocket* socket = nullptr;
    if (m_mode == Mode::Tls) {
        auto* ssl = new QSslSocket(this);
        ssl->setLocalCertificate(certificate());
        ssl->setPrivateKey(privateKey());
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    // Without this, closed sockets would pile up as children until the server itself is destroyed.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (m_mode == Mode::Silent)
        return; // holds the connection and never answers
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        ssl->startServerEncryption();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
}

void LocalHttpsServer::serve(QTcpSocket* socket)
{
    // A request may arrive in pieces, so the unfinished part waits in a property of the socket and
    // vanishes with it.
    QByteArray buffer = socket->property("otBuffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("otBuffer", buffer);
        return;
    }
    socket->setProperty("otBuffer", QByteArray());
    // Splitting at LF leaves the CRs in place, hence the trimming: "GET /a HTTP/1.1" plus CR gives
    // method GET and path /a.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = words.value(0);
    request.path = words.value(1);
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("user-agent:"))
            request.userAgent = line.mid(11).trimmed();
    requests.append(request);
    // Further bytes are ignored from here on, so a second request on this connection gets no
    // answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    respond(socket, request);
}

void LocalHttpsServer::respond(QTcpSocket* socket, const Request& request)
{
    Route route;
    if (const auto it = m_routes.constFind(request.path); it != m_routes.cend())
        route = *it;
    else
        route = Route{404, "not here"};

    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' +
                      ReasonPhrase(route.status) + "\r\nContent-Type: application/octet-stream\r\n";
    if (route.sendLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (route.stallAfterHeaders)
        return;

    const int chunks = qMax(1, route.chunks);
    // Rounds up so that no byte is left over: 10 bytes in 4 chunks go out as 3, 3, 3 and 1. An
    // empty body still gets one empty piece, whose timer closes the connection.
    const qsizetype part = (route.body.size() + chunks - 1) / chunks;
    QPointer<QTcpSocket> guard(socket);
    for (int i = 0; i < chunks; ++i) {
        const QByteArray piece = route.body.mid(i * part, part);
        const bool last = i == chunks - 1;
        // The timers are all set at once, chunk i for i intervals from now. The peer may hang up
        // before they fire, which guard detects.
        QTimer::singleShot(i * route.chunkIntervalMs, this, [guard, piece, last] {
            if (!guard)
                return;
            guard->write(piece);
            // Bytes still queued are sent before the socket closes.
            if (last)
                guard->disconnectFromHost();
        });
    }
}

} // namespace ot::test
