// SPDX-License-Identifier: GPL-3.0-or-later
// The first window while the credential store takes its time: it shows at
// once, and everything that needs the password key waits visibly for it.
#include "WindowsFixture.h"

#include "ui/common/BalloonHint.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

// A store that answers the windows only when the test says so; its
// synchronous answer (used to protect the test's passwords) is immediate.
class HeldCredentialStore final : public CredentialStore
{
public:
    explicit HeldCredentialStore(QByteArray key) : m_key(std::move(key)) {}

    ReadResult readKey(const QString&) override { return {Status::Found, m_key, {}}; }
    QString writeKey(const QString&, const QByteArray&) override { return {}; }
    QString displayName() const override { return QStringLiteral("held store"); }
    void readKeyAsync(const QString&, ReadDone done) override { pending = std::move(done); }

    void answer()
    {
        if (ReadDone done = std::exchange(pending, {}))
            done({Status::Found, m_key, {}});
    }

    ReadDone pending;

private:
    QByteArray m_key;
};

class StartGateTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        auto store = std::make_unique<HeldCredentialStore>(QByteArray(32, 'k'));
        m_store = store.get();
        PasswordProtection::setCredentialStore(std::move(store));
    }

    void TearDown() override
    {
        // A fetch still held holds the store: let both go.
        m_store->pending = {};
        WindowsFixture::TearDown();
    }

    QPushButton* button(const char* name) const { return connectChild<QPushButton>(name); }

    HeldCredentialStore* m_store = nullptr;
};

TEST_F(StartGateTest, EverythingThatNeedsTheKeyWaitsForIt)
{
    // Protected passwords, under the key the store will hand out.
    ASSERT_TRUE(WriteServerTable(serversPath(), {ServerColumns(),
                                                 {"Alpha", "10.0.0.1", "1", "", "rcon-a"},
                                                 {"Beta", "10.0.0.2", "2", "mod-b", "rcon-b"}})
                    .ok());
    PasswordProtection::reset(); // a new run: the key is not there yet

    createAllWindows();
    ASSERT_TRUE(m_connect->isVisible());
    ASSERT_TRUE(m_store->pending);
    EXPECT_FALSE(PasswordProtection::keyArrived());
    EXPECT_TRUE(m_connect->waitingAtStart());
    auto* wait = connectChild<QLabel>("Wait_Label");
    EXPECT_TRUE(wait->isVisible());
    EXPECT_TRUE(wait->text().contains(QStringLiteral("password key")));
    for (const char* name : {"Mod_Conn_Btn", "Rcon_Conn_Btn"}) {
        EXPECT_FALSE(button(name)->isEnabled()) << name;
        EXPECT_FALSE(button(name)->toolTip().isEmpty()) << name;
    }
    // Manage Servers and the wizard's save wait too; no notice yet about
    // passwords that must be entered again.
    EXPECT_FALSE(connectChild<QLabel>("MngSvrs_Label")->isEnabled());
    m_connect->MngSvrs_LabelClick();
    EXPECT_FALSE(m_list->isVisible());
    EXPECT_FALSE(m_wizard->SaveNow_Btn->isEnabled());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    // Picking a server meanwhile changes no button.
    auto* box = connectChild<QComboBox>("SvrsCB");
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_FALSE(button("Mod_Conn_Btn")->isEnabled());

    m_store->answer();
    EXPECT_TRUE(PasswordProtection::keyArrived());
    EXPECT_FALSE(m_connect->waitingAtStart());
    EXPECT_FALSE(wait->isVisible());
    // The passwords read again with the key; the picked server stays.
    EXPECT_EQ(box->currentText(), QStringLiteral("Beta"));
    EXPECT_EQ(m_connect->servers().current().ModPass, "mod-b");
    EXPECT_EQ(connectChild<QLineEdit>("SvrModPass_Edit")->text(), kStoredPasswordMarks);
    EXPECT_TRUE(button("Mod_Conn_Btn")->isEnabled());
    EXPECT_TRUE(button("Rcon_Conn_Btn")->isEnabled());
    EXPECT_TRUE(m_wizard->SaveNow_Btn->isEnabled());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    m_connect->MngSvrs_LabelClick();
    EXPECT_TRUE(m_list->isVisible());
}

TEST_F(StartGateTest, WizardFieldsTakeNoLineBreak)
{
    PasswordProtection::reset();
    createAllWindows();
    m_wizard->show();
    // A pasted name with its line end: the line end goes.
    m_wizard->SName_Edit->insert(QStringLiteral("My server\r"));
    EXPECT_EQ(m_wizard->SName_Edit->text(), QStringLiteral("My server"));
    m_wizard->RPass_Edit->insert(QStringLiteral("secret\n"));
    EXPECT_EQ(m_wizard->RPass_Edit->text(), QStringLiteral("secret"));
    // A break inside is refused, and a balloon says why.
    m_wizard->SIp_Edit->insert(QStringLiteral("10.0.0.1\r\n27960"));
    EXPECT_EQ(m_wizard->SIp_Edit->text(), QString());
    auto* tip = m_wizard->findChild<ui::BalloonTip*>(QStringLiteral("BalloonTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->text().contains(QStringLiteral("line break")));
}

} // namespace
