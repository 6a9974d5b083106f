// SPDX-License-Identifier: GPL-3.0-or-later
// The manage-lists window, offscreen, on real files in a temporary program
// folder, driven by its object names and keys.
#include "WindowsFixture.h"

#include "storage/Records.h"
#include "storage/TableFile.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/ElidedLabel.h"
#include "ui/lists/GridCellDelegate.h"
#include "ui/lists/ListGrid.h"
#include "ui/lists/TableGridModel.h"
#include "ui/lists/ToolImage.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

// Both key-help images are checked against this whole string, so its \r\n line ends and its
// spelling must match the window's tooltip character by character.
const QString kKeyText = QStringLiteral("Tab (Move to the next cell in the grid)\r\n"
                                        "Enter (Toggle editor on/off for selected cell)\r\n"
                                        "Arrow Keys (Select another cell in the grid)\r\n"
                                        "Esc (Undo changes to a cell while editing)");

// The helpers that work on a grid take it as an argument, so one set serves the servers page and
// the commands page, and CommandsPageTest inherits them. A failed ASSERT inside a helper returns
// from that helper alone, and the test body goes on, so checks after the call can fail as a
// consequence.
class ListFormTest : public WindowsFixture
{
protected:
    // Opens the servers page as a user does, by a click on the connect window's link. The windows
    // must have been created first, and a test that needs certain rows writes the file before it
    // calls this, since opening reads the file.
    void openFromLink()
    {
        QTest::mouseClick(connectChild<QLabel>("MngSvrs_Label"), Qt::LeftButton);
        ASSERT_TRUE(m_list->isVisible());
    }

    // Connects in Rcon mode to the server at `index` of the connect window.
    void connectTo(int index, const char* button = "Rcon_Conn_Btn")
    {
        // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand after the index is set. Without it, code that listens for a
        // user's pick would not hear of the change.
        auto* box = connectChild<QComboBox>("SvrsCB");
        box->setCurrentIndex(index);
        emit box->activated(index);
        QTest::mouseClick(connectChild<QPushButton>(button), Qt::LeftButton);
        ASSERT_TRUE(m_main->isVisible());
    }

