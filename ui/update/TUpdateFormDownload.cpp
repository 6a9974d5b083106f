// SPDX-License-Identifier: GPL-3.0-or-later
// The update window's download: progress lines, the digest check and the
// start of the installer.
#include "TUpdateForm.h"

#include "platform/ProgramStarter.h"
#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "ui/common/Dialogs.h"
#include "update/DownloadHelpers.h"
#include "update/ReleaseDescriptor.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ot::ui {

namespace {

// Fetches the installer into the Temp folder, checks its digest and starts it, with each stage
// logged in the memo. Events link the steps: the button starts the client, progress reports only
// store counts that the timer turns into log lines, and the final report leads through two timed
// pauses to the installer. A failure on the way removes the folder; Update Now comes back on after
// it, except after a 404.
const QString kSeparator = QString(35, QLatin1Char('='));
const QByteArray kUserAgent = QByteArrayLiteral("Ostrel Tarvex");
constexpr int kVerdictPauseMs = 1500;
constexpr int kInstallPauseMs = 3000;

} // namespace

QString TUpdateForm::downloadFolder() const
{
    return ProgramFolder() + QStringLiteral("/Temp");
}

void TUpdateForm::removeDownloadFolder()
{
    // The whole folder goes with all it holds, not just the installer, so nothing that must last
    // may be kept there.
    QDir(downloadFolder()).removeRecursively();
}

void TUpdateForm::addLogLine(const QString& line)
{
    // A line that starts with CR LF shows as an empty line and the rest.
    QString text = line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    UpdateMemo->appendPlainText(text);
}

void TUpdateForm::pause(int ms, std::function<void()> then)
{
    // Returns at once; `then` runs later from the event loop. The flag and the disabled state are
    // undone before `then` is called, so that it can begin a pause of its own, as verifyDownload()
    // does. With the window as the timer's context, the call is dropped if the window is destroyed
    // first.
    m_paused = true;
    setEnabled(false);
    QTimer::singleShot(ms, this, [this, then = std::move(then)] {
        m_paused = false;
        setEnabled(true);
        then();
    });
}

void TUpdateForm::UpdateNow_BtnClick()
{
    // Off before anything else, so a second click cannot start another download beside this one.
    UpdateNow_Btn->setEnabled(false);
    UpdateMemo->clear();
    const QString installerUrl = m_endpoint + UpdateClient::kInstallerPath;
    const QString fileName = UrlFileName(installerUrl);
    // An existing folder is fine; one that cannot be made shows when the file
    // is created.
    QDir().mkpath(downloadFolder());
    addLogLine(kSeparator);
    addLogLine(QStringLiteral(" Downloading ") + fileName);
    addLogLine(kSeparator);
    // Cleared so that a tick before the first progress report does not show the counts of an
    // earlier try.
    m_received = 0;
    m_total = 0;
    // A refusal to start comes back here as text, and an empty text means the download is under
    // way. What goes wrong after that arrives through HttpDownloader1DoneFile().
    const QString error =
        m_endpoint.isEmpty()
            ? QStringLiteral("No update server is configured.")
            : m_client.startDownload(QUrl(installerUrl, QUrl::StrictMode),
                                     downloadFolder() + QLatin1Char('/') + fileName, kUserAgent);
    if (!error.isEmpty()) {
        downloadFailed(error);
        return;
    }
    DownloadTimer->start();
}

void TUpdateForm::HttpDownloader1Progress(qint64 received, qint64 total)
{
    m_received = received;
    // Qt gives -1 as the total when the length is unknown; it is stored as 0, so DownloadPercent()
    // gets no negative total.
    m_total = total > 0 ? total : 0;
}

void TUpdateForm::DownloadTimerTimer()
{
    addLogLine(QString::number(DownloadPercent(m_received, m_total)) +
               QStringLiteral("% Completed"));
}

void TUpdateForm::downloadFailed(const QString& error)
{
    // Nothing arrived to check: say why and let the user try again.
    DownloadTimer->stop();
    addLogLine(QStringLiteral("\r\nDownload failed: ") + error);
    addLogLine(QStringLiteral("Please try downloading the file again."));
    removeDownloadFolder();
    UpdateNow_Btn->setEnabled(true);
}

void TUpdateForm::HttpDownloader1DoneFile(const DownloadResult& result)
{
    DownloadTimer->stop();
    // Tested before the status, which means something only when the server has answered.
    if (!result.answered) {
        downloadFailed(result.error);
        return;
    }
    // Unlike the other failures this one clears the log and leaves Update Now off; a new check
    // that finds a newer release can turn it on.
    if (result.status == 404) {
        UpdateMemo->clear();
        addLogLine(QStringLiteral("Error downloading file."));
        addLogLine(QStringLiteral("Please contact ") + ReadEndpoints().supportAddress +
                   QStringLiteral(" to report the problem."));
        removeDownloadFolder();
        return;
    }
    addLogLine(QStringLiteral("Download Complete. ") + FormatByteSize(result.bytes));
    addLogLine(QStringLiteral("\r\n") + kSeparator);
    addLogLine(QStringLiteral(" Checking file integrity"));
    addLogLine(kSeparator);
    verifyDownload(result.fileName);
}

void TUpdateForm::verifyDownload(const QString& fileName)
{
    // The verdict is settled before the pause, which only delays showing it. The lambda takes
    // copies of the result and the file name, because it runs after this method has returned.
    const bool match = DigestMatches(ExpectedDigest(m_descriptor), FileMd5Hex(fileName));
    pause(kVerdictPauseMs, [this, match, fileName] {
        if (!match) {
            addLogLine(QStringLiteral("Result: Fail"));
            addLogLine(
                QStringLiteral("\r\nDownload corrupted. Please try downloading the file again."));
            addLogLine(QStringLiteral("If the problem persist please send an email to ") +
                       ReadEndpoints().supportAddress + QStringLiteral("."));
            removeDownloadFolder();
            UpdateNow_Btn->setEnabled(true);
            return;
        }
        addLogLine(QStringLiteral("Result: Pass"));
        addLogLine(QStringLiteral("\r\n") + kSeparator);
        addLogLine(QStringLiteral("Preparing to install update"));
        addLogLine(kSeparator);
        // A second pause begun from within the first one's callback: the window is disabled again
        // and refuses to close until the installer is started.
        pause(kInstallPauseMs, [this, fileName] { startInstaller(fileName); });
    });
}

void TUpdateForm::startInstaller(const QString& fileName)
{
    QString error;
    if (!StartProgram(fileName, {QStringLiteral("/SILENT")}, &error)) {
        // The program ends either way; the user should know nothing was
        // installed.
        Dialogs::instance().error(this, QStringLiteral("The installer %1 could not be started: %2")
                                            .arg(QDir::toNativeSeparators(fileName), error));
    }
    emit endProgramRequested();
}

} // namespace ot::ui
