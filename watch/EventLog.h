// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WatchEvent.h"

#include <QFile>
#include <QString>

#include <memory>

namespace ot::watch {

// The events file: one EventJson line per event, appended and flushed at
// once, so a reader following the file (tail -f, a log shipper) sees each
// event as it happens and a killed watcher leaves only whole lines. The file
// is created for its owner alone (0600) and an existing one is tightened:
// events name players and their addresses. "-" writes to standard output.
class EventLog final
{
public:
    // Opens `path` for appending; false with `error` set when it cannot be.
    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_file && m_file->isOpen(); }
    // False when the line could not be written whole (the disk is full, the
    // reader of a pipe went away).
    bool write(const WatchEvent& event);
    void close() { m_file.reset(); }

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace ot::watch
