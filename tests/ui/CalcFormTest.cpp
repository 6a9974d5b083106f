// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator window, offscreen, driven by its object names, sending
// through the main window to a simulated server on 127.0.0.1.
#include "UiFixture.h"

#include "storage/ProgramSettings.h"
#include "ui/calc/CalcGrid.h"
#include "ui/calc/CalcSpinBox.h"
#include "ui/calc/TCalcForm.h"
#include "ui/calc/TwoPictureImage.h"
#include "ui/calc/WarningPanel.h"
#include "ui/common/Accessibility.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <utility>

using namespace ot;
using namespace ot::test;
using ui::CalcGrid;
using ui::CalcGridModel;
using ui::TCalcForm;

namespace {

// Drives the vote and gear calculators as a user would and checks the values they show and the
// commands they send. A run goes from start(), which brings up server, main window and calculator,
// through a menu action to one page, then by clicks on check boxes or keys in a value box to the
// Send button. What went out is read back from the simulated server, and error messages from the
// recorded dialogs. The stored warning flag decides whether the votes page opens locked, so
// skipWarning() comes before the first opening in tests that are not about the warning. On the
// votes page a tick adds its row's value to 0; on the gear page it takes the value away from 63.
const QByteArray kFF(4, '\xFF');
const QColor kChecked(226, 245, 254);
const QColor kBand(251, 251, 251);

// The fixture keeps the calculator in the holder the program itself uses, so the tests see the
// same window that the Tools menu opens.
class CalcFormTest : public UiFixture
{
protected:
    void TearDown() override
    {
        // The calculator goes first, while the fixture still has the main window it sends through.
        // When a test has already released it, the reset does nothing.
        m_calc.reset();
        UiFixture::TearDown();
    }

    // The windows as the program creates them: connected in `mode` to a
    // simulated server, then the calculator, which wires the Tools menu.
    void start(const char* mode = "Rcon_Conn_Btn")
    {
        // Each call starts a server of its own and points m_server at it, so the record behind
        // commandsSent() begins empty again when a test calls start() twice.
        m_server = &startServer();
        // The last two fields are the moderator and rcon passwords; which of them appears in a
        // command depends on the button named by `mode`.
        writeServers({{"Sim", "127.0.0.1", m_server->portText(), "modpass", "secret"}});
        createWindows();
        ASSERT_TRUE(m_main);
        QTest::mouseClick(connectChild<QPushButton>(mode), Qt::LeftButton);
        ASSERT_TRUE(m_main->isVisible());
        m_windows.createCalcForm();
        // The first status poll is not part of these tests.
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    }

    // True means that the warning has been dismissed for good, although the setting's name reads
    // the other way: it is stored as "Show Vote Warning=1", and the votes page then opens
    // unlocked.
    void skipWarning() { ASSERT_TRUE(WriteShowVoteWarning(true, SettingsFilePath()).ok()); }

    // Gives nullptr when the main window has no action of that name.
    QAction* menuItem(const char* name) const
    {
        return m_main->findChild<QAction*>(QLatin1String(name));
    }
    // The window is modal but does not block here: trigger() returns with it already shown, and
    // the test goes on to drive it.
    void openVotes() { menuItem("VoteCalc_MI")->trigger(); }
    void openGear() { menuItem("GearCalc_MI")->trigger(); }

