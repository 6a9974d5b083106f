// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace ot {

// ICMP echo with a name lookup first, on its own socket, never blocking: the
// lookup and the echo report through signals. Several pings may be under way
// at once (a poll every 2.5 s, a 5 s time-out); each answer is matched to its
// request by sequence number and address, and reports the tag its caller gave
// the request, so a late answer for an earlier server can be told apart.
class IcmpPinger final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDataSize = 56;
    static constexpr int kTtl = 64;
    static constexpr int kTimeoutMs = 5000;

    explicit IcmpPinger(QObject* parent = nullptr);
    ~IcmpPinger() override;

    // Looks up `host`, then sends one echo request to the address found. A
    // dotted quad needs no lookup; its groups are read in decimal.
    void ping(const QByteArray& host, quint64 tag = 0);

    // Whether echo requests can be sent at all on this system (checked at the
    // first ping; true until then).
    bool available() const { return m_available; }
    QString unavailableReason() const { return m_reason; }

    // How many ICMP messages this pinger has taken from its socket: only its
    // own echo replies, whatever else the host receives (where the system can
    // filter a raw socket's traffic; Linux).
    quint64 messagesRead() const { return m_messagesRead; }

signals:
    void lookupFailed(const QString& text, quint64 tag); // "Unknown Host '<host>'"
    void replied(int roundTripMs, quint64 tag);
    void timedOut(quint64 tag);
    // Sent once, when the system allows no ICMP socket to this process.
    void unavailable(const QString& reason);

private:
    struct Pending;
    bool openSocket();
    // Opens the socket if need be (reporting once when it cannot be) and
    // gives the next request its sequence number.
    std::optional<quint16> startEcho();
    void sendEcho(const QHostAddress& address, quint64 tag);
    void onReadable();
    void expire(quint16 sequence);
    // Where the system answers each echo on its own (Windows): the request
    // with this sequence number is done.
    void finish(quint16 sequence);

    int m_fd = -1;
    void* m_icmpHandle = nullptr;
    bool m_raw = false;
    bool m_available = true;
    bool m_reported = false;
    QString m_reason;
    QSocketNotifier* m_notifier = nullptr;
    quint16 m_identifier = 0;
    quint16 m_nextSequence = 1;
    quint64 m_messagesRead = 0;
    std::map<quint16, std::unique_ptr<Pending>> m_pending;
};

} // namespace ot
