// SPDX-License-Identifier: GPL-3.0-or-later
// The console tools (select all, copy, clear, find, save as log), Join Server
// with a stand-in game that records how it was started, and Help.
#include "ConnectedFixture.h"

#include "platform/DesktopOpen.h"
#include "protocol/PlayerTableModel.h"
#include "ui/main/ConsoleFindDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>

using namespace ot;
using namespace ot::test;

namespace {

// Records what would have been handed to the desktop.
class RecordingDesktop final : public DesktopOpen
{
public:
    // The instance is global to the process: it is set for as long as this object lives and
    // cleared by the destructor, so no pointer to a dead object stays behind. Declare it as a
    // local of the test that needs it.
    RecordingDesktop() { DesktopOpen::setInstance(this); }
    ~RecordingDesktop() override { DesktopOpen::setInstance(nullptr); }
    bool openDocument(const QString& path) override
    {
        // The path is recorded even when the answer is false, so a test can tell a failed opening
        // from one that was not tried.
        documents.append(path);
        return hasViewer;
    }
    // The answer openDocument() gives; false plays a desktop that has no program for the file.
    bool hasViewer = true;
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    QStringList documents;
};

// The helpers below reach through m_main, so a test has to call connectIn() before it uses them.
class ConsoleToolsTest : public ConnectedFixture
{
protected:
    // Clears what connecting has printed, so the text and its offsets are exactly those of the
    // given lines. Each line break counts as one character in these offsets.
    void fillConsole(const QByteArrayList& lines)
    {
        Console(*m_main).clear();
        for (const QByteArray& line : lines)
            Console(*m_main).appendText(line);
    }

    // Gives null for an unknown name, and the tests use the result unchecked, so a renamed menu
    // item shows up as a crash here.
    QAction* menuItem(const char* name) const
    {
        return m_main->findChild<QAction*>(QLatin1String(name));
    }

    // Goes through the menu item, which also puts the search position back to 0; a test that wants
    // to continue a search calls findNext() alone.
    void openFind(const QString& text, bool matchCase)
    {
        menuItem("Find_MI")->trigger();
        ui::ConsoleFindDialog* fd = Part<ui::ConsolePanel>(*m_main).findDialog();
        ASSERT_TRUE(fd->isVisible());
        fd->FindText_Edit->setText(text);
        fd->MatchCase_Check->setChecked(matchCase);
    }

    // The dialog stays open between searches, so this can be called again and again after one
    // openFind().
    void findNext()
    {
        QTest::mouseClick(Part<ui::ConsolePanel>(*m_main).findDialog()->FindNext_Btn,
                          Qt::LeftButton);
    }

    // QTextCursor gives a line break inside the selection as U+2029, not as a newline.
    QString selection() const
    {
        return Control<QTextEdit>(*m_main, "ConsoleRE")->textCursor().selectedText();
    }
    int selectionStart() const
    {
        return Control<QTextEdit>(*m_main, "ConsoleRE")->textCursor().selectionStart();
    }

    // The list grows until m_dialogs.shown is cleared, so a second failed search in the same test
    // is expected as two messages.
    QStringList notFoundMessages() const { return m_dialogs.messages(); }

    // The stand-in game copied into its own folder of the program folder.
    QString installFakeGame()
    {
        // The blank in the folder name is deliberate input: a start that split the path at blanks
        // would not find the program.
        const QString folder = m_dir.path() + QStringLiteral("/game dir");
        QDir().mkpath(folder);
        const QString exe = folder + QStringLiteral("/fakegame");
        EXPECT_TRUE(QFile::copy(QStringLiteral(OT_FAKEGAME), exe));
        // Adds the owner's execute right to whatever rights the copy has, since without it the
        // program could not be started.
        QFile(exe).setPermissions(QFile::permissions(exe) | QFile::ExeOwner);
        return exe;
    }

