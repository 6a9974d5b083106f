// SPDX-License-Identifier: GPL-3.0-or-later
// The force-team and ban dialog, opened from the main window's buttons and
// sending through its command box.
#include "ConnectedFixture.h"

#include "base/StringManager.h"
#include "ui/common/Accessibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

using namespace ot;
using namespace ot::test;

namespace {

// Opens the dialog's two pages from the main window's buttons, fills them in by keyboard and
// mouse, and compares the commands that reach the simulated server with the text shown in the
// dialog. connectIn() has to come before the page helpers, because the buttons and the commands
// belong to a live connection. A test that expects nothing to be sent calls settle() first, so
// that a stray command has time to arrive before the list is checked.
class CmdsDialogTest : public ConnectedFixture
{
protected:
    void openForceTeam()
    {
        QTest::mouseClick(Control<QPushButton>(*m_main, "FTeamBtn"), Qt::LeftButton);
        ASSERT_TRUE(m_cmds->isVisible());
        ASSERT_EQ(m_cmds->CmdsPageControl->currentIndex(), ui::TCmdsDialog::kForceTeamPage);
    }

    void openBan()
    {
        QTest::mouseClick(Control<QPushButton>(*m_main, "BanUser_Btn"), Qt::LeftButton);
        ASSERT_TRUE(m_cmds->isVisible());
        ASSERT_EQ(m_cmds->CmdsPageControl->currentIndex(), ui::TCmdsDialog::kBanPage);
    }

    // Real key presses after a clear, so the dialog reacts as it does to a user: the range box
    // becomes enabled with the first character.
    void typeAddress(const QString& text)
    {
        m_cmds->IPEdit->clear();
        QTest::keyClicks(m_cmds->IPEdit, text);
    }

    void tick(bool on)
    {
        // Clicks only when the state differs, since a second click would undo the first. The box
        // must be enabled: a disabled one ignores the click and the check below fails.
        if (m_cmds->RangeBan_Checkbox->isChecked() != on)
            QTest::mouseClick(m_cmds->RangeBan_Checkbox, Qt::LeftButton);
        ASSERT_EQ(m_cmds->RangeBan_Checkbox->isChecked(), on);
    }
};

TEST_F(CmdsDialogTest, ForceTeamSendsNumberAndTeamAsShown)
{
    connectIn();
    openForceTeam();
    EXPECT_TRUE(m_cmds->isModal());
    EXPECT_EQ(m_cmds->windowTitle(), QStringLiteral("Forceteam User"));
    EXPECT_EQ(m_cmds->FTInfo_Label->text(),
              QStringLiteral("Enter the player number & team you want to force the player to."));
    EXPECT_EQ(m_cmds->TeamCB->currentIndex(), -1);
    EXPECT_FALSE(m_cmds->TeamCB->isEditable());

    // Missing team, then missing number: the dialog stays and sends nothing;
    // the missing team is named.
    QTest::keyClicks(m_cmds->PlayerNum_Edit, QStringLiteral("4"));
    QTest::mouseClick(m_cmds->FTOK_Btn, Qt::LeftButton);
    EXPECT_TRUE(m_cmds->isVisible());
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages()[0].contains(QLatin1String("team")));
    // hasFocus() needs an active window, which an offscreen run may not have; focusWidget() still
    // names the field that would get the keys.
    EXPECT_TRUE(m_cmds->TeamCB->hasFocus() || m_cmds->focusWidget() == m_cmds->TeamCB);
    m_cmds->PlayerNum_Edit->clear();
    // Entry 1 is Blue; the entries run Red, Blue, Spectator from 0.
    m_cmds->TeamCB->setCurrentIndex(1);
    QTest::mouseClick(m_cmds->FTOK_Btn, Qt::LeftButton);
    EXPECT_TRUE(m_cmds->isVisible());
    settle();
    EXPECT_TRUE(commands().isEmpty());

    QTest::keyClicks(m_cmds->PlayerNum_Edit, QStringLiteral("4"));
    QTest::mouseClick(m_cmds->FTOK_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_cmds->isVisible());
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret forceteam 4 Blue"});
    // The command passes through the main window's command box, and nothing of it may be left
    // there for the user to send again.
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());

    // Reopened: the number and the team are reset.
    openForceTeam();
    EXPECT_TRUE(m_cmds->PlayerNum_Edit->text().isEmpty());
    EXPECT_EQ(m_cmds->TeamCB->currentIndex(), -1);
    QTest::mouseClick(m_cmds->FTCancel_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_cmds->isVisible());
    settle();
    // Still the one command from before: Cancel sends nothing.
    EXPECT_EQ(commands().size(), 1);
}

TEST_F(CmdsDialogTest, ForceTeamInModeratorModeGoesWithTheModeratorPassword)
{
    connectIn("Mod_Conn_Btn");
    openForceTeam();
    QTest::keyClicks(m_cmds->PlayerNum_Edit, QStringLiteral("12"));
    m_cmds->TeamCB->setCurrentIndex(2);
    QTest::mouseClick(m_cmds->FTOK_Btn, Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"mod modpass forceteam 12 Spectator"});
}

