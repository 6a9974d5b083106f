// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ot {

// The longest value the reader hands over, in characters.
inline constexpr qsizetype kIniValueLimit = 2047;

// settings.ini in the Windows initialization-file format,
// written by hand so that comments, unknown keys and the user's spelling
// survive. Section and key names match without regard to letter case and
// may hold blanks. Every read and every write opens and closes the file;
// nothing is cached. Every write replaces the file atomically, with CR LF
// line ends, and never creates the folder.
class IniFile final
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The key's value with the blanks around it and one pair of enclosing
    // quotes (single or double) removed, at most kIniValueLimit characters;
    // nothing when the file, the section or the key is missing.
    std::optional<QByteArray> read(const QByteArray& section, const QByteArray& key) const;

    QByteArray readText(const QByteArray& section, const QByteArray& key,
                        const QByteArray& defaultValue = {}) const;

    // An integer (decimal, or hexadecimal after "$" or "0x"), non-zero is
    // true; a missing key, an empty value or a non-integer gives the default.
    bool readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;

    // Replaces the key's line in place, or adds it at the end of its section,
    // adding the section at the end of the file. A value is one line: it ends
    // at its first line break. On failure the old file stays and the error is
    // "Unable to write to <full path>".
    WriteResult writeText(const QByteArray& section, const QByteArray& key,
                          const QByteArray& value);

    // Several keys in one replacement of the file, applied in order as
    // writeText would: a save interrupted at any moment leaves all of them
    // or none.
    struct Entry
    {
        QByteArray section;
        QByteArray key;
        QByteArray value;
    };
    WriteResult writeTexts(const QList<Entry>& entries);

    // The same rules on the bytes of a file, without the file.
    static std::optional<QByteArray> readFrom(const QByteArray& content, const QByteArray& section,
                                              const QByteArray& key);
    static QByteArray withEntries(const QByteArray& content, const QList<Entry>& entries);
    // Written "1" or "0".
    WriteResult writeBool(const QByteArray& section, const QByteArray& key, bool value);

private:
    QString m_path;
};

} // namespace ot