    // What the stand-in game wrote: its working folder (as the game's own
    // folder, resolved) and one line per argument in brackets.
    QStringList gameRecord(const QString& exe) const
    {
        // The record lies beside the program. Until it exists the list is empty, so WaitUntil can
        // call this repeatedly while the game is still starting.
        QFile f(QFileInfo(exe).absolutePath() + QStringLiteral("/joined.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Dropping empty parts removes the piece after the last newline. An empty argument is not
        // lost by this, because it is written as "[]".
        QStringList lines =
            QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Both sides are resolved, so a temporary folder reached through a symbolic link still
        // matches. If the game ran elsewhere, its real path stays in the list and appears in the
        // failed comparison.
        if (!lines.isEmpty() && QFileInfo(lines[0]).canonicalFilePath() ==
                                    QFileInfo(QFileInfo(exe).absolutePath()).canonicalFilePath())
            lines[0] = QStringLiteral("<game folder>");
        return lines;
    }
};

TEST_F(ConsoleToolsTest, FindIgnoresCaseUnlessAskedAndRepeatsNotFound)
{
    connectIn();
    fillConsole({"players: 2", "kick done"});
    openFind(QStringLiteral("KICK"), false);
    findNext();
    EXPECT_EQ(selection(), QStringLiteral("kick"));
    // "players: 2" has 10 characters and the line break is one more, so the second line starts at
    // 11.
    EXPECT_EQ(selectionStart(), 11);
    // The next search starts one character after the start of the match, 11 + 1, and not after its
    // end.
    EXPECT_EQ(Part<ui::ConsolePanel>(*m_main).consoleSearchPosition(), 12);
    // Offscreen the main window may not be the active one, and then hasFocus() is false;
    // focusWidget() still tells which child would have the focus.
    EXPECT_TRUE(Control<QTextEdit>(*m_main, "ConsoleRE")->hasFocus() ||
                m_main->focusWidget() == Control<QTextEdit>(*m_main, "ConsoleRE"));
    // Two more presses find nothing and give two messages: the search does not wrap round to the
    // top, where it would meet the same word again.
    findNext();
    findNext();
    const QString notFound = QStringLiteral("Could not find any more occurrences of \"KICK\"");
    EXPECT_EQ(notFoundMessages(), (QStringList{notFound, notFound}));
    EXPECT_EQ(m_dialogs.shown.last().icon, ui::Dialogs::Icon::None);
    // A failed search leaves the position where the last match had put it.
    EXPECT_EQ(Part<ui::ConsolePanel>(*m_main).consoleSearchPosition(), 12);

    // Opening Find anew starts from the top again.
    openFind(QStringLiteral("KICK"), false);
    // Checked before the next press, so it is the opening that resets the position, not the
    // search.
    EXPECT_EQ(Part<ui::ConsolePanel>(*m_main).consoleSearchPosition(), 0);
    findNext();
    EXPECT_EQ(selectionStart(), 11);

    // Match case finds nothing at once.
    m_dialogs.shown.clear();
    // The position is 0 again and the console holds "kick" in small letters, so the very first
    // press reports nothing found.
    openFind(QStringLiteral("KICK"), true);
    findNext();
    EXPECT_EQ(notFoundMessages(), QStringList{notFound});
}

TEST_F(ConsoleToolsTest, FindWalksThroughOccurrencesAndSurvivesAClear)
{
    connectIn();
    fillConsole({"map ut4_casa", "Map: casa again", "the end"});
    openFind(QStringLiteral("map"), false);
    findNext();
    // The match at 0 moves the position to 1, which is enough to keep the next press from finding
    // it again.
    EXPECT_EQ(selectionStart(), 0);
    findNext();
    // "map ut4_casa" is 12 characters long and the break makes 13, where "Map" starts. The
    // selection holds the console's own spelling, not the text searched for.
    EXPECT_EQ(selectionStart(), 13);
    EXPECT_EQ(selection(), QStringLiteral("Map"));
    findNext();
    EXPECT_EQ(notFoundMessages().size(), 1);

    // The position outlives a clear of the console.
    openFind(QStringLiteral("map"), false);
    // Leaves the position at 1, which the steps after the clear depend on.
    findNext();
    EXPECT_EQ(selectionStart(), 0);
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Clear_Image"), Qt::LeftButton);
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
    // The only "map" now stands at 0, in front of the kept position 1, so the press below finds
    // nothing and adds a second message.
    fillConsole({"map again"});
    findNext();
    EXPECT_EQ(notFoundMessages().size(), 2);
}

TEST_F(ConsoleToolsTest, FindDialogOffersTheStandardChoices)
{
    connectIn();
    menuItem("Find_MI")->trigger();
    ui::ConsoleFindDialog* fd = Part<ui::ConsolePanel>(*m_main).findDialog();
    EXPECT_EQ(fd->objectName(), QStringLiteral("FD"));
    // Not modal, so the console and the main window can be used while the dialog is open.
    EXPECT_FALSE(fd->isModal());
    EXPECT_TRUE(fd->Down_Radio->isChecked());
    // Emptied here by the test, so the disabled button is due to the empty text and not to how the
    // dialog opened.
    fd->FindText_Edit->clear();
    EXPECT_FALSE(fd->FindNext_Btn->isEnabled());
    // Typed as key events, so the button has to follow the edit as it does for a user.
    QTest::keyClicks(fd->FindText_Edit, QStringLiteral("x"));
    EXPECT_TRUE(fd->FindNext_Btn->isEnabled());
    EXPECT_EQ(menuItem("Find_MI")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    // The console picture opens it too, from the top.
    fd->close();
    // The dialog was closed just before, so its being visible again is the work of the picture.
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Find_Image"), Qt::LeftButton);
    EXPECT_TRUE(fd->isVisible());
}

// The whole-word box and the direction are offered but change nothing: the
// search runs forward and finds the text inside longer words too.
TEST_F(ConsoleToolsTest, WholeWordAndDirectionDoNotChangeTheSearch)
{
    connectIn();
    fillConsole({"kicked out", "then kick"});
    openFind(QStringLiteral("kick"), false);
    ui::ConsoleFindDialog* fd = Part<ui::ConsolePanel>(*m_main).findDialog();
    // Both choices would change the outcome if they counted: whole words would skip "kicked", and
    // searching up from the top would find nothing.
    fd->WholeWord_Check->setChecked(true);
    fd->Up_Radio->setChecked(true);
    findNext();
    // This match lies inside "kicked", at the start of the first line.
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(selection(), QStringLiteral("kick"));
    findNext();
    // "kicked out" and its break take 11 characters and "then " takes 5 more, so the second match
    // starts at 16.
    EXPECT_EQ(selectionStart(), 16);
    findNext();
    EXPECT_EQ(notFoundMessages().size(), 1);
}

TEST_F(ConsoleToolsTest, SelectAllCopyAndClearFromMenusPicturesAndPopup)
{
    connectIn();
    fillConsole({"first line", "second line"});
    menuItem("SelectAll_MI")->trigger();
    // The selected text has the paragraph separator U+2029 between the lines; the clipboard text
    // checked next has a plain newline in its place.
    EXPECT_EQ(selection(), QStringLiteral("first line\u2029second line"));
    menuItem("Copy_MI")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(menuItem("Copy_MI")->statusTip(),
              QStringLiteral("Copies the selection and puts it on the Clipboard"));

    // Emptied before each further way of copying, so the text found afterwards was put there by
    // that one and not by the copy before.
    QGuiApplication::clipboard()->clear();
    // The popup has actions of its own, with names ending in 1, so they are triggered separately
    // from those of the main menu.
    Control<QMenu>(*m_main, "ConsolePopup")
        ->findChild<QAction*>(QStringLiteral("SelectAll1"))
        ->trigger();
    Control<QMenu>(*m_main, "ConsolePopup")
        ->findChild<QAction*>(QStringLiteral("CopySelected1"))
        ->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));
    QGuiApplication::clipboard()->clear();
    // Copies the selection that the popup's SelectAll1 made; nothing is selected again in between.
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Copy_Image"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line"));