    // Clicks the check box of a data row (0 = first row under the header).
    static void clickBox(CalcGrid* grid, int row)
    {
        // checkBoxRect() is used in viewport coordinates, so the row has to be scrolled into view
        // first. Without this a click on row 29 of the votes would land outside the visible part.
        grid->scrollTo(grid->cells().index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->checkBoxRect(row).center());
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    static QList<bool> marks(const CalcGrid* grid) { return grid->cells().checkMarks(); }
    // Reads the brush the model hands to the view, not painted pixels. A cell without a brush
    // would come out black, so an expected white means that the model supplies white itself.
    static QColor color(const CalcGrid* grid, int row, int column)
    {
        return grid->cells()
            .data(grid->cells().index(row, column), Qt::BackgroundRole)
            .value<QBrush>()
            .color();
    }

    // The commands the server got, without the status polls.
    QByteArrayList commandsSent() const
    {
        QByteArrayList out;
        // The polls run on a timer and would make the counts depend on timing. The packets are
        // kept whole, with the four 0xFF bytes in front, which is why the expected commands start
        // with kFF.
        for (const auto& p : m_server->received())
            if (!p.data.endsWith("getstatus"))
                out.append(p.data);
        return out;
    }

    // A settings file that cannot be opened gives an empty text, so a check that a key is absent
    // also holds before the file exists.
    QByteArray settingsText() const
    {
        QFile f(SettingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Not owned; null until start() has run.
    sim::SimServer* m_server = nullptr;
    // A reference to the program's own holder: resetting m_calc destroys the real window, and a
    // window created later shows up here without a new assignment.
    std::unique_ptr<TCalcForm>& m_calc = m_windows.calcForm;
};

TEST_F(CalcFormTest, MenuOpensEachCalculatorOnItsPage)
{
    start();
    QAction* votes = menuItem("VoteCalc_MI");
    QAction* gear = menuItem("GearCalc_MI");
    ASSERT_TRUE(votes && gear);
    EXPECT_TRUE(votes->isEnabled());
    EXPECT_TRUE(gear->isEnabled());
    EXPECT_EQ(votes->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    EXPECT_EQ(gear->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    // Creating the calculator only wires the menu; nothing is shown until an item is triggered.
    EXPECT_FALSE(m_calc->isVisible());

    // One row for each menu item, with what the shared window has to look like after that item
    // opened it.
    struct Case
    {
        QAction* item;
        QString caption;
        int page;
        CalcGrid* grid;
        int rows;
        QString titles[3];
    };
    const Case cases[] = {
        {votes,
         QStringLiteral("Ostrel Tarvex - Allow Vote Calculator"),
         0,
         m_calc->Allow_Vote_Grid,
         30,
         {QStringLiteral("Allow"), QStringLiteral("Vote Type"), QStringLiteral("Value")}},
        {gear,
         QStringLiteral("Ostrel Tarvex - Gear Calculator"),
         1,
         m_calc->Gear_Grid,
         6,
         {QStringLiteral("Allow"), QStringLiteral("Weapon Group"), QStringLiteral("Value")}},
    };
    for (const Case& c : cases) {
        c.item->trigger();
        ASSERT_TRUE(m_calc->isVisible());
        EXPECT_TRUE(m_calc->isModal());
        EXPECT_EQ(m_calc->windowTitle(), c.caption);
        EXPECT_EQ(m_calc->Calc_PageControl->currentIndex(), c.page);
        // The tabs stay hidden, so the menu item alone decides which page is seen.
        EXPECT_FALSE(m_calc->Calc_PageControl->tabBar()->isVisible());
        ASSERT_EQ(c.grid->cells().rowCount(), c.rows);
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(c.grid->cells().headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(),
                      c.titles[col]);
        EXPECT_EQ(c.grid->columnWidth(0), 25);
        EXPECT_EQ(c.grid->columnWidth(1), 185);
        EXPECT_EQ(c.grid->columnWidth(2), 98);
        // Each opening puts the current cell on the first check box, where keyboard use begins.
        EXPECT_EQ(c.grid->currentIndex(), c.grid->cells().index(0, 0));
        // Only the check boxes take input.
        const CalcGridModel& cells = c.grid->cells();
        EXPECT_TRUE(cells.flags(cells.index(0, 0)) & Qt::ItemIsUserCheckable);
        for (int col : {1, 2})
            EXPECT_FALSE(cells.flags(cells.index(0, col)) &
                         (Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
        // Unchecked rows are banded; the first cell's text is not shown.
        EXPECT_EQ(color(c.grid, 0, 1), kBand);
        // Unchecked rows alternate, starting with the band: rows 0 and 2 have it, row 1 is white.
        EXPECT_EQ(color(c.grid, 1, 2), QColor(Qt::white));
        EXPECT_FALSE(cells.data(cells.index(0, 0), Qt::DisplayRole).isValid());
        m_calc->close();
    }
    EXPECT_EQ(m_calc->Vote_Spin->minimum(), 0);
    // The sum of 30 rows worth 1, 2, 4 and so on: 2^30 - 1. A vote table with more rows would need
    // a new limit here.
    EXPECT_EQ(m_calc->Vote_Spin->maximum(), 1073741823);
    EXPECT_EQ(m_calc->Gear_Spin->minimum(), 0);
    // Six gear rows give 2^6 - 1 = 63.
    EXPECT_EQ(m_calc->Gear_Spin->maximum(), 63);
    // As shown: a mnemonic's mark is no part of the caption.
    EXPECT_EQ(ui::ShownText(m_calc->allow_vote_label->text()), QStringLiteral("Set g_AllowVote"));
    EXPECT_EQ(ui::ShownText(m_calc->Gear_Grid_Label->text()), QStringLiteral("Set g_Gear"));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(CalcFormTest, TickingRowsSetsTheValueAndTheRowColours)
{
    skipWarning();
    start();
    openVotes();
    CalcGrid* grid = m_calc->Allow_Vote_Grid;
    EXPECT_EQ(m_calc->Vote_Spin->value(), 0);
    // Rows 0, 1 and 3 are worth 1, 2 and 8, together 11.
    for (int row : {0, 1, 3})
        clickBox(grid, row);
    EXPECT_EQ(m_calc->Vote_Spin->value(), 11);
    EXPECT_EQ(m_calc->Vote_Spin->text(), QStringLiteral("11"));
    // The checked colour covers the whole row, in place of both the band and the white.
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(color(grid, 1, col), kChecked);
    EXPECT_EQ(color(grid, 2, 1), kBand);
    clickBox(grid, 1); // untick restart (2)
    EXPECT_EQ(m_calc->Vote_Spin->value(), 9);
    EXPECT_EQ(color(grid, 1, 1), QColor(Qt::white));
    clickBox(grid, 29); // cyclemap, far down the list
    // Row 29 is worth 2^29 = 536870912, and the 9 already ticked is added to it.
    EXPECT_EQ(m_calc->Vote_Spin->value(), 536870921);
    m_calc->close();

    openGear();
    // The gear value counts what is forbidden: with nothing ticked it is 63, and each tick
    // subtracts its row. Rows 0 and 2 are worth 1 and 4, so 63 - 5 = 58.
    EXPECT_EQ(m_calc->Gear_Spin->value(), 63);
    clickBox(m_calc->Gear_Grid, 0);
    clickBox(m_calc->Gear_Grid, 2);
    EXPECT_EQ(m_calc->Gear_Spin->value(), 58); // grenades and SPAS stay available
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(CalcFormTest, SecondOpeningClearsEveryMarkOnBothPages)
{
    skipWarning();
    start();
    openVotes();
    click(m_calc->CheckAll_Image);
    ASSERT_EQ(m_calc->Vote_Spin->value(), 1073741823);
    m_calc->close();
    openGear();
    clickBox(m_calc->Gear_Grid, 3);
    // Row 3 is worth 8, so 63 - 8 = 55. This leaves marks on both pages before the votes are
    // opened again.
    ASSERT_EQ(m_calc->Gear_Spin->value(), 55);
    click(m_calc->Gear_Close_Btn);
    EXPECT_FALSE(m_calc->isVisible());

    // The gear page is not reloaded by opening the votes, yet is cleared too.
    openVotes();
    EXPECT_EQ(marks(m_calc->Allow_Vote_Grid), QList<bool>(30, false));
    EXPECT_EQ(marks(m_calc->Gear_Grid), QList<bool>(6, false));
    EXPECT_EQ(m_calc->Vote_Spin->value(), 0);
    // Cleared means 0 for the votes but 63 for the gear, since an unticked gear row counts as
    // forbidden.
    EXPECT_EQ(m_calc->Gear_Spin->value(), 63);
    EXPECT_EQ(color(m_calc->Allow_Vote_Grid, 0, 1), kBand);
    EXPECT_TRUE(commandsSent().isEmpty()); // closing sends nothing
}

// The warning is left active on purpose. If a restore were handled as an opening, the marks would
// be cleared and the warning would cover the votes again, and both are checked below.
TEST_F(CalcFormTest, MinimisingTheProgramKeepsTheCalculatorAsItWas)
{
    start();
    for (bool gear : {false, true}) {
        SCOPED_TRACE(gear ? "gear" : "votes");
        if (gear) {
            openGear();
            clickBox(m_calc->Gear_Grid, 3);
        } else {
            openVotes();
            ASSERT_TRUE(m_calc->Warning_Panel->isVisible());
            // Dismissed with the box unticked, so nothing is stored and a real new opening would
            // bring the warning back. That is what makes its absence after the restore meaningful.
            m_calc->Understand_LabelClick();
            clickBox(m_calc->Allow_Vote_Grid, 1);
        }
        const int value = (gear ? m_calc->Gear_Spin : m_calc->Vote_Spin)->value();
        const QList<bool> ticks = marks(gear ? m_calc->Gear_Grid : m_calc->Allow_Vote_Grid);

        // The main window's minimise takes every window down, its restore
        // brings them back: that is not an opening.
        m_main->showMinimized();
        ASSERT_TRUE(m_calc->isMinimized());
        m_main->showNormal();
        EXPECT_FALSE(m_calc->isMinimized());
        EXPECT_TRUE(m_calc->isVisible());
        EXPECT_FALSE(m_calc->Warning_Panel->isVisible());
        EXPECT_EQ((gear ? m_calc->Gear_Spin : m_calc->Vote_Spin)->value(), value);
        EXPECT_EQ(marks(gear ? m_calc->Gear_Grid : m_calc->Allow_Vote_Grid), ticks);
        // Only the votes page can be locked, so the gear pass skips this check.
        EXPECT_TRUE(gear || m_calc->SendVotes_Button->isEnabled());

        click(gear ? m_calc->SendGear_Btn : m_calc->SendVotes_Button);
        // The server's record grows over both passes: one command after the votes, two after the
        // gear. Hence the count depends on the pass and the newest entry is compared.
        ASSERT_TRUE(WaitUntil([&] { return commandsSent().size() == (gear ? 2 : 1); }));
        EXPECT_EQ(commandsSent().last(), kFF + "rcon secret Set " +
                                             (gear ? "g_Gear " : "g_AllowVote ") +
                                             QByteArray::number(value));
        // The next pass sends again, so the connection has to finish this exchange first.
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    }
}

TEST_F(CalcFormTest, SelectAllThenUntickOne)
{
    skipWarning();
    start();
    openVotes();
    click(m_calc->CheckAll_Image);
    EXPECT_EQ(marks(m_calc->Allow_Vote_Grid), QList<bool>(30, true));
    EXPECT_EQ(color(m_calc->Allow_Vote_Grid, 17, 2), kChecked);
    clickBox(m_calc->Allow_Vote_Grid, 6); // shuffleteams, 64
    // Unticking one row takes only its own value off the full sum: 1073741823 - 64 = 1073741759.
    EXPECT_EQ(m_calc->Vote_Spin->value(), 1073741823 - 64);
    click(m_calc->UnCheckAll_Image);
    EXPECT_EQ(marks(m_calc->Allow_Vote_Grid), QList<bool>(30, false));
    EXPECT_EQ(m_calc->Vote_Spin->value(), 0);
    m_calc->close();

    openGear();
    click(m_calc->Check_All_Gear_Img);
    // With everything ticked nothing is forbidden: 63 less all six values is 0. Unticking row 3
    // then gives its 8 back.
    EXPECT_EQ(m_calc->Gear_Spin->value(), 0);
    clickBox(m_calc->Gear_Grid, 3); // pistols taken away
    EXPECT_EQ(m_calc->Gear_Spin->value(), 8);
    click(m_calc->Uncheck_All_Gear_Img);
    EXPECT_EQ(m_calc->Gear_Spin->value(), 63);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(CalcFormTest, BadValueStopsTheRecomputeButNotUnselectAll)
{
    skipWarning();
    {
        // The inner block closes the file, so the table is fully written before the calculator
        // reads it. After the header line come four data rows: 0 Grenades, 1 Broken, 2 Empty, 3
        // Negev.
        QFile f(dataPath() + QStringLiteral("/GearTypes.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Allow,Weapon Group,Value\r\n,Grenades,1\r\n,Broken,two\r\n,Empty,\r\n"
                ",Negev,32\r\n");
    }
    start();
    openGear();
    CalcGrid* grid = m_calc->Gear_Grid;
    clickBox(grid, 0);
    // Only row 0 is ticked: 63 - 1 = 62. The bad rows below it do no harm while unticked.
    ASSERT_EQ(m_calc->Gear_Spin->value(), 62);
    // A bad value only matters once its row is checked.
    clickBox(grid, 1);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("'two' is not a valid integer value"));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(m_dialogs.shown[0].caption, QStringLiteral("Ostrel Tarvex"));
    EXPECT_EQ(m_calc->Gear_Spin->value(), 62);                       // the value stays
    EXPECT_EQ(marks(grid), (QList<bool>{true, true, false, false})); // the mark stays
    // Every later recompute meets the same row; an empty value fails as well.
    clickBox(grid, 3);
    // Row 1 is met before row 3, so the recompute stops there again and Negev's 32 is not taken
    // off yet, though its mark is set.
    EXPECT_EQ(m_dialogs.messages().last(), QStringLiteral("'two' is not a valid integer value"));
    EXPECT_EQ(m_calc->Gear_Spin->value(), 62);
    // Unticked again, the row is no longer read: grenades and Negev stay.
    clickBox(grid, 1);
    EXPECT_EQ(m_dialogs.shown.size(), 2);
    // Rows 0 and 3 now count: 63 - 1 - 32 = 30. No new message appears, so the total stays at two.
    EXPECT_EQ(m_calc->Gear_Spin->value(), 30);
    clickBox(grid, 2);
    EXPECT_EQ(m_dialogs.messages().last(), QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(m_calc->Gear_Spin->value(), 30);
    click(m_calc->Check_All_Gear_Img);
    // Rows 1 and 2 are both bad, yet only one message is added: the recompute ends at the first
    // bad row it meets, and the old 30 stays.
    EXPECT_EQ(m_dialogs.shown.size(), 4);
    EXPECT_EQ(m_dialogs.messages().last(), QStringLiteral("'two' is not a valid integer value"));
    EXPECT_EQ(marks(grid), QList<bool>(4, true));
    EXPECT_EQ(m_calc->Gear_Spin->value(), 30);
    // Unselect all reads no value at all.
    click(m_calc->Uncheck_All_Gear_Img);
    EXPECT_EQ(m_dialogs.shown.size(), 4);
    // The 63 is set directly rather than computed, so this button still works with a table whose
    // values cannot be read.
    EXPECT_EQ(m_calc->Gear_Spin->value(), 63);
    EXPECT_EQ(marks(grid), QList<bool>(4, false));
}

TEST_F(CalcFormTest, ValueBoxesCropWhatIsTyped)
{
    skipWarning();
    start();
    openVotes();
    struct Case
    {
        ui::CalcSpinBox* spin;
        const char* typed;
        QString shown;
    };
    // The order matters: the last entry for the vote box leaves 12 in it, which the half-typed
    // check below expects to get back. The second entry is too long even for a 64-bit integer, so
    // cropping has to cope with text that does not convert to a number.
    const Case cases[] = {
        {m_calc->Vote_Spin, "2000000000", QStringLiteral("1073741823")},
        {m_calc->Vote_Spin, "99999999999999999999999", QStringLiteral("1073741823")},
        {m_calc->Vote_Spin, "1073741823", QStringLiteral("1073741823")},
        {m_calc->Vote_Spin, "-7", QStringLiteral("0")},
        {m_calc->Vote_Spin, "12a", QStringLiteral("12")}, // not a digit: refused
        {m_calc->Gear_Spin, "64", QStringLiteral("63")},
        {m_calc->Gear_Spin, "5", QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = c.spin->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        // The old text is selected so that the first key replaces it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(c.typed));
        // Checked without leaving the field: the text is cropped while it is typed. For "64" the 6
        // is accepted, and the 4 takes it over the limit and turns it into 63.
        EXPECT_EQ(c.spin->text(), c.shown) << c.typed;
        EXPECT_EQ(c.spin->value(), c.shown.toInt()) << c.typed;
    }
    // Set by the program: cropped the same way.
    m_calc->Gear_Spin->setValue(-4);
    EXPECT_EQ(m_calc->Gear_Spin->text(), QStringLiteral("0"));
    // A half-typed text goes back to the last value when the box is read.
    QLineEdit* edit = m_calc->Vote_Spin->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("-"));
    // A lone minus sign is let in as the possible start of a number, so the box can hold text
    // without a value until valueText() settles it.
    EXPECT_EQ(m_calc->Vote_Spin->valueText(), QStringLiteral("12"));
    // A typed value changes no mark; the next click replaces it.
    clickBox(m_calc->Allow_Vote_Grid, 2);
    // Only row 2's value, 4: the recompute starts from the marks and does not add to the 12 in the
    // box.
    EXPECT_EQ(m_calc->Vote_Spin->value(), 4);
}

TEST_F(CalcFormTest, TypedValueAboveTheRangeIsSentCropped)
{
    skipWarning();
    start();
    openVotes();
    clickBox(m_calc->Allow_Vote_Grid, 0);
    QLineEdit* edit = m_calc->Vote_Spin->findChild<QLineEdit*>();
    edit->selectAll();
    // More than 32 bits can hold, so a plain conversion would overflow or fail. The box crops it
    // to its maximum before Send reads it.
    QTest::keyClicks(edit, QStringLiteral("5000000000"));
    click(m_calc->SendVotes_Button);
    EXPECT_FALSE(m_calc->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !commandsSent().isEmpty(); }));
    EXPECT_EQ(commandsSent(), QByteArrayList{kFF + "rcon secret Set g_AllowVote 1073741823"});
    // The one mark from before is still there: neither typing nor sending changes the marks, even
    // when they no longer match the value sent.
    EXPECT_EQ(marks(m_calc->Allow_Vote_Grid).count(true), 1);
}

TEST_F(CalcFormTest, SendGoesOutInTheConnectionsMode)
{
    struct Case
    {
        const char* button;
        QByteArray prefix;
    };
    const Case cases[] = {{"Rcon_Conn_Btn", kFF + "rcon secret "},
                          {"Mod_Conn_Btn", kFF + "mod modpass "}};
    skipWarning();
    // The stored warning flag outlasts the windows, so one skipWarning() serves both rounds.
    for (const Case& c : cases) {
        start(c.button);
        openVotes();
        for (int row : {0, 1, 3})
            clickBox(m_calc->Allow_Vote_Grid, row);
        click(m_calc->SendVotes_Button);
        EXPECT_FALSE(m_calc->isVisible());
        ASSERT_TRUE(WaitUntil([&] { return commandsSent().size() == 1; })) << c.button;
        // The gear command is sent only once the first exchange is over, which keeps the order of
        // the two commands fixed.
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));

        openGear();
        clickBox(m_calc->Gear_Grid, 0);
        clickBox(m_calc->Gear_Grid, 2);
        click(m_calc->SendGear_Btn);
        EXPECT_FALSE(m_calc->isVisible());
        ASSERT_TRUE(WaitUntil([&] { return commandsSent().size() == 2; })) << c.button;
        EXPECT_EQ(commandsSent(),
                  (QByteArrayList{c.prefix + "Set g_AllowVote 11", c.prefix + "Set g_Gear 58"}))
            << c.button;
        // Sent like a typed command: on record in the console.
        ASSERT_TRUE(WaitUntil([&] {
            return Console(*m_main).plainText().contains(QLatin1String("Command: Set g_Gear 58"));
        }));
        EXPECT_TRUE(
            Console(*m_main).plainText().contains(QLatin1String("Command: Set g_AllowVote 11")));
        EXPECT_TRUE(m_dialogs.shown.isEmpty());
        // start() builds everything anew in the next round, so the old windows have to go first,
        // the calculator before the main window it sends through.
        m_calc.reset();
        m_main.reset();
        m_connect.reset();
    }
}

TEST_F(CalcFormTest, WarningGateWithAndWithoutTheBox)
{
    start();
    // The casts give the entries one common type; without them the list's type could not be
    // deduced.
    const auto gated = {static_cast<QWidget*>(m_calc->allow_vote_label),
                        static_cast<QWidget*>(m_calc->Vote_Spin),
                        static_cast<QWidget*>(m_calc->CheckAll_Image),
                        static_cast<QWidget*>(m_calc->UnCheckAll_Image),
                        static_cast<QWidget*>(m_calc->SendVotes_Button)};
    // Checks the whole gate at once, in either state. Close stays enabled in both, so the user can
    // leave without accepting the warning, and the locked pictures lose their tooltips along with
    // their colour.
    auto expectGate = [&](bool warning) {
        EXPECT_EQ(m_calc->Warning_Panel->isVisible(), warning);
        for (QWidget* w : gated)
            EXPECT_EQ(w->isEnabled(), !warning) << w->objectName().toStdString();
        EXPECT_TRUE(m_calc->Vote_Close_Btn->isEnabled());
        EXPECT_EQ(m_calc->CheckAll_Image->showsDimmedPicture(), warning);
        EXPECT_EQ(m_calc->UnCheckAll_Image->showsDimmedPicture(), warning);
        EXPECT_EQ(m_calc->CheckAll_Image->toolTip(),
                  warning ? QString() : QStringLiteral("Select All Votes"));
        EXPECT_EQ(m_calc->UnCheckAll_Image->toolTip(),
                  warning ? QString() : QStringLiteral("UnSelect All Votes"));
    };

    openVotes();
    expectGate(true);
    EXPECT_FALSE(m_calc->DSA_Checkbox->isChecked());
    EXPECT_EQ(ui::ShownText(m_calc->DSA_Checkbox->text()),
              QStringLiteral("Don't show this message again."));
    EXPECT_EQ(m_calc->Understand_Label->text(),
              QStringLiteral("I understand show me the calculator"));
    EXPECT_TRUE(m_calc->Understand_Label->font().bold());
    EXPECT_TRUE(m_calc->Understand_Label->font().underline());
    // The panel lies over the grid, red at the top, black at the bottom.
    EXPECT_TRUE(m_calc->Warning_Panel->geometry().contains(m_calc->Allow_Vote_Grid->geometry()));
    const QImage panel = m_calc->Warning_Panel->grab().toImage();
    EXPECT_EQ(QColor(panel.pixel(1, 0)), QColor(232, 0, 0));
    // value() is the brightness from 0 to 255, so up to 4 is allowed as black: the gradient need
    // not reach pure black in its last row.
    EXPECT_LE(QColor(panel.pixel(1, panel.height() - 1)).value(), 4);
    const auto* text = m_calc->Warning_Panel->findChild<QLabel*>(QStringLiteral("Warning_Label"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(
        text->text().contains(QLatin1String("<font color=\"#ffff00\">ShuffleTeams</font>")));

    // Dismissed without the box: nothing stored, and it comes back.
    click(m_calc->Understand_Label);
    expectGate(false);
    // The argument selects the undimmed picture, so the unlocked image shows exactly what the
    // drawing function makes.
    EXPECT_EQ(m_calc->CheckAll_Image->pixmap().toImage(), ui::SelectAllPicture(false).toImage());
    EXPECT_FALSE(settingsText().contains("Show Vote Warning"));
    m_calc->close();
    openVotes();
    expectGate(true);
    // The gear page never has a gate.
    m_calc->close();
    openGear();
    for (QWidget* w : std::initializer_list<QWidget*>{m_calc->Gear_Spin, m_calc->Check_All_Gear_Img,
                                                      m_calc->SendGear_Btn})
        EXPECT_TRUE(w->isEnabled());
    m_calc->close();

    // Dismissed with the box ticked: stored, and it never returns.
    openVotes();
    click(m_calc->DSA_Checkbox);
    ASSERT_TRUE(m_calc->DSA_Checkbox->isChecked());
    EXPECT_FALSE(settingsText().contains("Show Vote Warning")); // stored only on dismissal
    click(m_calc->Understand_Label);
    expectGate(false);
    EXPECT_TRUE(settingsText().contains("[Messages]"));
    EXPECT_TRUE(settingsText().contains("Show Vote Warning=1"));
    // Read back through the program's own reader as well, so the writing and reading sides agree
    // on section, key and meaning.
    EXPECT_TRUE(ReadShowVoteWarning(SettingsFilePath()));
    m_calc->close();
    openVotes();
    expectGate(false);
    EXPECT_TRUE(m_calc->DSA_Checkbox->isChecked());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(CalcFormTest, MissingOrUnreadableTableIsReportedAndTheWindowStaysShut)
{
    start();
    const QString votes = dataPath() + QStringLiteral("/VoteTypes.db");
    const QString gear = dataPath() + QStringLiteral("/GearTypes.db");
    // Removed only after the calculator was created: the table is read at each opening, not once
    // at creation.
    ASSERT_TRUE(QFile::remove(votes));
    openVotes();
    EXPECT_FALSE(m_calc->isVisible());
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    // The expected text comes from the same reader, so the test does not depend on the system's
    // wording. The check for an empty text below keeps two empty strings from passing as equal.
    EXPECT_EQ(m_dialogs.shown[0].text, ReadTableFile(votes).error);
    EXPECT_FALSE(m_dialogs.shown[0].text.isEmpty());

    // A folder in place of the file cannot be read either.
    ASSERT_TRUE(QFile::remove(gear));
    ASSERT_TRUE(QDir().mkdir(gear));
    openGear();
    EXPECT_FALSE(m_calc->isVisible());
    // Exactly one more message, although the votes table is still missing: opening the gear page
    // reads only its own table.
    ASSERT_EQ(m_dialogs.shown.size(), 2);
    EXPECT_EQ(m_dialogs.shown[1].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(m_dialogs.shown[1].text, ReadTableFile(gear).error);
}

// On the dark warning the focus shows as clearly as on the window's own
// background: a frame of strong contrast, not the style's faint one.
TEST_F(CalcFormTest, TheFocusShowsClearlyOnTheWarning)
{
    start();
    openVotes();
    TCalcForm* calc = m_windows.calcForm.get();
    calc->activateWindow();
    // Keyboard focus exists only in an active window; before that hasFocus() would be false and no
    // focus frame would be drawn.
    ASSERT_TRUE(QTest::qWaitForWindowActive(calc));
    QWidget* link = calc->Understand_Label;
    QWidget* box = calc->DSA_Checkbox;
    // The pixels of `w` that change strongly when Tab (or Shift+Tab) brings
    // the focus to it from `other`.
    auto strongChanges = [&](QWidget* w, QWidget* other, bool back) {
        // The first picture is taken with the focus on the neighbour, so the two pictures differ
        // by the move of the focus alone.
        other->setFocus(Qt::TabFocusReason);
        const QImage without = calc->Warning_Panel->grab().toImage();
        QTest::keyClick(other, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_TRUE(w->hasFocus());
        const QImage with = calc->Warning_Panel->grab().toImage();
        // The widget's rectangle in the panel's coordinates, widened by 3 pixels because a frame
        // may be drawn just outside it, then cut to the picture so that no pixel outside the image
        // is read.
        const QRect area = QRect(w->mapTo(calc->Warning_Panel, QPoint(0, 0)), w->size())
                               .adjusted(-3, -3, 3, 3)
                               .intersected(without.rect());
        int strong = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (std::abs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) > 96)
                    ++strong;
        return strong;
    };
    // At least a frame's worth of the widget's width.
    EXPECT_GT(strongChanges(link, box, true), link->width());
    // The directions follow the tab order: the link comes before the box, so Tab leads to the box
    // and Shift+Tab back to the link.
    EXPECT_GT(strongChanges(box, link, false), box->width());
}

} // namespace
