// SPDX-License-Identifier: GPL-3.0-or-later
// The first window while the credential store takes its time: it shows at
// once, and everything that needs the password key waits visibly for it.
#include "WindowsFixture.h"

#include "ui/common/BalloonHint.h"
#include "ui/common/PasswordKey.h"
#include "ui/wizard/TWizardForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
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

// A store with no key yet, as a desktop keyring without a collection: it
// answers reads and writes only when the test says so, and records both.
class EmptyStore final : public CredentialStore
{
public:
    ReadResult readKey(const QString&) override { return {Status::NotFound, {}, {}}; }
    QString writeKey(const QString&, const QByteArray&) override { return {}; }
    QString displayName() const override { return QStringLiteral("the desktop keyring"); }
    void readKeyAsync(const QString&, ReadDone done) override
    {
        ++reads;
        pendingRead = std::move(done);
    }
    void writeKeyAsync(const QString&, const QByteArray&, WriteDone done) override
    {
        ++writes;
        pendingWrite = std::move(done);
    }

    int reads = 0;
    int writes = 0;
    ReadDone pendingRead;
    WriteDone pendingWrite;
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
    // Manage Servers waits too; no notice yet about passwords that must be
    // entered again.
    EXPECT_FALSE(connectChild<QLabel>("MngSvrs_Label")->isEnabled());
    m_connect->MngSvrs_LabelClick();
    EXPECT_FALSE(m_list->isVisible());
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

// A first start asks the credential store nothing: the wizard's Save and
// Import are ready at once. The store is asked when the first password is
// stored; the user's Cancel of its prompt is remembered for the run, and the
// key file is offered in words.
TEST_F(StartGateTest, TheStoreIsAskedWhenTheFirstPasswordIsStored)
{
    auto owned = std::make_unique<EmptyStore>();
    EmptyStore* store = owned.get();
    PasswordProtection::setCredentialStore(std::move(owned));
    QTemporaryDir config; // no key file from an earlier run
    ASSERT_TRUE(config.isValid());
    PasswordProtection::setConfigFolder(config.path());
    PasswordProtection::setKeyFileOffer(ui::OfferKeyFile);
    ASSERT_FALSE(QFile::exists(serversPath()));

    createAllWindows();
    ASSERT_TRUE(WaitUntil([&] { return m_wizard->isVisible(); }));
    EXPECT_EQ(store->reads, 0) << "nothing asked at start";
    EXPECT_TRUE(m_wizard->SaveNow_Btn->isEnabled());
    EXPECT_TRUE(m_wizard->ImportFolder_Btn->isEnabled());

    m_wizard->SName_Edit->setText(QStringLiteral("Mine"));
    m_wizard->SIp_Edit->setText(QStringLiteral("10.0.0.1"));
    m_wizard->SPort_Edit->setText(QStringLiteral("27960"));
    m_wizard->RPass_Edit->setText(QStringLiteral("rcon-pw"));
    QTest::mouseClick(m_wizard->SaveNow_Btn, Qt::LeftButton);
    // The store is asked now; Save waits for its answer.
    ASSERT_EQ(store->reads, 1);
    EXPECT_FALSE(m_wizard->SaveNow_Btn->isEnabled());
    std::exchange(store->pendingRead, {})({CredentialStore::Status::NotFound, {}, {}});
    ASSERT_EQ(store->writes, 1) << "a new key for the store";
    // The user cancels the store's prompt for a new keyring's password, and
    // declines the key file: nothing is saved, and the reason is in words.
    m_dialogs.questionAnswers = {false};
    std::exchange(store->pendingWrite, {})(QStringLiteral("the request was cancelled"));
    ASSERT_FALSE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("question"));
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(
        QStringLiteral("Your server passwords cannot be protected by the credential store: the "
                       "desktop keyring did not take the key (the request was cancelled).")))
        << qPrintable(m_dialogs.shown[0].text);
    EXPECT_FALSE(QFile::exists(serversPath()));
    EXPECT_TRUE(m_wizard->SaveNow_Btn->isEnabled());

    // Save again: the store is not asked again this run; the key file is
    // offered once more, and taken.
    m_dialogs.shown.clear();
    m_dialogs.questionAnswers = {true};
    QTest::mouseClick(m_wizard->SaveNow_Btn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(serversPath()); }));
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(m_dialogs.shown.value(0).kind, QStringLiteral("question"));
    EXPECT_TRUE(QFile::exists(PasswordProtection::keyFilePath()));
    EXPECT_FALSE(fileBytes(serversPath()).contains("rcon-pw"));
    PasswordProtection::setKeyFileOffer({});
}

} // namespace
