// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace ot::fuzz {

inline QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A property that must hold for every input: abort so libFuzzer keeps the
// input as a crash.
inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

// One folder for the whole run; the file readers take paths, not bytes.
inline QString ScratchPath(const char* fileName)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(fileName));
}

inline QString WriteScratchFile(const char* fileName, const QByteArray& content)
{
    const QString path = ScratchPath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(content);
    file.close();
    return path;
}

} // namespace ot::fuzz
