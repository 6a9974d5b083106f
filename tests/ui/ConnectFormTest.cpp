// SPDX-License-Identifier: GPL-3.0-or-later
// The connect window, offscreen, driven by its object names.
#include "UiFixture.h"

#include "ui/common/ElidedLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

class ConnectFormTest : public UiFixture
{
protected:
    // Sets the entry and then emits activated by hand, because QComboBox sends that signal for a
    // user's choice and not for setCurrentIndex(). The emit goes out even when index is already
    // the current one, which InvalidAddressIsMarkedUntilAServerIsPicked needs for its pick(0).
    void pick(int index)
    {
        auto* box = connectChild<QComboBox>("SvrsCB");
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Both helpers look the button up on each call, so no pointer outlives a window that was
    // rebuilt.
    bool modEnabled() const { return connectChild<QPushButton>("Mod_Conn_Btn")->isEnabled(); }
    bool rconEnabled() const { return connectChild<QPushButton>("Rcon_Conn_Btn")->isEnabled(); }
};

// Takes one table away per round, tries to create the windows, and puts the table back before the
// next round, so each message is due to a single missing file.
TEST_F(ConnectFormTest, MissingRequiredFileEndsTheProgram)
{
    for (const char* table : {"RconCmds.db", "ModCmds.db", "VoteTypes.db", "GearTypes.db"}) {
        const QString path = dataPath() + QLatin1Char('/') + QLatin1String(table);
        const QString kept = path + QStringLiteral(".kept");
        // Moved aside rather than deleted, so that the last step of the round can restore it.
        ASSERT_TRUE(QFile::rename(path, kept));
        // Drops the message of the round before, so the count of 1 below belongs to this table.
        m_dialogs.shown.clear();
        createWindows(false);
        EXPECT_FALSE(m_connect->createdOk()) << table;
        // An ASSERT, since the checks after it index shown[0].
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_EQ(
            m_dialogs.shown[0].text,
            QStringLiteral(
                "Application execution has stoppped because one or more required files\n"
                "are missing. Please reinstall the application to restore the missing files."));
        EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Ostrel Tarvex"));
        EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::None);
        // With a failed connect window there is no main window at all, not merely a hidden one.
        EXPECT_EQ(m_main, nullptr);
        // The failed window goes before the file returns, so the next round starts without one.
        m_connect.reset();
        ASSERT_TRUE(QFile::rename(kept, path));
    }
}

