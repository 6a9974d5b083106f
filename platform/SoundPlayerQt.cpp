// SPDX-License-Identifier: GPL-3.0-or-later
// Sound from resources through Qt Multimedia, which serves every desktop.
#include "SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace ot {

namespace {

QString FindSound(const QString& name)
{
    const QDir sounds(QStringLiteral(":/sounds"));
    const QStringList entries = sounds.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (QFileInfo(entry).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return sounds.filePath(entry);
    }
    return {};
}

// The effect started last; an earlier one is stopped and released.
QPointer<QSoundEffect> current;

} // namespace

bool PlayWaveResource(const QString& name)
{
    const QString path = FindSound(name);
    if (path.isEmpty() || !QCoreApplication::instance())
        return false;
    if (current) {
        current->stop();
        current->deleteLater();
    }
    // Resource bytes live for the whole run, so the effect can read them as
    // it plays.
    current = new QSoundEffect(QCoreApplication::instance());
    current->setSource(QUrl(QStringLiteral("qrc") + path));
    current->play();
    return true;
}

bool SoundIsLoading()
{
    return current && current->status() == QSoundEffect::Loading;
}

} // namespace ot
