// SPDX-License-Identifier: GPL-3.0-or-later
// The ICMP echo on loopback. Sending an echo needs an ICMP socket, which a
// process running as root always has (CI); the packet itself is watched with
// a raw socket of the test's own.
#include "platform/IcmpPinger.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

using namespace ot;
using ot::test::WaitUntil;

namespace {

// One ICMP packet as it crossed loopback, IP header included.
struct Seen
{
    std::vector<unsigned char> bytes;
    int ipHeader() const { return (bytes[0] & 0x0F) * 4; }
    quint32 destination() const
    {
        return static_cast<quint32>(bytes[16]) << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
    }
    int ttl() const { return bytes[8]; }
    const unsigned char* icmp() const { return bytes.data() + ipHeader(); }
    size_t icmpSize() const { return bytes.size() - static_cast<size_t>(ipHeader()); }
};

// A raw ICMP socket that sees every ICMP packet on the machine's loopback.
class Sniffer
{
public:
    Sniffer() { m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP); }
    ~Sniffer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    // Reads what has arrived.
    void poll()
    {
        unsigned char buffer[2048];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 20)
                return;
            seen.push_back(Seen{std::vector<unsigned char>(buffer, buffer + got)});
        }
    }

    std::optional<Seen> first(int type, quint32 destination)
    {
        poll();
        for (const Seen& s : seen)
            if (s.icmpSize() >= 8 && s.icmp()[0] == type && s.destination() == destination)
                return s;
        return std::nullopt;
    }

    // The echo reply with the identifier and sequence number of `request`.
    std::optional<Seen> replyTo(const Seen& request)
    {
        poll();
        for (const Seen& s : seen)
            if (s.icmpSize() >= 8 && s.icmp()[0] == 0 &&
                std::equal(s.icmp() + 4, s.icmp() + 8, request.icmp() + 4))
                return s;
        return std::nullopt;
    }

    // Sends an ICMP message (no IP header) to 127.0.0.1, as it is.
    void send(const std::vector<unsigned char>& icmp)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_fd, icmp.data(), icmp.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }

    std::vector<Seen> seen;

private:
    int m_fd = -1;
};

class IcmpPingerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!sniffer.ok())
            GTEST_SKIP() << "no raw ICMP socket for this process (CI runs as root)";
    }

    // Replies seen so far, as (tag, round trip).
    QList<quint64> repliedTags() const
    {
        QList<quint64> tags;
        for (const QList<QVariant>& args : replied)
            tags.append(args.at(1).toULongLong());
        return tags;
    }

    Sniffer sniffer;
    IcmpPinger pinger;
    QSignalSpy replied{&pinger, &IcmpPinger::replied};
    QSignalSpy failed{&pinger, &IcmpPinger::lookupFailed};
};

