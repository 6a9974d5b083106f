// SPDX-License-Identifier: GPL-3.0-or-later
// The first-run wizard, offscreen, in a program folder without a server file.
#include "WindowsFixture.h"

#include "storage/PortableImport.h"
#include "storage/Records.h"
#include "ui/common/BalloonHint.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

// Drives the wizard window through typed keys and mouse clicks, then judges the outcome by the
// dialogs recorded in m_dialogs, the bytes of the server file and the state of the connect window.
// A test first creates the windows, since m_wizard is empty until then, and the import tests build
// their portable folder before that. Answers to a dialog are queued before the click that opens
// it. The password key is state shared by the whole process, so a helper that switches it must
// switch it back before the wizard reads or writes a server list.
class WizardFormTest : public WindowsFixture
{
protected:
    // The program's first start: the connect window hands over to the wizard.
    void startWithoutServers()
    {
        // The hand-over to the wizard depends on this file being absent, so a leftover list is
        // reported here and not as a timeout below.
        ASSERT_FALSE(QFile::exists(serversPath()));
        // The defaults show the connect window, which sets the hand-over going, and attach
        // m_connectCloses to it.
        createAllWindows();
        // Both halves are waited for: the wizard has come up and the connect window has gone.
        ASSERT_TRUE(WaitUntil([&] { return m_wizard->isVisible() && !m_connect->isVisible(); }));
    }

    // Typing sends key events, so whatever the line edits do with user input applies here, which
    // setText would bypass. An empty text just leaves its field empty.
    void fill(const QString& name, const QString& ip, const QString& port, const QString& mod,
              const QString& rcon)
    {
        const std::pair<QLineEdit*, QString> fields[] = {{m_wizard->SName_Edit, name},
                                                         {m_wizard->SIp_Edit, ip},
                                                         {m_wizard->SPort_Edit, port},
                                                         {m_wizard->MPass_Edit, mod},
                                                         {m_wizard->RPass_Edit, rcon}};
        // Clearing first lets one test fill the form repeatedly: typed text would otherwise be
        // added to what the last round left.
        for (const auto& [edit, text] : fields) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
    }

    void saveNow() { QTest::mouseClick(m_wizard->SaveNow_Btn, Qt::LeftButton); }

    // A portable program folder left by the portable program: a server list
    // protected with the key in `keyFolder`, settings, a history, a changed
    // rcon command list and the shipped moderator one.
    QString portableFolder(const QString& keyFolder)
    {
        const QString folder = m_portable.path();
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void and this one returns the folder.
        EXPECT_TRUE(QDir(folder).mkpath(QStringLiteral("data")));
        // The key in force while the list is written is the one that protects "old-secret". A
        // keyFolder equal to m_config's gives a password the wizard can read later; another folder
        // gives one it cannot.
        useKeyFolder(keyFolder);
        ServerRecord server;
        server.ServerName = "Old Home";
        server.IP = "127.0.0.1";
        server.Port = "27960";
        server.RconPass = "old-secret";
        EXPECT_TRUE(WriteFirstServer(folder + QStringLiteral("/data/servers.db"), server).ok());
        // Back to the test's own key before any window exists, so the import meets the list as
        // this account would.
        useKeyFolder(m_config.path());
        // A header without commands, so it differs from the list in the data folder and the import
        // has to ask about it.
        write(folder + QStringLiteral("/data/RconCmds.db"), "Command,Description,Example\r\n");
        // Byte for byte the file already in the data folder, so the import finds nothing to
        // replace.
        write(folder + QStringLiteral("/data/ModCmds.db"),
              fileBytes(dataPath() + QStringLiteral("/ModCmds.db")));
        write(folder + QStringLiteral("/settings.ini"), "[General]\r\nStatus On Connect=1\r\n");
        write(folder + QStringLiteral("/history.txt"), "Old Home\tstatus\r\n");
        return folder;
    }

    // Creates the file or empties an existing one; its folder must exist already. The bytes go out
    // unchanged, so the "\r\n" endings stay as written.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void importFrom(const QString& folder)
    {
        // The button may not be enabled yet, and a click on a disabled button would do nothing.
        ASSERT_TRUE(WaitUntil([&] { return m_wizard->ImportFolder_Btn->isEnabled(); }));
        // Queued before the click, because the folder dialog is answered while the click is
        // handled. An empty folder stands for a cancelled dialog.
        m_dialogs.folderAnswers = {folder};
        QTest::mouseClick(m_wizard->ImportFolder_Btn, Qt::LeftButton);
    }

    QTemporaryDir m_portable;
};

