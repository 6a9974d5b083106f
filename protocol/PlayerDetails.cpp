// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerDetails.h"

#include "Packets.h"
#include "base/ColourCodes.h"
#include "base/TextHelpers.h"

#include <QRegularExpression>

namespace ot {

namespace {

// The answer's text: a long answer comes in several datagrams, each with its
// own print line, and the engine cuts them wherever its buffer is full, even
// inside a line.
QByteArrayList AnswerLines(const QByteArray& reply)
{
    QByteArray text = reply;
    text.replace(kPrintAnswerPrefix + '\n', QByteArray());
    text.replace('\r', QByteArray());
    return text.split('\n');
}

std::optional<int> SlotNumber(const QByteArray& text)
{
    bool ok = false;
    const int slot = text.toInt(&ok);
    if (!ok || slot < 0 || slot > 1023)
        return std::nullopt;
    return slot;
}

// The words of a line from the right: `count` of them, and the text before.
bool SplitFromRight(QByteArray line, int count, QByteArray* before, QByteArrayList* words)
{
    words->clear();
    line = line.trimmed();
    for (int i = 0; i < count; ++i) {
        const qsizetype blank = line.lastIndexOf(' ');
        if (blank < 0)
            return false;
        words->prepend(line.mid(blank + 1));
        line = line.left(blank);
        while (line.endsWith(' '))
            line.chop(1);
    }
    *before = line;
    return true;
}

} // namespace

QByteArray PlayerDetail::ip() const
{
    const qsizetype colon = address.lastIndexOf(':');
    if (colon <= 0)
        return {};
    const QByteArray host = address.left(colon);
    return DottedQuadAddress(host) ? host : QByteArray();
}

QByteArray PlayerTableName(const QByteArray& name)
{
    QByteArray unquoted = name;
    unquoted.replace('"', QByteArray());
    return StripColourCodes(unquoted);
}

std::optional<QList<PlayerDetail>> ParsePlayersAnswer(const QByteArray& reply)
{
    // "3:Name TEAM:RED KILLS:5 DEATHS:2 ASSISTS:0 PING:48 AUTH:--- IP:1.2.3.4:27960";
    // the name may hold blanks, so the fields are found from the right.
    static const QRegularExpression player(
        QStringLiteral("^(\\d+):(.*) TEAM:(\\S*) KILLS:-?\\d+ DEATHS:-?\\d+"
                       "(?: ASSISTS:-?\\d+)? PING:\\S+ AUTH:\\S* IP:(\\S*)\\s*$"));
    static const QRegularExpression count(QStringLiteral("^Players:\\s*\\d+\\s*$"));
    bool recognised = false;
    QList<PlayerDetail> out;
    for (const QByteArray& line : AnswerLines(reply)) {
        const QString text = QString::fromLatin1(line);
        if (count.match(text).hasMatch()) {
            recognised = true;
            continue;
        }
        const QRegularExpressionMatch m = player.match(text);
        if (!m.hasMatch())
            continue;
        const std::optional<int> slot = SlotNumber(m.captured(1).toLatin1());
        if (!slot)
            continue;
        recognised = true;
        out.append({*slot, PlayerTableName(m.captured(2).toLatin1()), m.captured(3).toLatin1(),
                    m.captured(4).toLatin1()});
    }
    if (!recognised)
        return std::nullopt;
    return out;
}

std::optional<QList<PlayerDetail>> ParseEngineStatusAnswer(const QByteArray& reply)
{
    // " 0     5   48 Name^7      1.2.3.4:27960   25000" (ioquake3) or, on older
    // engines, "lastmsg" before the address and "qport" after it.
    static const QRegularExpression row(
        QStringLiteral("^\\s*(\\d+)\\s+-?\\d+\\s+(?:\\d+|CNCT|ZMBI) (.*)$"));
    int trailing = -1; // words after the name
    QList<PlayerDetail> out;
    for (const QByteArray& line : AnswerLines(reply)) {
        const QByteArray simple = line.simplified();
        if (trailing < 0) {
            if (simple.contains(" score ping name ")) {
                trailing = simple.contains(" lastmsg ") ? 4 : 2;
            }
            continue;
        }
        const QRegularExpressionMatch m = row.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        QByteArray name;
        QByteArrayList words;
        if (!SplitFromRight(m.captured(2).toLatin1(), trailing, &name, &words))
            continue;
        QByteArray address = trailing == 4 ? words[1] : words[0];
        // The engine ends every name with "^7" to reset the colour, either
        // glued to the name or, on ioquake3, to the address after the padding.
        if (address.startsWith("^7"))
            address = address.mid(2);
        else if (name.endsWith("^7"))
            name.chop(2);
        const std::optional<int> slot = SlotNumber(m.captured(1).toLatin1());
        if (slot)
            out.append({*slot, PlayerTableName(name), QByteArray(), address});
    }
    if (trailing < 0)
        return std::nullopt;
    return out;
}

} // namespace ot
