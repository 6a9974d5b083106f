// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UiFixture.h"

#include "ui/dialogs/TCmdsDialog.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace ot::test {

// The main window connected to one simulated server, in either mode, with the
// force-team and ban dialog created as the program creates it.
class ConnectedFixture : public UiFixture
{
protected:
    void TearDown() override
    {
        m_cmds.reset();
        UiFixture::TearDown();
    }

    // Starts the server (players Alpha Beta and X unless the test set others
    // before) and connects to it with the connect window's button.
    void connectIn(const char* button = "Rcon_Conn_Btn")
    {
        if (!m_server) {
            m_server = &startServer();
            m_server->players = {{5, 40, "Alpha Beta"}, {2, 60, "X"}};
        }
        writeServers({{"Sim", m_serverIp, m_server->portText(), "modpass", "secret"}});
        createWindows();
        ASSERT_TRUE(m_main);
        m_windows.createCmdsDialog();
        QTest::mouseClick(connectChild<QPushButton>(button), Qt::LeftButton);
        ASSERT_TRUE(m_main->isVisible());
        ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    }

    void connectInMode(bool rcon) { connectIn(rcon ? "Rcon_Conn_Btn" : "Mod_Conn_Btn"); }

    // Every command packet the server got, without the four 0xFF bytes.
    QByteArrayList commands() const
    {
        QByteArrayList out;
        for (const auto& p : m_server->received())
            if (!p.data.endsWith("getstatus"))
                out.append(p.data.mid(4));
        return out;
    }

    // Waits until the server has `count` commands and their exchanges ended.
    ::testing::AssertionResult waitForCommands(qsizetype count)
    {
        if (!WaitUntil([&] { return commands().size() >= count && Watched(*m_main).isIdle(); }))
            return ::testing::AssertionFailure() << "got " << commands().size() << " commands";
        return ::testing::AssertionSuccess();
    }

    // Lets a send that should not happen have its chance.
    void settle()
    {
        RunFor(150);
        WaitUntil([&] { return Watched(*m_main).isIdle(); });
    }

    void typeAndSend(const QString& text)
    {
        Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(text);
        QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    }

    void writeSettings(const QByteArray& text)
    {
        QFile f(m_dir.path() + QStringLiteral("/settings.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    sim::SimServer* m_server = nullptr;
    QByteArray m_serverIp = "127.0.0.1"; // the stored address of m_server
    std::unique_ptr<ui::TCmdsDialog>& m_cmds = m_windows.cmdsDialog;
};

} // namespace ot::test