TEST_F(WizardFormTest, FirstStartShowsTheWizardWithItsFields)
{
    startWithoutServers();
    EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Ostrel Tarvex - Setup (Final Step)"));
    EXPECT_EQ(m_wizard->size(), QSize(ui::TWizardForm::kWidth, ui::TWizardForm::kHeight));
    EXPECT_FALSE(m_wizard->isModal());
    EXPECT_FALSE(m_wizard->isFinalStep());
    for (QLineEdit* e : {m_wizard->SName_Edit, m_wizard->SIp_Edit, m_wizard->SPort_Edit,
                         m_wizard->MPass_Edit, m_wizard->RPass_Edit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(m_wizard->MPass_Edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m_wizard->RPass_Edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m_wizard->SName_Edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(m_wizard->SName_Info_Image->toolTip(),
              QStringLiteral("Enter the name of your server here.\r\nIt can be whatever you want "
                             "but it must be unique. (Required)"));
    // Looked up by type and object name, so renaming the icon breaks this test. The fatal check
    // comes first because the pointer is used right after.
    auto* ipHint = m_wizard->findChild<ui::HintIcon*>(QStringLiteral("SIp_Info_Image"));
    ASSERT_NE(ipHint, nullptr);
    EXPECT_EQ(ipHint->toolTip(),
              QStringLiteral("Enter the IP Address for the above server here. (Required)"));
    EXPECT_EQ(m_wizard->SaveNow_Btn->text(), QStringLiteral("Save Now"));
    EXPECT_EQ(m_wizard->Wizard_Cancel_Btn->text(), QStringLiteral("Cancel"));
}

TEST_F(WizardFormTest, ChecksComeInOrderAndWriteNothing)
{
    struct Case
    {
        const char* name;
        const char* ip;
        const char* port;
        const char* mod;
        const char* rcon;
        const char* message;
    };
    const Case cases[] = {
        {"", "", "", "", "", "Servername is a REQUIRED field and must be filled out to continue"},
        {"Home", "", "", "", "",
         "Server IP is a REQUIRED field and must be filled out to continue"},
        {"Home", "300.1.1.1", "27960", "", "pw",
         "Server IP is not valid. Please enter a valid IP address to continue"},
        {"Home", "10.0.0.1:27960", "27960", "", "pw",
         "Server IP is not valid. Please enter a valid IP address to continue"},
        {"Home", "10.0.0.1", "", "", "pw",
         "Server Port is a REQUIRED field and must be filled out to continue"},
        {"Home", "10.0.0.1", "27960", "", "",
         "A Moderator or Rcon Password is REQUIRED and must be filled out to continue"},
    };
    startWithoutServers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Emptied for each row, so the count below covers this row's save alone.
        m_dialogs.shown.clear();
        fill(QLatin1String(c.name), QLatin1String(c.ip), QLatin1String(c.port),
             QLatin1String(c.mod), QLatin1String(c.rcon));
        saveNow();
        // Exactly one message: the checks stop at the first failure. Fatal, because the entry is
        // read next.
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("message"));
        EXPECT_EQ(m_dialogs.shown[0].text, QLatin1String(c.message));
        EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Ostrel Tarvex"));
        EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::None);
        EXPECT_FALSE(QFile::exists(serversPath()));
        EXPECT_FALSE(m_wizard->isFinalStep());
        EXPECT_EQ(m_wizard->SIp_Edit->text(), QLatin1String(c.ip)); // fields unchanged
    }
}