    // Each tool's tooltip names the menu shortcut that does the same.
    EXPECT_EQ(Control<QLabel>(*m_main, "Console_Copy_Image")->toolTip(),
              QStringLiteral("Copy selected text. (Ctrl+C)"));
    EXPECT_EQ(Control<QLabel>(*m_main, "Console_Clear_Image")->toolTip(),
              QStringLiteral("Clear console contents. (Del)"));
    EXPECT_EQ(Control<QLabel>(*m_main, "Console_Find_Image")->toolTip(),
              QStringLiteral("Search for one or more words in the console. (Ctrl+F)"));
    EXPECT_EQ(Control<QLabel>(*m_main, "Console_Savelog_Image")->toolTip(),
              QStringLiteral("Save console to log. (Ctrl+S)"));
    // Pairs each picture with the menu item that does the same, to compare the tooltips with the
    // live shortcuts.
    const std::pair<const char*, QWidget*> tools[] = {
        {"Copy_MI", Control<QLabel>(*m_main, "Console_Copy_Image")},
        {"Clear_MI", Control<QLabel>(*m_main, "Console_Clear_Image")},
        {"Find_MI", Control<QLabel>(*m_main, "Console_Find_Image")},
        {"SaveConsoleAs_MI", Control<QLabel>(*m_main, "Console_Savelog_Image")}};
    // The ending is built from the shortcut itself, for example "(Ctrl+F)" for Find_MI, so
    // changing a shortcut without its tooltip fails here.
    for (const auto& [item, tool] : tools)
        EXPECT_TRUE(tool->toolTip().endsWith(QStringLiteral("(%1)").arg(
            menuItem(item)->shortcut().toString(QKeySequence::NativeText))))
            << item;