    // Finds the open cell editor among the children of the grid's viewport, or gives null when
    // there is none. The visibility check matters because Qt's item views delete a closed editor
    // late, so a hidden one with the same object name can still be a child for a while.
    static QLineEdit* editor(ui::ListGrid* grid)
    {
        for (QLineEdit* e :
             grid->viewport()->findChildren<QLineEdit*>(QStringLiteral("CellEditor")))
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // Enter on the current cell, the new text, Enter again.
    static void typeIntoCurrentCell(ui::ListGrid* grid, const QString& text)
    {
        // The first Return goes to the grid and opens the editor; the last one goes to the editor
        // itself, which has the keys by then. The grid needs a current cell before this is called.
        QTest::keyClick(grid, Qt::Key_Return);
        QLineEdit* e = editor(grid);
        ASSERT_NE(e, nullptr);
        // Selecting everything makes the typed text replace the cell's text, whatever the editor
        // had selected when it opened.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        // Closing the editor may need a turn of the event loop, so the helper waits up to two
        // seconds. A caller can read the model right after it.
        ASSERT_TRUE(WaitUntil([grid] { return !grid->isEditing(); }, 2000));
    }

    // Reads the stored bytes of the model, not its display text, so a password comes back
    // unmasked. Row 0 is the first record, not the header. Latin-1 turns each byte into one
    // character, so no value is lost on the way.
    static QString cell(ui::ListGrid* grid, int row, int column)
    {
        return QString::fromLatin1(grid->gridModel()->cell(row, column));
    }

    // Keeps order, duplicates and empty names, so a comparison with it checks the box's whole
    // content and not just the presence of a name.
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
};

TEST_F(ListFormTest, ServersGridShowsTheFileWithPasswordsMasked)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "modpw", "rconpw1"},
                  {"Beta", "10.0.0.2", "27961", "", "longer-secret"}});
    createAllWindows();
    openFromLink();

    EXPECT_EQ(m_list->windowTitle(), QStringLiteral("Ostrel Tarvex - Manage Servers"));
    EXPECT_EQ(m_list->currentPage(), ui::TListForm::kServersPage);
    EXPECT_EQ(m_list->PageControl->currentWidget(), m_list->ServersPage);
    EXPECT_EQ(m_list->size(), QSize(708, 451));
    // Focus arrives through the event loop after the window is shown, hence a wait and not a plain
    // check.
    ASSERT_TRUE(WaitUntil([&] { return m_list->SvrsGrid->hasFocus(); }, 2000));

    ui::ListGrid* grid = m_list->SvrsGrid;
    ui::TableGridModel* model = grid->gridModel();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 5);
    // Pixel widths in the order of ServerColumns(): name, address, port and then the two password
    // columns, which share one width.
    const QList<int> widths{220, 110, 75, 126, 126};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QString::fromLatin1(ServerColumns()[c]));
    }
    EXPECT_TRUE(grid->horizontalHeader()->font().bold());
    EXPECT_TRUE(grid->alternatingRowColors());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_NE(qobject_cast<ui::GridCellDelegate*>(grid->itemDelegate()), nullptr);

    // Password columns are masked for display, one "*" per character; the
    // other columns show their text.
    auto display = [&](int row, int column) {
        // Goes through the display role, so it gives what the grid paints. The helper cell() would
        // give the plain bytes and could not show whether the mask works.
        return model->index(row, column).data(Qt::DisplayRole).toString();
    };
    EXPECT_EQ(display(0, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(display(0, 1), QStringLiteral("10.0.0.1"));
    // The mask follows the length of the value: "modpw" gives 5 marks, "rconpw1" 7 and
    // "longer-secret" 13, while Beta's empty password stays an empty cell.
    EXPECT_EQ(display(0, 3), QStringLiteral("*****"));
    EXPECT_EQ(display(0, 4), QStringLiteral("*******"));
    EXPECT_EQ(display(1, 3), QString());
    EXPECT_EQ(display(1, 4), QString(13, QLatin1Char('*')));
    // The arguments are column first, then row, and the row counts the header as 0. So (3, 1) is
    // Alpha's ModPass and (4, 2) is Beta's RconPass, which the model itself would address as
    // index(0, 3) and index(1, 4).
    EXPECT_TRUE(m_list->SvrsGridIsPasswordCell(3, 1));
    EXPECT_TRUE(m_list->SvrsGridIsPasswordCell(4, 2));
    EXPECT_FALSE(m_list->SvrsGridIsPasswordCell(3, 0)); // the header row
    EXPECT_FALSE(m_list->SvrsGridIsPasswordCell(2, 1));

    // The plain text only in the editor, while editing.
    grid->setCurrentCell(1, 4);
    QTest::keyClick(grid, Qt::Key_Return);
    QLineEdit* e = editor(grid);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text(), QStringLiteral("longer-secret"));
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !grid->isEditing(); }, 2000));
    EXPECT_EQ(display(1, 4), QString(13, QLatin1Char('*')));

    EXPECT_EQ(m_list->KeyAssign_Info_Image->toolTip(), kKeyText);
    EXPECT_EQ(m_list->KeyAssign_Info_Image2->toolTip(), kKeyText);
    EXPECT_EQ(m_list->KeyAssign_Label->text(), QStringLiteral("Key Assigments"));
    EXPECT_FALSE(m_list->SvrListSaved_Label->isVisible());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(ListFormTest, GridKeysMoveEditAndRestore)
{
    writeServers(
        {{"Alpha", "10.0.0.1", "27960", "m", "r"}, {"Beta", "10.0.0.2", "27961", "m", "r"}});
    createAllWindows();
    openFromLink();
    ui::ListGrid* grid = m_list->SvrsGrid;
    // The moves below are counted from this cell, as (row, column): Right gives (0, 1), Down (1,
    // 1), Tab (1, 2), Up (0, 2), and two Lefts lead back to (0, 0).
    ASSERT_EQ(grid->currentIndex(), grid->model()->index(0, 0));

    // Arrows select another cell; Tab moves to the next one.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 2));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));

    // Enter opens the editor, Enter closes it and keeps the text.
    typeIntoCurrentCell(grid, QStringLiteral("Renamed"));
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("Renamed"));

    // Esc while editing puts the cell's text back.
    QTest::keyClick(grid, Qt::Key_Return);
    QLineEdit* e = editor(grid);
    ASSERT_NE(e, nullptr);
    // There is no selectAll here on purpose of the check that follows: the text becomes "Typo" and
    // not "RenamedTypo", which shows that the editor opens with the cell's text selected.
    QTest::keyClicks(e, QStringLiteral("Typo"));
    EXPECT_EQ(e->text(), QStringLiteral("Typo"));
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !grid->isEditing(); }, 2000));
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("Renamed"));
    EXPECT_TRUE(m_list->isVisible()); // Esc does not close the window

    // Tab while editing keeps the text and goes on to the next cell.
    QTest::keyClick(grid, Qt::Key_Return);
    e = editor(grid);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("Tabbed"));
    QTest::keyClick(e, Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return grid->currentIndex().column() == 1; }, 2000));
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("Tabbed"));
    // Tab may carry the editing on into the next cell. An editor left open there is cancelled, so
    // that the edit tool below is tried on a grid that is not editing.
    if (grid->isEditing())
        QTest::keyClick(editor(grid), Qt::Key_Escape);

    // The edit tool opens the editor on the current cell.
    ASSERT_TRUE(WaitUntil([&] { return !grid->isEditing(); }, 2000));
    grid->setCurrentCell(1, 2);
    QTest::mouseClick(m_list->EditSrv_Image, Qt::LeftButton);
    ASSERT_TRUE(grid->isEditing());
    ASSERT_NE(editor(grid), nullptr);
    EXPECT_EQ(editor(grid)->text(), QStringLiteral("27961"));
    // A character that does not fit in one byte is refused by the editor.
    QTest::keyClick(editor(grid), Qt::Key_End);
    // The euro sign is U+20AC, beyond the 255 that a Latin-1 byte can hold. The event carries the
    // character as its text, with no key code for it. End was pressed before, so an accepted
    // character would show up behind the port number.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac"));
    QApplication::sendEvent(editor(grid), &euro);
    EXPECT_EQ(editor(grid)->text(), QStringLiteral("27961"));
    QTest::keyClick(editor(grid), Qt::Key_Escape);
}

