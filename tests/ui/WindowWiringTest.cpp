// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on their own and as ui/app wires them: each says what happened
// by its own signals, and every server box is a view of the run's one server
// list, picked by row.
#include "WindowsFixture.h"

#include "ui/about/TAboutForm.h"
#include "ui/common/AppContext.h"
#include "ui/common/ElidedLabel.h"
#include "ui/settings/TSettingsForm.h"
#include "ui/settings/TimeoutSpinBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

class WindowWiringTest : public WindowsFixture
{
protected:
    void pickInConnectBox(int row)
    {
        auto* box = connectChild<QComboBox>("SvrsCB");
        box->setCurrentIndex(row);
        emit box->activated(row);
    }
};

// Two servers share a name: the row picked, never the name, decides which
// one connects, in the connect window's box as in the main window's.
TEST_F(WindowWiringTest, EveryServerBoxShowsTheOneListAndPicksByRow)
{
    writeServers({{"Twin", "127.0.0.1", "27961", "m1", "r1"},
                  {"Twin", "127.0.0.2", "27962", "m2", "r2"},
                  {"Other", "127.0.0.3", "27963", "m3", "r3"}});
    createAllWindows();
    ASSERT_TRUE(m_connect->createdOk());
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));

    auto* connectBox = connectChild<QComboBox>("SvrsCB");
    EXPECT_EQ(connectBox->model(), &ui::App().servers);
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->model(), &ui::App().servers);
    EXPECT_EQ(connectBox->count(), 3);

    pickInConnectBox(1);
    EXPECT_EQ(connectChild<QLineEdit>("SvrIP_Edit")->text(), QStringLiteral("127.0.0.2"));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    EXPECT_FALSE(m_connect->isVisible());
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Twin"));
    EXPECT_EQ(Control<QLabel>(*m_main, "IPValue_Label")->text(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(), QStringLiteral("27962"));
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentIndex(), 1);

    // The main window's box moves the one current record.
    Control<QComboBox>(*m_main, "SvrsCB2")->setCurrentIndex(0);
    emit Control<QComboBox>(*m_main, "SvrsCB2")->activated(0);
    EXPECT_EQ(ui::App().servers.currentIndex(), 0);
    EXPECT_EQ(Control<QLineEdit>(*m_main, "SvrIP_Edit2")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ui::App().servers.current().RconPass, "r1");
}

// A window needs no other to do its work: it only says what happened, and
// nothing happens where nobody listens.
TEST_F(WindowWiringTest, WindowsAloneSayWhatHappenedBySignals)
{
    writeServers({{"Alpha", "127.0.0.1", "27960", "m", "r"}});
    ASSERT_TRUE(m_windows.createConnectForm()->createdOk());
    m_connect->show();
    // No update window: the start-up check counts as done; no main window:
    // Connect leaves the connect window as it is.
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    EXPECT_TRUE(m_connect->isVisible()) << "nobody takes the connection";

    ui::TSettingsForm settings;
    QSignalSpy timeout(&settings, &ui::TSettingsForm::readTimeoutChanged);
    settings.Timeout_SpinEdit->setValue(settings.Timeout_SpinEdit->value() + 100);
    ASSERT_EQ(timeout.count(), 1);
    EXPECT_EQ(timeout[0][0].toInt(), ui::App().settings.receiveTimeoutMs);

    ui::TAboutForm about;
    QSignalSpy ok(&about, &ui::TAboutForm::okClicked);
    about.About2Click();
    QTest::mouseClick(about.OkBtn, Qt::LeftButton);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_FALSE(about.isVisible());
}

// The list window's Close reads the file again into the one list: both
// boxes follow without being filled by anyone.
TEST_F(WindowWiringTest, ReloadedListReachesEveryBox)
{
    writeServers({{"Alpha", "127.0.0.1", "27960", "m", "r"}});
    createAllWindows();
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    writeServers(
        {{"Alpha", "127.0.0.1", "27960", "m", "r"}, {"Beta", "127.0.0.2", "27961", "m2", "r2"}});
    QSignalSpy reloaded(m_list.get(), &ui::TListForm::serverListReloaded);
    m_list->openServersPage();
    QTest::mouseClick(m_list->ListForm_CloseBtn1, Qt::LeftButton);
    EXPECT_EQ(reloaded.count(), 1);
    for (QComboBox* box :
         {connectChild<QComboBox>("SvrsCB"), Control<QComboBox>(*m_main, "SvrsCB2")}) {
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(1), QStringLiteral("Beta"));
        EXPECT_EQ(box->currentIndex(), 0);
    }
}

} // namespace
