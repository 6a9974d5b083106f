// SPDX-License-Identifier: GPL-3.0-or-later
// Other desktops: xdg-open finds the viewer for the document's kind. Qt starts
// it without waiting and so hears nothing when no viewer is found; here its
// exit status is waited for, without blocking, so that this can be said.
#include "DesktopOpenResult.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace ot {

namespace {

// xdg-open may run the viewer it found until the viewer ends: a viewer that
// runs this long has shown the document.
constexpr int kViewerRunsMs = 5000;

} // namespace

void OpenDocumentThen(const QString& path, std::function<void(bool)> done)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        done(QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
        return;
    }
    // Owned by no window: a viewer still open when the program ends is left
    // running. The process deletes itself once it has ended.
    auto* process = new QProcess;
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto answer = [pending](bool shown) {
        if (*pending)
            std::exchange(*pending, nullptr)(shown);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         answer(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         answer(false);
                         process->deleteLater();
                     });
    QTimer::singleShot(kViewerRunsMs, process, [answer] { answer(true); });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(xdgOpen, {path});
}

} // namespace ot
