// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace ot::history {

// The mark a watcher keeps beside the history it records into
// ("players.sqlite.watcher": its process id, host and program, for its
// owner alone), so that the windows can say that a watcher records there
// too. It is held for the watcher's run and removed at a clean end; one
// left by a watcher that was killed names a process that no longer runs and
// counts for nothing.
QString WatcherMarkPath(const QString& historyPath);

class WatcherMark final
{
public:
    WatcherMark();
    ~WatcherMark();
    WatcherMark(const WatcherMark&) = delete;
    WatcherMark& operator=(const WatcherMark&) = delete;

    // Takes the mark of `historyPath`; false when another running watcher
    // holds it (with its process id in `error`) or it cannot be written.
    bool take(const QString& historyPath, QString* error);
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// Whether a running watcher holds the mark of `historyPath`. A quick look
// at one small file, no database.
bool WatcherRecordsInto(const QString& historyPath);

} // namespace ot::history
