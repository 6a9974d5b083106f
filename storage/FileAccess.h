// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// Whole-file reads and atomic whole-file replacement, shared by the table
// files and the settings file. Internal to the storage layer.
namespace ot::detail {

// The file's bytes, or nothing with the platform's description in `error`.
std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error);

// Who may read a file the program writes.
enum class FileReaders
{
    Anyone,    // the system's usual rights
    OwnerOnly, // the user alone (platform/OwnerOnlyFiles.h)
};

// Replaces `path` with `bytes`: a temporary file beside it, then a rename, so
// a crash or a full disk leaves the old file as it was. The folder is never
// created. A file that exists but may not be written is refused, as it would
// be on the desktop where a read-only file cannot be replaced. Returns the
// platform's description of a failure, or an empty text.
QString ReplaceFile(const QString& path, const QByteArray& bytes,
                    FileReaders readers = FileReaders::Anyone);

// Splits at CR LF, LF or CR; a break at the very end starts no new line. A
// UTF-8 byte-order mark at the start is no text and is dropped: editors add
// one on their own, and it would hide the first name of the file.
QByteArrayList SplitFileLines(const QByteArray& text);

// The path as the user knows it, absolute and with the platform's separators.
QString FullPath(const QString& path);

} // namespace ot::detail
