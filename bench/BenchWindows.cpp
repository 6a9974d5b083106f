// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchWindows.h"

#include "platform/CredentialStore.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/connect/TConnectForm.h"
#include "ui/main/TMainForm.h"
#include "ui/overview/TOverviewForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace ot::bench {

namespace {

// A credential store that cannot be reached: the password key then lives in
// a key file under the benchmark's own temporary folder.
class UnreachableStore final : public CredentialStore
{
public:
    ReadResult readKey(const QString&) override
    {
        return {Status::Unavailable, {}, QStringLiteral("no credential store in benchmarks")};
    }
    QString writeKey(const QString&, const QByteArray&) override
    {
        return QStringLiteral("no credential store in benchmarks");
    }
    QString displayName() const override { return QStringLiteral("no store"); }
};

} // namespace

// The dialog overrides all come through here and then return what a cancelled box would give, so
// the calling window code unwinds without acting.
void RefusedDialogs::refuse(const char* kind, const QString& caption, const QString& text)
{
    std::fprintf(stderr,
                 "benchmark stopped: the windows opened a %s that nobody can answer offscreen\n"
                 "  caption: %s\n  text: %s\n",
                 kind, qPrintable(caption), qPrintable(text));
    // Nothing resets this flag: after one refused box, stopped() stays true and run() no longer
    // starts a loop.
    m_refused = true;
    // Ends the event loop that runs now and makes every later one return at
    // once, so the benchmark reaches its own check and fails.
    QCoreApplication::exit(2);
}

void RefusedDialogs::message(QWidget*, const QString& text, Icon, const QString& caption)
{
    refuse("message box", caption, text);
}

bool RefusedDialogs::question(QWidget*, const QString& caption, const QString& text, Icon)
{
    refuse("question", caption, text);
    return false;
}

std::optional<QString> RefusedDialogs::input(QWidget*, const QString& caption,
                                             const QString& prompt, const QString&, bool)
{
    refuse("prompt", caption, prompt);
    return std::nullopt;
}

QString RefusedDialogs::openFileName(QWidget*, const QString& caption, const QString&,
                                     const QString&)
{
    refuse("file dialog", caption, {});
    return {};
}

QString RefusedDialogs::saveFileName(QWidget*, const QString& caption, const QString&,
                                     const QString&)
{
    refuse("file dialog", caption, {});
    return {};
}

QString RefusedDialogs::folderName(QWidget*, const QString& caption, const QString&)
{
    refuse("folder dialog", caption, {});
    return {};
}

std::optional<QColor> RefusedDialogs::color(QWidget*, const QColor&)
{
    refuse("colour dialog", {}, {});
    return std::nullopt;
}

// The order matters: the folder is filled and the program folder, credential store, key folder and
// receive timeout are set before any window exists. m_dialogs is declared before m_windows, so a
// box opened while a window is being created is already refused.
BenchWindows::BenchWindows(const QByteArray& serverName, const QByteArray& port,
                           int receiveTimeoutMs)
{
    // By default, closing the last visible window quits the application, which would end the loops
    // of run() although no box was refused.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
        QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                    data + QLatin1Char('/') + QLatin1String(table));
    // The values are written unquoted, so a comma or line break in `serverName` would shift the
    // columns. With port 27960, the third field of the single row is 27960.
    QFile servers(data + QStringLiteral("/servers.db"));
    if (servers.open(QIODevice::WriteOnly))
        servers.write("ServerName,IP,Port,ModPass,RconPass\r\n" + serverName + ",127.0.0.1," +
                      port + ",modpass,secret\r\n");
    // Closing flushes the row to disk before the connect window is created.
    servers.close();
    SetProgramFolder(m_dir.path());
    PasswordProtection::setCredentialStore(std::make_unique<UnreachableStore>());
    PasswordProtection::setConfigFolder(m_keyDir.path());
    ui::App().settings.receiveTimeoutMs = receiveTimeoutMs;
    // As the program runs: the player history open, every poll recorded.
    ui::App().openPlayerHistory(m_dir.path());
    // If the connect window fails, mainForm is never created; connectInRcon() tests for that
    // before main() dereferences it.
    if (m_windows.createConnectForm()->createdOk())
        m_windows.createMainForm();
}

BenchWindows::~BenchWindows()
{
    // Members are destroyed only after this body, so the windows are taken down explicitly while
    // the folders and the store they were created with are still set.
    m_windows.destroyAll();
    SetProgramFolder(QString());
    PasswordProtection::setConfigFolder(QString());
    PasswordProtection::setCredentialStore(nullptr);
}

ui::TOverviewForm& BenchWindows::overview()
{
    // Created on first use; later calls return the same window for as long as the set holds it.
    if (!m_windows.overviewForm)
        m_windows.createOverviewForm();
    return *m_windows.overviewForm;
}

bool BenchWindows::run(int ms)
{
    if (stopped())
        return false;
    QEventLoop loop;
    // The loop is the timer's context object, so a shot still pending when a refused box ends the
    // loop early is dropped with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Checked again because a box may have opened while the loop ran.
    return !stopped();
}

bool BenchWindows::connectInRcon(int gateMs)
{
    ui::TConnectForm& connect = *m_windows.connectForm;
    if (!connect.createdOk() || !m_windows.mainForm) {
        std::fprintf(stderr, "the connect window could not start\n");
        return false;
    }
    connect.show();
    auto* button = connect.findChild<QPushButton*>(QStringLiteral("Rcon_Conn_Btn"));
    if (!button) {
        std::fprintf(stderr, "the connect window has no Rcon_Conn_Btn\n");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // The clock is read before each 10 ms slice, so the wait can overrun slightly: at 29,995 ms of
    // 30,000 another slice still runs, and the next pass reports the timeout.
    while (connect.waitingAtStart() || !button->isEnabled()) {
        if (clock.elapsed() > gateMs) {
            const auto* wait = connect.findChild<QLabel*>(QStringLiteral("Wait_Label"));
            std::fprintf(stderr,
                         "the connect window's start-up gate stayed closed for %d ms (%s)\n",
                         gateMs, wait ? qPrintable(wait->text()) : "no wait text");
            return false;
        }
        if (!run(10))
            return false;
    }
    // click() runs directly connected slots before it returns, so the checks below need no event
    // loop in between. A refused box is tested first, as refuse() has already printed the reason.
    button->click();
    if (stopped())
        return false;
    if (!main().isVisible()) {
        std::fprintf(stderr, "Rcon Connect did not hand the server to the main window\n");
        return false;
    }
    return true;
}

// Needs the main window to exist, since main() dereferences it. A disabled button is reported
// because clicking it would silently do nothing. True means only that no box was refused; work the
// click started may still need run() to finish.
bool BenchWindows::click(const char* objectName)
{
    auto* button = main().findChild<QPushButton*>(QLatin1String(objectName));
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "the main window has no enabled %s\n", objectName);
        return false;
    }
    button->click();
    return !stopped();
}

} // namespace ot::bench