TEST_F(ListFormTest, UnsavedEditsAreLostOnReopen)
{
    writeServers(
        {{"Alpha", "10.0.0.1", "27960", "m", "r"}, {"Beta", "10.0.0.2", "27961", "m", "r"}});
    // Taken before the windows exist, so the comparison after closing covers everything that they
    // do to the file.
    const QByteArray before = fileBytes(serversPath());
    createAllWindows();
    openFromLink();
    typeIntoCurrentCell(m_list->SvrsGrid, QStringLiteral("Changed"));
    // This click also opens an editor on the new row, and it is still open when the window is
    // closed below. Closing in that state must not write anything either.
    QTest::mouseClick(m_list->AddSrv_Image, Qt::LeftButton);
    EXPECT_EQ(m_list->SvrsGrid->gridModel()->rowCount(), 3);

    QTest::mouseClick(m_list->ListForm_CloseBtn1, Qt::LeftButton);
    EXPECT_FALSE(m_list->isVisible());
    EXPECT_EQ(fileBytes(serversPath()), before);
    EXPECT_EQ(items(connectChild<QComboBox>("SvrsCB")),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    openFromLink();
    // Opening reads the file again and replaces the rows of the grid, so both the renamed cell and
    // the added row are gone.
    EXPECT_EQ(m_list->SvrsGrid->gridModel()->rowCount(), 2);
    EXPECT_EQ(cell(m_list->SvrsGrid, 0, 0), QStringLiteral("Alpha"));
}

TEST_F(ListFormTest, SaveProtectsPasswordsAndEveryBoxFollowsAtOnce)
{
    sim::SimServer& server = startServer();
    writeServers({{"Alpha", "127.0.0.1", server.portText(), "mod-one", "rcon-one"},
                  {"Beta", "127.0.0.1", server.portText(), "mod-two", "secret"}});
    createAllWindows();
    connectTo(1);
    // The main window's box can be filled after the window is shown, so the test waits for both
    // names before it relies on the box.
    ASSERT_TRUE(WaitUntil([&] { return Control<QComboBox>(*m_main, "SvrsCB2")->count() == 2; }));

    QAction* manage = m_main->findChild<QAction*>(QStringLiteral("ManageServers_MI"));
    ASSERT_NE(manage, nullptr);
    EXPECT_TRUE(manage->isEnabled());
    EXPECT_EQ(manage->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    manage->trigger();
    ASSERT_TRUE(m_list->isVisible());
    EXPECT_EQ(m_list->windowTitle(), QStringLiteral("Ostrel Tarvex - Manage Servers"));
    EXPECT_TRUE(m_list->isModal());

    ui::ListGrid* grid = m_list->SvrsGrid;
    // The comma in the new name forces the writer to quote the field, which the check on the start
    // of the file relies on. Opening the page has made cell (0, 0) current, so no cell is picked
    // first.
    typeIntoCurrentCell(grid, QStringLiteral("Alpha, renamed"));
    grid->setCurrentCell(0, 4);
    typeIntoCurrentCell(grid, QStringLiteral("new-rcon-pass"));
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    EXPECT_TRUE(m_list->SvrListSaved_Label->isVisible());
    EXPECT_EQ(m_list->SvrListSaved_Label->text(), QStringLiteral("Server List Saved To Database"));
    EXPECT_TRUE(m_list->savedLabelTimer().isActive());

    // The file holds the passwords protected, never in the clear.
    const QByteArray bytes = fileBytes(serversPath());
    // The list includes "rcon-one", the password that the edit replaced: the old value must be
    // gone from the file as well as the new one being unreadable there.
    for (const char* plain : {"mod-one", "new-rcon-pass", "mod-two", "secret", "rcon-one"})
        EXPECT_FALSE(bytes.contains(plain)) << plain;
    // Two servers with two filled passwords each give four protected values, and each one carries
    // this prefix.
    EXPECT_EQ(bytes.count("otp1:"), 4);
    EXPECT_TRUE(bytes.startsWith("ServerName,IP,Port,ModPass,RconPass\r\n\"Alpha, renamed\","));
    const ServerListResult back = ReadServerList(serversPath());
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.servers.size(), 2);
    EXPECT_EQ(back.servers[0].ServerName, "Alpha, renamed");
    EXPECT_EQ(back.servers[0].RconPass, "new-rcon-pass");
    EXPECT_EQ(back.servers[1].ModPass, "mod-two");
    // No key reached the user's folders: it sits in the test's own.
    EXPECT_TRUE(QFile::exists(m_config.filePath(QStringLiteral("password.key"))));

    // The Save reached the run's list: both boxes show the saved names while
    // the window is still open, the current server stays the one picked,
    // and the connection keeps its passwords until the next Connect.
    const QStringList saved{QStringLiteral("Alpha, renamed"), QStringLiteral("Beta")};
    EXPECT_EQ(items(connectChild<QComboBox>("SvrsCB")), saved);
    EXPECT_EQ(items(Control<QComboBox>(*m_main, "SvrsCB2")), saved);
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentIndex(), 1);
    EXPECT_EQ(connectChild<QComboBox>("SvrsCB")->currentIndex(), 1);
    EXPECT_EQ(m_connect->servers().records()[0].RconPass, "new-rcon-pass");
    // Beta is the connected server and "secret" its password from before the Save. The connection
    // holds its own values, apart from the records in the list.
    EXPECT_EQ(Connected(*m_main).rconPass, "secret");

    // The title bar's close box changes nothing more.
    m_list->close();
    EXPECT_FALSE(m_list->isVisible());
    EXPECT_EQ(items(connectChild<QComboBox>("SvrsCB")), saved);
    EXPECT_EQ(items(Control<QComboBox>(*m_main, "SvrsCB2")), saved);
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentText(), QStringLiteral("Beta"));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// A Save keeps every box on the record it showed, by its row: of two servers
// with one name the second stays current when a row above it goes and a row
// is added below; a current record that was removed gives way to the first.
TEST_F(ListFormTest, SaveKeepsTheCurrentRecordByItsRow)
{
    sim::SimServer& server = startServer();
    writeServers({{"First", "127.0.0.1", server.portText(), "m0", "r0"},
                  {"Dup", "127.0.0.1", server.portText(), "m1", "r1"},
                  {"Dup", "127.0.0.1", server.portText(), "m2", "r2"}});
    createAllWindows();
    // Index 2 is the second of the two servers called "Dup", with "r2" as its password. The
    // passwords tell the two apart, as the names cannot.
    connectTo(2);
    ASSERT_TRUE(WaitUntil([&] { return Control<QComboBox>(*m_main, "SvrsCB2")->count() == 3; }));
    ASSERT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentIndex(), 2);
    auto* connectBox = connectChild<QComboBox>("SvrsCB");

    m_main->findChild<QAction*>(QStringLiteral("ManageServers_MI"))->trigger();
    ASSERT_TRUE(m_list->isVisible());
    ui::ListGrid* grid = m_list->SvrsGrid;
    grid->setCurrentCell(0, 0);
    // The scripted answer has to be in place before the click, because the question is asked and
    // answered while the click is being handled. True stands for Yes.
    m_dialogs.questionAnswers = {true};
    QTest::mouseClick(m_list->DelSrv_Image, Qt::LeftButton);
    QTest::mouseClick(m_list->AddSrv_Image, Qt::LeftButton);
    QLineEdit* e = editor(grid);
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, QStringLiteral("New"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);

    // The rows were First, Dup (r1), Dup (r2), with 2 as the current index. Removing First moves
    // the current record to index 1, and New is added below at 2. A search by name would stop at
    // index 0 and pick the wrong Dup.
    const QStringList now{QStringLiteral("Dup"), QStringLiteral("Dup"), QStringLiteral("New")};
    for (QComboBox* box : {connectBox, Control<QComboBox>(*m_main, "SvrsCB2")}) {
        EXPECT_EQ(items(box), now);
        EXPECT_EQ(box->currentIndex(), 1);
    }
    EXPECT_EQ(m_connect->servers().currentIndex(), 1);
    EXPECT_EQ(m_connect->servers().current().RconPass, "r2");
    // The password boxes show fixed marks in place of a stored password, so this checks that one
    // is stored. Which one it is follows from the check of the current record above.
    EXPECT_EQ(Control<QLineEdit>(*m_main, "SvrRconPass_Edit2")->text(), kStoredPasswordMarks);
    EXPECT_EQ(connectChild<QLineEdit>("SvrRconPass_Edit")->text(), kStoredPasswordMarks);

    // The row the Save added is a record of the list now: picked, edited
    // and saved again, it stays the current one.
    m_connect->servers().setCurrentIndex(2);
    grid->setCurrentCell(2, 0);
    typeIntoCurrentCell(grid, QStringLiteral("New, renamed"));
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentText(),
              QStringLiteral("New, renamed"));
    EXPECT_EQ(connectBox->currentIndex(), 2);

    // The current record removed: the first one takes its place.
    grid->setCurrentCell(2, 0);
    m_dialogs.questionAnswers = {true};
    QTest::mouseClick(m_list->DelSrv_Image, Qt::LeftButton);
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    for (QComboBox* box : {connectBox, Control<QComboBox>(*m_main, "SvrsCB2")}) {
        EXPECT_EQ(items(box), (QStringList{QStringLiteral("Dup"), QStringLiteral("Dup")}));
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // With the third row gone the rows are Dup (r1) and Dup (r2). "r1" shows that the first one
    // became current, which the equal names in the boxes could not show.
    EXPECT_EQ(ui::App().servers.current().RconPass, "r1");
    // Besides the removal questions, only the warning of the shared name.
    for (const ScriptedDialogs::Shown& shown : m_dialogs.shown)
        EXPECT_TRUE(shown.kind == QStringLiteral("question") ||
                    shown.icon == ui::Dialogs::Icon::Warning)
            << shown.text.toStdString();

    // The connection stays with the server it was made to.
    EXPECT_EQ(Connected(*m_main).rconPass, "r2");
}

