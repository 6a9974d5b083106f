// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramSocket.h"

#include <QSocketNotifier>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace ot {

namespace {

// open() stores the SOCKET as a qintptr and the other methods compare it with kClosedHandle, so
// both must mean "no socket" by the same value.
static_assert(static_cast<qintptr>(INVALID_SOCKET) == -1);

QString WinsockText(int error)
{
    return QStringLiteral("Windows socket error %1").arg(error);
}

bool StartWinsock(QString* error)
{
    // Winsock is started once per process, even when several threads open their first sockets
    // together. The result is kept, so after a failure each later open() fails with the same code
    // and no new attempt.
    static std::once_flag once;
    static int started = -1;
    std::call_once(once, [] {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    // WSAStartup returns its error code itself; WSAGetLastError() is not used for it.
    if (started != 0)
        *error = WinsockText(started);
    return started == 0;
}

SOCKET Handle(qintptr handle)
{
    return static_cast<SOCKET>(handle);
}

} // namespace

bool DatagramSocket::open(quint32 ipv4, quint16 port, QString* error)
{
    // As a socket may be opened again, the earlier handle is released before a new one replaces
    // it.
    close();
    if (!StartWinsock(error))
        return false;
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        *error = WinsockText(::WSAGetLastError());
        return false;
    }
    // Any value but zero turns non-blocking mode on; without it recv() would wait in read() and
    // drain().
    u_long nonBlocking = 1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = ::htons(port);
    peer.sin_addr.s_addr = ::htonl(ipv4);
    // If the mode can't be set, connect is not tried. Either failure takes the same way out, where
    // the error is read before closesocket() can replace it.
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        *error = WinsockText(::WSAGetLastError());
        ::closesocket(s);
        return false;
    }
    watch(static_cast<qintptr>(s));
    return true;
}

void DatagramSocket::close()
{
    if (m_handle == kClosedHandle)
        return;
    // The watch ends while the handle is still valid, so no notifier is left on a closed socket.
    unwatch();
    ::closesocket(Handle(m_handle));
    m_handle = kClosedHandle;
}

DatagramSocket::Result DatagramSocket::send(const QByteArray& payload, QString* error)
{
    if (m_handle == kClosedHandle) {
        *error = QStringLiteral("The socket is not open");
        return Result::Failed;
    }
    const int sent =
        ::send(Handle(m_handle), payload.constData(), static_cast<int>(payload.size()), 0);
    if (sent == payload.size())
        return Result::Ok;
    // Read at once, before another Winsock call can change it; it has meaning only when `sent` is
    // negative.
    const int code = ::WSAGetLastError();
    // Winsock reports a closed UDP port as a connection reset, where POSIX systems say
    // ECONNREFUSED.
    if (sent < 0 && code == WSAECONNRESET)
        return Result::Refused;
    *error = sent < 0 ? WinsockText(code) : QStringLiteral("The datagram was cut short");
    return Result::Failed;
}

DatagramSocket::Result DatagramSocket::read(QByteArray* payload, qsizetype maxSize, QString* error)
{
    if (m_handle == kClosedHandle)
        return Result::None;
    // Read into a buffer of the thread's, then copied at its size: an answer
    // kept for long holds no more than it is.
    thread_local std::array<char, kMaxRead> buffer;
    // The upper bound also makes the cast to int lossless: 65536 fits easily.
    const int size = static_cast<int>(std::clamp<qsizetype>(maxSize, 0, kMaxRead));
    const int got = ::recv(Handle(m_handle), buffer.data(), size, 0);
    if (got >= 0) {
        *payload = QByteArray(buffer.data(), got);
        return Result::Ok;
    }
    const int code = ::WSAGetLastError();
    // A datagram longer than the buffer: its first `size` bytes were read.
    if (code == WSAEMSGSIZE) {
        *payload = QByteArray(buffer.data(), size);
        return Result::Ok;
    }
    payload->clear();
    // The usual end of a read loop: the queue is empty, and `error` is left as it was.
    if (code == WSAEWOULDBLOCK)
        return Result::None;
    // The system's word that an earlier datagram met a closed port.
    if (code == WSAECONNRESET)
        return Result::Refused;
    *error = WinsockText(code);
    return Result::Failed;
}

void DatagramSocket::drain()
{
    if (m_handle == kClosedHandle)
        return;
    // Nearly every datagram is longer than this, so recv() fails with WSAEMSGSIZE although it has
    // removed the datagram.
    char scrap[1];
    for (int i = 0; i < 4096; ++i) {
        if (::recv(Handle(m_handle), scrap, sizeof scrap, 0) < 0) {
            const int code = ::WSAGetLastError();
            // Those two codes mean that something was taken from the queue, so the loop goes on;
            // any other, such as WSAEWOULDBLOCK when nothing waits, ends it.
            if (code != WSAEMSGSIZE && code != WSAECONNRESET)
                return;
        }
    }
}

quint16 DatagramSocket::localPort() const
{
    if (m_handle == kClosedHandle)
        return 0;
    sockaddr_in local{};
    int size = sizeof local;
    if (::getsockname(Handle(m_handle), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    // The port comes in network byte order and is turned into the host's.
    return ::ntohs(local.sin_port);
}

} // namespace ot
