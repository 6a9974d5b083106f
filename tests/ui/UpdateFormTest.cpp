// SPDX-License-Identifier: GPL-3.0-or-later
// The update window against a local https server on 127.0.0.1: the start-up
// check from the connect window, the check on request, the download with its
// verdicts and the start of a test installer.
#include "LocalHttpsServer.h"
#include "UiFixture.h"

#include "ui/update/TUpdateForm.h"
#include "update/DownloadHelpers.h"
#include "update/ReleaseDescriptor.h"
#include "update/UpdateClient.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace ot;
using namespace ot::test;

namespace {

// The endpoint written to settings.ini is just the server's base URL, so these paths are what the
// program appends to it. They serve both as route keys on the test server and as the expected
// paths in its request list.
const QByteArray kDescriptorPath = "/ostrelrcon/releases/latest.txt";
const QByteArray kInstallerPath = "/ostrelrcon/releases/Ostrel_Tarvex_Setup.exe";
// Taken from the build, so the same-version cases follow the program's version without edits.
// kNewer has to compare as newer than this, which the first test asserts before relying on it.
const QByteArray kInstalled = OT_VERSION_TEXT;
const QByteArray kNewer = "9.9.9.9";
const QString kSupport = QStringLiteral("support@example.org");
// The log is compared line by line for equality, so the count of 35 characters matters.
const QString kSeparator = QString(35, QLatin1Char('='));
const QString kNoUpdates = QStringLiteral("No updates available. Please check again later.");

// Upper case is part of the contract: the program compares digests as text, and the same digest in
// lower case is expected to fail in the mismatch test.
QByteArray Md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

// The natural descriptor: Version, Required, MD5, Released and the notes.
QByteArray Descriptor(const QByteArray& version, const QByteArray& required,
                      const QByteArray& md5 = "00000000000000000000000000000000")
{
    // The required argument lands directly between the colon and the bracket, so the caller
    // supplies the blanks: " Yes " gives "Required: Yes (remark)", while "Yes" gives
    // "Required:Yes(remark)", which does not count as required.
    return "Version: " + version + "\nRequired:" + required + "(remark)\nMD5: " + md5 +
           "\nReleased: 2024-05-01\nFaster polling.\n";
}

// Counts the close events a window receives: closing the connect window is
// how the program ends.
class CloseCounter final : public QObject
{
public:
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // Returning false lets the event travel on, so the window really closes and the filter
        // merely counts.
        return false;
    }
};

