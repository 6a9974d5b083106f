// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ServerAddress.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Checks how HOST:PORT text, or a host and a port given apart, becomes an address, and how
// addresses compare and print. A refused input must give no address and the exact message; an
// accepted one must leave the error text empty. Ports may be decimal or hexadecimal, and equality
// goes by the port's number, not its spelling.
TEST(ServerAddressTest, ParseAndTextForm)
{
    struct Case
    {
        QByteArray given;
        QByteArray text; // empty: refused
        const char* error;
    };
    const Case cases[] = {
        {"127.0.0.1:27960", "127.0.0.1:27960", ""},
        {"game.example:$6D38", "game.example:27960", ""},
        {"010.001.000.009:1", "010.001.000.009:1", ""},
        {"[::1]:27960", "[::1]:27960", ""}, // split at the last colon
        {"h:0", "", "Port 0 is out of range (1 to 65535)"},
        {"h:65536", "", "Port 65536 is out of range (1 to 65535)"},
        {"h:", "", "'' is not a valid integer value"},
        {"h", "", "'h' is not HOST:PORT"},
        {":1", "", "':1' is not HOST:PORT"},
        {"a b:1", "", "'a b:1' is not HOST:PORT"},
        {"127.1:1", "",
         "'127.1' is not a valid IPv4 address (four groups of 1 to 3 decimal digits, each 0 to "
         "255)"},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<ServerAddress> address = ServerAddress::parse(c.given, &error);
        EXPECT_EQ(address ? address->text() : QByteArray(), c.text) << c.given.constData();
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.given.constData();
    }
}

TEST(ServerAddressTest, EqualByHostAndPortNumber)
{
    QString error;
    const ServerAddress a = *ServerAddress::parse("127.0.0.1", "27960", &error);
    const ServerAddress b = *ServerAddress::parse("127.0.0.1", "$6D38", &error);
    const ServerAddress c = *ServerAddress::parse("127.0.0.1", "27961", &error);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // $6D38 is 27960, so a and b must hash alike as well as compare equal; the set keeps one of
    // them and c.
    EXPECT_EQ(QSet<ServerAddress>({a, b, c}).size(), 2);
    EXPECT_EQ(b.portText(), "27960");
    EXPECT_FALSE(ServerAddress::parse("", "1", &error));
    EXPECT_EQ(AddressTextOf("h", "x"), "h:x"); // a bad record shows what it holds
    // 0x marks hexadecimal as $ does, so 0x10 is shown as 16.
    EXPECT_EQ(AddressTextOf("h", "0x10"), "h:16");
}

} // namespace