TEST_F(CmdsDialogTest, BanSendsTheAddressAsShown)
{
    connectIn();
    openBan();
    EXPECT_EQ(m_cmds->windowTitle(), QStringLiteral("Add user IP to banlist"));
    // The address is typed first: the field has the focus.
    EXPECT_TRUE(m_cmds->IPEdit->hasFocus() || m_cmds->focusWidget() == m_cmds->IPEdit);
    EXPECT_FALSE(m_cmds->RangeBan_Checkbox->isEnabled());

    // With an empty field OK neither sends nor closes.
    QTest::mouseClick(m_cmds->Banuser_OK_Btn, Qt::LeftButton); // empty: nothing
    EXPECT_TRUE(m_cmds->isVisible());
    typeAddress(QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(m_cmds->RangeBan_Checkbox->isEnabled());
    QTest::mouseClick(m_cmds->Banuser_OK_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_cmds->isVisible());
    ASSERT_TRUE(waitForCommands(1));

    openBan();
    typeAddress(QStringLiteral("10.0.0.5"));
    tick(true);
    // The tick rewrites the field itself: the last part becomes 0 and ":-1" is added. OK sends the
    // field as it stands, so the user sees beforehand what will be banned.
    EXPECT_EQ(m_cmds->IPEdit->text(), QStringLiteral("10.0.0.0:-1"));
    QTest::mouseClick(m_cmds->Banuser_OK_Btn, Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(commands(),
              (QByteArrayList{"rcon secret addip 10.0.0.5", "rcon secret addip 10.0.0.0:-1"}));

    // Reopened after a ticked use: empty field, box clear and disabled until
    // something is typed.
    openBan();
    EXPECT_TRUE(m_cmds->IPEdit->text().isEmpty());
    EXPECT_FALSE(m_cmds->RangeBan_Checkbox->isChecked());
    EXPECT_FALSE(m_cmds->RangeBan_Checkbox->isEnabled());
    QTest::keyClicks(m_cmds->IPEdit, QStringLiteral("1"));
    EXPECT_TRUE(m_cmds->RangeBan_Checkbox->isEnabled());
    QTest::mouseClick(m_cmds->Banuser_Cancel_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_cmds->isVisible());
    settle();
    EXPECT_EQ(commands().size(), 2);
}

TEST_F(CmdsDialogTest, RangeStepFormatsAndRestores)
{
    connectIn();
    struct Case
    {
        const char* typed;
        const char* range;
    };
    // The rule behind the pairs: at most the first three dot-separated parts are kept, then
    // ".0:-1" is added. So "10.0" gets just one more part, a fifth part is dropped with the
    // fourth, and "abc" shows that the text is not checked for being an address.
    const Case cases[] = {
        {"192.168.1.77", "192.168.1.0:-1"},
        {"192.168.1", "192.168.1.0:-1"},
        {"10.0", "10.0.0:-1"},
        {"abc", "abc.0:-1"},
        {"1.2.3.4.5", "1.2.3.0:-1"},
    };
    openBan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeAddress(QLatin1String(c.typed));
        tick(true);
        EXPECT_EQ(m_cmds->IPEdit->text(), QLatin1String(c.range));
        // The label stores the typed text while the field shows the range; clearing the tick
        // copies it back.
        EXPECT_EQ(m_cmds->OrigIP_Label->text(), QLatin1String(c.typed));
        tick(false);
        EXPECT_EQ(m_cmds->IPEdit->text(), QLatin1String(c.typed));
    }

    // An edit of the range is lost when the tick is cleared.
    typeAddress(QStringLiteral("10.0.0.5"));
    tick(true);
    m_cmds->IPEdit->setText(QStringLiteral("10.9.9.0:-1"));
    tick(false);
    EXPECT_EQ(m_cmds->IPEdit->text(), QStringLiteral("10.0.0.5"));

    // With an empty field the tick changes nothing.
    m_cmds->IPEdit->clear();
    // The box stays enabled when a typed text is deleted again, so it can be ticked over an empty
    // field. The label then keeps the address from the last real tick.
    tick(true);
    EXPECT_TRUE(m_cmds->IPEdit->text().isEmpty());
    EXPECT_EQ(m_cmds->OrigIP_Label->text(), QStringLiteral("10.0.0.5"));
    // The label is only a store and is not shown to the user.
    EXPECT_FALSE(m_cmds->OrigIP_Label->isVisible());
    QTest::mouseClick(m_cmds->Banuser_Cancel_Btn, Qt::LeftButton);
    settle();
    EXPECT_TRUE(commands().isEmpty());
}

TEST_F(CmdsDialogTest, CreatedWithItsOwnCaptionAndSize)
{
    // Built on its own, without a main window or a connection, to see the state before either page
    // has set its caption.
    ui::TCmdsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ostrel Tarvex - Custom Commands"));
    EXPECT_EQ(dialog.size(), QSize(342, 142));
    EXPECT_EQ(dialog.OrigIP_Label->text(), QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(dialog.RangeBan_Checkbox->isEnabled());
    EXPECT_EQ(ui::ShownText(dialog.RangeBan_Checkbox->text()),
              QStringLiteral("Format IP As Range"));
    QStringList teams;
    for (int i = 0; i < dialog.TeamCB->count(); ++i)
        teams << dialog.TeamCB->itemText(i);
    // The order counts as much as the names: the tests above pick a team by its index.
    EXPECT_EQ(teams, (QStringList{QStringLiteral("Red"), QStringLiteral("Blue"),
                                  QStringLiteral("Spectator")}));
}

} // namespace