// Gives each test its own https server, a settings file pointing at it and a log file for the test
// installer. Tests set up servers, endpoint and routes first and call startProgram() afterwards;
// calling it again acts as a restart of the program with whatever is on disk by then.
class UpdateFormTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(m_https.start()) << "no test certificate (is openssl installed?)";
        // The server's certificate is not one the system knows, so the client has to be told to
        // accept it. The list is static to UpdateClient and outlives the test, which is why
        // TearDown empties it.
        UpdateClient::trustCertificatesForTests({LocalHttpsServer::certificate()});
        // The URL is read after start(), when the server is listening.
        writeEndpoint(m_https.baseUrl());
        ASSERT_TRUE(m_scratch.isValid());
        m_installerLog = m_scratch.filePath(QStringLiteral("installer-args.txt"));
        // A started installer is a separate process and inherits this variable, so it can write
        // its arguments to a place the test can read.
        qputenv("OT_TEST_INSTALLER_LOG", QFile::encodeName(m_installerLog));
    }

    void TearDown() override
    {
        // The update window goes before the base class takes down the rest, the same order
        // startProgram() uses.
        m_update.reset();
        UiFixture::TearDown();
        UpdateClient::trustCertificatesForTests({});
        qunsetenv("OT_TEST_INSTALLER_LOG");
    }

    // Truncates the file, so afterwards it holds this section and nothing else. An empty endpoint
    // leaves the key with no value, which means that no update server is configured. The assertion
    // returns from this helper and marks the test failed, but does not stop the caller.
    void writeEndpoint(const QString& endpoint)
    {
        QFile ini(m_dir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Endpoints]\r\nUpdateEndpoint=" + endpoint.toLatin1() +
                  "\r\nSupportAddress=" + kSupport.toLatin1() + "\r\n");
    }

    void serveDescriptor(const QByteArray& text) { m_https.setRoute(kDescriptorPath, {200, text}); }

    // The windows as the program creates them, up to the update window, and
    // the connect window shown (which runs the start-up check).
    void startProgram(bool show = true)
    {
        // Windows of an earlier run are destroyed first, so a test can loop over cases and get a
        // fresh start each time.
        m_update.reset();
        m_main.reset();
        m_connect.reset();
        createWindows(false);
        ASSERT_TRUE(m_connect->createdOk());
        m_windows.createUpdateForm();
        // Zeroed once the old windows are gone and before the new one is shown, so the count
        // covers this run alone.
        m_connectCloses.closes = 0;
        m_connect->installEventFilter(&m_connectCloses);
        if (show) {
            m_connect->show();
            // Returns as soon as no check is running, which also covers starts that never begin
            // one. Tests that must see the running check, or run their own event loop, pass false
            // and show the window themselves.
            ASSERT_TRUE(WaitUntil([&] { return !m_update->checkRunning(); }, 15000));
        }
    }

    // Looked up by object name, so renaming the menu entry makes this return null.
    QAction* checkForUpdate() const
    {
        return m_main->findChild<QAction*>(QStringLiteral("CheckUpdate_MI"));
    }

    void checkOnRequest()
    {
        // trigger() does nothing on a disabled action, so a test that depends on the entry being
        // usable has to check isEnabled() itself.
        checkForUpdate()->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !m_update->checkRunning(); }, 15000));
    }

    // An empty line in the memo becomes an empty string in the list, and an empty memo gives a
    // list with one empty string, not an empty list.
    QStringList log() const { return m_update->UpdateMemo->toPlainText().split(QLatin1Char('\n')); }
    bool modEnabled() const { return connectChild<QPushButton>("Mod_Conn_Btn")->isEnabled(); }
    bool rconEnabled() const { return connectChild<QPushButton>("Rcon_Conn_Btn")->isEnabled(); }
    QString tempFolder() const { return m_dir.filePath(QStringLiteral("Temp")); }
    // The folder and the file name together are what a start of the program looks for and deletes,
    // so the leftover test uses the same name.
    QString downloadedFile() const
    {
        return tempFolder() + QStringLiteral("/Ostrel_Tarvex_Setup.exe");
    }

    // Presses "Update Now" and waits for the verdict or another end.
    void updateNowAndWait(const QString& lastLine)
    {
        // lastLine must equal a complete log line, since contains() on a list compares whole
        // entries. The click empties the log, so waiting twice for the same text cannot succeed on
        // the line left by the earlier attempt.
        QTest::mouseClick(m_update->UpdateNow_Btn, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return log().contains(lastLine); }, 30000))
            << log().join(QLatin1Char('|')).toStdString();
    }

    static QStringList downloadHeader()
    {
        return {kSeparator, QStringLiteral(" Downloading Ostrel_Tarvex_Setup.exe"), kSeparator};
    }

    // Five lines, starting with the size. The verdict itself therefore begins five entries after
    // "Download Complete.", an offset the progress test uses.
    static QStringList verdictLines(const QString& size)
    {
        return {QStringLiteral("Download Complete. ") + size, QString(), kSeparator,
                QStringLiteral(" Checking file integrity"), kSeparator};
    }

    // The support address comes from the settings file written in SetUp, so these lines also show
    // that the program reads it from there.
    static QStringList failLines()
    {
        return {QStringLiteral("Result: Fail"), QString(),
                QStringLiteral("Download corrupted. Please try downloading the file again."),
                QStringLiteral("If the problem persist please send an email to ") + kSupport +
                    QStringLiteral(".")};
    }

    LocalHttpsServer m_https;
    QTemporaryDir m_scratch;
    QString m_installerLog;
    // Declared in this class and so destroyed before the base class members. Qt removes an event
    // filter whose object is gone, so a connect window living longer does no harm.
    CloseCounter m_connectCloses;
    // A reference to the pointer that m_windows owns, not a second owner. Resetting it here
    // destroys the window, and createUpdateForm() fills the same pointer again.
    std::unique_ptr<ui::TUpdateForm>& m_update = m_windows.updateForm;
};

