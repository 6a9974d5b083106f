// SPDX-License-Identifier: GPL-3.0-or-later
// The update window: its layout, the two checks and the close query.
#include "TUpdateForm.h"

#include "storage/ProgramFolder.h"
#include "storage/ProgramSettings.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Dialogs.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "update/ReleaseDescriptor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Builds the update window and runs its two checks, at start and on request, along one path that
// differs in how the outcome is reported. A check notes its kind in m_check and returns; the
// client's signal later clears it, and the window opens, a box appears or the start-up caller is
// told to go on. The release shown is stored together with its endpoint, because the download
// starts from both. The start-up callback is taken out before it is called, so it runs at most
// once.
constexpr int kClientWidth = 524;
constexpr int kClientHeight = 377;

const QString kNoUpdates = QStringLiteral("No updates available. Please check again later.");
const QString kNoEndpoint = QStringLiteral("No update server is configured.");
const QString kPackageManager =
    QStringLiteral("Updates of Ostrel Tarvex come with your system's package manager.");

QLabel* ValueLabel(const char* name, const QColor& colour, QWidget* parent)
{
    // Stands in the label until a check puts a real version there.
    auto* label = new QLabel(QStringLiteral("0.0.0.0"), parent);
    label->setObjectName(QLatin1String(name));
    // The version comes from the network: never read it as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Line breaks of any kind as the memo's own.
QString DisplayText(const QByteArray& text)
{
    // The breaks are brought to CR LF first and then cut to the single line feed the text control
    // works with, so that no break shows as two.
    QByteArray lines = NormaliseLineBreaks(text);
    lines.replace("\r\n", "\n");
    // Latin-1 gives one character for each byte, so no byte of a descriptor can be an invalid
    // sequence.
    return QString::fromLatin1(lines);
}

} // namespace

TUpdateForm::TUpdateForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Update"));
    ApplyWindowLook(this);
    buildLayout();

    // Only created here; the download starts it. Each tick writes one log line, so the log grows
    // every two seconds and not with every progress report.
    DownloadTimer = new QTimer(this);
    DownloadTimer->setObjectName(QStringLiteral("DownloadTimer"));
    DownloadTimer->setInterval(2000);
    connect(DownloadTimer, &QTimer::timeout, this, &TUpdateForm::DownloadTimerTimer);

    // Connected once for the window's life: the client is a member and serves each check and
    // download in turn.
    connect(&m_client, &UpdateClient::descriptorFetched, this, &TUpdateForm::descriptorFetched);
    connect(&m_client, &UpdateClient::descriptorFailed, this, &TUpdateForm::descriptorFailed);
    connect(&m_client, &UpdateClient::downloadProgress, this,
            &TUpdateForm::HttpDownloader1Progress);
    connect(&m_client, &UpdateClient::downloadFinished, this,
            &TUpdateForm::HttpDownloader1DoneFile);
}

TUpdateForm::~TUpdateForm() = default;