TEST_F(ListFormTest, CloseReloadsTheListAndMakesTheFirstServerCurrent)
{
    sim::SimServer& first = startServer();
    // The third record gets a server of its own, so its port differs from that of the other two.
    // The port label further down can then tell whether the connection has moved.
    sim::SimServer& third = startServer();
    third.rconPassword = "third-pass";
    writeServers({{"First", "127.0.0.1", first.portText(), "m1", "secret"},
                  {"Second", "127.0.0.1", first.portText(), "m2", "r2"},
                  {"Third", "127.0.0.1", third.portText(), "m3", "third-pass"}});
    createAllWindows();
    connectTo(2);
    ASSERT_TRUE(WaitUntil([&] { return Control<QComboBox>(*m_main, "SvrsCB2")->count() == 3; }));
    ASSERT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentText(), QStringLiteral("Third"));
    ASSERT_EQ(Connected(*m_main).rconPass, "third-pass");

    m_main->findChild<QAction*>(QStringLiteral("ManageServers_MI"))->trigger();
    ASSERT_TRUE(m_list->isVisible());
    m_list->SvrsGrid->setCurrentCell(1, 0);
    typeIntoCurrentCell(m_list->SvrsGrid, QStringLiteral("Second, edited"));
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    // The page's Close button does more than the title bar's close box: it makes the first server
    // current, where closing by the title bar leaves the picked one as it is.
    QTest::mouseClick(m_list->ListForm_CloseBtn1, Qt::LeftButton);
    EXPECT_FALSE(m_list->isVisible());

    const QStringList now{QStringLiteral("First"), QStringLiteral("Second, edited"),
                          QStringLiteral("Third")};
    auto* connectBox = connectChild<QComboBox>("SvrsCB");
    EXPECT_EQ(items(connectBox), now);
    EXPECT_EQ(connectBox->currentIndex(), 0);
    EXPECT_EQ(items(Control<QComboBox>(*m_main, "SvrsCB2")), now);
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentText(), QStringLiteral("First"));
    EXPECT_EQ(m_connect->servers().currentIndex(), 0);
    EXPECT_EQ(m_connect->servers().records()[1].ServerName, "Second, edited");
    // The connection itself stays with the third server until the next Connect.
    EXPECT_EQ(Connected(*m_main).rconPass, "third-pass");
    // The boxes now show "First" while the labels still describe the connected server. The two are
    // allowed to differ until the next Connect.
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(third.portText()));
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Third"));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// One run of the removal test for one page of the window. The texts are compared exactly, with
// their line breaks and blanks.
struct RemoveCase
{
    const char* name;
    // True picks the servers page with its grid and tools, false the commands page with its own.
    bool servers;
    // Shown when the grid has a single row left. This message comes under the program's name, not
    // under the caption below, which belongs to the question.
    const char* refusal;
    const char* caption;
    const char* question;
};