TEST_F(UpdateFormTest, StartupCheckAnnouncesOnlyARequiredNewerRelease)
{
    struct Case
    {
        const char* name;
        QByteArray descriptor;
        bool shown;
    };
    // The window may open only when the version is newer and the Required value is " Yes " with
    // both blanks. Most rows break one of these: the second and third have the newer version but
    // the wrong value, the next two the right value but no newer version. The last row opens the
    // window although the number equals the installed one, because of its line breaks.
    const Case cases[] = {
        {"required newer", Descriptor(kNewer, " Yes "), true},
        {"optional newer", Descriptor(kNewer, " No "), false},
        {"Yes without its blanks", Descriptor(kNewer, "Yes"), false},
        {"required, same version", Descriptor(kInstalled, " Yes "), false},
        {"required, ordinal 1.10 below 1.x", Descriptor("0.10.0.0", " Yes "), false},
        {"required, no Version field", "Required: Yes (x)\nReleased: now\n", false},
        {"required, CR LF makes the same version newer",
         "Version: " + kInstalled + "\r\nRequired: Yes (x)\r\nReleased: today\r\n", true},
    };
    ASSERT_TRUE(IsNewerRelease(kInstalled, kNewer));
    // The fourth field is the moderator password and the fifth the rcon password. Leaving the
    // fourth empty makes the moderator button a probe used throughout: it is off once the button
    // step has run and still on when that step was skipped.
    writeServers({{"NoMod", "127.0.0.1", "27960", "", "rp"}});
    for (const Case& c : cases) {
        // Dialogs and requests pile up across restarts, so both are cleared for the counts below
        // to belong to this case.
        m_dialogs.shown.clear();
        m_https.requests.clear();
        serveDescriptor(c.descriptor);
        startProgram();
        EXPECT_EQ(m_update->isVisible(), c.shown) << c.name;
        EXPECT_TRUE(m_dialogs.shown.isEmpty()) << c.name;
        ASSERT_EQ(m_https.requests.size(), 1) << c.name;
        EXPECT_EQ(m_https.requests[0].path, kDescriptorPath);
        EXPECT_EQ(m_update->InsVer_Value_Label->text(), QString::fromLatin1(kInstalled));
        EXPECT_EQ(m_update->LatestVer_Value_Label->text(),
                  QString::fromLatin1(ReleaseDescriptor::parse(c.descriptor).version))
            << c.name;
        // The buttons are set from the passwords once the check is over; a
        // window opened at start keeps them waiting until it closes.
        EXPECT_FALSE(modEnabled()) << c.name;
        // The moderator button is off in both outcomes because of its empty password, so the rcon
        // button is the one that tells a finished check from a window still open.
        EXPECT_EQ(rconEnabled(), !c.shown) << c.name;
        if (!c.shown)
            continue;
        EXPECT_EQ(m_update->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(m_update->windowTitle(), QStringLiteral("Ostrel Tarvex - Update"));
        EXPECT_TRUE(m_update->UpdateNow_Btn->isEnabled());
        EXPECT_TRUE(m_update->MD5_Memo->isHidden());
        // The descriptor is kept whole with its line breaks normalised, so the comparison also
        // holds for the CR LF row.
        EXPECT_EQ(m_update->storedDescriptor(), NormaliseLineBreaks(c.descriptor));
        EXPECT_TRUE(m_update->UpdateMemo->toPlainText().startsWith(QLatin1String("Released:")));
    }
    // The first case's notes, as shown.
    serveDescriptor(Descriptor(kNewer, " Yes "));
    startProgram();
    // Version, Required and MD5 are left out: the notes begin at "Released:" and run to the end,
    // final line break included.
    EXPECT_EQ(m_update->UpdateMemo->toPlainText(),
              QStringLiteral("Released: 2024-05-01\nFaster polling.\n"));
    EXPECT_EQ(m_connectCloses.closes, 0);
}

TEST_F(UpdateFormTest, FailedStartupCheckShowsTheErrorAndSkipsTheButtons)
{
    // Offers a required newer release over plain http. If the client accepted such an address the
    // window would open, so the expected error has to come from the address itself.
    LocalHttpsServer plain(LocalHttpsServer::Mode::Plain);
    ASSERT_TRUE(plain.start());
    plain.setRoute(kDescriptorPath, {200, Descriptor(kNewer, " Yes ")});
    LocalHttpsServer gone;
    ASSERT_TRUE(gone.start());
    const QString goneUrl = gone.baseUrl();
    // The URL is saved before closing, which leaves a well-formed https address with nobody
    // listening on its port.
    gone.close();

    struct Case
    {
        const char* name;
        QString endpoint;
        LocalHttpsServer::Route route;
        const char* errorPart;
    };
    // The last two rows point the endpoint away from m_https, so their empty route is set on a
    // server that is not asked.
    const Case cases[] = {
        {"not found", m_https.baseUrl(), {404, "no"}, "Not Found"},
        {"server error", m_https.baseUrl(), {500, "no"}, "Internal Server Error"},
        {"nobody listening", goneUrl, {}, "refused"},
        {"plain http refused", plain.baseUrl(), {}, "https://"},
    };
    writeServers({{"NoMod", "127.0.0.1", "27960", "", "rp"}});
    for (const Case& c : cases) {
        m_dialogs.shown.clear();
        // Written before startProgram(), because the windows are created anew there and must find
        // this endpoint.
        writeEndpoint(c.endpoint);
        m_https.setRoute(kDescriptorPath, c.route);
        startProgram();
        EXPECT_FALSE(m_update->isVisible()) << c.name;
        ASSERT_EQ(m_dialogs.shown.size(), 1) << c.name;
        EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
        EXPECT_TRUE(
            m_dialogs.shown[0].text.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
            << c.name << ": " << m_dialogs.shown[0].text.toStdString();
        // Step 4 does not run: the empty moderator password leaves its button on.
        EXPECT_TRUE(modEnabled()) << c.name;
        EXPECT_TRUE(m_connect->isVisible());
    }
    // Refusing plain http has to happen before a connection is opened, not after the answer
    // arrives.
    EXPECT_EQ(plain.connections, 0);
}

TEST_F(UpdateFormTest, WithoutAnEndpointNothingIsAskedAndTheMenuSaysSo)
{
    writeEndpoint(QString());
    // A required release is on offer, so the silence below can be due only to the missing
    // endpoint.
    serveDescriptor(Descriptor(kNewer, " Yes "));
    writeServers({{"NoMod", "127.0.0.1", "27960", "", "rp"}});
    startProgram();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_FALSE(m_update->isVisible());
    // Having nothing to check counts as a finished step, unlike a failed check: the button step
    // runs and the empty password turns this button off.
    EXPECT_FALSE(modEnabled());

    ASSERT_TRUE(checkForUpdate()->isEnabled());
    checkOnRequest();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("No update server is configured."));
    EXPECT_FALSE(m_update->isVisible());
    EXPECT_TRUE(m_https.requests.isEmpty());
}

// An installed program on Linux: its program folder is the user's own (here
// the test's folder, reached through the user's data folder), its executable
// has no portable marker, and the package manager brings its updates. Even
// with a configured endpoint and a required release, nothing is asked.
TEST_F(UpdateFormTest, InstalledProgramLeavesUpdatesToThePackageManager)
{
    QTemporaryDir installed;
    ASSERT_TRUE(installed.isValid());
    const QString dataHome = installed.filePath(QStringLiteral("home/.local/share"));
    ASSERT_TRUE(QDir().mkpath(dataHome));
    // The link makes the test's folder appear under the user's data folder, so the settings and
    // server list written there are still found through the new path.
    ASSERT_TRUE(QFile::link(m_dir.path(), dataHome + QStringLiteral("/ostrel-tarvex")));
    ASSERT_TRUE(QDir().mkpath(installed.filePath(QStringLiteral("usr/bin"))));
    // Put back whatever way the test ends.
    struct Restore
    {
        // Captured when the object is created, before the variable is changed below. A null value
        // means it was not set at all, which the destructor tells apart from set but empty. The
        // destructor also runs when an assertion returns early.
        QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        ~Restore()
        {
            SetExecutableFolder(QString());
            if (dataHome.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", dataHome);
        }
    } restore;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    SetProgramFolder(QString());
    SetExecutableFolder(installed.filePath(QStringLiteral("usr/bin")));
    // Without these two assertions a broken setup could look like a pass or fail somewhere
    // misleading further down.
    ASSERT_FALSE(IsPortableProgram());
    ASSERT_TRUE(UpdatesComeFromPackageManager());

    serveDescriptor(Descriptor(kNewer, " Yes "));
    writeServers({{"NoMod", "127.0.0.1", "27960", "", "rp"}});
    startProgram();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_FALSE(m_update->isVisible());
    // Leaving updates to the package manager skips the request but not the button step, so the
    // user can connect as usual.
    EXPECT_TRUE(rconEnabled());

    checkOnRequest();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].text,
              QStringLiteral("Updates of Ostrel Tarvex come with your system's package manager."));
    EXPECT_FALSE(m_update->isVisible());
    EXPECT_TRUE(m_https.requests.isEmpty());
}

