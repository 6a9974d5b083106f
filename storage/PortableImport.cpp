// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortableImport.h"

#include "FileAccess.h"
#include "ProgramFolder.h"
#include "Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ot {

namespace {

// Copies a fixed set of files from another portable program folder into this one and words the
// outcome for the user. ImportProgramFolder first lets RefuseSource turn down an unusable source,
// then handles the files one by one in the order of ImportedFiles. Each file ends up in one of the
// result's lists (missing, same, kept, copied) or stops the run with an error. Nothing is rolled
// back, so files copied before a stop stay in place. report() later builds its text from that
// result alone.
constexpr char kHistoryName[] = "history.txt";

QString Native(const QString& path)
{
    // For messages only; file access uses the paths as they were given. A relative path is
    // resolved against the working directory.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

QString ServersName()
{
    // Also serves as a key: the import compares names with it and looks it up in `copied`, so it
    // must match the entry in ImportedFiles exactly.
    return QStringLiteral("data/") + QLatin1String(kServersFile);
}

// Why nothing can be imported from `source` into `target`; empty when the
// import may start.
QString RefuseSource(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    if (!from.exists())
        return QStringLiteral("The folder %1 does not exist.").arg(Native(source));
    if (!from.isDir())
        return QStringLiteral("%1 is not a folder.").arg(Native(source));
    // Canonical paths resolve symbolic links, so a link to the program's own folder is caught too.
    // The result is empty for a target that does not exist yet, which must not count as a match.
    const QString to = QFileInfo(target).canonicalFilePath();
    if (!to.isEmpty() && from.canonicalFilePath() == to)
        return QStringLiteral("%1 is this program's own folder: there is nothing to import.")
            .arg(Native(source));
    for (const QString& name : ImportedFiles()) {
        // One regular file from the list is enough; those absent are reported later as missing.
        if (QFileInfo(source + QLatin1Char('/') + name).isFile())
            return {};
    }
    return QStringLiteral("%1 is not a portable Ostrel Tarvex folder: it holds none of %2.")
        .arg(Native(source), ImportedFiles().join(QStringLiteral(", ")));
}

// The copy keeps the source's read and write bits (a settings file only its
// owner may read stays so), and the user may always write their own files.
void TakePermissions(const QString& from, const QString& to)
{
    // The mask drops execute bits: a source with 0555 gives 0444, and adding the owner's read and
    // write makes 0644.
    constexpr auto kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther;
    QFile::setPermissions(to, (QFile::permissions(from) & kReadWrite) | QFileDevice::ReadOwner |
                                  QFileDevice::WriteOwner);
}

QString Listed(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

} // namespace

const QStringList& ImportedFiles()
{
    static const QStringList files = {
        ServersName(),
        QStringLiteral("data/") + QLatin1String(kRconCommandsFile),
        QStringLiteral("data/") + QLatin1String(kModCommandsFile),
        QStringLiteral("settings.ini"),
        QLatin1String(kHistoryName),
    };
    return files;
}

QString ReplaceFileQuestion(const QString& relativeName, const QString& source,
                            const QString& target)
{
    return QStringLiteral("%1 already exists in %2.\nReplace it with the one from %3?")
        .arg(QDir::toNativeSeparators(relativeName), Native(target), Native(source));
}

PortableImportResult ImportProgramFolder(const QString& source, const QString& target,
                                         const ReplaceQuestion& replace)
{
    PortableImportResult result;
    result.source = Native(source);
    result.target = Native(target);
    result.error = RefuseSource(source, target);
    if (!result.ok())
        return result;
    for (const QString& name : ImportedFiles()) {
        const QString from = source + QLatin1Char('/') + name;
        const QString to = target + QLatin1Char('/') + name;
        if (!QFileInfo(from).isFile()) {
            result.missing.append(name);
            continue;
        }
        QString why;
        const auto bytes = detail::ReadWholeFile(from, &why);
        if (!bytes) {
            result.error = QStringLiteral("%1 could not be read: %2").arg(Native(from), why);
            break;
        }
        if (QFileInfo::exists(to)) {
            // A target that cannot be read gives no value, which never equals the bytes just read,
            // so it goes on to the question instead of passing as the same.
            if (detail::ReadWholeFile(to, nullptr) == bytes) {
                result.same.append(name);
                continue;
            }
            // Without a callback an existing, differing file is kept; overwriting takes an
            // explicit yes.
            if (!replace || !replace(name)) {
                result.kept.append(name);
                continue;
            }
        }
        const QString folder = QFileInfo(to).absolutePath();
        if (!QDir().mkpath(folder)) {
            result.error = QStringLiteral("The folder %1 could not be created: %2")
                               .arg(Native(folder), FolderFault(folder));
            break;
        }
        // The server list, the settings and the history are kept for their
        // owner alone, whatever the old folder gave them; the command lists
        // keep the rights they had there.
        const bool ownerOnly = name == QLatin1String(kHistoryName) || name == ServersName() ||
                               name == QLatin1String("settings.ini");
        why = detail::ReplaceFile(
            to, *bytes, ownerOnly ? detail::FileReaders::OwnerOnly : detail::FileReaders::Anyone);
        if (!why.isEmpty()) {
            result.error = QStringLiteral("%1 could not be written: %2").arg(Native(to), why);
            break;
        }
        // Must follow the write, since it sets the rights of the finished file. For owner-only
        // files it would bring back the wider rights of the old folder.
        if (!ownerOnly)
            TakePermissions(from, to);
        result.copied.append(name);
    }
    // Reached after a break as well, so a server list copied before a later file failed is still
    // checked for lost passwords.
    if (result.copied.contains(ServersName())) {
        const ServerListResult list = ReadServerList(target + QLatin1Char('/') + ServersName());
        if (list.ok())
            result.passwordsToEnter = list.lostPasswordServers();
    }
    return result;
}

QString PortableImportResult::report() const
{
    // Each pass that does not stop adds to one of these lists, so all four empty means the source
    // was refused or the very first file failed, and `error` holds the reason.
    if (copied.isEmpty() && kept.isEmpty() && same.isEmpty() && missing.isEmpty())
        return QStringLiteral("Nothing was imported. %1").arg(error);
    // The three values go into one arg() call, so a "%2" inside a folder name is not taken for a
    // placeholder.
    QString text =
        copied.isEmpty()
            ? QStringLiteral("Nothing was copied from %1.").arg(source)
            : QStringLiteral("Copied from %1 into %2: %3.").arg(source, target, Listed(copied));
    if (!kept.isEmpty())
        text += QStringLiteral("\nKept as they were: %1.").arg(Listed(kept));
    if (!same.isEmpty())
        text += QStringLiteral("\nAlready the same: %1.").arg(Listed(same));
    if (!missing.isEmpty())
        text += QStringLiteral("\nNot in that folder: %1.").arg(Listed(missing));
    if (!error.isEmpty())
        text += QStringLiteral("\nThe import stopped: %1").arg(error);
    if (!passwordsToEnter.isEmpty()) {
        QStringList names;
        for (const QByteArray& name : passwordsToEnter)
            names.append(QStringLiteral("\"%1\"").arg(QString::fromLatin1(name)));
        text += QStringLiteral("\n\nThe saved passwords of %1 cannot be read by this user account "
                               "(they were protected on another account or computer). Please "
                               "enter them again in the server list.")
                    .arg(Listed(names));
    }
    return text;
}

} // namespace ot