    menuItem("Clear_MI")->trigger();
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
    // The menu item has emptied the console, so the picture needs new text to clear.
    fillConsole({"again"});
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Clear_Image"), Qt::LeftButton);
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
}

TEST_F(ConsoleToolsTest, SaveWritesTheLinesWithCrLfAndMarksThePath)
{
    connectIn();
    QDir().mkpath(m_dir.path() + QStringLiteral("/Logs"));
    // The accented letters are single Latin-1 bytes and one line is empty, so the saved file shows
    // whether bytes and blank lines are kept.
    fillConsole({"Command: status - 01/02/2024", "map: ut4_casa \xE9t\xE9", "", "end"});
    const QString path = m_dir.path() + QStringLiteral("/Logs/one.log");
    // Queued as the answer to the next file dialog; with no answer queued, the dialog counts as
    // cancelled.
    m_dialogs.fileAnswers = {path};
    menuItem("SaveConsoleAs_MI")->trigger();

    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte: CR LF stands between the lines but not after the last one, the blank
    // line stays, and each accented letter is still one byte.
    EXPECT_EQ(saved.readAll(),
              QByteArray("Command: status - 01/02/2024\r\nmap: ut4_casa \xE9t\xE9\r\n\r\nend"));
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Save Console Log"));
    // For a save dialog the recorded text is the folder it opens in. Comparing as QDir ignores
    // differences such as a slash at the end.
    EXPECT_EQ(QDir(m_dialogs.shown[0].text), QDir(m_dir.path() + QStringLiteral("/Logs")));
    EXPECT_EQ(m_dialogs.saveFilters, QStringList{QStringLiteral(".log (Log Files) (*.log)")});

    const QString shown = QDir::toNativeSeparators(path);
    const QString line = QStringLiteral("Console log saved to: ") + shown;
    // The line is added after the file was written, which is why the saved bytes above do not
    // contain it.
    EXPECT_TRUE(Console(*m_main).plainText().endsWith(QLatin1Char('\n') + line));
    // The path is plain yellow.
    const QTextBlock last = Control<QTextEdit>(*m_main, "ConsoleRE")->document()->lastBlock();
    QTextCursor at(last);
    // charFormat() describes the character before the cursor. "Console log saved to: " has 22
    // characters, so the cursor goes to 22 + 1 within the line, just after the first character of
    // the path.
    at.setPosition(last.position() + int(line.size() - shown.size()) + 1);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 255, 0));
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);

    // Saved again from the popup: the new file holds the earlier saved line.
    const QString second = m_dir.path() + QStringLiteral("/Logs/two");
    // Given without an extension on purpose: the file is then looked for as two.log.
    m_dialogs.fileAnswers = {second};
    Control<QMenu>(*m_main, "ConsolePopup")
        ->findChild<QAction*>(QStringLiteral("SaveConsoleAs1"))
        ->trigger();
    QFile two(second + QStringLiteral(".log"));
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    // The file ends with the line about the first save, since the line about this one comes into
    // the console only after writing.
    EXPECT_TRUE(two.readAll().endsWith(line.toLatin1()));
}