TEST_F(ListFormTest, LastRecordIsNeverRemovedAndRemovalAsksFirst)
{
    const RemoveCase cases[] = {
        {"servers", true,
         "Active row/server cannot be removed. If you want to remove this \r\n row/server from "
         "the list please add another row/server first.",
         "Remove Row/Server", "Are you sure you want to remove this row/server from the list?"},
        {"commands", false,
         "Active row/command cannot be removed. If you want to remove this \r\n row/command from "
         "the list please add another row/command first.",
         "Remove Row/Command", "Are you sure you want to remove this row/command from the list?"},
    };
    writeServers({{"Only", "10.0.0.1", "27960", "m", "r"}});
    createAllWindows();
    // The command file of the mode the main window shows before any connection.
    const QString commandFile = m_list->commandFileOfMode();
    {
        // One record under the header gives the grid the single row that the refusal needs. The
        // enclosing block closes the file, and so writes it out, before the window opens it.
        QFile f(commandFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Command,Description,Example\r\nonly,the one,only 1\r\n");
    }
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below address the dialogs by position, so each page has to start with an
        // empty list: 0 is the refusal, 1 the question answered with No.
        m_dialogs.shown.clear();
        if (c.servers)
            m_list->openServersPage();
        else
            m_list->openCommandsPage();
        ASSERT_TRUE(m_list->isVisible());
        ui::ListGrid* grid = c.servers ? m_list->SvrsGrid : m_list->CmdsGrid;
        ui::ToolImage* add = c.servers ? m_list->AddSrv_Image : m_list->AddCmd_Image;
        ui::ToolImage* del = c.servers ? m_list->DelSrv_Image : m_list->DelCmd_Image;
        ASSERT_EQ(grid->gridModel()->rowCount(), 1);

        QTest::mouseClick(del, Qt::LeftButton);
        // Exactly one dialog: with one row left the removal is refused outright, and no question
        // comes before or after.
        ASSERT_EQ(m_dialogs.shown.size(), 1);
        EXPECT_EQ(m_dialogs.shown[0].kind, QStringLiteral("message"));
        EXPECT_EQ(m_dialogs.shown[0].text, QLatin1String(c.refusal));
        EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Ostrel Tarvex"));
        EXPECT_EQ(grid->gridModel()->rowCount(), 1);

        // A new row opens its first cell's editor at once.
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(grid->gridModel()->rowCount(), 2);
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 0));
        ASSERT_TRUE(grid->isEditing());
        QTest::keyClicks(editor(grid), QStringLiteral("second"));
        QTest::keyClick(editor(grid), Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !grid->isEditing(); }, 2000));
        EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("second"));

        // No keeps the row; Yes removes the current one.
        m_dialogs.questionAnswers = {false};
        QTest::mouseClick(del, Qt::LeftButton);
        EXPECT_EQ(grid->gridModel()->rowCount(), 2);
        ASSERT_EQ(m_dialogs.shown.size(), 2);
        EXPECT_EQ(m_dialogs.shown[1].kind, QStringLiteral("question"));
        EXPECT_EQ(m_dialogs.shown[1].caption, QLatin1String(c.caption));
        EXPECT_EQ(m_dialogs.shown[1].text, QLatin1String(c.question));
        EXPECT_EQ(m_dialogs.shown[1].icon, ui::Dialogs::Icon::Question);
        // After the typing, the new row is still the current one. Moving to row 0 makes the
        // removal take the original record, so "second" has to move up into row 0.
        grid->setCurrentCell(0, 0);
        m_dialogs.questionAnswers = {true};
        QTest::mouseClick(del, Qt::LeftButton);
        ASSERT_EQ(grid->gridModel()->rowCount(), 1);
        EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("second"));
        m_list->close();
    }
    // Nothing was saved.
    EXPECT_TRUE(fileBytes(serversPath()).contains("Only"));
    // The original records were removed in both grids but are still in the files, since adding and
    // removing rows changes the grid alone until a Save.
    EXPECT_TRUE(fileBytes(commandFile).contains("only"));
}

