// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window, offscreen, with a real settings.ini in the temporary
// program folder.
#include "WindowsFixture.h"

#include "platform/ProgramStarter.h"

#include "storage/ProgramSettings.h"
#include "ui/settings/ColorSwatch.h"
#include "ui/settings/TimeoutSpinBox.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

using namespace ot;
using namespace ot::test;

namespace {

// Drives the settings window through clicks, keys and wheel turns, and checks when a value reaches
// the controls, the settings of the run, the main window and settings.ini. A test that needs
// stored values writes the file before createAllWindows, because the controls are filled at
// creation; openSettings comes after it, since it uses the main window's menu action. Time-out,
// check box and path changes hold for the run even when the window is just closed, while colours
// reach the console on Save. File and colour dialogs take their answers from lists that the test
// sets in m_dialogs beforehand.
class SettingsFormTest : public WindowsFixture
{
protected:
    // Only builds the path and creates nothing, so a test can leave the file absent or put a
    // folder in its place.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // The file is opened without the Text flag, so the \r\n in the literals reaches the disk
    // unchanged on every platform, which the byte comparisons rely on. Truncate drops what an
    // earlier loop pass wrote. The QFile closes when it goes out of scope, so the text is complete
    // before the caller creates the windows.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Goes through the menu action instead of calling show(), so the main window's own wiring is
    // tested too. The window has to be visible once trigger() returns, so the action must not wait
    // there until the window closes. A failed ASSERT leaves only this helper; the calling test
    // carries on.
    void openSettings()
    {
        QAction* action = m_main->findChild<QAction*>(QStringLiteral("Settings_MI"));
        ASSERT_NE(action, nullptr);
        action->trigger();
        ASSERT_TRUE(m_settings->isVisible());
    }

    // The shown text with its unit, such as "1500 milliseconds"; the bare number comes from
    // value().
    QString spinText() const { return m_settings->Timeout_SpinEdit->text(); }

    // Qt counts wheel turns in eighths of a degree, and a usual notch is 15 degrees, hence 120 per
    // notch: -1 gives -120, a turn down. sendEvent delivers the event before it returns, so the
    // caller can check the result at once.
    void wheel(QWidget* w, int notches)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }

    // Base is the background of a text edit and Text its font colour. Reading the palette avoids
    // grabbing pixels from the window.
    QColor consoleColor(QPalette::ColorRole role) const
    {
        return Control<QTextEdit>(*m_main, "ConsoleRE")->palette().color(role);
    }
};