TEST_F(ConnectFormTest, ConnectButtonsFollowTheShownPasswords)
{
    // The fields are name, address, port, moderator password and rcon password; an empty password
    // is what turns its button off.
    writeServers({{"Both", "127.0.0.1", "27960", "mp", "rp"},
                  {"RconOnly", "127.0.0.1", "27961", "", "rp"},
                  {"ModOnly", "127.0.0.1", "27962", "mp", ""}});
    // Nothing is picked before the first checks: the window opens with entry 0 shown and the
    // buttons already set for it.
    createWindows();
    EXPECT_EQ(connectChild<QComboBox>("SvrsCB")->count(), 3);
    EXPECT_EQ(connectChild<QLineEdit>("SvrIP_Edit")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connectChild<QLineEdit>("SvrModPass_Edit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(modEnabled());
    EXPECT_TRUE(rconEnabled());
    // Entry 1 has no moderator password, so Mod_Conn_Btn goes off while Rcon_Conn_Btn stays on.
    pick(1);
    EXPECT_FALSE(modEnabled());
    EXPECT_TRUE(rconEnabled());
    EXPECT_EQ(connectChild<QLineEdit>("SvrPort_Edit")->text(), QStringLiteral("27961"));
    pick(2);
    EXPECT_TRUE(modEnabled());
    EXPECT_FALSE(rconEnabled());
    // Going back to the first entry shows that a disabled button comes on again.
    pick(0);
    EXPECT_TRUE(modEnabled() && rconEnabled());
}

TEST_F(ConnectFormTest, EmptyServerListDisablesBothButtons)
{
    writeServers({});
    createWindows();
    EXPECT_EQ(connectChild<QComboBox>("SvrsCB")->count(), 0);
    EXPECT_FALSE(modEnabled());
    EXPECT_FALSE(rconEnabled());
    // An empty list is a normal state: both buttons are off, but no message is shown.
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// The error text and colours are written into the address edit itself, so picking an entry has to
// restore both the stored text and the normal background.
TEST_F(ConnectFormTest, InvalidAddressIsMarkedUntilAServerIsPicked)
{
    // One bad address for each button: the first carries a port inside the address, the second has
    // 999, above the 255 an octet can hold.
    writeServers(
        {{"Bad", "1.2.3.4:27960", "27960", "mp", "rp"}, {"Other", "999.1.1.1", "1", "m", "r"}});
    createWindows();
    auto* ip = connectChild<QLineEdit>("SvrIP_Edit");
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    EXPECT_EQ(ip->text(), QStringLiteral("Invalid IP address, please revise."));
    EXPECT_EQ(ip->palette().color(QPalette::Base), QColor(244, 70, 70));
    EXPECT_EQ(ip->palette().color(QPalette::Text), QColor(Qt::white));
    // The refused click leaves the user in the connect window; the main window exists but stays
    // hidden.
    EXPECT_TRUE(m_connect->isVisible());
    EXPECT_FALSE(m_main->isVisible());
    // Entry 0 is current already, so the activated signal alone must bring back the stored
    // address, bad as it is, and the white background.
    pick(0);
    EXPECT_EQ(ip->text(), QStringLiteral("1.2.3.4:27960"));
    EXPECT_EQ(ip->palette().color(QPalette::Base), QColor(Qt::white));
    // The other entry with the other button: the moderator path refuses a bad address just as the
    // rcon path does.
    pick(1);
    QTest::mouseClick(connectChild<QPushButton>("Mod_Conn_Btn"), Qt::LeftButton);
    EXPECT_EQ(ip->text(), QStringLiteral("Invalid IP address, please revise."));
    EXPECT_FALSE(m_main->isVisible());
}

// Two servers with one name: each window follows the entry picked, by its
// place in the list, for the address, the port and the password alike.
TEST_F(ConnectFormTest, DuplicateNamesFollowThePickedEntry)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    // Different passwords make each command packet show which entry it was built from.
    first.rconPassword = "first-pw";
    second.rconPassword = "second-pw";
    // Name and address are equal in both entries, so just the port and the password tell them
    // apart.
    writeServers({{"Dup", "127.0.0.1", first.portText(), "", "first-pw"},
                  {"Dup", "127.0.0.1", second.portText(), "", "second-pw"}});
    createWindows();
    // The second entry is the telling one: a lookup by name would stop at the first.
    pick(1);
    EXPECT_EQ(connectChild<QLineEdit>("SvrPort_Edit")->text(),
              QString::fromLatin1(second.portText()));
    EXPECT_EQ(connectChild<QComboBox>("SvrsCB")->currentIndex(), 1);
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(second.portText()));
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentIndex(), 1);
    // Commands start once the main window's poll timer runs, that is, after the connection has
    // been taken up.
    ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));

    // A command goes to the picked server with its own password.
    const auto sendAndWait = [&](sim::SimServer& to, const QByteArray& expected) {
        // Both records are emptied, because a "say hi" left from an earlier call would end the
        // wait below too soon.
        first.clearReceived();
        second.clearReceived();
        // Send is disabled while an answer is still coming in, so a click made before the window
        // is idle would be lost.
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
        Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("say hi"));
        QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
        // Looks for the command by its ending, since status polls may land in the same record, and
        // then waits until its exchange has ended too.
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& p : to.received())
                if (p.data.endsWith("say hi"))
                    return Watched(*m_main).isIdle();
            return false;
        }));
        // Reads the records of both servers, so a packet with the wrong password fails the test
        // wherever it landed.
        for (sim::SimServer* s : {&first, &second}) {
            for (const auto& p : s->received()) {
                if (p.data.endsWith("say hi")) {
                    // Skips the four 0xFF bytes in front of the command, which leaves for example
                    // "rcon second-pw say hi".
                    EXPECT_EQ(p.data.mid(4), expected) << (s == &first ? "first" : "second");
                }
            }
        }
    };
    sendAndWait(second, "rcon second-pw say hi");

    // The main window's server box: each entry of the name reaches its own.
    for (const int index : {0, 1}) {
        // Server 1 is connected at this point, so round 0 is a real change to the first entry and
        // round 1 a change back. The button click after the pick makes the connection.
        Control<QComboBox>(*m_main, "SvrsCB2")->setCurrentIndex(index);
        emit Control<QComboBox>(*m_main, "SvrsCB2")->activated(index);
        QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
        // The servers were written to the list in this order, so the index names the server that
        // must get the command.
        sim::SimServer& to = index == 0 ? first : second;
        EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
                  QString::fromLatin1(to.portText()))
            << index;
        sendAndWait(to, index == 0 ? "rcon first-pw say hi" : "rcon second-pw say hi");
    }
}