TEST_F(IcmpPingerTest, EchoRequestGoesToTheDecimalAddressAsSpecified)
{
    pinger.ping("127.0.0.010", 7);
    ASSERT_TRUE(WaitUntil([&] { return replied.count() == 1; }, 5000));
    EXPECT_EQ(repliedTags(), QList<quint64>{7});
    EXPECT_GE(replied.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(pinger.available());

    // Sent to 127.0.0.10 (never to octal 127.0.0.8): type 8, code 0, 56 bytes
    // of data, time to live 64; the system answered it, which it does only
    // for an echo whose checksum holds.
    const std::optional<Seen> request = sniffer.first(8, 0x7F00000Au);
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(sniffer.first(8, 0x7F000008u).has_value());
    EXPECT_EQ(request->icmp()[1], 0);
    EXPECT_EQ(request->icmpSize(), 8u + IcmpPinger::kDataSize);
    EXPECT_EQ(request->ttl(), IcmpPinger::kTtl);
    EXPECT_TRUE(sniffer.replyTo(*request).has_value());
}

TEST_F(IcmpPingerTest, EachReplyCarriesTheTagOfItsOwnRequest)
{
    pinger.ping("127.0.0.1", 1);
    pinger.ping("127.0.0.2", 2);
    pinger.ping("127.0.0.3", 3);
    ASSERT_TRUE(WaitUntil([&] { return replied.count() == 3; }, 5000));
    const QList<quint64> tags = repliedTags();
    EXPECT_EQ(std::set<quint64>(tags.begin(), tags.end()), (std::set<quint64>{1, 2, 3}));

    // A reply played again, or one for a request never made, is no answer.
    const std::optional<Seen> request = sniffer.first(8, 0x7F000002u);
    ASSERT_TRUE(request.has_value());
    const std::optional<Seen> reply = sniffer.replyTo(*request);
    ASSERT_TRUE(reply.has_value());
    std::vector<unsigned char> again(reply->icmp(), reply->icmp() + reply->icmpSize());
    sniffer.send(again);
    // Swapping the sequence number with the first data word keeps the
    // checksum right and makes a sequence number never sent.
    std::vector<unsigned char> unknown = again;
    std::swap(unknown[6], unknown[8]);
    std::swap(unknown[7], unknown[9]);
    sniffer.send(unknown);
    ASSERT_TRUE(WaitUntil([&] {
        sniffer.poll();
        return sniffer.seen.size() >= 8; // three requests, three replies, two forged
    }));
    test::RunFor(200);
    EXPECT_EQ(replied.count(), 3);
}

// An echo request as another program's ping sends it, with its checksum.
std::vector<unsigned char> EchoRequest(quint16 identifier, quint16 sequence)
{
    std::vector<unsigned char> icmp(8 + 16, 0x42);
    icmp[0] = 8;
    icmp[1] = 0;
    icmp[2] = icmp[3] = 0;
    icmp[4] = static_cast<unsigned char>(identifier >> 8);
    icmp[5] = static_cast<unsigned char>(identifier & 0xFF);
    icmp[6] = static_cast<unsigned char>(sequence >> 8);
    icmp[7] = static_cast<unsigned char>(sequence & 0xFF);
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < icmp.size(); i += 2)
        sum += static_cast<quint32>(icmp[i] << 8 | icmp[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    icmp[2] = static_cast<unsigned char>(~sum >> 8);
    icmp[3] = static_cast<unsigned char>(~sum & 0xFF);
    return icmp;
}

TEST_F(IcmpPingerTest, OtherProgramsTrafficNeverReachesIt)
{
    // The pinger's socket is open and answered once.
    pinger.ping("127.0.0.1", 1);
    ASSERT_TRUE(WaitUntil([&] { return replied.count() == 1; }, 5000));
    const std::optional<Seen> ours = sniffer.first(8, 0x7F000001u);
    ASSERT_TRUE(ours.has_value());
    const quint16 ourIdentifier = static_cast<quint16>(ours->icmp()[4] << 8 | ours->icmp()[5]);
    const quint64 before = pinger.messagesRead();
    EXPECT_EQ(before, 1u);

    // Another program pings loopback 300 times: its requests and the
    // system's replies cross every raw ICMP socket of the host. Sent in small
    // rounds, each one awaited, so no socket's buffer overflows.
    const quint16 other = ourIdentifier ^ 0x5A5A;
    int answered = 0;
    for (int round = 0; round < 6; ++round) {
        sniffer.seen.clear();
        for (int i = 0; i < 50; ++i)
            sniffer.send(EchoRequest(other, static_cast<quint16>(round * 50 + i)));
        ASSERT_TRUE(WaitUntil([&] {
            sniffer.poll();
            return std::count_if(sniffer.seen.begin(), sniffer.seen.end(), [&](const Seen& s) {
                       return s.icmpSize() >= 8 && s.icmp()[0] == 0 &&
                              (s.icmp()[4] << 8 | s.icmp()[5]) == other;
                   }) == 50;
        })) << "round "
            << round;
        answered += 50;
    }
    test::RunFor(200);
    EXPECT_EQ(answered, 300);
    EXPECT_EQ(pinger.messagesRead(), before) << "it read other programs' messages";
    EXPECT_EQ(replied.count(), 1);

    // Its own replies still come through.
    pinger.ping("127.0.0.1", 2);
    ASSERT_TRUE(WaitUntil([&] { return replied.count() == 2; }, 5000));
    EXPECT_EQ(repliedTags(), (QList<quint64>{1, 2}));
    EXPECT_EQ(pinger.messagesRead(), before + 1);
}

TEST(IcmpPingerLookupTest, UnknownHostWithoutAskingAResolver)
{
    // Digits and dots that make no valid address are refused with the reason,
    // and an empty text names no host: they fail at once, tagged, and no
    // resolver reads "127.1" or "0177.0.0.1" as 127.0.0.1.
    IcmpPinger pinger;
    QSignalSpy failed(&pinger, &IcmpPinger::lookupFailed);
    QSignalSpy replied(&pinger, &IcmpPinger::replied);
    const QString refused = QStringLiteral(
        "'%1' is not a valid IPv4 address (four groups of 1 to 3 decimal digits, each 0 to 255)");
    const QString unknown = QStringLiteral("Unknown Host '%1'");
    const std::tuple<QByteArray, quint64, QString> cases[] = {
        {"999.1.1.1", 4, refused}, {"", 5, unknown},           {"1.2.3", 6, refused},
        {"127.1", 7, refused},     {"0177.0.0.1", 8, refused}, {"127.0.0.0010", 9, refused},
    };
    for (const auto& [host, tag, message] : cases)
        pinger.ping(host, tag);
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 6; }, 2000));
    for (int i = 0; i < 6; ++i) {
        const auto& [host, tag, message] = cases[i];
        EXPECT_EQ(failed.at(i).at(0).toString(), message.arg(QString::fromLatin1(host)));
        EXPECT_EQ(failed.at(i).at(1).toULongLong(), tag);
    }
    test::RunFor(100);
    EXPECT_EQ(replied.count(), 0);
}

} // namespace
