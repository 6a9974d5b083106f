// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandHistory.h"

#include "FileAccess.h"
#include "ProgramFolder.h"
#include "base/SecretCommand.h"

#include <QFileInfo>

#include <algorithm>

namespace ot {

namespace {

// Keeps sent commands per server in a map and mirrors the map to one text file. The public calls
// work on what ensureLoaded has read, which happens again only when the path changes; add and
// clear then rewrite the file through save. This filter applies both to new commands and to lines
// read back, so a line break cannot split an entry.
bool Keepable(const QByteArray& command)
{
    return !command.isEmpty() && !command.contains('\r') && !command.contains('\n') &&
           !CarriesSecret(command);
}

} // namespace

CommandHistory::CommandHistory(QString path) : m_fixedPath(std::move(path)) {}

QByteArray CommandHistory::serverKey(const QByteArray& ip, const QByteArray& port)
{
    return ip + ':' + port;
}

QString CommandHistory::path() const
{
    return m_fixedPath.isEmpty() ? HistoryFilePath() : m_fixedPath;
}

void CommandHistory::ensureLoaded() const
{
    const QString file = path();
    if (m_loaded && m_loadedFrom == file)
        return;
    // Set before reading, so a failed read is not repeated at each call.
    m_loaded = true;
    m_loadedFrom = file;
    m_entries.clear();
    // A missing or unreadable file is an empty history; the next write makes it anew.
    const std::optional<QByteArray> bytes = detail::ReadWholeFile(file, nullptr);
    if (!bytes)
        return;
    for (const QByteArray& line : detail::SplitFileLines(*bytes)) {
        const qsizetype blank = line.indexOf(' ');
        // Skips lines with no blank or with an empty key.
        if (blank <= 0)
            continue;
        // Encoding leaves no blank in the key, so the first one ends it and the command may hold
        // more: "a%3A1 say hi" is "say hi" for "a:1".
        const QByteArray server = QByteArray::fromPercentEncoding(line.left(blank));
        const QByteArray command = line.mid(blank + 1);
        // A file edited by hand may hold what this program would never keep.
        if (Keepable(command))
            m_entries[server].append(command);
    }
    for (QByteArrayList& list : m_entries)
        if (list.size() > kMaxPerServer)
            list = list.mid(list.size() - kMaxPerServer);
}

QByteArrayList CommandHistory::entries(const QByteArray& server) const
{
    ensureLoaded();
    // A copy, so reversing it leaves the stored order alone.
    QByteArrayList newestFirst = m_entries.value(server);
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

WriteResult CommandHistory::add(const QByteArray& server, const QByteArray& command)
{
    if (!Keepable(command))
        return {};
    ensureLoaded();
    QByteArrayList& list = m_entries[server];
    // Only a direct repeat is dropped; A, B, A keeps all three.
    if (!list.isEmpty() && list.back() == command)
        return {};
    list.append(command);
    if (list.size() > kMaxPerServer)
        list.remove(0, list.size() - kMaxPerServer);
    return save();
}

WriteResult CommandHistory::clear()
{
    // Without this, a failed write would let the next call read the old entries back in.
    ensureLoaded();
    m_entries.clear();
    return save();
}

WriteResult CommandHistory::save() const
{
    QByteArray text;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const QByteArray key = it.key().toPercentEncoding();
        for (const QByteArray& command : it.value())
            text += key + ' ' + command + "\r\n";
    }
    const QString file = path();
    const QString error = detail::ReplaceFile(file, text, detail::FileReaders::OwnerOnly);
    if (error.isEmpty())
        return {};
    // The map keeps the change even when writing fails, and the next save tries it again.
    return {QStringLiteral("Unable to write to %1: %2").arg(detail::FullPath(file), error)};
}

} // namespace ot
