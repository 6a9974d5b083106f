// SPDX-License-Identifier: GPL-3.0-or-later
// ICMP echo on POSIX: an unprivileged ICMP datagram socket where the system
// allows it (Linux ping_group_range, macOS), else a raw socket where the
// process may open one. A raw socket is handed every ICMP message the host
// receives; on Linux the kernel is told to keep only the echo replies to this
// pinger's requests, so other programs' traffic costs the window thread
// nothing.
#include "IcmpPinger.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#if __has_include(<linux/filter.h>) && __has_include(<linux/icmp.h>)
#include <linux/filter.h>
#include <linux/icmp.h>
#define OT_KERNEL_ICMP_FILTERS 1
#endif
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ot {

namespace {

// Sends each ping as one ICMP echo packet on a single shared socket and reports its outcome from
// the event loop. sendEcho gets a sequence number from startEcho, which has openSocket create the
// socket on first use, then sends the packet and files a Pending entry in m_pending under that
// number. After that, onReadable (a reply came) and expire (the timer ran out) compete for the
// entry: whichever finds it first removes it and emits the signal, and the other finds nothing.
constexpr quint8 kEchoRequest = 8;
constexpr quint8 kEchoReply = 0;
constexpr int kHeaderSize = 8;

// The 16-bit words are added high byte first and the result inverted. Carries are folded back in
// until none is left: FFFF + 0002 = 10001 becomes 0001 + 1 = 0002, and the result is FFFD.
quint16 Checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<quint32>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<quint32>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// A non-blocking ICMP socket closed on exec. Where the socket type takes no
// flags (macOS), they are set afterwards.
int OpenIcmpSocket(int type)
{
#if defined(SOCK_NONBLOCK) && defined(SOCK_CLOEXEC)
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
#else
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return fd;
#endif
}

// On a raw socket: the kernel passes echo replies alone (ICMP_FILTER), and of
// those only the ones that carry `identifier` (a socket filter program, which
// sees each packet from its IP header on). Where neither exists the reader's
// own checks below do the same, at the window thread's cost.
void KeepOwnEchoReplies(int fd, quint16 identifier)
{
#ifdef OT_KERNEL_ICMP_FILTERS
    icmp_filter types{};
    types.data = ~(1U << ICMP_ECHOREPLY);
    ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &types, sizeof types);
    sock_filter program[] = {
        // X = the IP header's length; A = the ICMP type after it.
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ICMP_ECHOREPLY, 0, 3),
        // A = the echo's identifier.
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, identifier, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFU),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog filter{};
    filter.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
    filter.filter = program;
    ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
    // What reached the socket between its opening and the filter is other
    // programs' traffic (nothing was sent yet): it goes unread.
    unsigned char scrap[1];
    iovec part{scrap, sizeof scrap};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    for (int i = 0; i < 4096 && ::recvmsg(fd, &message, 0) >= 0; ++i) {
    }
#else
    (void)fd;
    (void)identifier;
#endif
}

} // namespace

// Owns its timer, so erasing the entry from m_pending also cancels the time-out.
struct IcmpPinger::Pending
{
    QHostAddress address;
    quint64 tag = 0;
    QElapsedTimer clock;
    QTimer timer;
};

IcmpPinger::IcmpPinger(QObject* parent) : QObject(parent)
{
    m_identifier = static_cast<quint16>(QRandomGenerator::global()->bounded(1, 0xFFFF));
}

IcmpPinger::~IcmpPinger()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool IcmpPinger::openSocket()
{
    if (m_fd >= 0)
        return true;
    if (!m_available)
        return false;
    int fd = OpenIcmpSocket(SOCK_DGRAM);
    bool raw = false;
    if (fd < 0) {
        fd = OpenIcmpSocket(SOCK_RAW);
        raw = true;
    }
    if (fd < 0) {
        m_available = false;
        m_reason = QStringLiteral("Ping unavailable: this system allows no ICMP socket (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int ttl = kTtl;
    ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    if (raw)
        KeepOwnEchoReplies(fd, m_identifier);
    m_fd = fd;
    m_raw = raw;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IcmpPinger::onReadable);
    return true;
}

void IcmpPinger::sendEcho(const QHostAddress& address, quint64 tag)
{
    const std::optional<quint16> next = startEcho();
    if (!next)
        return;
    const quint16 sequence = *next;

    unsigned char packet[kHeaderSize + kDataSize] = {};
    packet[0] = kEchoRequest;
    packet[4] = static_cast<unsigned char>(m_identifier >> 8);
    packet[5] = static_cast<unsigned char>(m_identifier & 0xFF);
    packet[6] = static_cast<unsigned char>(sequence >> 8);
    packet[7] = static_cast<unsigned char>(sequence & 0xFF);
    for (int i = 0; i < kDataSize; ++i)
        packet[kHeaderSize + i] = static_cast<unsigned char>('a' + i % 26);
    // Bytes 2 and 3 must still be zero here, because the sum covers the checksum field itself.
    const quint16 sum = Checksum(packet, sizeof packet);
    packet[2] = static_cast<unsigned char>(sum >> 8);
    packet[3] = static_cast<unsigned char>(sum & 0xFF);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    auto pending = std::make_unique<Pending>();
    pending->address = address;
    pending->tag = tag;
    pending->clock.start();
    if (::sendto(m_fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) < 0) {
        // A failed send is reported at once as a time-out. No entry has been stored yet, so
        // nothing else will report this tag.
        emit timedOut(tag);
        return;
    }
    pending->timer.setSingleShot(true);
    connect(&pending->timer, &QTimer::timeout, this, [this, sequence] { expire(sequence); });
    pending->timer.start(kTimeoutMs);
    // Storing after the send loses no reply, since replies are read only once control is back in
    // the event loop.
    m_pending[sequence] = std::move(pending);
}

void IcmpPinger::expire(quint16 sequence)
{
    const auto it = m_pending.find(sequence);
    if (it == m_pending.end())
        return;
    // Copied out first, as the erase destroys the entry. The signal comes last, so a slot that
    // starts another ping finds the map already up to date.
    const quint64 tag = it->second->tag;
    m_pending.erase(it);
    emit timedOut(tag);
}

void IcmpPinger::onReadable()
{
    unsigned char buffer[2048];
    for (;;) {
        sockaddr_in from{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(m_fd, &message, 0);
        if (got < 0)
            return;
        ++m_messagesRead;
        const unsigned char* icmp = buffer;
        ssize_t size = got;
        // A raw socket hands over the IP header too, and so does a macOS
        // datagram socket; an echo reply's first byte (type 0) is never an
        // IPv4 header's.
        if (m_raw || (size >= 20 && (buffer[0] & 0xF0) == 0x40)) {
            if (size < 20)
                continue;
            const int ipHeader = (buffer[0] & 0x0F) * 4;
            icmp += ipHeader;
            size -= ipHeader;
        }
        if (size < kHeaderSize || icmp[0] != kEchoReply)
            continue;
        const quint16 identifier = static_cast<quint16>(icmp[4] << 8 | icmp[5]);
        const quint16 sequence = static_cast<quint16>(icmp[6] << 8 | icmp[7]);
        // A datagram socket's identifier is chosen by the kernel.
        if (m_raw && identifier != m_identifier)
            continue;
        auto it = m_pending.find(sequence);
        if (it == m_pending.end() ||
            it->second->address.toIPv4Address() != ntohl(from.sin_addr.s_addr))
            continue;
        const int ms = static_cast<int>(it->second->clock.elapsed());
        const quint64 tag = it->second->tag;
        m_pending.erase(it);
        emit replied(ms, tag);
    }
}

} // namespace ot
