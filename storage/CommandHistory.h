// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QString>

namespace ot {

// The commands sent to each server (keyed by "address:port"), kept in one
// small file of the program folder. A command that carries a secret is
// never kept. The file is read at first use and replaced whole at every
// change, readable by the user alone.
//
// File format, one entry a line (CR LF), oldest first within a server: the
// percent-encoded server key, one blank, the command as sent.
class CommandHistory final
{
public:
    static constexpr qsizetype kMaxPerServer = 500;

    // Without a path: HistoryFilePath() at each use, so the program folder
    // in force at the time decides.
    CommandHistory() = default;
    explicit CommandHistory(QString path);

    // Newest first.
    QByteArrayList entries(const QByteArray& server) const;

    // Keeps `command` as the newest entry of `server` (a repeat of the newest
    // is not kept twice) and writes the file. Empty commands, commands with a
    // line break and commands that carry a secret are not kept.
    WriteResult add(const QByteArray& server, const QByteArray& command);

    // Forgets every server's entries and writes the (then empty) file.
    WriteResult clear();

    static QByteArray serverKey(const QByteArray& ip, const QByteArray& port);

private:
    QString path() const;
    void ensureLoaded() const;
    WriteResult save() const;

    QString m_fixedPath;
    mutable QString m_loadedFrom;
    mutable bool m_loaded = false;
    mutable QMap<QByteArray, QByteArrayList> m_entries; // oldest first
};

} // namespace ot
