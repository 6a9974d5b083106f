// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef OT_SHIPPED_FROM_EXECUTABLE
// Decides in which folder the program's files live and makes that folder ready for use. A folder
// set by the caller comes first, then the executable's own folder if it holds the marker file,
// then the user's data folder. The other paths are built from that choice anew at each call, so an
// override takes effect at once. At start an installed program copies the shipped tables it lacks
// and then tests by creating temporary files whether it can write.
#define OT_SHIPPED_FROM_EXECUTABLE "."
#endif

namespace ot {

namespace {

// Guards both overrides below, where an empty text means that none is set. The mutex is not
// recursive, so a function holding it must not call another one that locks it.
QMutex g_mutex;
QString g_programOverride;
QString g_executableOverride;

// An empty text must stay empty: QDir reads it as the current directory, and clearing an override
// would then set one instead.
QString Clean(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

bool HasPortableMarker(const QString& executableFolder)
{
    return QFileInfo(executableFolder + QLatin1Char('/') + QLatin1String(kPortableMarkerFile))
        .isFile();
}

// Returns a copy and releases the lock on return, which lets IsPortableProgram() go on to
// ExecutableFolder() and lock again.
QString ProgramOverride()
{
    QMutexLocker lock(&g_mutex);
    return g_programOverride;
}

} // namespace

QString ExecutableFolder()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_executableOverride.isEmpty())
            return g_executableOverride;
    }
    // Needs the application object to exist already; the override above works without one.
    return QCoreApplication::applicationDirPath();
}

void SetExecutableFolder(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_executableOverride = Clean(folder);
}

bool IsPortableProgram()
{
    // A folder set by the caller counts as portable even without the marker.
    // PrepareProgramFolder() then seeds nothing, and ShippedFolder() expects the tables in that
    // same folder.
    return !ProgramOverride().isEmpty() || HasPortableMarker(ExecutableFolder());
}

QString UserProgramFolder()
{
    // The generic data folder, not the application's own: the windows and the
    // command line carry different application names but share one folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ostrel-tarvex");
}

QString ProgramFolder()
{
    if (QString folder = ProgramOverride(); !folder.isEmpty())
        return folder;
    const QString executable = ExecutableFolder();
    return HasPortableMarker(executable) ? executable : UserProgramFolder();
}

void SetProgramFolder(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_programOverride = Clean(folder);
}

QString ShippedFolder()
{
    if (IsPortableProgram())
        return ProgramFolder();
    // The defined path is relative to the executable. With "." and an executable in "/opt/app"
    // this gives "/opt/app/.", cleaned to "/opt/app".
    return QDir::cleanPath(ExecutableFolder() + QLatin1Char('/') +
                           QStringLiteral(OT_SHIPPED_FROM_EXECUTABLE));
}

QString DataFolder()
{
    return ProgramFolder() + QStringLiteral("/data");
}

QString DataFilePath(const QString& fileName)
{
    return DataFolder() + QLatin1Char('/') + fileName;
}

QString SettingsFilePath()
{
    return ProgramFolder() + QStringLiteral("/settings.ini");
}

QString LogsFolder()
{
    return ProgramFolder() + QStringLiteral("/Logs");
}

QString HistoryFilePath()
{
    return ProgramFolder() + QStringLiteral("/history.txt");
}

// Finds out by trying: it really creates a file and removes it again, as permission bits alone do
// not tell of a read-only disk, for instance. `where` is written only when there is a fault.
QString FolderFault(const QString& folder, QString* where)
{
    // The nearest part of the path that exists: a folder to be made goes
    // there, and the system says why it cannot when a file may not be made.
    QString path = Clean(folder);
    QString firstMissing;
    // Climbs to the nearest part that exists. For "/a/b/c" with only "/a" there, `path` ends as
    // "/a" and `firstMissing` as "/a/b", the first folder that would have to be made. A root is
    // its own parent, which ends the loop even if the root does not exist.
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        firstMissing = path;
        path = parent;
    }
    auto fault = [where](const QString& at, const QString& reason) {
        if (where)
            *where = QDir::toNativeSeparators(at);
        return reason;
    };
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) {
        // A file where a folder must be.
        QFile probe(path + QStringLiteral("/probe"));
        // Opening a path below a regular file is expected to fail; the attempt is made to get the
        // system's own wording for it.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return {};
        }
        return fault(path, probe.errorString());
    }
    // The X's are replaced to give an unused name, so no file of the user's is touched, and the
    // probe is deleted when it goes out of scope.
    QTemporaryFile probe(path + QStringLiteral("/.ostrel-tarvex-XXXXXX"));
    if (probe.open())
        return {};
    return fault(firstMissing.isEmpty() ? path : firstMissing, probe.errorString());
}