TEST_F(UpdateFormTest, CheckOnRequestShowsTheReleaseOrThatThereIsNone)
{
    // A simulated game server is needed because the main window, with its menu, appears only after
    // a connection.
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "", "secret"}});
    serveDescriptor(Descriptor(kNewer, " No "));
    startProgram();
    EXPECT_FALSE(m_update->isVisible());
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());

    QAction* action = checkForUpdate();
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
    m_main->activateWindow();
    // Qt delivers shortcuts to the active window, so pressing the key earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    QTest::keyClick(m_main.get(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return m_update->isVisible(); }, 15000));
    EXPECT_TRUE(m_update->UpdateNow_Btn->isEnabled());
    EXPECT_EQ(m_update->LatestVer_Value_Label->text(), QString::fromLatin1(kNewer));
    EXPECT_EQ(m_update->UpdateMemo->toPlainText(),
              QStringLiteral("Released: 2024-05-01\nFaster polling.\n"));

    // Closed from the main window: the program goes on.
    QTest::mouseClick(m_update->Close_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_update->isVisible());
    EXPECT_TRUE(m_main->isVisible());
    // The same Close button ends the program when the start-up check opened the window; opened by
    // request it must not touch the connect window.
    EXPECT_EQ(m_connectCloses.closes, 0);

    // The installed version, one that sorts lower, and none at all. The empty entry stands for a
    // descriptor without a Version field. A check on request opens the window for all three, but
    // with nothing to install.
    for (const QByteArray& version : {kInstalled, QByteArray("0.10.0.0"), QByteArray()}) {
        serveDescriptor(version.isEmpty() ? QByteArray("Released: x\n")
                                          : Descriptor(version, " Yes "));
        checkOnRequest();
        ASSERT_TRUE(m_update->isVisible()) << version.constData();
        EXPECT_FALSE(m_update->UpdateNow_Btn->isEnabled());
        EXPECT_EQ(m_update->UpdateMemo->toPlainText(), kNoUpdates);
        EXPECT_EQ(m_update->LatestVer_Value_Label->text(), QString::fromLatin1(version));
        // Closed so that the next pass sees the window opened by its own check.
        m_update->close();
    }

    // A later newer release enables "Update Now" again.
    serveDescriptor("Version: " + kNewer + "\nReleased:");
    checkOnRequest();
    EXPECT_TRUE(m_update->UpdateNow_Btn->isEnabled());
    // This descriptor has no Required or MD5 field and stops right after the colon. The button is
    // on all the same, since on request the version alone decides.
    EXPECT_EQ(m_update->UpdateMemo->toPlainText(), QStringLiteral("Released:"));
    m_update->close();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(m_connectCloses.closes, 0);
}

