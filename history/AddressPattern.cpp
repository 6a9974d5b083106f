// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressPattern.h"

#include "base/TextHelpers.h"

namespace ot::history {

namespace {

// Turns typed text into a base address and a number of leading bits, then matches addresses
// against that pair or writes it back as text. ParseAddressPattern tries the block form, then one
// address, then a prefix, and clears the host bits of blocks and prefixes. The integer form of
// contains relies on that: it masks the address and compares the result with base as it stands.
quint32 Mask(int bits)
{
    return bits <= 0 ? 0 : ~quint32(0) << (32 - bits);
}

QByteArray QuadText(quint32 ip, int groups)
{
    QByteArray out;
    for (int i = 0; i < groups; ++i) {
        if (i > 0)
            out += '.';
        out += QByteArray::number((ip >> (24 - 8 * i)) & 0xFF);
    }
    return out;
}

} // namespace

bool AddressPattern::contains(quint32 ip) const
{
    return (ip & Mask(bits)) == base;
}

bool AddressPattern::contains(const QByteArray& ip) const
{
    const std::optional<quint32> value = DottedQuadAddress(ip);
    return value && contains(*value);
}

QByteArray AddressPattern::textPrefix() const
{
    if (bits == 32)
        return QuadText(base, 4);
    if (bits % 8 != 0 || bits == 0)
        return {};
    return QuadText(base, bits / 8) + '.';
}

QByteArray AddressPattern::text() const
{
    switch (kind) {
    case Kind::Address:
        return QuadText(base, 4);
    case Kind::Prefix:
        return bits == 0 ? QByteArray("*") : QuadText(base, bits / 8) + ".*";
    case Kind::Block:
        break;
    }
    return QuadText(base, 4) + '/' + QByteArray::number(bits);
}

std::optional<AddressPattern> ParseAddressPattern(const QString& text)
{
    QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    if (const qsizetype slash = t.indexOf('/'); slash >= 0) {
        const QByteArray bitsText = t.mid(slash + 1);
        const std::optional<quint32> ip = DottedQuadAddress(t.left(slash));
        bool digits = !bitsText.isEmpty() && bitsText.size() <= 2;
        for (char c : bitsText)
            digits = digits && IsDigitChar(c);
        if (!ip || !digits)
            return std::nullopt;
        const int bits = bitsText.toInt();
        if (bits > 32)
            return std::nullopt;
        return AddressPattern{AddressPattern::Kind::Block, *ip & Mask(bits), bits};
    }
    if (const std::optional<quint32> ip = DottedQuadAddress(t))
        return AddressPattern{AddressPattern::Kind::Address, *ip, 32};
    // A prefix: one to three whole groups, then "." or ".*".
    if (t.endsWith(".*"))
        t.chop(1);
    if (!t.endsWith('.'))
        return std::nullopt;
    t.chop(1);
    const QByteArrayList groups = t.split('.');
    if (groups.size() > 3)
        return std::nullopt;
    QByteArray full = t;
    for (qsizetype i = groups.size(); i < 4; ++i)
        full += ".0";
    const std::optional<quint32> ip = DottedQuadAddress(full);
    if (!ip)
        return std::nullopt;
    const int bits = int(groups.size()) * 8;
    return AddressPattern{AddressPattern::Kind::Prefix, *ip & Mask(bits), bits};
}

} // namespace ot::history