TEST_F(ConsoleToolsTest, SaveCancelledOrFailingLeavesTheConsoleAlone)
{
    connectIn();
    fillConsole({"something"});
    // No Logs folder yet: it is made, and the dialog opens in it.
    menuItem("SaveConsoleAs_MI")->trigger();
    // No answer was queued, so this one entry is the cancelled save dialog itself.
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(QDir(m_dialogs.shown[0].text), QDir(m_dir.path() + QStringLiteral("/Logs")));
    EXPECT_EQ(Console(*m_main).plainText(), QStringLiteral("something"));
    // The folder was made for the dialog and stays although the user cancelled.
    EXPECT_TRUE(QFileInfo(m_dir.path() + QStringLiteral("/Logs")).isDir());

    // The parent folder does not exist, so opening the file for writing fails after the dialog has
    // been confirmed.
    m_dialogs.fileAnswers = {m_dir.path() + QStringLiteral("/no such folder/x.log")};
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Savelog_Image"), Qt::LeftButton);
    // The three entries are the cancelled dialog, the confirmed one and the error message, so the
    // error is at index 2.
    ASSERT_EQ(m_dialogs.shown.size(), 3);
    EXPECT_EQ(m_dialogs.shown[2].icon, ui::Dialogs::Icon::Error);
    EXPECT_TRUE(m_dialogs.shown[2].text.contains(QLatin1String("x.log")));
    // Neither a cancelled nor a failed save adds the "saved to" line.
    EXPECT_EQ(Console(*m_main).plainText(), QStringLiteral("something"));
}

TEST_F(ConsoleToolsTest, JoinStartsTheGameInItsFolderWithTheConnectArguments)
{
    connectIn();
    const QString exe = installFakeGame();
    ui::App().settings.gameExePath = exe;
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    // The game runs as a process of its own, so its record comes some time after the click. Three
    // lines are the folder and two arguments.
    ASSERT_TRUE(WaitUntil([&] { return gameRecord(exe).size() == 3; }));
    const QString port = QString::fromLatin1(m_server->portText());
    EXPECT_EQ(gameRecord(exe),
              (QStringList{QStringLiteral("<game folder>"), QStringLiteral("[+connect]"),
                           QStringLiteral("[127.0.0.1:") + port + QLatin1Char(']')}));
    // This server needs no password, so Join starts the game without asking anything.
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// The labels only show the connection: text written into them behind its
// back moves no poll, command, mode or join.
TEST_F(ConsoleToolsTest, LabelsChangedBehindTheConnectionSteerNothing)
{
    // A second running server, so a packet sent by mistake to the port in the label would have
    // somewhere to be recorded.
    sim::SimServer& other = startServer();
    connectIn();
    // 3600 * 1000 ms is one hour, far longer than the test, so no regular poll can disturb the
    // packet counts below.
    InfoTimer(*m_main).start(3600 * 1000); // only the test's own poll runs
    // Counted before the labels are changed; the poll made by hand must add exactly one to it.
    const qsizetype polls = m_server->received().size();
    Control<QLabel>(*m_main, "IPValue_Label")->setText(QStringLiteral("127.0.0.2"));
    Control<QLabel>(*m_main, "PortValue_Label")->setText(QString::fromLatin1(other.portText()));
    Control<QLabel>(*m_main, "rcon_mod_label")->setText(QStringLiteral("/mod"));

    // Called directly in place of the timer, with the false address, port and mode already in the
    // labels.
    Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    ASSERT_EQ(m_server->received().size(), polls + 1);
    EXPECT_TRUE(m_server->received().back().data.endsWith("getstatus"));

    // Still Rcon mode: TrackIP stays here, the next command goes with the
    // rcon password.
    typeAndSend(QStringLiteral("TrackIP 10.0.0.1"));
    // The command before this one is handled inside the program and sends nothing, so this is the
    // first that reaches the server.
    typeAndSend(QStringLiteral("status"));
    ASSERT_TRUE(waitForCommands(1));
    // Allows a wrongly sent TrackIP time to arrive before the whole list is compared.
    settle();
    // The password is the stored rcon one, although the mode label now reads "/mod".
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret status"});

    // The server asks no password to join, whatever the label says.
    Control<QLabel>(*m_main, "IsPassProt_Label")->setText(QStringLiteral("1"));
    const QString exe = installFakeGame();
    ui::App().settings.gameExePath = exe;
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    // Three lines mean no "+password" was added: the false "1" in the label had no effect.
    ASSERT_TRUE(WaitUntil([&] { return gameRecord(exe).size() == 3; }));
    EXPECT_EQ(gameRecord(exe).at(2), QStringLiteral("[127.0.0.1:") +
                                         QString::fromLatin1(m_server->portText()) +
                                         QLatin1Char(']'));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    // Poll, command and join all kept away from the server whose port was written into the label.
    EXPECT_TRUE(other.received().isEmpty());
}

TEST_F(ConsoleToolsTest, DottedQuadWithLeadingZerosIsDecimalForStatusCommandsAndJoin)
{
    // Written 127.0.0.010, the server is 127.0.0.10 (octal would make it
    // 127.0.0.8, where nothing listens).
    m_servers.push_back(std::make_unique<sim::SimServer>());
    // m_servers owns the server and m_server just points to it. Set before connectIn(), it keeps
    // that from starting a server of its own.
    m_server = m_servers.back().get();
    ASSERT_TRUE(m_server->start(0, QHostAddress(QStringLiteral("127.0.0.10"))));
    m_server->players = {{3, 40, "Tenth"}};
    // connectIn() writes this text into the server list, so the leading zero has to be dealt with
    // by the program.
    m_serverIp = "127.0.0.010";
    connectIn();
    // The name can only have come in the status answer of the server at 127.0.0.10.
    EXPECT_EQ(Players(*m_main).cell(1, PlayerTableModel::NameCol), "Tenth");
    QTest::mouseClick(Control<QPushButton>(*m_main, "StatusBtn"), Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret status"});

    const QString exe = installFakeGame();
    ui::App().settings.gameExePath = exe;
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return gameRecord(exe).size() == 3; }));
    // The game gets the address without the leading zero, so it cannot read 010 as octal.
    EXPECT_EQ(gameRecord(exe).at(2), QStringLiteral("[127.0.0.10:") +
                                         QString::fromLatin1(m_server->portText()) +
                                         QLatin1Char(']'));
}