TEST_F(UpdateFormTest, ConnectButtonsWaitForTheStartupCheck)
{
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    serveDescriptor(Descriptor(kNewer, " No "));
    // The helper would wait until the check is over, and this test needs the state in between.
    startProgram(false);
    m_connect->show();
    // No events have been processed since show(), so the answer cannot have been handled yet and
    // the check must still be running.
    ASSERT_TRUE(m_update->checkRunning());
    auto* wait = connectChild<QLabel>("Wait_Label");
    EXPECT_FALSE(modEnabled());
    EXPECT_FALSE(rconEnabled());
    EXPECT_TRUE(wait->isVisible());
    EXPECT_TRUE(wait->text().contains(QStringLiteral("update check")));
    // Clicking a button that waits connects nothing.
    m_connect->Rcon_Conn_BtnClick();
    // The handler was called directly because a disabled button swallows a mouse click; it has to
    // refuse by itself.
    EXPECT_FALSE(m_main->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !m_update->checkRunning(); }, 15000));
    EXPECT_TRUE(modEnabled());
    EXPECT_TRUE(rconEnabled());
    EXPECT_FALSE(wait->isVisible());

    // A window the start-up check opened ends the program on close, even
    // while another window is shown over the connect window.
    serveDescriptor(Descriptor(kNewer, " Yes "));
    startProgram();
    ASSERT_TRUE(m_update->isVisible());
    m_main->show();
    m_update->close();
    EXPECT_EQ(m_connectCloses.closes, 1);
}

TEST_F(UpdateFormTest, ClosingTheWindowOpenedAtStartEndsTheProgram)
{
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    serveDescriptor(Descriptor(kNewer, " Yes "));
    // The window is shown later from inside the event loop, so the check, the window and the
    // closing happen as in a real run.
    startProgram(false);

    // The real event loop: closing the update window must end it.
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 99 marks a hang. A normal end gives 0, so the code checked below tells the two
    // apart.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!m_update->isVisible())
            return;
        // Stopped before the click, so that a further tick cannot press the button a second time.
        driver.stop();
        QTest::mouseClick(m_update->Close_Btn, Qt::LeftButton);
    });
    driver.start(20);
    // A zero timer fires once exec() is running, which puts the start-up check inside the loop.
    QTimer::singleShot(0, m_connect.get(), [&] { m_connect->show(); });
    const int code = QApplication::exec();
    guard.stop();
    driver.stop();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_connectCloses.closes, 1);
    EXPECT_FALSE(m_update->isVisible());
    EXPECT_FALSE(m_connect->isVisible());
}