TEST_F(WizardFormTest, SaveWritesTheServerAndShowsTheFinalStep)
{
    startWithoutServers();
    // A name with a comma, letters for a port, only an rcon password.
    fill(QStringLiteral("Home, Sweet"), QStringLiteral("127.0.0.1"), QStringLiteral("abc"),
         QString(), QStringLiteral("s3cret pass"));
    saveNow();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    const QByteArray bytes = fileBytes(serversPath());
    // The comma in the name forces the quotes, the missing moderator password leaves an empty
    // field between two commas, and "abc" is stored as typed. The comparison ends at the "otp1:"
    // prefix; the protected text after it is checked by reading the list back.
    EXPECT_TRUE(bytes.startsWith("ServerName,IP,Port,ModPass,RconPass\r\n"
                                 "\"Home, Sweet\",127.0.0.1,abc,,otp1:"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // One line end for the header and one for the single record.
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_FALSE(bytes.contains("s3cret"));
    const ServerListResult back = ReadServerList(serversPath());
    ASSERT_EQ(back.servers.size(), 1);
    EXPECT_EQ(back.servers[0].ServerName, "Home, Sweet");
    EXPECT_EQ(back.servers[0].Port, "abc");
    EXPECT_EQ(back.servers[0].ModPass, "");
    EXPECT_EQ(back.servers[0].RconPass, "s3cret pass");

    // Only the header band and the final-step panel stay in view.
    EXPECT_TRUE(m_wizard->isFinalStep());
    EXPECT_EQ(m_wizard->height(), ui::TWizardForm::kFinalStepHeight);
    EXPECT_EQ(m_wizard->FinalStep_Panel->geometry(), QRect(0, 55, ui::TWizardForm::kWidth, 145));
    // The entry controls are not hidden but lie below the shortened window: the button's top edge,
    // in window coordinates, is at or past the window's height.
    EXPECT_GE(m_wizard->SaveNow_Btn->mapTo(m_wizard.get(), QPoint(0, 0)).y(), m_wizard->height());
    EXPECT_TRUE(m_wizard->Continue_Btn->isVisible());
    EXPECT_TRUE(m_wizard->Close_Btn->isVisible());
    // The run's list holds the new server at once: the connect window shows
    // it without a restart.
    ASSERT_EQ(m_connect->servers().records().size(), 1);
    EXPECT_EQ(m_connect->servers().current().RconPass, "s3cret pass");
    auto* box = connectChild<QComboBox>("SvrsCB");
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("Home, Sweet"));
    EXPECT_EQ(connectChild<QLineEdit>("SvrIP_Edit")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connectChild<QLineEdit>("SvrPort_Edit")->text(), QStringLiteral("abc"));

    // Closing any other way only shows the final step again.
    EXPECT_FALSE(m_wizard->close());
    EXPECT_TRUE(m_wizard->isVisible());
    QTest::mouseClick(m_wizard->Wizard_Cancel_Btn, Qt::LeftButton); // out of view, still refused
    EXPECT_TRUE(m_wizard->isVisible());
    // The counter sees each close request sent to the connect window, so zero means the program
    // was not even asked to end.
    EXPECT_EQ(m_connectCloses.closes, 0);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());

    // Close ends the program (through the connect window) and keeps the file.
    QTest::mouseClick(m_wizard->Close_Btn, Qt::LeftButton);
    EXPECT_EQ(m_connectCloses.closes, 1);
    EXPECT_TRUE(QFile::exists(serversPath()));
}

