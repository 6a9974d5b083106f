// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAccess.h"

#include "platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ot::detail {

namespace {

QString WriteAndRename(const QString& path, const QByteArray& bytes)
{
    // Unbuffered: a short write (a disk that fills up part-way) then shows in
    // the count written. Through the buffer it would surface only in the
    // flush at commit, which QSaveFile does not treat as a failed write, and
    // the truncated file would replace the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        QString error = file.errorString();
        if (file.error() == QFileDevice::NoError || error.isEmpty())
            error = QStringLiteral("The disk is full or the file is too large.");
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error)
{
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("Is a directory");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

QString ReplaceFile(const QString& path, const QByteArray& bytes, FileReaders readers)
{
    // The rename would replace even a read-only file on some systems; ask the
    // platform first, without changing the file (append mode, nothing written).
    if (QFileInfo::exists(path)) {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return probe.errorString();
        probe.close();
    }
    // The replacement takes the rights of the file it replaces, so the file
    // is made (or tightened) first; the temporary file is the user's alone
    // until then.
    const bool made = readers == FileReaders::OwnerOnly && PrepareOwnerOnlyFile(path);
    QString error = WriteAndRename(path, bytes);
    if (!error.isEmpty() && made)
        QFile::remove(path);
    return error;
}

QByteArrayList SplitFileLines(const QByteArray& text)
{
    QByteArrayList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (QByteArrayView(text).sliced(start).startsWith("\xEF\xBB\xBF"))
        start += 3;
    for (qsizetype i = start; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString FullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace ot::detail