TEST_F(UpdateFormTest, AMatchingDownloadStartsTheInstallerAndEndsTheProgram)
{
    QFile fake(QStringLiteral(OT_FAKE_INSTALLER));
    ASSERT_TRUE(fake.open(QIODevice::ReadOnly));
    const QByteArray installer = fake.readAll();
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});

    struct Case
    {
        const char* name;
        QByteArray body;
        bool starts;
    };
    // Both bodies are served with their own digest and so pass the integrity check. The second is
    // 5000 letters that no system can run, which separates a failed start from a failed download.
    const Case cases[] = {
        {"test installer", installer, true},
        {"not a program", QByteArray(5000, 'z'), false},
    };
    for (const Case& c : cases) {
        // The log's existence is the sign that the installer ran, so one left by an earlier case
        // must go.
        QFile::remove(m_installerLog);
        m_dialogs.shown.clear();
        m_https.requests.clear();
        serveDescriptor(Descriptor(kNewer, " Yes ", Md5Hex(c.body)));
        m_https.setRoute(kInstallerPath, {200, c.body});
        startProgram(false);

        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(30000);
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!m_update->isVisible())
                return;
            driver.stop();
            QTest::mouseClick(m_update->UpdateNow_Btn, Qt::LeftButton);
        });
        driver.start(20);
        QTimer::singleShot(0, m_connect.get(), [&] { m_connect->show(); });
        const int code = QApplication::exec();
        guard.stop();
        driver.stop();
        EXPECT_EQ(code, 0) << c.name;
        // The program ends in both cases, even when the installer could not be started and a
        // message was shown.
        EXPECT_EQ(m_connectCloses.closes, 1) << c.name;

        // There is no progress line in this list: the body must arrive before the first two-second
        // tick for the logs to be equal.
        const QStringList expected =
            downloadHeader() + verdictLines(FormatByteSize(c.body.size())) +
            QStringList{QStringLiteral("Result: Pass"), QString(), kSeparator,
                        QStringLiteral("Preparing to install update"), kSeparator};
        EXPECT_EQ(log(), expected) << c.name;
        // First the descriptor, then the installer, and nothing else.
        ASSERT_EQ(m_https.requests.size(), 2);
        EXPECT_EQ(m_https.requests[1].path, kInstallerPath);
        EXPECT_EQ(m_https.requests[1].userAgent, "Ostrel Tarvex");
        // The installer stays in the download folder for the next start.
        EXPECT_TRUE(QFile::exists(downloadedFile()));
        if (c.starts) {
            // The installer runs on its own after the program's loop has ended, so its log may
            // take a moment to appear.
            ASSERT_TRUE(WaitUntil([&] { return QFile::exists(m_installerLog); }, 10000));
            QFile args(m_installerLog);
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            EXPECT_EQ(args.readAll(), "/SILENT\n");
            EXPECT_TRUE(m_dialogs.shown.isEmpty());
        } else {
            ASSERT_EQ(m_dialogs.shown.size(), 1);
            EXPECT_TRUE(m_dialogs.shown[0].text.contains(QLatin1String("could not be started")))
                << m_dialogs.shown[0].text.toStdString();
            // A short wait gives a process started by mistake the time to leave its log.
            RunFor(200);
            EXPECT_FALSE(QFile::exists(m_installerLog));
        }
    }

    // The next start removes the installer and its folder, then checks again.
    m_https.requests.clear();
    // An optional release keeps the window closed, so this start shows just the clean-up and one
    // new check.
    serveDescriptor(Descriptor(kNewer, " No "));
    startProgram();
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    EXPECT_EQ(m_https.requests.size(), 1);
}

TEST_F(UpdateFormTest, DigestMismatchRemovesTheDownloadAndAllowsARetry)
{
    // 3407872 bytes are 3.25 times 1048576, which the log has to show as "3.25 MB".
    QByteArray body(3407872, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i % 251);
    const QByteArray md5 = Md5Hex(body);
    struct Case
    {
        const char* name;
        QByteArray descriptor;
    };
    // Rows two and three carry the correct digest and still have to fail: one is in lower case,
    // the other lacks the line break that ends a field. A missing field fails as well, so no
    // download passes unchecked.
    const Case cases[] = {
        {"wrong digest", Descriptor(kNewer, " No ", Md5Hex("other"))},
        {"lower-case digest", Descriptor(kNewer, " No ", md5.toLower())},
        {"digest on the last line without a break", "Version: " + kNewer + "\nMD5: " + md5},
        {"no MD5 field", "Version: " + kNewer + "\nReleased: x\n"},
    };
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    serveDescriptor(Descriptor(kNewer, " No "));
    m_https.setRoute(kInstallerPath, {200, body});
    startProgram();
    bool retried = false;
    for (const Case& c : cases) {
        serveDescriptor(c.descriptor);
        checkOnRequest();
        ASSERT_TRUE(m_update->isVisible()) << c.name;
        ASSERT_TRUE(m_update->UpdateNow_Btn->isEnabled()) << c.name;
        // The first case downloads twice to prove that a retry works after a failure; the other
        // three run once, which makes five downloads.
        for (int attempt = 0; attempt < (retried ? 1 : 2); ++attempt) {
            QTest::mouseClick(m_update->UpdateNow_Btn, Qt::LeftButton);
            // Every attempt starts with an empty log.
            EXPECT_EQ(log(), downloadHeader()) << c.name;
            EXPECT_FALSE(m_update->UpdateNow_Btn->isEnabled());
            EXPECT_TRUE(m_update->DownloadTimer->isActive());
            // The button coming back is the signal that the attempt is over, because it stays off
            // from the click to the verdict.
            ASSERT_TRUE(WaitUntil([&] { return m_update->UpdateNow_Btn->isEnabled(); }, 30000))
                << c.name;
            EXPECT_EQ(log(),
                      downloadHeader() + verdictLines(QStringLiteral("3.25 MB")) + failLines())
                << c.name;
            // Not just the file but its folder goes, so a retry has to create it again.
            EXPECT_FALSE(QFileInfo::exists(tempFolder())) << c.name;
            EXPECT_FALSE(m_update->DownloadTimer->isActive());
        }
        retried = true;
    }
    EXPECT_EQ(m_connectCloses.closes, 0);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(m_installerLog));
}

