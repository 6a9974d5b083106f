// SPDX-License-Identifier: GPL-3.0-or-later
// ICMP echo on Windows through the system's ICMP helper (IcmpSendEcho2),
// which needs no privilege. Each request has an event of its own that the
// system signals when the reply, the time-out or an error is in; the event
// loop watches it, so nothing ever waits.
#include "IcmpPinger.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QWinEventNotifier>

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <vector>

namespace ot {

namespace {

// Room for one reply with its echoed data, the 8 bytes of an ICMP error and
// the status block the asynchronous call keeps in the buffer.
constexpr DWORD kReplyBufferSize = sizeof(ICMP_ECHO_REPLY) + IcmpPinger::kDataSize + 8 + 64;

QString SystemError(DWORD code)
{
    return QStringLiteral("system error %1").arg(code);
}

} // namespace

struct IcmpPinger::Pending
{
    QHostAddress address;
    quint64 tag = 0;
    QElapsedTimer clock;
    HANDLE event = nullptr;
    QWinEventNotifier* notifier = nullptr;
    unsigned char request[kDataSize] = {};
    std::vector<unsigned char> reply = std::vector<unsigned char>(kReplyBufferSize);

    ~Pending()
    {
        // A request ends inside its notifier's own signal.
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (event)
            ::CloseHandle(event);
    }
};

IcmpPinger::IcmpPinger(QObject* parent) : QObject(parent)
{
    m_identifier = static_cast<quint16>(QRandomGenerator::global()->bounded(1, 0xFFFF));
}

IcmpPinger::~IcmpPinger()
{
    if (m_icmpHandle)
        ::IcmpCloseHandle(static_cast<HANDLE>(m_icmpHandle));
    // The system may still write into the buffer of a request it has not
    // signalled: such a request is left alone rather than freed under it.
    for (auto& [sequence, pending] : m_pending) {
        if (::WaitForSingleObject(pending->event, 0) != WAIT_OBJECT_0)
            static_cast<void>(pending.release());
    }
}

bool IcmpPinger::openSocket()
{
    if (m_icmpHandle)
        return true;
    if (!m_available)
        return false;
    const HANDLE handle = ::IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE) {
        m_available = false;
        m_reason = QStringLiteral("Ping unavailable: the system's ICMP service could not be "
                                  "opened (%1)")
                       .arg(SystemError(::GetLastError()));
        return false;
    }
    m_icmpHandle = handle;
    return true;
}

void IcmpPinger::sendEcho(const QHostAddress& address, quint64 tag)
{
    const std::optional<quint16> next = startEcho();
    if (!next)
        return;
    const quint16 sequence = *next;

    auto pending = std::make_unique<Pending>();
    pending->address = address;
    pending->tag = tag;
    for (int i = 0; i < kDataSize; ++i)
        pending->request[i] = static_cast<unsigned char>('a' + i % 26);
    pending->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending->event) {
        emit timedOut(tag);
        return;
    }

    IP_OPTION_INFORMATION options{};
    options.Ttl = kTtl;
    IPAddr to = 0;
    const quint32 host = address.toIPv4Address();
    // The address in network byte order, as it goes on the wire.
    auto* bytes = reinterpret_cast<unsigned char*>(&to);
    bytes[0] = static_cast<unsigned char>(host >> 24);
    bytes[1] = static_cast<unsigned char>(host >> 16);
    bytes[2] = static_cast<unsigned char>(host >> 8);
    bytes[3] = static_cast<unsigned char>(host);

    pending->clock.start();
    const DWORD sent = ::IcmpSendEcho2(static_cast<HANDLE>(m_icmpHandle), pending->event, nullptr,
                                       nullptr, to, pending->request, kDataSize, &options,
                                       pending->reply.data(), kReplyBufferSize, kTimeoutMs);
    if (sent == 0 && ::GetLastError() != ERROR_IO_PENDING) {
        emit timedOut(tag);
        return;
    }
    pending->notifier = new QWinEventNotifier(pending->event);
    connect(pending->notifier, &QWinEventNotifier::activated, this,
            [this, sequence] { finish(sequence); });
    m_pending[sequence] = std::move(pending);
}

void IcmpPinger::finish(quint16 sequence)
{
    const auto it = m_pending.find(sequence);
    if (it == m_pending.end())
        return;
    const std::unique_ptr<Pending> pending = std::move(it->second);
    m_pending.erase(it);

    // Only an echo reply from the address asked counts; anything else (no
    // reply within the time-out, an ICMP error from a router) is no answer.
    const DWORD count =
        ::IcmpParseReplies(pending->reply.data(), static_cast<DWORD>(pending->reply.size()));
    if (count > 0) {
        const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(pending->reply.data());
        const auto* from = reinterpret_cast<const unsigned char*>(&reply->Address);
        const quint32 address = static_cast<quint32>(from[0]) << 24 |
                                static_cast<quint32>(from[1]) << 16 |
                                static_cast<quint32>(from[2]) << 8 | from[3];
        if (reply->Status == IP_SUCCESS && address == pending->address.toIPv4Address()) {
            emit replied(static_cast<int>(pending->clock.elapsed()), pending->tag);
            return;
        }
    }
    emit timedOut(pending->tag);
}

void IcmpPinger::onReadable() {}
void IcmpPinger::expire(quint16) {}

} // namespace ot