TEST_F(WizardFormTest, CancelAsksBeforeEndingTheProgram)
{
    startWithoutServers();
    // One filled field is enough to show later that a refused exit keeps the input.
    fill(QStringLiteral("Home"), QString(), QString(), QString(), QString());

    m_dialogs.questionAnswers = {false};
    QTest::mouseClick(m_wizard->Wizard_Cancel_Btn, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Information Not Saved"));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Warning);
    EXPECT_EQ(m_dialogs.shown[0].text,
              QStringLiteral("Your connection settings have not been saved to the database if "
                             "you exit now\nyou will have to run this wizard again the next time "
                             "you start this program.\nAre you sure you want to exit now ?"));
    EXPECT_TRUE(m_wizard->isVisible());
    EXPECT_EQ(m_wizard->SName_Edit->text(), QStringLiteral("Home"));
    EXPECT_EQ(m_connectCloses.closes, 0);

    // The title bar's close box asks the same; Esc does nothing.
    QTest::keyClick(m_wizard.get(), Qt::Key_Escape);
    EXPECT_TRUE(m_wizard->isVisible());
    m_dialogs.questionAnswers = {true};
    EXPECT_TRUE(m_wizard->close());
    EXPECT_EQ(m_dialogs.shown.size(), 2);
    EXPECT_FALSE(m_wizard->isVisible());
    EXPECT_EQ(m_connectCloses.closes, 1);
    EXPECT_FALSE(QFile::exists(serversPath()));
}

TEST_F(WizardFormTest, FailedWriteStaysInTheEntryState)
{
    startWithoutServers();
    fill(QStringLiteral("Home"), QStringLiteral("10.0.0.1"), QStringLiteral("27960"),
         QStringLiteral("m"), QString());
    // With the data folder moved away the server file has no folder to be created in, so the save
    // fails.
    const QString moved = m_dir.filePath(QStringLiteral("data-moved"));
    ASSERT_TRUE(QDir().rename(dataPath(), moved));
    saveNow();
    // Put back before the checks, as the second save needs the folder in place.
    ASSERT_TRUE(QDir().rename(moved, dataPath()));
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_FALSE(m_wizard->isFinalStep());
    EXPECT_EQ(m_wizard->height(), ui::TWizardForm::kHeight);
    EXPECT_FALSE(QFile::exists(serversPath()));
    // The user can try again.
    saveNow();
    EXPECT_TRUE(m_wizard->isFinalStep());
}

TEST_F(WizardFormTest, ImportFromAPortableFolderAsksPerFileAndLeadsToTheFinalStep)
{
    // Protected with the test's own key, so the imported password can be read back at the end.
    const QString portable = portableFolder(m_config.path());
    startWithoutServers();
    EXPECT_EQ(m_wizard->ImportFolder_Btn->text(),
              QStringLiteral("Import from a portable folder\u2026"));

    // Cancelling the folder dialog changes nothing.
    importFrom(QString());
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Import from a portable folder"));
    EXPECT_FALSE(QFile::exists(serversPath()));
    EXPECT_FALSE(m_wizard->isFinalStep());

    // The rcon command list differs from the one already here: keep ours.
    m_dialogs.shown.clear();
    const QByteArray ownRcon = fileBytes(dataPath() + QStringLiteral("/RconCmds.db"));
    // One answer is enough, since only RconCmds.db exists on both sides with different contents.
    m_dialogs.questionAnswers = {false};
    importFrom(portable);
    // The folder dialog, the question about RconCmds.db and the closing report, in that order.
    ASSERT_EQ(m_dialogs.shown.size(), 3);
    EXPECT_EQ(m_dialogs.shown[1].kind, QStringLiteral("question"));
    EXPECT_EQ(m_dialogs.shown[1].caption, QStringLiteral("Replace File"));
    EXPECT_EQ(m_dialogs.shown[1].text,
              ReplaceFileQuestion(QStringLiteral("data/RconCmds.db"), portable, m_dir.path()));
    EXPECT_EQ(m_dialogs.shown[2].kind, QStringLiteral("message"));
    EXPECT_EQ(m_dialogs.shown[2].icon, ui::Dialogs::Icon::Information);
    const QString report = m_dialogs.shown[2].text;
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Copied from %1 into %2: data/servers.db, settings.ini, history.txt.")
            .arg(QDir::toNativeSeparators(portable), QDir::toNativeSeparators(m_dir.path()))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Kept as they were: data/RconCmds.db.")));
    EXPECT_TRUE(report.contains(QStringLiteral("Already the same: data/ModCmds.db.")));

    EXPECT_EQ(fileBytes(dataPath() + QStringLiteral("/RconCmds.db")), ownRcon);
    EXPECT_EQ(fileBytes(m_dir.filePath(QStringLiteral("history.txt"))), "Old Home\tstatus\r\n");
    const ServerListResult back = ReadServerList(serversPath());
    ASSERT_EQ(back.servers.size(), 1);
    EXPECT_EQ(back.servers[0].RconPass, "old-secret");
    // The server list is in place: Continue starts the program on it.
    EXPECT_TRUE(m_wizard->isFinalStep());
}

TEST_F(WizardFormTest, ImportNamesTheServersWhosePasswordsMustBeEnteredAgain)
{
    // The portable program ran on another account, with another key.
    QTemporaryDir otherAccount;
    const QString portable = portableFolder(otherAccount.path());
    startWithoutServers();
    importFrom(portable);
    ASSERT_FALSE(m_dialogs.shown.isEmpty());
    // The report comes last, after the folder dialog and any question, so it is taken from the end
    // and not by a fixed index.
    const auto& report = m_dialogs.shown.back();
    EXPECT_EQ(report.icon, ui::Dialogs::Icon::Warning);
    EXPECT_TRUE(report.text.contains(
        QStringLiteral("The saved passwords of \"Old Home\" cannot be read by this user account")))
        << report.text.toStdString();
    // Unreadable passwords do not stop the import: the list is still copied and the wizard moves
    // on.
    EXPECT_TRUE(QFile::exists(serversPath()));
    EXPECT_TRUE(m_wizard->isFinalStep());
}

TEST_F(WizardFormTest, ActivationRemovesALeftoverInstaller)
{
    const QString temp = m_dir.filePath(QStringLiteral("Temp"));
    const QString installer = temp + QStringLiteral("/Ostrel_Tarvex_Setup.exe");
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile(installer).open(QIODevice::WriteOnly);
    // The connect window stays hidden, so the test itself decides when the wizard is first shown
    // and activated, after the installer is in place.
    createAllWindows(false, false);
    m_wizard->show();
    m_wizard->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(installer); }));
    EXPECT_FALSE(QDir(temp).exists());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());

    // With another file beside it the folder stays, and the user is told.
    // (A new window: the offscreen platform activates a window at its first
    // showing.)
    m_windows.createWizardForm();
    // Made again, because the first round removed the folder along with the installer.
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile(installer).open(QIODevice::WriteOnly);
    QFile(temp + QStringLiteral("/other.txt")).open(QIODevice::WriteOnly);
    m_wizard->show();
    m_wizard->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(installer); }));
    // A wait of its own, as the message may come only after the installer is gone.
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_TRUE(QDir(temp).exists());
    EXPECT_TRUE(m_wizard->isVisible());
}

} // namespace