// Runs the same hand-over from the connect window once per button and compares what the main
// window shows with the row of that mode.
TEST_F(ConnectFormTest, HandOverInBothModes)
{
    struct Case
    {
        // Object name of the connect button to click.
        const char* button;
        QString mode;
        QString caption;
        QString group;
        // Command table of the mode, looked up under dataPath().
        QByteArray file;
        // Whether Extended_Label and BanUser_Btn are visible, which holds in Rcon mode but not in
        // moderator mode.
        bool details;
    };
    const Case cases[] = {
        {"Rcon_Conn_Btn", QStringLiteral("/rcon"),
         QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)"), QStringLiteral("Rcon Control Panel"),
         "RconCmds.db", true},
        {"Mod_Conn_Btn", QStringLiteral("/mod"),
         QStringLiteral("Ostrel Tarvex - Main (Moderator Mode)"),
         QStringLiteral("Mod Control Panel"), "ModCmds.db", false},
    };
    for (const Case& c : cases) {
        sim::SimServer& server = startServer();
        // Both passwords are set, so both buttons are enabled and the mode depends on the click
        // alone.
        writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
        createWindows();
        QTest::mouseClick(connectChild<QPushButton>(c.button), Qt::LeftButton);
        EXPECT_TRUE(m_main->isVisible());
        EXPECT_FALSE(m_connect->isVisible());
        EXPECT_EQ(Part<ui::CommandPanel>(*m_main).modeText(), c.mode);
        EXPECT_EQ(m_main->windowTitle(), c.caption);
        EXPECT_EQ(Control<QGroupBox>(*m_main, "Rcon_Mod_GB")->title(), c.group);
        EXPECT_EQ(Control<QLabel>(*m_main, "Extended_Label")->isVisible(), c.details);
        EXPECT_EQ(Control<QPushButton>(*m_main, "BanUser_Btn")->isVisible(), c.details);
        EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Sim"));
        EXPECT_EQ(Control<QLabel>(*m_main, "IPValue_Label")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
                  QString::fromLatin1(server.portText()));
        // The mode's own command list fills the command box.
        const auto commands =
            ReadCommandList(dataPath() + QLatin1Char('/') + QLatin1String(c.file));
        // The expected number is read from the table file itself, so a change to the shipped
        // commands does not break the test.
        EXPECT_EQ(Control<QComboBox>(*m_main, "rcon_mod_CB")->count(), commands.commands.size())
            << c.file.constData();
        ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));
        // Both windows are dropped, so the next round builds a new pair and inherits nothing from
        // the other mode.
        m_main.reset();
        m_connect.reset();
    }
}

} // namespace