TEST_F(UpdateFormTest, AMissingInstallerNamesTheSupportAddress)
{
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    // No route is set for the installer path, so the descriptor promises a file the server does
    // not have.
    serveDescriptor(Descriptor(kNewer, " Yes ", Md5Hex("x")));
    startProgram();
    ASSERT_TRUE(m_update->isVisible());
    updateNowAndWait(QStringLiteral("Error downloading file."));
    // The download header is gone: the error replaces the log. The wait above ends on the first of
    // these lines, so the second has to be written in the same step.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Error downloading file."),
                                  QStringLiteral("Please contact ") + kSupport +
                                      QStringLiteral(" to report the problem.")}));
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    // Unlike a broken connection or a wrong digest, a file missing on the server offers no retry.
    EXPECT_FALSE(m_update->UpdateNow_Btn->isEnabled());
    EXPECT_FALSE(m_update->DownloadTimer->isActive());
    EXPECT_EQ(m_connectCloses.closes, 0);
}

TEST_F(UpdateFormTest, ProgressLinesEveryTwoSeconds)
{
    const QByteArray body(40000, 'p');
    struct Case
    {
        const char* name;
        bool sendLength;
    };
    const Case cases[] = {{"with length", true}, {"without length", false}};
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    // A digest that cannot match ends each download in "Fail", so no installer is started and the
    // window is ready for the next case.
    serveDescriptor(Descriptor(kNewer, " No ", Md5Hex("not the body")));
    startProgram();
    const QRegularExpression percentLine(QStringLiteral("^(\\d+)% Completed$"));
    for (const Case& c : cases) {
        // The last two values slow the answer down enough for the progress timer to fire before
        // the body is complete.
        LocalHttpsServer::Route slow{200, body, c.sendLength, 4, 1000};
        m_https.setRoute(kInstallerPath, slow);
        checkOnRequest();
        QTest::mouseClick(m_update->UpdateNow_Btn, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return m_update->UpdateNow_Btn->isEnabled(); }, 30000));
        const QStringList lines = log();
        // 40000 / 1024 is 39.0625, shown as 39.06. If the line is missing the index is -1 and the
        // next assertion fails.
        const qsizetype complete = lines.indexOf(QStringLiteral("Download Complete. 39.06 KB"));
        // The header fills entries 0 to 2, so an index above 3 means at least one progress line
        // came before the end.
        ASSERT_GT(complete, 3) << c.name << ": " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.mid(0, 3), downloadHeader());
        for (qsizetype i = 3; i < complete; ++i) {
            const QRegularExpressionMatch m = percentLine.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            const int percent = m.captured(1).toInt();
            if (c.sendLength) {
                EXPECT_GT(percent, 0);
                EXPECT_LE(percent, 100);
            } else {
                // Without a length the total is unknown, so the lines still appear but stay at 0%.
                EXPECT_EQ(percent, 0);
            }
        }
        EXPECT_EQ(lines.mid(complete + 5), failLines()) << c.name;
    }
}