TEST_F(SettingsFormTest, CreationLoadsTheFileIntoTheControlsAndTheRun)
{
    // Session Log is left out on purpose, so that the check box for it shows the default beside a
    // Command History that is switched off.
    writeIni("[General]\r\nGame Exe Path=/games/urt/Quake3-UrT.exe\r\nStatus On Connect=1\r\n"
             "Receive Timeout=2000 milliseconds\r\n[Colors]\r\nConsole BG Color=clNavy\r\n"
             "Console Font Color=$0000FFFF\r\n[Console]\r\nCommand History=0\r\n");
    createAllWindows(true);
    EXPECT_FALSE(m_settings->CommandHistory_CB->isChecked());
    EXPECT_TRUE(m_settings->SessionLog_CB->isChecked());
    EXPECT_FALSE(ui::App().settings.commandHistory);
    EXPECT_EQ(m_settings->FilenameEdit1->text(), QStringLiteral("/games/urt/Quake3-UrT.exe"));
    EXPECT_TRUE(m_settings->Status_OnConn_CB->isChecked());
    EXPECT_EQ(spinText(), QStringLiteral("2000 milliseconds"));
    EXPECT_EQ(m_settings->Console_BGC_Panel->color(), QColor(0, 0, 128));
    // The $ form holds blue, green and red from the high byte to the low one: $0000FFFF has blue
    // 00, green FF and red FF, which is yellow.
    EXPECT_EQ(m_settings->Console_FC_Panel->color(), QColor(255, 255, 0));
    const ProgramSettings& run = ui::App().settings;
    EXPECT_EQ(run.gameExePath, QStringLiteral("/games/urt/Quake3-UrT.exe"));
    EXPECT_TRUE(run.statusOnConnect);
    EXPECT_EQ(run.receiveTimeoutMs, 2000);
    EXPECT_EQ(run.consoleBgColor, RgbColor(0, 0, 128));
    // The create step already set the main window's time-out.
    EXPECT_EQ(Link(*m_main).readTimeout(), 2000);

    EXPECT_EQ(m_settings->windowTitle(), QStringLiteral("Ostrel Tarvex - Settings"));
    // Taller than the program settings alone: the console records' group is under them.
    EXPECT_EQ(m_settings->size(), QSize(355, 405));
    EXPECT_TRUE(m_settings->FilenameEdit1->isReadOnly());
    EXPECT_EQ(m_settings->Console_BGC_Panel->size(), QSize(17, 17));
    EXPECT_EQ(m_settings->Console_BGC_Panel->cursor().shape(), Qt::PointingHandCursor);
    QAction* action = m_main->findChild<QAction*>(QStringLiteral("Settings_MI"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+O")));
    openSettings();
    EXPECT_TRUE(m_settings->isModal());
}

TEST_F(SettingsFormTest, MissingFileGivesTheDefaults)
{
    createAllWindows(true);
    EXPECT_TRUE(m_settings->FilenameEdit1->text().isEmpty());
    EXPECT_FALSE(m_settings->Status_OnConn_CB->isChecked());
    EXPECT_EQ(spinText(), QStringLiteral("1500 milliseconds"));
    EXPECT_EQ(m_settings->Console_BGC_Panel->color(), QColor(26, 26, 26));
    EXPECT_EQ(m_settings->Console_FC_Panel->color(), QColor(Qt::white));
    EXPECT_EQ(Link(*m_main).readTimeout(), 1500);
    // Loading must not create the file, and a missing one is no error, so no message box is shown
    // either.
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// Each case stores a time-out, makes at most one step of 100 and compares the text. From 4950 a
// step up would give 5050, above the limit of 5000, so 4950 stays; from 1550 a step down would
// give 1450, below 1500, so 1550 stays.
TEST_F(SettingsFormTest, TimeoutStepsStayWithinTheLimits)
{
    struct Case
    {
        const char* stored;
        int key;     // Qt::Key_Up or Qt::Key_Down, or 0 for the wheel
        int notches; // wheel notches (+ up)
        const char* shown;
    };
    const Case cases[] = {
        {"1500 milliseconds", Qt::Key_Down, 0, "1500 milliseconds"},
        {"1500 milliseconds", Qt::Key_Up, 0, "1600 milliseconds"},
        {"5000 milliseconds", Qt::Key_Up, 0, "5000 milliseconds"},
        {"5000 milliseconds", Qt::Key_Down, 0, "4900 milliseconds"},
        // No jump to a bound: a step that would leave the range changes nothing.
        {"4950 milliseconds", Qt::Key_Up, 0, "4950 milliseconds"},
        {"1550 milliseconds", Qt::Key_Down, 0, "1550 milliseconds"},
        {"4950 milliseconds", Qt::Key_Down, 0, "4850 milliseconds"},
        {"2000 milliseconds", 0, 1, "2100 milliseconds"},
        {"2000 milliseconds", 0, -1, "1900 milliseconds"},
        {"5000 milliseconds", 0, 1, "5000 milliseconds"},
        // Out of range in the file: the number in force is shown.
        {"9000 milliseconds", 0, 0, "5000 milliseconds"},
        {"900 milliseconds", 0, 0, "1500 milliseconds"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output, as all cases share the same EXPECT lines.
        SCOPED_TRACE(std::string(c.stored) + " -> " + c.shown);
        writeIni(QByteArray("[General]\r\nReceive Timeout=") + c.stored + "\r\n");
        createAllWindows(true);
        openSettings();
        ui::TimeoutSpinBox* spin = m_settings->Timeout_SpinEdit;
        // With key and notches both 0 no input is sent, so the case checks only how the stored
        // number is brought into range on loading.
        if (c.key != 0)
            QTest::keyClick(spin, Qt::Key(c.key));
        else if (c.notches != 0)
            wheel(spin, c.notches);
        EXPECT_EQ(spinText(), QLatin1String(c.shown));
        // The link and the run's settings must follow the spin box without Close or Save. For a
        // stored 9000 this also shows that the limited 5000 is in force, not just displayed.
        EXPECT_EQ(Link(*m_main).readTimeout(), spin->value());
        EXPECT_EQ(ui::App().settings.receiveTimeoutMs, spin->value());
        // The text can't be typed.
        QTest::keyClicks(spin, QStringLiteral("7"));
        EXPECT_EQ(spinText(), QLatin1String(c.shown));
        // The stored time-out is taken up when the windows are created, so the next case needs new
        // ones.
        m_settings.reset();
        m_wizard.reset();
        m_list.reset();
        m_main.reset();
        m_connect.reset();
    }
}

TEST_F(SettingsFormTest, CloseKeepsChangesForTheRunAndSaveWritesThem)
{
    writeIni("; kept\r\n[General]\r\nReceive Timeout=1500 milliseconds\r\n");
    // Taken before the windows exist, so that a write at creation, during the changes or on Close
    // would show up in the comparison.
    const QByteArray before = fileBytes(iniPath());
    createAllWindows(true);
    openSettings();
    // Ten steps of 100 take 1500 to 2500.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(m_settings->Timeout_SpinEdit, Qt::Key_Up);
    m_settings->Status_OnConn_CB->click();
    // The answer comes in double quotes, and the path must arrive in the edit and the settings
    // without them. It is the only answer in the list, so the second dialog below finds none and
    // counts as cancelled.
    m_dialogs.fileAnswers = {QStringLiteral("\"/games/urt/Quake3-UrT.exe\"")};
    m_settings->FilenameEdit1_Button->trigger();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("open"));
    // The first filter is the one the dialog selects: it must show the game
    // program of this desktop, which has no extension outside Windows.
    ASSERT_EQ(m_dialogs.openFilters.size(), 1);
    EXPECT_TRUE(m_dialogs.openFilters[0].startsWith(ProgramsHaveExtension()
                                                        ? QStringLiteral("Exe files (*.exe);;")
                                                        : QStringLiteral("All files (*);;")))
        << qPrintable(m_dialogs.openFilters[0]);
    EXPECT_EQ(m_settings->FilenameEdit1->text(), QStringLiteral("/games/urt/Quake3-UrT.exe"));
    // A cancelled dialog keeps the path: it can be replaced, never emptied.
    m_settings->FilenameEdit1_Button->trigger();
    EXPECT_EQ(m_settings->FilenameEdit1->text(), QStringLiteral("/games/urt/Quake3-UrT.exe"));

    QTest::mouseClick(m_settings->Close_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_settings->isVisible());
    EXPECT_EQ(fileBytes(iniPath()), before);
    const ProgramSettings& run = ui::App().settings;
    EXPECT_EQ(run.receiveTimeoutMs, 2500);
    EXPECT_TRUE(run.statusOnConnect);
    EXPECT_EQ(run.gameExePath, QStringLiteral("/games/urt/Quake3-UrT.exe"));
    EXPECT_EQ(Link(*m_main).readTimeout(), 2500);

    // Opened again it shows what it holds; Save writes the keys in order.
    openSettings();
    EXPECT_EQ(spinText(), QStringLiteral("2500 milliseconds"));
    QTest::mouseClick(m_settings->SaveInI_Btn, Qt::LeftButton);
    EXPECT_FALSE(m_settings->isVisible());
    // Comparing the whole file fixes the layout: the comment line and the key already there keep
    // their places, missing keys are added at the end of their section, and new sections follow
    // after a blank line. Values nobody touched are written as well, with their defaults.
    EXPECT_EQ(
        fileBytes(iniPath()).toStdString(),
        std::string("; kept\r\n[General]\r\nReceive Timeout=2500 milliseconds\r\n"
                    "Game Exe Path=/games/urt/Quake3-UrT.exe\r\nStatus On Connect=1\r\n"
                    "Player Slots=1\r\nAnswer Silence=60\r\n"
                    "\r\n[Colors]\r\nConsole BG Color=$001A1A1A\r\nConsole Font Color=clWhite\r\n"
                    "\r\n[Console]\r\nCommand History=1\r\nSession Log=1\r\n"
                    "\r\n[Player History]\r\nRecord Players=1\r\nKeep Days=90\r\n"
                    "Watchlist Sound=1\r\nMax Size MB=500\r\n"
                    "\r\n[Overview]\r\nPoll Seconds=10\r\n"));
    const ProgramSettings stored = LoadProgramSettings(iniPath());
    EXPECT_EQ(stored.receiveTimeoutMs, 2500);
    EXPECT_TRUE(stored.statusOnConnect);
}

TEST_F(SettingsFormTest, ColoursReachTheConsoleOnlyOnSave)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createAllWindows(true);
    // The console belongs to the main window, which has to be connected and visible before its
    // colours mean anything here.
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    ASSERT_EQ(consoleColor(QPalette::Base), QColor(26, 26, 26));

    openSettings();
    // One answer for two dialogs: the background swatch uses it up, and the font swatch's dialog
    // is then cancelled.
    m_dialogs.colorAnswers = {QColor(Qt::red)};
    QTest::mouseClick(m_settings->Console_BGC_Panel, Qt::LeftButton);
    EXPECT_EQ(m_settings->Console_BGC_Panel->color(), QColor(Qt::red));
    // Cancel changes nothing.
    QTest::mouseClick(m_settings->Console_FC_Panel, Qt::LeftButton);
    EXPECT_EQ(m_settings->Console_FC_Panel->color(), QColor(Qt::white));
    QTest::mouseClick(m_settings->Close_Btn, Qt::LeftButton);
    EXPECT_EQ(consoleColor(QPalette::Base), QColor(26, 26, 26));
    // After Close the picked red lives only in the swatch; neither the run's settings nor the
    // console has it.
    EXPECT_EQ(ui::App().settings.consoleBgColor, kDefaultConsoleBgColor);

    openSettings();
    // The swatch still holds red from the first visit, so the Save below applies both colours
    // although only the font colour is picked this time.
    EXPECT_EQ(m_settings->Console_BGC_Panel->color(), QColor(Qt::red));
    m_dialogs.colorAnswers = {QColor(1, 2, 3)};
    QTest::mouseClick(m_settings->Console_FC_Panel, Qt::LeftButton);
    QTest::mouseClick(m_settings->SaveInI_Btn, Qt::LeftButton);
    EXPECT_EQ(consoleColor(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(consoleColor(QPalette::Text), QColor(1, 2, 3));
    const QByteArray ini = fileBytes(iniPath());
    EXPECT_TRUE(ini.contains("Console BG Color=clRed\r\n"));
    // Red 1, green 2 and blue 3 are written blue first, as 03 02 01. A colour that has a name,
    // like the red above, is written by that name.
    EXPECT_TRUE(ini.contains("Console Font Color=$00030201\r\n"));
}

TEST_F(SettingsFormTest, FailedSaveKeepsTheWindowOpenAndTheConsoleAsItWas)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createAllWindows(true);
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    // A folder cannot be opened as a file for writing, whatever rights the user running the tests
    // has. It is made after the windows, so they were created with no file present and hold the
    // defaults.
    ASSERT_TRUE(QDir().mkdir(iniPath())); // a folder where the file should be
    openSettings();
    m_dialogs.colorAnswers = {QColor(Qt::red)};
    QTest::mouseClick(m_settings->Console_BGC_Panel, Qt::LeftButton);
    QTest::mouseClick(m_settings->SaveInI_Btn, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages()[0],
              QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath()));
    // The colours may be applied only after the write has succeeded; otherwise the console would
    // show red here while nothing was stored.
    EXPECT_TRUE(m_settings->isVisible());
    EXPECT_EQ(consoleColor(QPalette::Base), QColor(26, 26, 26));
}

TEST_F(SettingsFormTest, ATimeoutChangeReachesTheNextExchange)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createAllWindows(true);
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    // Lets the exchanges started by connecting finish first, so that the delay set below affects
    // only the commands of this test.
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    // The server answers after 2 s: beyond 1500 ms, within 2500 ms.
    server.delayMs = 2000;
    Part<ui::ConnectionPart>(*m_main).sendInMode("say first");
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }, 6000));
    EXPECT_FALSE(Console(*m_main).plainText().contains(QLatin1String("rcon ok: say first")));

    // An answer due at 2000 ms arrives about 500 ms after a time-out at 1500 ms, so 800 ms leaves
    // some room. Without the pause it could arrive during the second exchange.
    RunFor(800); // the late answer to the first command passes
    openSettings();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(m_settings->Timeout_SpinEdit, Qt::Key_Up);
    QTest::mouseClick(m_settings->Close_Btn, Qt::LeftButton);
    Part<ui::ConnectionPart>(*m_main).sendInMode("say second");
    // The server still takes 2000 ms, so this text can appear only if the new 2500 ms applies to
    // the open connection, without connecting again.
    ASSERT_TRUE(WaitUntil(
        [&] { return Console(*m_main).plainText().contains(QLatin1String("rcon ok: say second")); },
        8000));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

} // namespace

