// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

namespace ot::test {

// A small HTTP/1.1 server on 127.0.0.1 for the update tests: TLS with a
// self-signed certificate for 127.0.0.1 made at test time, or plain, or one
// that accepts connections and never says anything.
class LocalHttpsServer final : public QTcpServer
{
    Q_OBJECT
public:
    enum class Mode
    {
        Tls,
        Plain,
        Silent
    };

    struct Route
    {
        int status = 200;
        QByteArray body;
        bool sendLength = true;  // without it the body ends when the connection does
        int chunks = 1;          // the body is sent in this many parts...
        int chunkIntervalMs = 0; // ...this far apart
        bool stallAfterHeaders = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray userAgent;
    };

    explicit LocalHttpsServer(Mode mode = Mode::Tls);

    bool start();
    // "https://127.0.0.1:<port>" ("http://" when plain).
    QString baseUrl() const;

    void setRoute(const QByteArray& path, const Route& route) { m_routes[path] = route; }
    void removeRoute(const QByteArray& path) { m_routes.remove(path); }

    QList<Request> requests;
    int connections = 0;

    // The certificate (for 127.0.0.1) and key of every TLS server of the run;
    // null when they could not be made.
    static QSslCertificate certificate();
    static QSslKey privateKey();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    Mode m_mode;
    QHash<QByteArray, Route> m_routes;
};

} // namespace ot::test
