// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace ot {

namespace {

QMutex g_mutex;
QString g_override;

} // namespace

QString ProgramFolder()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder)
{
    QMutexLocker lock(&g_mutex);
    g_override = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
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

} // namespace ot
