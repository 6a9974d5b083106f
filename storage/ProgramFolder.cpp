// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#ifndef OT_SHIPPED_FROM_EXECUTABLE
#define OT_SHIPPED_FROM_EXECUTABLE "."
#endif

namespace ot {

namespace {

QMutex g_mutex;
QString g_programOverride;
QString g_executableOverride;

QString Clean(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

bool HasPortableMarker(const QString& executableFolder)
{
    return QFileInfo(executableFolder + QLatin1Char('/') + QLatin1String(kPortableMarkerFile))
        .isFile();
}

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
    return QCoreApplication::applicationDirPath();
}

void SetExecutableFolder(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_executableOverride = Clean(folder);
}

bool IsPortableProgram()
{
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

bool SeedProgramFolder(const QString& shippedFolder, const QString& programFolder, QString* error)
{
    const QString shippedData = shippedFolder + QStringLiteral("/data");
    const QString data = programFolder + QStringLiteral("/data");
    if (!QDir().mkpath(data)) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be created.")
                         .arg(QDir::toNativeSeparators(data));
        return false;
    }
    const QStringList tables =
        QDir(shippedData).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString& table : tables) {
        const QString target = data + QLatin1Char('/') + table;
        // The user's own copy stays, whatever a later release ships.
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(shippedData + QLatin1Char('/') + table, target)) {
            if (error)
                *error = QStringLiteral("The file %1 could not be copied to %2.")
                             .arg(QDir::toNativeSeparators(shippedData + QLatin1Char('/') + table),
                                  QDir::toNativeSeparators(data));
            return false;
        }
        // A copy keeps the shipped file's read-only mode: the user's own
        // tables must be writable.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOwner);
    }
    return true;
}

bool PrepareProgramFolder(QString* error)
{
    if (IsPortableProgram())
        return true;
    return SeedProgramFolder(ShippedFolder(), ProgramFolder(), error);
}

bool UpdatesComeFromPackageManager()
{
#ifdef OT_PACKAGE_MANAGER_UPDATES
    return !IsPortableProgram();
#else
    return false;
#endif
}

} // namespace ot