TEST_F(ConsoleToolsTest, JoinAsksForThePasswordWhenTheServerNeedsOne)
{
    m_server = &startServer();
    m_server->variables = sim::DefaultVariables("ut4_casa", 16, true);
    connectIn();
    // An ASSERT on the precondition: without the flag from the server's variables, Join would not
    // ask and the rest would test nothing.
    ASSERT_EQ(Control<QLabel>(*m_main, "IsPassProt_Label")->text(), QStringLiteral("1"));
    const QString exe = installFakeGame();
    ui::App().settings.gameExePath = exe;

    // Cancelled: nothing starts.
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    // With no input answer queued, the question counts as cancelled.
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("input"));
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Enter Password"));
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("Enter your password to join this server."));
    // The typed password is hidden in the input box.
    EXPECT_EQ(m_dialogs.inputMasked, QList<bool>{true});
    // A start would show up only after a while, so the empty record means something only after
    // this wait.
    RunFor(300);
    EXPECT_TRUE(gameRecord(exe).isEmpty());

    // Confirmed empty: "+password" with nothing after it.
    m_dialogs.inputAnswers = {QString()};
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    // Five lines: the folder, "+connect" and the address, then "+password" and its value.
    ASSERT_TRUE(WaitUntil([&] { return gameRecord(exe).size() == 5; }));
    const QString port = QString::fromLatin1(m_server->portText());
    // The last line "[]" shows that the empty password is passed as an argument of its own and not
    // left out.
    EXPECT_EQ(gameRecord(exe),
              (QStringList{QStringLiteral("<game folder>"), QStringLiteral("[+connect]"),
                           QStringLiteral("[127.0.0.1:") + port + QLatin1Char(']'),
                           QStringLiteral("[+password]"), QStringLiteral("[]")}));
}

TEST_F(ConsoleToolsTest, JoinWithoutAGameOrWithAMissingOne)
{
    connectIn();
    // An empty path is caught before any start is tried, and answered with a plain message that
    // points to the settings.
    ui::App().settings.gameExePath.clear();
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.messages(),
              QStringList{QStringLiteral("Games exe path is incorrect. Please click Tools > "
                                         "Settings\r\nand set the correct path to your games exe "
                                         "file.")});
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::None);

    // Here a path is set but no file is there, so the failure is reported with the error icon
    // instead.
    ui::App().settings.gameExePath = m_dir.path() + QStringLiteral("/missing/game");
    QTest::mouseClick(Control<QLabel>(*m_main, "JoinServer_Label"), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown.size(), 2);
    EXPECT_EQ(m_dialogs.shown[1].icon, ui::Dialogs::Icon::Error);
}

