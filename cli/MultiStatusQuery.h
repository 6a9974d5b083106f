// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QUdpSocket;

namespace ot::cli {

// What one server of a concurrent status query handed back: the first
// status answer, or an empty one when none came, or an error.
struct StatusResult
{
    QByteArray answer;
    QString error;
    int attempts = 0;   // queries actually sent
    qint64 pingNs = -1; // from the last query sent to the answer's first datagram
};

// Asks several servers for their status at once, on a socket of its own:
// every query is in flight together, each with its own read time-out, and
// an answer counts for a server only when it comes from that server's
// address and port. A server that stays silent is asked again up to
// `retries` times, each time 500 ms after its read time-out passed. The
// results come in the order the servers were given. The windows keep their
// one-at-a-time exchange queue; this is for the command line.
class MultiStatusQuery final : public QObject
{
    Q_OBJECT
public:
    struct Server
    {
        QByteArray host;
        QByteArray port;
    };
    using Callback = std::function<void(const QList<StatusResult>&)>;

    static constexpr int kRetrySpacingMs = 500;

    explicit MultiStatusQuery(QObject* parent = nullptr);
    ~MultiStatusQuery() override;

    void setReadTimeout(int ms) { m_readTimeout = ms > 0 ? ms : 1; }
    void setRetries(int retries) { m_retries = retries > 0 ? retries : 0; }

    // Starts the queries; `done` runs once, from the event loop, when every
    // server has an answer, an error or no answer left to wait for.
    void start(const QList<Server>& servers, Callback done);

private:
    struct Pending;

    void resolve(Pending& pending);
    void send(Pending& pending);
    void onTimedOut(Pending& pending);
    void onReadyRead();
    void finish(Pending& pending, const QString& error = {});
    void finishAllIfDone();

    QUdpSocket* m_socket = nullptr;
    int m_readTimeout = 1500;
    int m_retries = 0;
    std::vector<std::unique_ptr<Pending>> m_pending;
    QList<StatusResult> m_results;
    Callback m_done;
    bool m_reported = false;
};

} // namespace ot::cli
