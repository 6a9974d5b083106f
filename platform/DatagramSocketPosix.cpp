// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramSocket.h"

#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ot {

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One datagram into `buffer`, at most `size` bytes of it.
ssize_t ReceiveInto(int fd, char* buffer, size_t size)
{
    // One system call takes one whole datagram: what does not fit in `size` is lost, and the next
    // call starts at the next datagram.
    iovec part{buffer, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    return ::recvmsg(fd, &message, 0);
}

} // namespace

bool DatagramSocket::open(quint32 ipv4, quint16 port, QString* error)
{
    // Reopening first gives up the old handle, which watch() would otherwise overwrite and leak.
    close();
    // Non-blocking, so that read() and drain() end with EAGAIN instead of stalling the event loop;
    // close-on-exec, so that started programs don't inherit the socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrnoText(errno);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(ipv4);
    // For UDP this sends nothing: it fixes the peer, so that send() needs no address, and gives
    // the socket its local port.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        *error = ErrnoText(errno);
        ::close(fd);
        return false;
    }
    // The handle is stored only now, so every failure above leaves the socket closed.
    watch(fd);
    return true;
}

void DatagramSocket::close()
{
    if (m_handle == kClosedHandle)
        return;
    // This must come before the close: it still needs m_handle, and a closed descriptor's number
    // may be given to another socket at once.
    unwatch();
    ::close(static_cast<int>(m_handle));
    m_handle = kClosedHandle;
}

DatagramSocket::Result DatagramSocket::send(const QByteArray& payload, QString* error)
{
    if (m_handle == kClosedHandle) {
        *error = QStringLiteral("The socket is not open");
        return Result::Failed;
    }
    for (;;) {
        const ssize_t sent = ::send(static_cast<int>(m_handle), payload.constData(),
                                    static_cast<size_t>(payload.size()), MSG_NOSIGNAL);
        // An empty payload is a valid datagram: 0 bytes sent equals size 0.
        if (sent == payload.size())
            return Result::Ok;
        if (sent < 0 && errno == EINTR)
            continue;
        // The refusal answers an earlier datagram: the system reports it on the next call, and
        // `error` stays untouched.
        if (sent < 0 && errno == ECONNREFUSED)
            return Result::Refused;
        *error = sent < 0 ? ErrnoText(errno) : QStringLiteral("The datagram was cut short");
        return Result::Failed;
    }
}

DatagramSocket::Result DatagramSocket::read(QByteArray* payload, qsizetype maxSize, QString* error)
{
    if (m_handle == kClosedHandle)
        return Result::None;
    // Read into a buffer on the stack, then copied at its size: an answer
    // kept for long holds no more than it is.
    char buffer[kMaxRead];
    // A negative size becomes 0 and 100000 becomes 65536, so the read never passes the buffer's
    // end.
    const size_t size = static_cast<size_t>(std::clamp<qsizetype>(maxSize, 0, kMaxRead));
    for (;;) {
        const ssize_t got = ReceiveInto(static_cast<int>(m_handle), buffer, size);
        // Zero is an empty datagram, not an end of stream as it would be with TCP.
        if (got >= 0) {
            *payload = QByteArray(buffer, got);
            return Result::Ok;
        }
        if (errno == EINTR)
            continue;
        payload->clear();
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Result::None;
        if (errno == ECONNREFUSED)
            return Result::Refused;
        *error = ErrnoText(errno);
        return Result::Failed;
    }
}

void DatagramSocket::drain()
{
    if (m_handle == kClosedHandle)
        return;
    // One byte is enough, since the system discards the rest of each datagram.
    char scrap[1];
    // The limit keeps a peer that sends without pause from holding the thread here; an interrupted
    // call or a reported refusal uses up a turn too.
    for (int i = 0; i < 4096; ++i) {
        const ssize_t got = ReceiveInto(static_cast<int>(m_handle), scrap, sizeof scrap);
        if (got < 0 && errno != EINTR && errno != ECONNREFUSED)
            return;
    }
}

quint16 DatagramSocket::localPort() const
{
    if (m_handle == kClosedHandle)
        return 0;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(static_cast<int>(m_handle), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

} // namespace ot