TEST_F(ConsoleToolsTest, HelpOpensTheShippedFileOrSaysItIsMissing)
{
    connectIn();
    RecordingDesktop desktop;
    QAction* help = menuItem("Help_MI");
    EXPECT_EQ(help->text(), QStringLiteral("Ostrel Rcon &Help"));
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    // help.html is not in the program folder yet, so the message appears and the desktop is not
    // asked at all.
    help->trigger();
    EXPECT_TRUE(desktop.documents.isEmpty());
    EXPECT_EQ(m_dialogs.messages(),
              QStringList{QStringLiteral("Help file could not be found. Please reinstall the "
                                         "applcation to restore the missing file")});

    // OT_HELP_FILE is the help file's path, set by the build; the copy goes where the program
    // looks for it.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(OT_HELP_FILE), m_dir.path() + QStringLiteral("/help.html")));
    help->trigger();
    ASSERT_EQ(desktop.documents.size(), 1);
    // Resolved on both sides, so a link in the temporary path makes no difference.
    EXPECT_EQ(QFileInfo(desktop.documents[0]).canonicalFilePath(),
              QFileInfo(m_dir.path() + QStringLiteral("/help.html")).canonicalFilePath());
    // Still the one message from the missing file: a successful opening adds none.
    EXPECT_EQ(m_dialogs.messages().size(), 1);

    // No viewer for the file: the message names it.
    desktop.hasViewer = false;
    // The file is there, but the recorder now answers false, so the second message must be about
    // opening it.
    help->trigger();
    ASSERT_EQ(m_dialogs.messages().size(), 2);
    EXPECT_TRUE(m_dialogs.messages()[1].contains(
        QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/help.html"))))
        << qPrintable(m_dialogs.messages()[1]);
}

// The desktop's own opener, xdg-open, as a script on PATH: it finds no
// viewer (its status 3) or shows the file (0). F1 and the logs folder say
// when nothing could show what was asked for, and only then.
TEST_F(ConsoleToolsTest, F1AndTheLogsFolderSayWhenTheDesktopFoundNoViewer)
{
    connectIn();
    // The help file has to exist, or F1 would stop at the message about a missing file and not
    // reach the opener.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(OT_HELP_FILE), m_dir.path() + QStringLiteral("/help.html")));
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString opened = bin.filePath(QStringLiteral("opened.txt"));
    // Writes the script anew for each status, replacing the one before.
    auto opener = [&](int status) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script appends its first argument as a line to opened.txt and exits with the given
        // status, so one call can be seen as one more line.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                         .arg(opened)
                         .arg(status)
                         .toLocal8Bit());
        // Closed before it is run: this writes out the buffer, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Kept for the end of the test, because the environment belongs to the whole process.
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old PATH, so this xdg-open is found before an installed one while other
    // programs can still be found.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // Counts the calls made so far. Before the first call there is no file, which counts as 0.
    auto lines = [&] {
        QFile f(opened);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).count(u'\n') : 0;
    };

    struct Case
    {
        const char* what;
        // The user's action that asks the desktop to show something.
        std::function<void()> ask;
        // Just the beginning of the message, since the path that follows it differs in each run.
        const char* message; // empty: none
    };
    const Case cases[] = {
        {"F1", [&] { QTest::keyClick(m_main.get(), Qt::Key_F1); },
         "The help file could not be opened: no program to show it was found.\nThe file is "},
        {"logs folder", [&] { menuItem("OpenLogsFolder_MI")->trigger(); },
         "The logs folder could not be opened: no program to show it was found.\nThe folder is "},
    };
    // F1 is a window shortcut, which Qt delivers to the active window, so the key press would do
    // nothing without this.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The failure comes first, so the round with status 0 also shows that an earlier failure
        // leaves nothing behind.
        for (const int status : {3, 0}) {
            opener(status);
            m_dialogs.shown.clear();
            // opened.txt is not emptied between rounds, so each round waits for one line more than
            // it found.
            const int before = lines();
            c.ask();
            ASSERT_TRUE(WaitUntil([&] { return lines() == before + 1; }, 5000)) << "not asked";
            // The script writes its line before it exits, so the status is still on its way when
            // the wait ends. This gives a message that should not come the time to appear.
            RunFor(200);
            if (status == 0) {
                EXPECT_TRUE(m_dialogs.messages().isEmpty());
            } else {
                // Waits instead of checking at once, because the message depends on the exit
                // status and may take longer than the pause above.
                ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.messages().isEmpty(); }));
                EXPECT_TRUE(m_dialogs.messages()[0].startsWith(QLatin1String(c.message)))
                    << qPrintable(m_dialogs.messages()[0]);
            }
        }
    }
    // Puts the old PATH back, so later tests in this process do not look in the temporary folder.
    qputenv("PATH", path);
}

} // namespace
