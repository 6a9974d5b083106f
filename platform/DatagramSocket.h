// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ot {

// A non-blocking UDP socket connected to one IPv4 address and port: the
// system hands it only that peer's datagrams and says when the peer's port
// is closed. It is far lighter than a QUdpSocket (no buffers, proxies or
// signals of its own), which matters when hundreds of servers are asked
// one after another.
class DatagramSocket final
{
public:
    enum class Result
    {
        Ok,      // sent, or a datagram was read
        None,    // nothing to read now
        Refused, // the peer's port is closed (the system got word of it)
        Failed   // any other error; see the error text
    };

    DatagramSocket();
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Called from the event loop whenever a datagram or an error waits.
    void setReadHandler(std::function<void()> handler) { m_onReadable = std::move(handler); }

    // Opens the socket and connects it to `ipv4` (host byte order):`port`.
    bool open(quint32 ipv4, quint16 port, QString* error);
    void close();
    bool isOpen() const;

    Result send(const QByteArray& payload, QString* error);
    // The most read of one datagram.
    static constexpr qsizetype kMaxRead = 65536;
    // Reads the next datagram, at most `maxSize` bytes of it (and at most
    // kMaxRead; the rest of a longer one is dropped).
    Result read(QByteArray* payload, qsizetype maxSize, QString* error);
    // Drops whatever waits already.
    void drain();

    // The local port, 0 when closed.
    quint16 localPort() const;

    // What tells the event loop's thread when a socket can be read: one
    // notifier per socket, or (Linux) one for all the thread's sockets.
    struct Watch;

private:
    friend struct Watch;
    // The system's handle of no socket (-1, or INVALID_SOCKET on Windows).
    static constexpr qintptr kClosedHandle = -1;
    // Takes `handle` as the open socket and reports when it can be read;
    // unwatch() stops that before the handle is closed.
    void watch(qintptr handle);
    void unwatch();
    void readable()
    {
        if (m_onReadable)
            m_onReadable();
    }

    qintptr m_handle = kClosedHandle;
    std::unique_ptr<QSocketNotifier> m_notifier; // a notifier of its own
    quint64 m_watchId = 0;                       // its place in the thread's set
    std::function<void()> m_onReadable;
};

} // namespace ot
