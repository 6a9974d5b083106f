// SPDX-License-Identifier: GPL-3.0-or-later
#include "TConnectForm.h"

#include "base/TextHelpers.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/Dialogs.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/PasswordEdit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace ot::ui {

namespace {

// Drives the dialog in which a stored server is picked and connected to by Mod or Rcon. Its box is
// a view of the application's shared server list, and the fields are filled from that list's
// current record. Both connect buttons stay shut behind a gate until the window has been shown,
// the key fetch has ended and the start-up check is done; the end of the fetch and of the check
// each try the gate. Connecting checks the address, emits the record through connectRequested and
// hides the window, whereas closing the window ends the program.
const QString kMissingFilesText =
    QStringLiteral("Application execution has stoppped because one or more required files\n"
                   "are missing. Please reinstall the application to restore the missing files.");

// FormCreate stops at the first of these that is missing. The server list is not among them: its
// absence is an ordinary first start, which FormActivate deals with.
const char* const kRequiredFiles[] = {kRconCommandsFile, kModCommandsFile, kVoteTypesFile,
                                      kGearTypesFile};

// removeLeftoverInstaller removes the folder "Temp" by that name, so a change of folder here has
// to be made there too.
QString LeftoverInstallerPath()
{
    return ProgramFolder() + QStringLiteral("/Temp/Ostrel_Tarvex_Setup.exe");
}

} // namespace

// The order matters: FormCreate loads the list, and the load emits currentChanged, so the widgets
// and the connection to showCurrentRecord must exist by then. m_servers refers to the
// application's list, which this dialog does not own.
TConnectForm::TConnectForm(QWidget* parent) : QDialog(parent), m_servers(App().servers)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Connect"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    buildLayout();
    m_hideTimer.setObjectName(QStringLiteral("HideTimer"));
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(100);
    connect(&m_hideTimer, &QTimer::timeout, this, &TConnectForm::HideTimerTimer);
    connect(&m_servers, &ServerListModel::currentChanged, this, &TConnectForm::showCurrentRecord);
    FormCreate();
}