TEST_F(ListFormTest, EmptyNewRowIsSavedAsQuotedEmptyFields)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "m", "r"}});
    createAllWindows();
    openFromLink();
    QTest::mouseClick(m_list->AddSrv_Image, Qt::LeftButton);
    // Escape leaves the editor but keeps the new row, with all of its cells empty.
    QTest::keyClick(editor(m_list->SvrsGrid), Qt::Key_Escape);
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    // Five columns give five fields, each written as a pair of quotes, so the empty record still
    // takes a line of its own in the file.
    EXPECT_TRUE(fileBytes(serversPath()).endsWith("\r\n\"\",\"\",\"\",\"\",\"\"\r\n"));
    QTest::mouseClick(m_list->ListForm_CloseBtn1, Qt::LeftButton);
    // The empty record counts as a server too and appears in the box with an empty name.
    EXPECT_EQ(items(connectChild<QComboBox>("SvrsCB")),
              (QStringList{QStringLiteral("Alpha"), QString()}));
}

// Runs the same test for both modes: true is Rcon, false is Moderator. Deriving from ListFormTest
// brings in its helpers but does not run its tests a second time.
class CommandsPageTest : public ListFormTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CommandsPageTest, LoadsAndSavesTheFileOfTheMode)
{
    const bool rcon = GetParam();
    const QString modeFile =
        dataPath() + (rcon ? QStringLiteral("/RconCmds.db") : QStringLiteral("/ModCmds.db"));
    const QString otherFile =
        dataPath() + (rcon ? QStringLiteral("/ModCmds.db") : QStringLiteral("/RconCmds.db"));
    // The file of the other mode is kept for comparison, so that a Save that goes to the wrong
    // file, or to both, is noticed.
    const QByteArray otherBefore = fileBytes(otherFile);
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createAllWindows();
    connectTo(0, rcon ? "Rcon_Conn_Btn" : "Mod_Conn_Btn");

