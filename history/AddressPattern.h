// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// IPv4 addresses as the player history and the watchlist take them: one
// address ("203.0.113.7"), a prefix of whole groups ("203.0.113." or
// "203.0.113.*") or a block ("203.0.113.0/24").
namespace ot::history {

struct AddressPattern
{
    enum class Kind
    {
        Address,
        Prefix,
        Block
    };
    Kind kind = Kind::Address;
    quint32 base = 0; // the network part, host bits zero
    int bits = 32;    // how many leading bits must match

    // Whether `ip` (a dotted quad) lies in the pattern.
    bool contains(const QByteArray& ip) const;
    bool contains(quint32 ip) const;

    // The text of the addresses it matches, for a prefix or one address:
    // "203.0.113." or "203.0.113.7". Empty for a block that is not whole
    // groups.
    QByteArray textPrefix() const;

    // As written back: "203.0.113.7", "203.0.113.*" or "203.0.113.0/24".
    QByteArray text() const;
};

// The pattern a text stands for, blanks around it ignored; nothing when the
// text is none of the three forms (a name, "203.0", "1.2.3.4/33").
std::optional<AddressPattern> ParseAddressPattern(const QString& text);

} // namespace ot::history