QString FolderProblem::message() const
{
    if (ok())
        return {};
    if (fatal)
        return QStringLiteral("Ostrel Tarvex cannot keep its files in the folder %1: %2.\n\n"
                              "The program cannot keep servers or settings there, so it cannot "
                              "start. Make the folder writable for your user account, or move "
                              "away what is in its way, and start the program again.")
            .arg(where, reason);
    return QStringLiteral("Ostrel Tarvex cannot write to the folder %1: %2.\n\n"
                          "The program cannot keep servers or settings there: changes to them "
                          "will not be saved until the folder is writable for your user account.")
        .arg(where, reason);
}

namespace {

// The problem with `folder`, in the system's words where it has them.
FolderProblem ProblemWith(const QString& folder, const QString& otherwise, bool fatal)
{
    FolderProblem problem;
    problem.fatal = fatal;
    problem.reason = FolderFault(folder, &problem.where);
    // The probe can succeed although the caller's own step failed. The caller's text then fills
    // in, because an empty reason would make ok() report success.
    if (problem.reason.isEmpty()) {
        problem.where = QDir::toNativeSeparators(folder);
        problem.reason = otherwise;
    }
    return problem;
}

} // namespace

// Stops at the first failure and leaves the tables already copied. Since existing ones are
// skipped, the next start goes on with those still absent.
FolderProblem SeedProgramFolder(const QString& shippedFolder, const QString& programFolder)
{
    const QString shippedData = shippedFolder + QStringLiteral("/data");
    const QString data = programFolder + QStringLiteral("/data");
    if (!QDir().mkpath(data))
        return ProblemWith(data, QStringLiteral("the folder could not be created"), true);
    const QStringList tables =
        QDir(shippedData).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString& table : tables) {
        const QString target = data + QLatin1Char('/') + table;
        // The user's own copy stays, whatever a later release ships.
        if (QFileInfo::exists(target))
            continue;
        QFile shipped(shippedData + QLatin1Char('/') + table);
        if (!shipped.copy(target))
            return ProblemWith(data, shipped.errorString(), true);
        // A copy keeps the shipped file's read-only mode: the user's own
        // tables must be writable.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOwner);
    }
    return {};
}

FolderProblem PrepareProgramFolder()
{
    if (IsPortableProgram())
        return {};
    const QString folder = ProgramFolder();
    // Seeding comes first because it creates the folders that are probed below. Its problems are
    // fatal, while those found by the probes are not.
    if (FolderProblem problem = SeedProgramFolder(ShippedFolder(), folder); !problem.ok())
        return problem;
    // Seeded on an earlier start and read-only since: the program runs on what
    // is there, but nothing it writes will stay.
    for (const QString& checked : {folder, folder + QStringLiteral("/data")}) {
        // Both folders are tried, as their permissions can differ: the settings and the history
        // lie in the outer one, the tables in "data".
        FolderProblem problem;
        problem.reason = FolderFault(checked, &problem.where);
        if (!problem.ok())
            return problem;
    }
    return {};
}

bool UpdatesComeFromPackageManager()
{
#ifdef OT_PACKAGE_MANAGER_UPDATES
    // Settled when the program is built, except that a portable copy answers false even in a
    // packaged build.
    return !IsPortableProgram();
#else
    return false;
#endif
}

} // namespace ot