    QAction* manage = m_main->findChild<QAction*>(QStringLiteral("ManageCommands_MI"));
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(manage->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    manage->trigger();
    ASSERT_TRUE(m_list->isVisible());
    EXPECT_EQ(m_list->windowTitle(), QStringLiteral("Ostrel Tarvex - Manage Commands List"));
    EXPECT_EQ(m_list->currentPage(), ui::TListForm::kCommandsPage);
    // The note about moderator levels belongs to Moderator mode, so the image is hidden in Rcon
    // mode.
    EXPECT_EQ(m_list->CmdAccess_Image->isVisible(), !rcon);
    EXPECT_EQ(m_list->CmdAccess_Image->toolTip(),
              QStringLiteral("Depending on your moderator level,  some commands may not be "
                             "available to you."));
    ASSERT_TRUE(WaitUntil([&] { return m_list->CmdsGrid->hasFocus(); }, 2000));

    ui::ListGrid* grid = m_list->CmdsGrid;
    const TableReadResult file = ReadTableFile(modeFile);
    ASSERT_TRUE(file.ok());
    // rows() includes the header as its first entry, so it can be compared with the file as a
    // whole. The model's index() leaves the header out, which is why index(0, 1) further down
    // matches file.rows[1][1].
    EXPECT_EQ(grid->gridModel()->rows(), file.rows);
    const QList<int> widths{135, 373, 150};
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
    EXPECT_EQ(grid->gridModel()->index(0, 1).data().toString(),
              QString::fromLatin1(file.rows[1][1])); // nothing masked here

    QTest::mouseClick(m_list->AddCmd_Image, Qt::LeftButton);
    QTest::keyClicks(editor(grid), QStringLiteral("aaa_newcmd"));
    QTest::keyClick(editor(grid), Qt::Key_Tab);
    ASSERT_TRUE(WaitUntil([&] { return grid->currentIndex().column() == 1; }, 2000));
    // Tab out of an open editor both stores the text and opens the editor on the next cell, so the
    // typing can go on there.
    ASSERT_TRUE(grid->isEditing());
    QTest::keyClicks(editor(grid), QStringLiteral("does, \"things\""));
    // Save while the editor is still open saves what is typed.
    QTest::mouseClick(m_list->CmdList_SaveList_Btn, Qt::LeftButton);
    EXPECT_TRUE(m_list->CmdListSaved_Label->isVisible());
    EXPECT_EQ(m_list->CmdListSaved_Label->text(), QStringLiteral("Command List Saved To Database"));
    // The comma and the quotes force quoting, and each inner quote is doubled, so does, "things"
    // becomes "does, ""things""". The plain name stays unquoted, and the third cell, which nothing
    // was typed into, is written as an empty pair of quotes.
    EXPECT_TRUE(fileBytes(modeFile).endsWith("aaa_newcmd,\"does, \"\"things\"\"\",\"\"\r\n"));
    EXPECT_EQ(fileBytes(otherFile), otherBefore);

    // Close hands the new list to the main window's command box.
    QTest::mouseClick(m_list->ListForm_CloseBtn2, Qt::LeftButton);
    EXPECT_FALSE(m_list->isVisible());
    // findText gives -1 when the name is absent, so any index from 0 up will do; the place in the
    // box is left open.
    EXPECT_GE(Control<QComboBox>(*m_main, "rcon_mod_CB")->findText(QStringLiteral("aaa_newcmd")),
              0);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
}

// The last argument names the two runs, so that a failure shows the mode and not just a number.
INSTANTIATE_TEST_SUITE_P(Modes, CommandsPageTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Rcon" : "Moderator"; });

TEST_F(ListFormTest, SavedLabelGoesOneTimerAfterTheFirstSave)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "m", "r"}});
    createAllWindows();
    openFromLink();
    EXPECT_EQ(m_list->savedLabelTimer().interval(), 1800);
    EXPECT_EQ(m_list->savedLabelTimer().objectName(), QStringLiteral("SavedLabel_Timer"));
    EXPECT_FALSE(m_list->savedLabelTimer().isActive());
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    ASSERT_TRUE(m_list->SvrListSaved_Label->isVisible());
    // Lets the event loop run, so the timer goes on counting while the test waits.
    RunFor(1000);
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    // A second Save leaves the timer running: the label goes 1.8 s after the first.
    EXPECT_TRUE(m_list->savedLabelTimer().isActive());
    // After one of its 1.8 seconds the timer has about 800 ms left. Had the second Save started it
    // anew, nearly 1800 would remain and this check would fail, as would the wait of 1500 ms
    // below.
    EXPECT_LT(m_list->savedLabelTimer().remainingTime(), 1000);
    ASSERT_TRUE(WaitUntil([&] { return !m_list->SvrListSaved_Label->isVisible(); }, 1500));
    EXPECT_FALSE(m_list->savedLabelTimer().isActive());
}

