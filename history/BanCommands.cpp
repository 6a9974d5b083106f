// SPDX-License-Identifier: GPL-3.0-or-later
#include "BanCommands.h"

#include <QList>

namespace ot::history {

namespace {

// Brings address texts into one normal form, a masked "a.b.c.d/n" block, and builds and reads the
// ban commands of two methods. NormalBanBlock parses with Octets and writes with BlockText.
// ListedBanBlocks sends each listed entry through NormalBanBlock too, so a ban has the same text
// whichever method listed it. BanAddCommand expects a block already in that form.
std::optional<quint32> Octets(const QByteArrayList& parts, int* wildFrom)
{
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    *wildFrom = 4;
    for (int i = 0; i < 4; ++i) {
        const QByteArray& p = parts[i];
        if (p == "*") {
            // Only the first star's index is kept, and a number after it is refused: "203.0.*.*"
            // gives 2, while "203.*.113.7" gives nothing.
            if (*wildFrom == 4)
                *wildFrom = i;
            value <<= 8;
            continue;
        }
        if (*wildFrom != 4 || p.isEmpty() || p.size() > 3)
            return std::nullopt;
        for (const char c : p)
            if (c < '0' || c > '9')
                return std::nullopt;
        const int n = p.toInt();
        if (n > 255)
            return std::nullopt;
        value = (value << 8) | quint32(n);
    }
    return value;
}

QByteArray BlockText(quint32 value, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    value &= mask;
    return QByteArray::number(value >> 24) + '.' + QByteArray::number((value >> 16) & 255) + '.' +
           QByteArray::number((value >> 8) & 255) + '.' + QByteArray::number(value & 255) + '/' +
           QByteArray::number(prefix);
}

} // namespace

// These names must stay in step with BanMethodFromName, which matches them exactly, letter case
// included.
QString BanMethodName(BanMethod method)
{
    return method == BanMethod::GameFilter ? QStringLiteral("game") : QStringLiteral("engine");
}

std::optional<BanMethod> BanMethodFromName(const QString& name)
{
    if (name == QLatin1String("engine"))
        return BanMethod::EngineList;
    if (name == QLatin1String("game"))
        return BanMethod::GameFilter;
    return std::nullopt;
}

std::optional<QByteArray> NormalBanBlock(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    const qsizetype slash = trimmed.indexOf('/');
    const QByteArray address = slash < 0 ? trimmed : trimmed.left(slash);
    int wildFrom = 4;
    const std::optional<quint32> value = Octets(address.split('.'), &wildFrom);
    if (!value)
        return std::nullopt;
    // The first star's index is the number of fixed groups: "198.51.*.*" gives 2 and so 16 bits,
    // and an address without stars gives 32.
    int prefix = wildFrom * 8;
    if (slash >= 0) {
        const QByteArray p = trimmed.mid(slash + 1);
        bool ok = false;
        const int n = p.toInt(&ok);
        // Stars and a slash cannot be combined. The sign is checked separately because toInt
        // accepts "+8".
        if (wildFrom != 4 || !ok || p.isEmpty() || p.size() > 2 || n < 0 || n > 32 ||
            p.front() == '+' || p.front() == '-')
            return std::nullopt;
        prefix = n;
    }
    if (prefix == 0)
        return std::nullopt; // every address: never a ban
    return BlockText(*value, prefix);
}

QByteArray BanAddCommand(BanMethod method, const QByteArray& block)
{
    if (method == BanMethod::EngineList)
        return "banaddr " + block;
    const qsizetype slash = block.indexOf('/');
    const int prefix = block.mid(slash + 1).toInt();
    if (prefix % 8 != 0)
        return {};
    QByteArrayList parts = block.left(slash).split('.');
    for (int i = prefix / 8; i < 4; ++i)
        parts[i] = "*";
    return "addip " + parts.join('.');
}

QByteArray BanListCommand(BanMethod method)
{
    return method == BanMethod::EngineList ? QByteArray("listbans") : QByteArray("g_banIPs");
}

QByteArrayList ListedBanBlocks(BanMethod method, const QByteArray& answer)
{
    QByteArrayList out;
    if (method == BanMethod::EngineList) {
        // "Ban #1: 203.0.113.0/24"; the "Except #n" lines are not bans.
        for (const QByteArray& line : answer.split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(": ");
            if (!l.startsWith("Ban #") || colon < 0)
                continue;
            if (const auto block = NormalBanBlock(l.mid(colon + 2)))
                out.append(*block);
        }
        return out;
    }
    // "g_banIPs" is:"192.0.2.6 198.51.*.* ^7" default:"^7"
    const qsizetype start = answer.indexOf("is:\"");
    if (start < 0)
        return out;
    // The 4 skips the matched text up to and including its opening quote, so the search finds the
    // closing one.
    const qsizetype end = answer.indexOf('"', start + 4);
    // Colour codes and empty pieces drop out here, since they do not have four groups.
    for (const QByteArray& word : answer.mid(start + 4, end - start - 4).split(' '))
        if (const auto block = NormalBanBlock(word))
            out.append(*block);
    return out;
}

} // namespace ot::history