namespace {

TEST_F(SettingsFormTest, PlayerSlotsAndQuickAnswersLoadApplyAndSave)
{
    writeIni("[General]\r\nPlayer Slots=1\r\nAnswer Silence=4000\r\n");
    createAllWindows(true);
    EXPECT_TRUE(m_settings->PlayerSlots_CB->isChecked());
    EXPECT_TRUE(m_settings->QuickAnswers_CB->isChecked());
    // Held to 20..1000, and in force for the main window's exchanges at once.
    EXPECT_EQ(m_settings->QuickAnswers_SpinEdit->value(), 1000);
    // The stored 4000 is limited before it gets here, so the control, the run's settings and the
    // link all agree on 1000.
    EXPECT_EQ(ui::App().settings.answerSilenceMs, 1000);
    EXPECT_EQ(Link(*m_main).answerSilence(), 1000);
    m_settings->QuickAnswers_CB->setChecked(false);
    // Unchecking the box gives 0, which means off and lies outside the 20..1000 range of the spin
    // box.
    EXPECT_EQ(Link(*m_main).answerSilence(), 0);
    EXPECT_FALSE(m_settings->QuickAnswers_SpinEdit->isEnabled());
    EXPECT_EQ(ui::App().settings.answerSilenceMs, 0);
    m_settings->PlayerSlots_CB->setChecked(false);
    EXPECT_FALSE(ui::App().settings.playerSlots);
    QTest::mouseClick(m_settings->SaveInI_Btn, Qt::LeftButton);
    const ProgramSettings stored = LoadProgramSettings(iniPath());
    EXPECT_FALSE(stored.playerSlots);
    // The 0 has to survive saving and loading: raising it to the lower limit of 20 would switch
    // quick answers on again at the next start.
    EXPECT_EQ(stored.answerSilenceMs, 0);
}

} // namespace
