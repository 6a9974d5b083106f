// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateClient.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ot::ui {

// The update window: the installed and the latest version, the release notes
// and, once "Update Now" is pressed, the log of the download, the digest check
// and the start of the installer. Every request is event-driven: the checks
// return at once and finish in the client's reports.
class TUpdateForm final : public QWidget
{
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget* parent = nullptr);
    ~TUpdateForm() override;

    // Called with true once the start-up check is over (nothing to announce,
    // no endpoint, or the window it opened has closed), with false when it
    // failed and its error box has been shown.
    using StartupDone = std::function<void(bool completed)>;

    // From the connect window's show step: opens the window only for a newer
    // release that is marked as required.
    void CheckUpdateAtStartup(StartupDone done);
    // Help > Check for update: always opens the window, with the newer release
    // or with the news that there is none.
    void CheckUpdateOnRequest();

    // Handlers.
    void Checkforupdate1Click() { CheckUpdateOnRequest(); }
    void UpdateNow_BtnClick();
    void Close_BtnClick() { close(); }

    UpdateClient& client() { return m_client; }
    bool checkRunning() const { return m_check != Check::None; }
    bool downloadRunning() const { return m_client.downloadRunning(); }
    // The descriptor of the last check shown, with CR LF line breaks.
    const QByteArray& storedDescriptor() const { return m_descriptor; }

    // The installed version: the program's own file version.
    static QByteArray installedVersion();

    // The windows this one answers over: the start-up check's boxes sit on
    // `startWindow`, the others on `mainWindow`, and closing the window
    // returns to `mainWindow` while it is shown. Either may be null.
    void setHostWindows(QWidget* startWindow, QWidget* mainWindow);

signals:
    // A required update was refused or its installer started: the program
    // ends.
    void endProgramRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Check
    {
        None,
        Startup,
        OnRequest
    };

    void buildLayout();
    void startCheck(Check kind);
    void descriptorFetched(const QByteArray& text);
    void descriptorFailed(const QString& error);
    void finishStartup(bool completed);
    void fillWithRelease(const QByteArray& text);
    void showModal();
    void UpdateMemoChange();

    // The download, in TUpdateFormDownload.cpp.
    void HttpDownloader1Progress(qint64 received, qint64 total);
    void DownloadTimerTimer();
    void HttpDownloader1DoneFile(const DownloadResult& result);
    void downloadFailed(const QString& error);
    void verifyDownload(const QString& fileName);
    void startInstaller(const QString& fileName);
    void addLogLine(const QString& line);
    void pause(int ms, std::function<void()> then);
    QString downloadFolder() const;
    void removeDownloadFolder();

    UpdateClient m_client;
    Check m_check = Check::None;
    StartupDone m_startupDone;
    QPointer<QWidget> m_startWindow;
    QPointer<QWidget> m_mainWindow;
    bool m_waitingForClose = false; // the start-up check waits for this window
    QString m_pendingEndpoint;      // the endpoint of the running check
    QString m_endpoint;             // the endpoint of the release shown
    QByteArray m_descriptor;
    qint64 m_received = 0;
    qint64 m_total = 0;
    bool m_paused = false;

public:
    // Controls, by their object names.
    QLabel* InsVer_Value_Label = nullptr;
    QLabel* LatestVer_Value_Label = nullptr;
    QPlainTextEdit* UpdateMemo = nullptr;
    QPlainTextEdit* MD5_Memo = nullptr;
    QPushButton* UpdateNow_Btn = nullptr;
    QPushButton* Close_Btn = nullptr;
    QTimer* DownloadTimer = nullptr;
};

} // namespace ot::ui