void TUpdateForm::buildLayout()
{
    setFixedSize(kClientWidth, kClientHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);
    root->addWidget(new HeaderBand(this));

    auto* group = new QGroupBox(QStringLiteral("Update Info"), this);
    group->setObjectName(QStringLiteral("UpdateInfo_GB"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    InsVer_Value_Label = ValueLabel("InsVer_Value_Label", Qt::blue, group);
    LatestVer_Value_Label = ValueLabel("LatestVer_Value_Label", QColor(0, 128, 0), group);
    grid->addWidget(new QLabel(QStringLiteral("Installed Version:"), group), 0, 0);
    grid->addWidget(InsVer_Value_Label, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Latest Version:"), group), 1, 0);
    grid->addWidget(LatestVer_Value_Label, 1, 1);
    grid->setColumnStretch(1, 1);

    UpdateMemo = new QPlainTextEdit(group);
    UpdateMemo->setObjectName(QStringLiteral("UpdateMemo"));
    UpdateMemo->setAccessibleName(QStringLiteral("Release notes"));
    // Read-only: no caret shows where the focus is.
    ShowFocus(UpdateMemo);
    UpdateMemo->setReadOnly(true);
    UpdateMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    UpdateMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(UpdateMemo, &QPlainTextEdit::textChanged, this, &TUpdateForm::UpdateMemoChange);
    grid->addWidget(UpdateMemo, 2, 0, 1, 2);
    grid->setRowStretch(2, 1);

    // Holds the descriptor for the digest check; never shown.
    MD5_Memo = new QPlainTextEdit(group);
    MD5_Memo->setObjectName(QStringLiteral("MD5_Memo"));
    MD5_Memo->setReadOnly(true);
    MD5_Memo->hide();
    root->addWidget(group, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    UpdateNow_Btn = new QPushButton(QStringLiteral("Update Now"), this);
    UpdateNow_Btn->setObjectName(QStringLiteral("UpdateNow_Btn"));
    Close_Btn = new QPushButton(QStringLiteral("Close"), this);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    for (QPushButton* b : {UpdateNow_Btn, Close_Btn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(UpdateNow_Btn, &QPushButton::clicked, this, &TUpdateForm::UpdateNow_BtnClick);
    connect(Close_Btn, &QPushButton::clicked, this, &TUpdateForm::Close_BtnClick);
}

QByteArray TUpdateForm::installedVersion()
{
    return QByteArrayLiteral(OT_VERSION_TEXT);
}

void TUpdateForm::CheckUpdateAtStartup(StartupDone done)
{
    // Stored before the check starts, because startCheck() can finish on the spot, for instance
    // when no endpoint is set.
    m_startupDone = std::move(done);
    startCheck(Check::Startup);
}

void TUpdateForm::CheckUpdateOnRequest()
{
    startCheck(Check::OnRequest);
}

// Ends early in three cases: a check is running, updates come from the package manager, or no
// endpoint is set. The start-up caller is then told at once that its check is over. A check on
// request shows a message in the last two cases and does nothing in the first.
void TUpdateForm::startCheck(Check kind)
{
    if (m_check != Check::None) {
        // One check at a time; a start-up check is never refused a report.
        if (kind == Check::Startup)
            finishStartup(true);
        return;
    }
    m_client.setTimeouts(UpdateClient::kConnectTimeoutMs, UpdateClient::kReadTimeoutMs);
    InsVer_Value_Label->setText(QString::fromLatin1(installedVersion()));
    // An installer download means nothing to a program the package manager
    // installed: no check at start, and a pointer to the package manager.
    if (UpdatesComeFromPackageManager()) {
        if (kind == Check::Startup)
            finishStartup(true);
        else
            Dialogs::instance().message(m_mainWindow, kPackageManager, Dialogs::Icon::Information);
        return;
    }
    const QString endpoint = ReadEndpoints().updateEndpoint;
    if (endpoint.isEmpty()) {
        if (kind == Check::Startup)
            finishStartup(true);
        else
            Dialogs::instance().message(m_mainWindow, kNoEndpoint, Dialogs::Icon::Information);
        return;
    }
    // Set before the fetch, so that the report finds out which kind of check it answers. The
    // endpoint is only pending for now: m_endpoint still belongs to the release already in the
    // window until the new one is shown.
    m_check = kind;
    m_pendingEndpoint = endpoint;
    m_client.fetchDescriptor(endpoint);
}

void TUpdateForm::descriptorFetched(const QByteArray& text)
{
    // Reading the kind also clears it, so another check can start while the window is still open.
    const Check kind = std::exchange(m_check, Check::None);
    const ReleaseDescriptor descriptor = ReleaseDescriptor::parse(text);
    LatestVer_Value_Label->setText(QString::fromLatin1(descriptor.version));
    const bool newer = IsNewerRelease(installedVersion(), descriptor.version);

    if (kind == Check::Startup) {
        // An optional release is not announced at start.
        if (!newer || !descriptor.isRequired()) {
            finishStartup(true);
            return;
        }
        fillWithRelease(text);
        // The callback is not run here. The flag tells closeEvent() that the start-up caller is
        // waiting, and the caller goes on only when the window closes.
        m_waitingForClose = true;
        showModal();
        return;
    }
    if (!newer) {
        // Only the label, the button and the memo change in this branch; the stored descriptor and
        // endpoint stay as they were.
        UpdateNow_Btn->setEnabled(false);
        UpdateMemo->setPlainText(kNoUpdates);
        showModal();
        return;
    }
    // A second download beside a running one would write the same file.
    UpdateNow_Btn->setEnabled(!downloadRunning());
    fillWithRelease(text);
    showModal();
}

void TUpdateForm::descriptorFailed(const QString& error)
{
    // Taken out first, because it decides two things below: which window the error box sits on and
    // whether a start-up caller has to be told.
    const Check kind = std::exchange(m_check, Check::None);
    QWidget* parent = kind == Check::Startup ? m_startWindow : m_mainWindow;
    Dialogs::instance().error(parent, error);
    if (kind == Check::Startup)
        finishStartup(false);
}

void TUpdateForm::setHostWindows(QWidget* startWindow, QWidget* mainWindow)
{
    // Both are kept as QPointer, so a host window destroyed in the meantime reads as null instead
    // of dangling.
    m_startWindow = startWindow;
    m_mainWindow = mainWindow;
}

void TUpdateForm::finishStartup(bool completed)
{
    // The member is emptied before the call. If done() leads back here, the second call finds an
    // empty function and does nothing, as does a call when no start-up check was made.
    if (StartupDone done = std::exchange(m_startupDone, {}))
        done(completed);
}

void TUpdateForm::fillWithRelease(const QByteArray& text)
{
    MD5_Memo->clear();
    UpdateMemo->clear();
    // The pending endpoint becomes the valid one only together with its release, so the installer
    // is fetched from the server whose notes are in the memo.
    m_endpoint = m_pendingEndpoint;
    // The digest check reads these bytes with their CR LF breaks; the hidden memo gets the same
    // text with single line feeds.
    m_descriptor = NormaliseLineBreaks(text);
    MD5_Memo->setPlainText(DisplayText(m_descriptor));
    UpdateMemo->setPlainText(QStringLiteral("Released:") +
                             DisplayText(ReleaseDescriptor::parse(text).released));
}

void TUpdateForm::showModal()
{
    // show() does not block: modality only keeps input from the other windows, and the caller runs
    // on at once. Code that must wait for the window hangs on closeEvent().
    setWindowModality(Qt::ApplicationModal);
    // Centred only on opening, so a window the user has moved stays put when a further check
    // reports. On a free area of 1920 by 1040 at the origin the centre is (959, 519); less the
    // window's own centre (261, 188), the window goes to (698, 331).
    if (!isVisible()) {
        if (const QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
}

void TUpdateForm::UpdateMemoChange()
{
    // Runs on each change of the text, so the newest log line stays in view. Moving the cursor
    // does not change the text, so this does not call itself.
    UpdateMemo->moveCursor(QTextCursor::End);
    UpdateMemo->ensureCursorVisible();
}

void TUpdateForm::closeEvent(QCloseEvent* event)
{
    // The pauses before the verdict and before the installer take no input.
    if (m_paused) {
        event->ignore();
        return;
    }
    event->accept();
    // A window the start-up check opened is a required update: closing it
    // ends the program, whatever other window is shown meanwhile.
    const bool openedAtStart = std::exchange(m_waitingForClose, false);
    QWidget* main = m_mainWindow;
    // After a check on request with the main window visible, closing only brings that window
    // forward, and a running download goes on. With no visible main window to return to, the
    // program ends as it does for a required update.
    if (!openedAtStart && main && main->isVisible()) {
        main->show();
        main->activateWindow();
    } else {
        // A required update is installed or the program ends, and a running
        // download ends with it.
        m_client.abortDownload();
        DownloadTimer->stop();
        emit endProgramRequested();
    }
    // Comes last, after the end of the program has been requested, and releases the start-up
    // caller that descriptorFetched() left waiting.
    if (openedAtStart)
        finishStartup(true);
}

} // namespace ot::ui