TEST_F(ListFormTest, FailedReadAndWriteKeepTheGrid)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "m", "r"}});
    createAllWindows();
    openFromLink();
    typeIntoCurrentCell(m_list->SvrsGrid, QStringLiteral("Edited"));

    // A file that can't be replaced: the error box, no saved label, the rows stay.
    ASSERT_TRUE(QFile::remove(serversPath()));
    // A folder in the place of the file makes the write fail without any change of permissions.
    ASSERT_TRUE(QDir().mkdir(serversPath()));
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_FALSE(m_list->SvrListSaved_Label->isVisible());
    EXPECT_FALSE(m_list->savedLabelTimer().isActive());
    EXPECT_EQ(cell(m_list->SvrsGrid, 0, 0), QStringLiteral("Edited"));

    // A file that can't be read at the next opening: the error box, and the
    // window opens with the rows it had.
    m_list->close();
    // With the folder gone too, nothing is left at the path, and a missing file counts as a failed
    // read.
    ASSERT_TRUE(QDir().rmdir(serversPath()));
    m_dialogs.shown.clear();
    openFromLink();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    // The unsaved edit survives both failures, because the rows are replaced only after a file has
    // been read.
    EXPECT_EQ(cell(m_list->SvrsGrid, 0, 0), QStringLiteral("Edited"));
}

TEST_F(ListFormTest, UnreadablePasswordNamesItsServer)
{
    // A value protected under a key this account no longer has.
    QTemporaryDir otherKey;
    // The key folder is switched just long enough to protect one value, then set back. The value
    // is well formed, but the key in use afterwards cannot open it.
    useKeyFolder(otherKey.path());
    const std::optional<QByteArray> foreign = ProtectPassword("gone");
    ASSERT_TRUE(foreign.has_value());
    useKeyFolder(m_config.path());
    writeServers(
        {{"Kept", "10.0.0.1", "27960", "m", "r"}, {"Lost", "10.0.0.2", "27961", "m", *foreign}});
    createAllWindows();
    // The connect window gives a notice of its own about the lost password when it reads the list.
    // Clearing it leaves the list window's warning as the single entry to check.
    m_dialogs.shown.clear();
    openFromLink();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Warning);
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QStringLiteral("\"Lost\"")));
    EXPECT_FALSE(m_dialogs.shown[0].text.contains(QStringLiteral("\"Kept\"")));
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QStringLiteral("enter it again")));
    // The lost password shows as an empty cell and not as its protected text, while the plain one
    // in the row above is loaded as usual.
    EXPECT_EQ(cell(m_list->SvrsGrid, 1, 4), QString());
    EXPECT_EQ(cell(m_list->SvrsGrid, 0, 4), QStringLiteral("r"));
}

TEST_F(ListFormTest, ShortHeaderIsCompletedSoTheSavedFileStaysReadable)
{
    QFile f(serversPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header lacks both password columns, and the record has just as few fields.
    f.write("ServerName,IP,Port\r\nAlpha,10.0.0.1,27960\r\n");
    f.close();
    createAllWindows();
    openFromLink();
    ui::TableGridModel* model = m_list->SvrsGrid->gridModel();
    ASSERT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->header(), ServerColumns());
    // Column 4 is RconPass, which exists in the grid because loading completed the header; the
    // file itself has three columns at this point.
    m_list->SvrsGrid->setCurrentCell(0, 4);
    typeIntoCurrentCell(m_list->SvrsGrid, QStringLiteral("pw"));
    QTest::mouseClick(m_list->SvrList_SaveList_Btn, Qt::LeftButton);
    EXPECT_TRUE(fileBytes(serversPath()).startsWith("ServerName,IP,Port,ModPass,RconPass\r\n"));
    // The record reader has to accept the saved file and find the password under the added column
    // name, so the header and the row must have grown together.
    const ServerListResult back = ReadServerList(serversPath());
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    ASSERT_EQ(back.servers.size(), 1);
    EXPECT_EQ(back.servers[0].RconPass, "pw");
}

} // namespace