void TConnectForm::buildLayout()
{
    setFixedSize(321, 325);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);
    root->addWidget(new HeaderBand(this));

    auto* group = new QGroupBox(QStringLiteral("Connection Info"), this);
    group->setObjectName(QStringLiteral("ConnInfo_GB"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);

    // Read-only and disabled, because the values come from the current record and are not typed
    // here.
    auto setUp = [](QLineEdit* edit, const char* name) {
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->setEnabled(false);
    };
    m_svrsCB = new QComboBox(group);
    m_svrsCB->setObjectName(QStringLiteral("SvrsCB"));
    m_svrsCB->setEditable(false);
    // The box shows the shared list itself, so row n of the box is record n, and a reload
    // refreshes the entries without a copy to keep in step.
    m_svrsCB->setModel(&m_servers);
    m_ipEdit = new QLineEdit(group);
    m_portEdit = new QLineEdit(group);
    m_modPassEdit = new PasswordEdit(group);
    m_rconPassEdit = new PasswordEdit(group);
    setUp(m_ipEdit, "SvrIP_Edit");
    setUp(m_portEdit, "SvrPort_Edit");
    setUp(m_modPassEdit, "SvrModPass_Edit");
    setUp(m_rconPassEdit, "SvrRconPass_Edit");

    int row = 0;
    // The five fields take rows 0 to 4. The counter is shared by reference, so the line with the
    // link and the Overview button lands in row 5.
    auto addRow = [&](const QString& caption, QWidget* w, const QString& hint = {}) {
        auto* label = new QLabel(caption, group);
        LabelField(label, w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        if (!hint.isEmpty()) {
            auto* icon = new HintIcon(hint, group);
            icon->describe(w);
            grid->addWidget(icon, row, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("&Servername:"), m_svrsCB);
    addRow(QStringLiteral("Server &IP:"), m_ipEdit);
    addRow(QStringLiteral("Server &Port:"), m_portEdit);
    addRow(QStringLiteral("&Mod Password:"), m_modPassEdit,
           QStringLiteral("This field is required if using the Mod system."));
    addRow(QStringLiteral("&Rcon Pasword:"), m_rconPassEdit,
           QStringLiteral("This field is required if using the Rcon system."));

    m_mngSvrsLabel = new QLabel(QStringLiteral("Manage Servers"), group);
    m_mngSvrsLabel->setObjectName(QStringLiteral("MngSvrs_Label"));
    MakeLink(m_mngSvrsLabel);
    // A QLabel has no clicked signal, so eventFilter turns the mouse release into the click.
    m_mngSvrsLabel->installEventFilter(this);
    MakeKeyboardClickable(m_mngSvrsLabel, m_mngSvrsLabel->text());
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_mngSvrsLabel);
    auto* linkHint = new HintIcon(
        QStringLiteral("Add, Edit, Delete Servers by clicking on the manage servers link."), group);
    linkHint->describe(m_mngSvrsLabel);
    linkRow->addWidget(linkHint);
    linkRow->addStretch(1);
    // Every stored server at once, without connecting to one.
    m_overviewBtn = new QPushButton(QStringLiteral("&Overview"), group);
    m_overviewBtn->setObjectName(QStringLiteral("Overview_Btn"));
    m_overviewBtn->setAutoDefault(false);
    m_overviewBtn->setToolTip(
        QStringLiteral("Servers Overview: every stored server and its players"));
    connect(m_overviewBtn, &QPushButton::clicked, this, &TConnectForm::overviewRequested);
    linkRow->addWidget(m_overviewBtn);
    grid->addLayout(linkRow, row++, 1);
    grid->setColumnStretch(1, 1);
    root->addWidget(group, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    m_modConnBtn = new QPushButton(QStringLiteral("Mod Connect"), this);
    m_modConnBtn->setObjectName(QStringLiteral("Mod_Conn_Btn"));
    m_rconConnBtn = new QPushButton(QStringLiteral("Rcon Connect"), this);
    m_rconConnBtn->setObjectName(QStringLiteral("Rcon_Conn_Btn"));
    m_closeBtn = new QPushButton(QStringLiteral("Close"), this);
    m_closeBtn->setObjectName(QStringLiteral("Close_Btn"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
    // another widget, such as the server box, could then click one of them.
    for (QPushButton* b : {m_modConnBtn, m_rconConnBtn, m_closeBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_waitLabel = new QLabel(this);
    m_waitLabel->setObjectName(QStringLiteral("Wait_Label"));
    m_waitLabel->setTextFormat(Qt::PlainText);
    m_waitLabel->setWordWrap(true);
    m_waitLabel->setContentsMargins(8, 0, 8, 0);
    root->addWidget(m_waitLabel);
    root->addLayout(buttons);

    // activated is emitted for the user's picks only. When the code itself moves the box, as
    // showCurrentRecord does, SvrsCBChange does not run.
    connect(m_svrsCB, &QComboBox::activated, this, &TConnectForm::SvrsCBChange);
    connect(m_modConnBtn, &QPushButton::clicked, this, &TConnectForm::Mod_Conn_BtnClick);
    connect(m_rconConnBtn, &QPushButton::clicked, this, &TConnectForm::Rcon_Conn_BtnClick);
    connect(m_closeBtn, &QPushButton::clicked, this, &TConnectForm::Close_BtnClick);
    m_svrsCB->setFocus();
}

bool TConnectForm::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees the release before the label does, even while the label is disabled, which is
    // why MngSvrs_LabelClick checks for the key itself.
    if (watched == m_mngSvrsLabel && event->type() == QEvent::MouseButtonRelease) {
        MngSvrs_LabelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// Whether the file holds a password protected with the key (a cheap look at
// its bytes: the marker cannot occur in a table's plain fields by chance
// that matters, and a false alarm only asks the store to read).
bool HoldsProtectedPasswords(const QString& path)
{
    // A file that is missing or cannot be opened counts as holding none, so no key is asked for on
    // its account.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(kProtectedPasswordMarker);
}

} // namespace

void TConnectForm::FormCreate()
{
    // With a file missing, neither the list nor the key is fetched, so m_keyArrived stays false
    // and the gate cannot open. The message has no parent because the window is not shown yet.
    for (const char* file : kRequiredFiles) {
        if (!QFile::exists(DataFilePath(QLatin1String(file)))) {
            Dialogs::instance().message(nullptr, kMissingFilesText);
            m_createdOk = false;
            return;
        }
    }
    BalloonHints::install(kHintDisplayMs);
    // The credential store is asked only when a stored password is to be
    // read: a list without protected passwords needs no key (and a first
    // start none at all). It may take its time (or prompt to unlock): the
    // fetch starts now, without waiting, so reading the list below does not
    // wait for it either; the window shows at once and the buttons wait.
    const QString path = DataFilePath(QLatin1String(kServersFile));
    const bool needsKey = HoldsProtectedPasswords(path);
    if (needsKey)
        PasswordProtection::fetchKey(
            this, [] {}, KeyUse::Read);
    // Noted before the load: a key that turns up while the file is being read still leads to a
    // second read, so no password stays unread.
    m_listReadWithoutKey = needsKey && !PasswordProtection::keyReady(KeyUse::Read);
    const ServerListResult result = m_servers.load(path);
    // An error is told at once. The notice of lost passwords is held for keyArrived, because a
    // list read without the key is read again there and the notice replaced.
    if (!result.ok())
        Dialogs::instance().error(nullptr, result.error);
    else
        m_lostPasswordNotice = result.lostPasswordMessage();
    showWaiting();
    // The callback that matters is handed over only now, after the load and m_listReadWithoutKey
    // are settled, so keyArrived can rely on both however soon it is called.
    if (needsKey)
        PasswordProtection::fetchKey(
            this, [this] { keyArrived(); }, KeyUse::Read);
    else
        keyArrived();
}

// Marks the key fetch as ended, whether it was needed or not, and rereads the list if the first
// read came too early. Only the first call has an effect. The gate is tried last, after the
// passwords are up to date and the notice has been shown.
void TConnectForm::keyArrived()
{
    if (std::exchange(m_keyArrived, true))
        return;
    if (m_listReadWithoutKey) {
        // Read before the key was there: the passwords read again now.
        // The same file again: the picked entry keeps its place in the list.
        const QString path = DataFilePath(QLatin1String(kServersFile));
        // load makes row 0 current, so the pick is saved first. With row 2 picked, the refill
        // shows row 0, then setCurrentIndex(2) emits currentChanged and showCurrentRecord moves
        // the box back to row 2. A pick of -1, from an empty list, is ignored.
        const int picked = m_servers.currentIndex();
        const ServerListResult result = m_servers.load(path);
        m_lostPasswordNotice = result.ok() ? result.lostPasswordMessage() : QString();
        if (m_shownOnce) {
            refillServerBox();
            m_servers.setCurrentIndex(picked);
        }
    }
    // The notice is emptied as it is passed on, so it is shown once. Before the first show the
    // window is not visible and cannot serve as the parent.
    if (!m_lostPasswordNotice.isEmpty())
        Dialogs::instance().message(isVisible() ? this : nullptr,
                                    std::exchange(m_lostPasswordNotice, QString()),
                                    Dialogs::Icon::Warning);
    openGateIfReady();
}

// Ends the wait for the start-up check; later calls are ignored. completed does not decide whether
// the gate opens, only whether the buttons are then matched to the stored passwords.
void TConnectForm::startupCheckDone(bool completed)
{
    if (std::exchange(m_updateDone, true))
        return;
    m_updateCompleted = completed;
    openGateIfReady();
}

// Names what is still awaited, in the label and in the buttons' tooltips: with both outstanding,
// "the password key from the credential store and the update check". The manage link depends on
// the key alone, so it can be enabled while the update check is still running.
void TConnectForm::showWaiting()
{
    QStringList waits;
    if (!m_keyArrived)
        waits.append(QStringLiteral("the password key from the credential store"));
    if (!m_updateDone)
        waits.append(QStringLiteral("the update check"));
    const QString text =
        QStringLiteral("Please wait for %1.").arg(waits.join(QStringLiteral(" and ")));
    m_waitLabel->setText(text);
    m_waitLabel->setVisible(!m_gateOpen);
    for (QPushButton* b : {m_modConnBtn, m_rconConnBtn}) {
        b->setEnabled(false);
        b->setToolTip(text);
    }
    m_mngSvrsLabel->setEnabled(m_keyArrived);
}

// Opens once and is not shut again. While a condition is still open, a call only refreshes the
// waiting text, so that a wait which has ended drops out of it.
void TConnectForm::openGateIfReady()
{
    if (m_gateOpen || !m_shownOnce || !m_keyArrived || !m_updateDone) {
        if (!m_gateOpen && m_svrsCB)
            showWaiting();
        return;
    }
    m_gateOpen = true;
    m_waitLabel->hide();
    m_mngSvrsLabel->setEnabled(true);
    for (QPushButton* b : {m_modConnBtn, m_rconConnBtn}) {
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    // A failed check or folder removal leaves both buttons as they were at
    // creation: enabled until a server is picked.
    if (m_updateCompleted)
        setConnectButtonsFromPasswords();
}

// The load has usually made row 0 current already, in which case setCurrentIndex emits nothing.
// That is why the fields are filled by a direct call.
void TConnectForm::refillServerBox()
{
    if (!m_servers.isEmpty()) {
        m_servers.setCurrentIndex(0);
        m_svrsCB->setCurrentIndex(0);
    }
    showCurrentRecord();
}

// Runs on every currentChanged and also by direct call. An empty list gives an empty record, which
// blanks the fields.
void TConnectForm::showCurrentRecord()
{
    const ServerRecord r = m_servers.current();
    m_ipEdit->setText(QString::fromLatin1(r.IP));
    m_portEdit->setText(QString::fromLatin1(r.Port));
    // The password fields only show that a password is stored: nothing
    // reads a password (or its length) from them.
    m_modPassEdit->showStored(!r.ModPass.isEmpty());
    m_rconPassEdit->showStored(!r.RconPass.isEmpty());
    // Brings the box to the list's row when the change came from elsewhere. A row the box does not
    // have yet is left alone.
    if (m_servers.currentIndex() >= 0 && m_svrsCB->currentIndex() != m_servers.currentIndex() &&
        m_servers.currentIndex() < m_svrsCB->count())
        m_svrsCB->setCurrentIndex(m_servers.currentIndex());
}

void TConnectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window that was hidden and comes back keeps its pick and its open gate, since FormShow is
    // run on the first show only.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TConnectForm::FormShow()
{
    refillServerBox();
    // A failed removal skips the update check but still ends the wait, so the gate can open with
    // both buttons enabled.
    if (!removeLeftoverInstaller()) {
        startupCheckDone(false);
        return;
    }
    // The start-up update check answers later; the buttons wait for it.
    if (isSignalConnected(QMetaMethod::fromSignal(&TConnectForm::startupCheckRequested))) {
        // Whoever handles this signal has to call startupCheckDone, or the connect buttons stay
        // disabled. With no listener the check counts as completed at once.
        emit startupCheckRequested();
        return;
    }
    startupCheckDone(true);
}

bool TConnectForm::removeLeftoverInstaller()
{
    const QString installer = LeftoverInstallerPath();
    if (!QFile::exists(installer))
        return true;
    // The result needs no look of its own: rmdir removes empty folders only, so an installer that
    // could not be deleted makes the next step fail and be reported.
    QFile::remove(installer);
    QDir dir(ProgramFolder());
    if (!dir.rmdir(QStringLiteral("Temp"))) {
        Dialogs::instance().error(
            this,
            QStringLiteral("Unable to remove the folder %1: it is not empty or cannot be removed.")
                .arg(QDir::toNativeSeparators(ProgramFolder() + QStringLiteral("/Temp"))));
        return false;
    }
    return true;
}

// Only ever disables, so it relies on openGateIfReady having enabled both buttons just before.
// SvrsCBChange sets them both ways.
void TConnectForm::setConnectButtonsFromPasswords()
{
    const ServerRecord r = m_servers.current();
    if (r.ModPass.isEmpty())
        m_modConnBtn->setEnabled(false);
    if (r.RconPass.isEmpty())
        m_rconConnBtn->setEnabled(false);
}

void TConnectForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes both when the window gains and when it loses activation; only the gain
    // counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Runs on each activation and does nothing once a server file exists. Without a listener for
// firstServerNeeded the window stays, as hiding it would leave nothing in its place.
void TConnectForm::FormActivate()
{
    if (QFile::exists(DataFilePath(QLatin1String(kServersFile))))
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&TConnectForm::firstServerNeeded)))
        return;
    // Started before the signal, because a handler that opens a modal window returns late. The
    // timer can then fire inside that window's event loop and hide this one after 100 ms.
    m_hideTimer.start();
    emit firstServerNeeded();
}

void TConnectForm::HideTimerTimer()
{
    hide();
    m_hideTimer.stop();
}

void TConnectForm::SvrsCBChange(int index)
{
    // The entry's position picks the record: names may repeat.
    m_servers.setCurrentIndex(index);
    // Called directly because picking the same row again emits no currentChanged. After a refused
    // address this puts the record's address back over the error text, and setIpFieldNormal takes
    // the red away.
    showCurrentRecord();
    setIpFieldNormal();
    // Before the gate opens a pick changes the fields alone; the buttons are matched to the record
    // when the gate opens.
    if (!m_gateOpen)
        return;
    const ServerRecord r = m_servers.current();
    m_modConnBtn->setEnabled(!r.ModPass.isEmpty());
    m_rconConnBtn->setEnabled(!r.RconPass.isEmpty());
}

void TConnectForm::setIpFieldNormal()
{
    QPalette palette = m_ipEdit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_ipEdit->setPalette(palette);
}

void TConnectForm::MngSvrs_LabelClick()
{
    // The list window shows and saves passwords: it waits for the key. The
    // link looks disabled meanwhile.
    if (!m_keyArrived)
        return;
    emit manageServersRequested();
}

// The passwords stay those of the record, as the password fields hold nothing but marks.
void TConnectForm::connectInMode(ConnectionMode mode)
{
    // The server box's row is the list's current record, at the address and
    // port of the fields.
    ServerRecord server = m_servers.current();
    server.IP = m_ipEdit->text().toLatin1();
    server.Port = m_portEdit->text().toLatin1();
    connectTo(mode, server);
}

// Connects to a record given by the caller instead of the picked one, under the same gate and
// address check.
void TConnectForm::connectToServer(ConnectionMode mode, const ServerRecord& server)
{
    connectTo(mode, server);
}

void TConnectForm::connectTo(ConnectionMode mode, const ServerRecord& server)
{
    if (!m_gateOpen)
        return;
    // The refusal is written into the address field itself, white on red, and the window stays
    // open with nothing emitted.
    if (!IsValidIPv4(server.IP)) {
        QPalette palette = m_ipEdit->palette();
        palette.setColor(QPalette::Base, QColor(244, 70, 70));
        palette.setColor(QPalette::Text, Qt::white);
        m_ipEdit->setPalette(palette);
        m_ipEdit->setText(QStringLiteral("Invalid IP address, please revise."));
        return;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&TConnectForm::connectRequested)))
        return;
    // connectRequested goes out first, so its directly connected handlers have run before
    // connectedInMode tells which mode was used.
    emit connectRequested(mode, server);
    emit connectedInMode(mode);
    // Hidden and not closed: close() would reach closeEvent and quit the program.
    hide();
}

// QDialog's own handler is not called. It would go through reject, which does nothing here, and
// then ignore the close because the window is still visible.
void TConnectForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    QCoreApplication::quit();
}

void TConnectForm::reject()
{
    // Esc does not close the program.
}

} // namespace ot::ui