TEST_F(UpdateFormTest, ADownloadWithoutAnswerOrFileLetsTheUserTryAgain)
{
    writeServers({{"Srv", "127.0.0.1", "27960", "mp", "rp"}});
    serveDescriptor(Descriptor(kNewer, " Yes ", Md5Hex("x")));
    // The body matches the digest, so the failures below come from the file and the connection,
    // not from the integrity check.
    m_https.setRoute(kInstallerPath, {200, "x"});
    startProgram();
    ASSERT_TRUE(m_update->isVisible());

    // A file where the download folder belongs: nothing can be written.
    {
        // The braces close the file before the download starts; it stays on disk and keeps a
        // folder of that name from being created.
        QFile blocker(tempFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    updateNowAndWait(QStringLiteral("Please try downloading the file again."));
    QStringList lines = log();
    // Three header lines, an empty one, the reason and the advice to try again. A stale or
    // repeated line would change the count.
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.mid(0, 3), downloadHeader());
    EXPECT_EQ(lines[3], QString());
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("Download failed: Unable to create the file")))
        << lines[4].toStdString();
    EXPECT_TRUE(m_update->UpdateNow_Btn->isEnabled());
    EXPECT_FALSE(m_update->DownloadTimer->isActive());
    EXPECT_TRUE(QFileInfo(tempFolder()).isFile()); // not ours to delete
    // Cleared away so that the second half fails for the closed server alone.
    ASSERT_TRUE(QFile::remove(tempFolder()));

    // The server gone before it could answer.
    m_https.close();
    updateNowAndWait(QStringLiteral("Please try downloading the file again."));
    lines = log();
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("Download failed: "))) << lines[4].toStdString();
    EXPECT_TRUE(m_update->UpdateNow_Btn->isEnabled());
    EXPECT_FALSE(m_update->DownloadTimer->isActive());
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    EXPECT_EQ(m_connectCloses.closes, 0);
}

TEST_F(UpdateFormTest, ADownloadGoesOnAfterTheWindowClosesAndIsNotStartedTwice)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "", "secret"}});
    serveDescriptor(Descriptor(kNewer, " No ", Md5Hex("not the body")));
    // The slowed answer keeps the download going while the window is closed and the check
    // repeated. The digest does not match, so the end is a "Fail" and the program stays open.
    m_https.setRoute(kInstallerPath, {200, QByteArray(3000, 'd'), true, 3, 1000});
    startProgram();
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());

    checkOnRequest();
    QTest::mouseClick(m_update->UpdateNow_Btn, Qt::LeftButton);
    ASSERT_TRUE(m_update->downloadRunning());
    m_update->close();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_update->downloadRunning());

    // Checking again meanwhile shows the release, but a second download of
    // the same file cannot be started beside the first.
    checkOnRequest();
    ASSERT_TRUE(m_update->isVisible());
    // The newer release alone would switch the button on; the running download overrides that
    // until it has ended.
    EXPECT_FALSE(m_update->UpdateNow_Btn->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return m_update->UpdateNow_Btn->isEnabled(); }, 30000));
    EXPECT_TRUE(log().contains(QStringLiteral("Result: Fail")));
    EXPECT_EQ(m_connectCloses.closes, 0);
    // The request list also holds the descriptor checks, so just the installer path is counted.
    // The comparison adds 1 or 0.
    int installerRequests = 0;
    for (const auto& r : m_https.requests)
        installerRequests += r.path == kInstallerPath;
    EXPECT_EQ(installerRequests, 1);
}

TEST_F(UpdateFormTest, ALeftoverInstallerIsRemovedAtTheNextStart)
{
    writeServers({{"NoMod", "127.0.0.1", "27960", "", "rp"}});
    serveDescriptor(Descriptor(kNewer, " No "));
    // Creates the folder with the named files, as an earlier run would have left it. An assertion
    // in here returns from the lambda only.
    auto leave = [&](const QStringList& names) {
        ASSERT_TRUE(QDir().mkpath(tempFolder()));
        for (const QString& name : names) {
            QFile f(tempFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };

    // Alone: the installer and its folder go, and the check runs.
    leave({QStringLiteral("Ostrel_Tarvex_Setup.exe")});
    startProgram();
    EXPECT_FALSE(QFileInfo::exists(tempFolder()));
    // The clean-up comes before the check and does not replace it.
    EXPECT_EQ(m_https.requests.size(), 1);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_FALSE(modEnabled());

    // With another file: the folder stays, the error is shown, and neither the
    // check nor the button step runs.
    m_https.requests.clear();
    leave({QStringLiteral("Ostrel_Tarvex_Setup.exe"), QStringLiteral("notes.txt")});
    startProgram(false);
    m_connect->show();
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
    // unwanted check the time to show up in the request list.
    RunFor(200);
    EXPECT_FALSE(QFile::exists(downloadedFile()));
    EXPECT_TRUE(QFile::exists(tempFolder() + QStringLiteral("/notes.txt")));
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QLatin1String("Temp")));
    EXPECT_TRUE(m_https.requests.isEmpty());
    EXPECT_FALSE(m_update->checkRunning());
    // With the empty moderator password this button would be off had the button step run.
    EXPECT_TRUE(modEnabled());
}

} // namespace
