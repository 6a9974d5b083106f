// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerStatus.h"

#include "base/ColourCodes.h"
#include "base/IntegerConversion.h"
#include "base/TextHelpers.h"

namespace ot {

namespace {

// The player line's fields, on a line that IsPlayerLine accepted: the score,
// one blank, the ping, one blank, then the name between the quote that
// follows and the line's last quote. Nothing when a number does not fit.
std::optional<ServerStatus::Player> ReadPlayerLine(const QByteArray& line)
{
    qsizetype first = 0;
    qsizetype last = line.size() - 1;
    while (first <= last && IsBlankChar(line[first]))
        ++first;
    while (last >= first && IsBlankChar(line[last]))
        --last;
    const qsizetype scoreEnd = line.indexOf(' ', first);
    const qsizetype pingEnd = line.indexOf(' ', scoreEnd + 1);
    // The numbers are read in place; only the name is copied.
    const std::optional<int> score =
        ConvertInteger(QByteArray::fromRawData(line.constData() + first, scoreEnd - first));
    const std::optional<int> ping = ConvertInteger(
        QByteArray::fromRawData(line.constData() + scoreEnd + 1, pingEnd - scoreEnd - 1));
    if (!score || !ping)
        return std::nullopt;
    // pingEnd + 1 is the opening quote, `last` the closing one; a line whose
    // one quote is both ("4 48 \"" and blanks) has an empty name.
    const qsizetype nameStart = pingEnd + 2;
    const qsizetype nameSize =
        std::clamp<qsizetype>(last - nameStart, 0, ServerStatus::kMaxNameBytes);
    ServerStatus::Player player{*score, *ping, line.mid(nameStart, nameSize), {}};
    player.shownName = StripColourCodes(player.sentName);
    return player;
}

} // namespace

QByteArray ServerStatus::view(qsizetype at, qsizetype size) const
{
    return QByteArray::fromRawData(m_answer.constData() + at, size);
}

ServerStatus ServerStatus::parse(const QByteArray& answer)
{
    ServerStatus status;
    status.m_answer = answer;
    // The "statusResponse" line, the variables line, then the player lines.
    const qsizetype prefixEnd = answer.indexOf('\n');
    const qsizetype variablesStart = prefixEnd < 0 ? answer.size() : prefixEnd + 1;
    qsizetype variablesEnd = answer.indexOf('\n', variablesStart);
    const qsizetype playersStart = variablesEnd < 0 ? answer.size() : variablesEnd + 1;
    if (variablesEnd < 0)
        variablesEnd = answer.size();

    qsizetype at = variablesStart;
    qsizetype end = variablesEnd;
    if (end > at && answer[end - 1] == '\r')
        --end;
    if (at < end && answer[at] == '\\')
        ++at;
    status.m_variables.reserve(24);
    while (at < end) {
        const qsizetype nameEnd = answer.indexOf('\\', at);
        if (nameEnd < 0 || nameEnd >= end)
            break; // a name without a value
        qsizetype valueEnd = answer.indexOf('\\', nameEnd + 1);
        if (valueEnd < 0 || valueEnd > end)
            valueEnd = end;
        status.m_variables.append({at, nameEnd - at, nameEnd + 1, valueEnd - nameEnd - 1});
        at = valueEnd + 1;
    }

    // The first variable of a name counts; an empty value is no value.
    bool seenMap = false;
    bool seenFlag = false;
    bool seenMaximum = false;
    bool seenHost = false;
    // What is kept is copied out of the answer: it may outlive it.
    const auto owned = [](const QByteArray& view) {
        return QByteArray(view.constData(), view.size());
    };
    const auto take = [&owned](bool* seen, const QByteArray& value) -> std::optional<QByteArray> {
        *seen = true;
        QByteArray clean = StripColourCodes(value);
        if (clean.isEmpty())
            return std::nullopt;
        return owned(clean);
    };
    for (const Span& span : std::as_const(status.m_variables)) {
        if (seenMap && seenFlag && seenMaximum && seenHost)
            break;
        const QByteArray name = StripColourCodes(status.view(span.nameAt, span.nameSize));
        const QByteArray value = status.view(span.valueAt, span.valueSize);
        if (name == "mapname" && !seenMap) {
            status.m_map = take(&seenMap, value);
        } else if (name == "g_needpass" && !seenFlag) {
            status.m_passFlag = take(&seenFlag, value);
        } else if (name == "sv_maxclients" && !seenMaximum) {
            // A negative number of slots is no maximum either.
            const std::optional<QByteArray> text = take(&seenMaximum, value);
            if (const std::optional<int> number = text ? ConvertInteger(*text) : std::nullopt;
                number && *number >= 0)
                status.m_maximum = number;
        } else if (name == "sv_hostname" && !seenHost) {
            seenHost = true;
            status.m_hostName = owned(StripColourCodes(value));
        }
    }

    status.m_players.reserve(16);
    for (qsizetype start = playersStart; start < answer.size();) {
        qsizetype stop = answer.indexOf('\n', start);
        if (stop < 0)
            stop = answer.size();
        const qsizetype next = stop + 1;
        if (stop > start && answer[stop - 1] == '\r')
            --stop;
        // A view of the line, not a copy: what is kept is copied from it.
        const QByteArray line = QByteArray::fromRawData(answer.constData() + start, stop - start);
        start = next;
        if (!IsPlayerLine(line))
            continue;
        if (status.m_players.size() == kMaxPlayers) {
            status.m_playersCut = true;
            break;
        }
        if (std::optional<Player> player = ReadPlayerLine(line))
            status.m_players.append(std::move(*player));
    }
    return status;
}

QList<QPair<QByteArray, QByteArray>> ServerStatus::variables() const
{
    QList<QPair<QByteArray, QByteArray>> variables;
    variables.reserve(m_variables.size());
    for (const Span& span : m_variables)
        variables.append(
            {m_answer.mid(span.nameAt, span.nameSize), m_answer.mid(span.valueAt, span.valueSize)});
    return variables;
}

std::optional<QByteArray> ServerStatus::variable(const QByteArray& name) const
{
    for (const Span& span : m_variables)
        if (StripColourCodes(view(span.nameAt, span.nameSize)) == name)
            return m_answer.mid(span.valueAt, span.valueSize);
    return std::nullopt;
}

std::optional<bool> ServerStatus::needsPassword() const
{
    if (!m_passFlag)
        return std::nullopt;
    return *m_passFlag == "1";
}

} // namespace ot
