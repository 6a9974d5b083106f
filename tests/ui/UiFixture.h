// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ModelChecks.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include "Controls.h"
#include "SimServer.h"
#include "platform/CredentialStore.h"
#include "platform/SoundPlayer.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "ui/app/WindowSet.h"
#include "ui/common/AppContext.h"
#include "ui/common/PasswordEdit.h"
#include "ui/connect/TConnectForm.h"
#include "ui/main/TMainForm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace ot::test {

// What a field that shows a stored password holds: marks, never the password.
inline const QString kStoredPasswordMarks = QStringLiteral("********");

// A tool tip as Qt shows it: one that looks like markup is read as rich text.
inline QString ShownToolTip(const QVariant& tip)
{
    const QString text = tip.toString();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A credential store that can't be reached: the password key then lives in
// a key file under the test's own configuration folder, never the user's.
class NoCredentialStore final : public CredentialStore
{
public:
    ReadResult readKey(const QString&) override
    {
        return {Status::Unavailable, {}, QStringLiteral("no store in tests")};
    }
    QString writeKey(const QString&, const QByteArray&) override
    {
        return QStringLiteral("no store in tests");
    }
    QString displayName() const override { return QStringLiteral("no store"); }
};

// A program folder in a temporary directory with the shipped tables, a server
// list written by the test, the windows created as the program creates them,
// and a dialog script.
class UiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(dataPath());
        for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OT_SOURCE_DATA "/") + QLatin1String(table),
                                    dataPath() + QLatin1Char('/') + QLatin1String(table)));
        SetProgramFolder(m_dir.path());
        // The password key is never the user's own: a key file of the test's,
        // made as by an earlier run (its one notice said then).
        ASSERT_TRUE(m_keyDir.isValid());
        PasswordProtection::setCredentialStore(std::make_unique<NoCredentialStore>());
        PasswordProtection::setConfigFolder(m_keyDir.path());
        ASSERT_TRUE(PasswordProtection::ensureKey());
        PasswordProtection::takeNotice();
        ui::App() = ui::AppContext{};
        ui::App().settings.receiveTimeoutMs = 300;
        // Window tests count the packets they cause: the slot list is asked
        // for only where a test turns it on.
        ui::App().settings.playerSlots = false;
    }

    void TearDown() override
    {
        // A sound started by a window is read on a thread of the sound
        // system: let it finish before the windows and the program go.
        EXPECT_TRUE(WaitUntil([] { return !SoundIsLoading(); }));
        m_main.reset();
        m_connect.reset();
        ui::App() = ui::AppContext{};
        SetProgramFolder(QString());
        PasswordProtection::setConfigFolder(QString());
        PasswordProtection::setCredentialStore(nullptr);
    }

    QString dataPath() const { return m_dir.path() + QStringLiteral("/data"); }

    // Writes data/servers.db with plain passwords (read as they are).
    void writeServers(const QList<QByteArrayList>& rows)
    {
        QByteArray text = "ServerName,IP,Port,ModPass,RconPass\r\n";
        for (const QByteArrayList& r : rows)
            text += r.join(',') + "\r\n";
        QFile f(dataPath() + QStringLiteral("/servers.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Creates the connect and main windows as the program does and shows the
    // connect window.
    void createWindows(bool show = true)
    {
        if (!m_windows.createConnectForm()->createdOk())
            return;
        m_windows.createMainForm();
        // The stored servers' model, which every server box shows.
        CheckModel(&ui::App().servers);
        if (show)
            m_connect->show();
    }

    // Starts a simulated server and returns it.
    sim::SimServer& startServer()
    {
        m_servers.push_back(std::make_unique<sim::SimServer>());
        EXPECT_TRUE(m_servers.back()->start());
        return *m_servers.back();
    }

    template <typename T> T* connectChild(const char* name) const
    {
        return m_connect->findChild<T*>(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_keyDir;
    ScriptedDialogs m_dialogs;
    std::vector<std::unique_ptr<sim::SimServer>> m_servers;
    // The windows, built and wired as the program does; the names below are
    // the set's own windows.
    ui::WindowSet m_windows;
    std::unique_ptr<ui::TConnectForm>& m_connect = m_windows.connectForm;
    std::unique_ptr<ui::TMainForm>& m_main = m_windows.mainForm;
};

} // namespace ot::test
