// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/app/WindowSet.h"
#include "ui/common/Dialogs.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace ot::ui {
class TMainForm;
class TOverviewForm;
} // namespace ot::ui

namespace ot::bench {

// The dialogs of a benchmark: none is expected, and offscreen nobody could
// answer one. The first box that would open is reported on stderr and ends
// every event loop, so the benchmark stops instead of waiting for a click.
class RefusedDialogs final : public ui::Dialogs
{
public:
    RefusedDialogs() { setInstance(this); }
    ~RefusedDialogs() override { setInstance(nullptr); }
    RefusedDialogs(const RefusedDialogs&) = delete;
    RefusedDialogs& operator=(const RefusedDialogs&) = delete;

    bool refused() const { return m_refused; }

    void message(QWidget*, const QString& text, Icon, const QString& caption) override;
    bool question(QWidget*, const QString& caption, const QString& text, Icon) override;
    std::optional<QString> input(QWidget*, const QString& caption, const QString& prompt,
                                 const QString&, bool) override;
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override;
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override;
    QString folderName(QWidget*, const QString& caption, const QString&) override;
    std::optional<QColor> color(QWidget*, const QColor&) override;

private:
    void refuse(const char* kind, const QString& caption, const QString& text);
    bool m_refused = false;
};

// The connect and main windows as the program creates them, over a program
// folder of their own in a temporary directory: the shipped tables and a
// list of one server on 127.0.0.1 with the simulated server's passwords. The
// password key lives in a temporary folder too: a benchmark never touches the
// user's credential store, key file or settings.
class BenchWindows final
{
public:
    BenchWindows(const QByteArray& serverName, const QByteArray& port, int receiveTimeoutMs);
    ~BenchWindows();
    BenchWindows(const BenchWindows&) = delete;
    BenchWindows& operator=(const BenchWindows&) = delete;

    // Shows the connect window and, as a user would, waits until its
    // start-up gate has opened (the password key is there and the start-up
    // check is over, so Rcon Connect is enabled), then clicks Rcon Connect.
    // False, with the reason on stderr, when the gate stays closed for
    // `gateMs`, a box opened or the main window did not take over.
    bool connectInRcon(int gateMs = 30000);

    // Clicks the main window's button of that object name; false (with a
    // message) when there is none or it is disabled.
    bool click(const char* objectName);

    // Runs the event loop for `ms`; false once a refused box has stopped the
    // benchmark.
    bool run(int ms);
    bool stopped() const { return m_dialogs.refused(); }

    ui::TMainForm& main() { return *m_windows.mainForm; }
    // The servers overview as the window set makes and connects it: its
    // polls go to the player history as the program's do.
    ui::TOverviewForm& overview();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_keyDir;
    RefusedDialogs m_dialogs;
    ui::WindowSet m_windows;
};

} // namespace ot::bench
