// SPDX-License-Identifier: GPL-3.0-or-later
// The list window at the edges of what its files can hold: arbitrary grids
// through its Save, line breaks typed or pasted into cells, reordered
// headers, password cells and a run without the right key.
#include "WindowsFixture.h"

#include "storage/Records.h"
#include "storage/TableFile.h"
#include "ui/lists/ListGrid.h"
#include "ui/lists/TableGridModel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace ot;
using namespace ot::test;

namespace {

class ListEdgesTest : public WindowsFixture
{
protected:
    void open()
    {
        createAllWindows();
        m_list->openServersPage();
        ASSERT_TRUE(m_list->isVisible());
    }

    QLineEdit* editor() const
    {
        for (QLineEdit* e :
             m_list->SvrsGrid->viewport()->findChildren<QLineEdit*>(QStringLiteral("CellEditor")))
            if (e->isVisible())
                return e;
        return nullptr;
    }

    QString display(int row, int column) const
    {
        return m_list->SvrsGrid->gridModel()->index(row, column).data().toString();
    }
};

// A value with every byte 1..255 likely, and the troublesome ones often.
QByteArray RandomValue(QRandomGenerator& rng)
{
    static const char kTricky[] = {'\r', '\n', '"', ',', ' ', '\t'};
    QByteArray value;
    const int length = int(rng.bounded(0, rng.bounded(10) == 0 ? 100 : 10));
    for (int i = 0; i < length; ++i) {
        // Line breaks rarely enough that most grids can be saved.
        const quint32 pick = rng.bounded(40);
        if (pick == 0)
            value.append(kTricky[rng.bounded(2)]);
        else if (pick < 8)
            value.append(kTricky[2 + rng.bounded(4)]);
        else
            value.append(char(rng.bounded(32, 256)));
    }
    if (rng.bounded(8) == 0)
        value.append(char(rng.bounded(1, 256)));
    return value;
}

// Saving through the window gives a file both readers read as the grid
// holds it: the grid reader gives the cells back exactly, the record reader
// too but cut to 80 characters (a value with blanks at its ends is written
// quoted, so they stay). Or the save is refused and the old file stays.
TEST_F(ListEdgesTest, ArbitraryGridsSaveReadablyOrNotAtAll)
{
    open();
    ui::TableGridModel* model = m_list->SvrsGrid->gridModel();
    QRandomGenerator rng(20240515);
    const QByteArray old = "ServerName,IP,Port,ModPass,RconPass\r\nOld,1.1.1.1,1,\"\",\"\"\r\n";
    int saved = 0;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        QFile f(serversPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();

        // A header: the standard names in any order, maybe fewer of them.
        QByteArrayList header = ServerColumns();
        std::shuffle(header.begin(), header.end(), rng);
        header = header.mid(0, rng.bounded(2, 6));
        TableRows rows{header};
        const int records = int(rng.bounded(1, 4));
        for (int r = 0; r < records; ++r) {
            QByteArrayList row;
            // Some records run past the header's columns.
            const int width = int(rng.bounded(qsizetype(1), header.size() + 3));
            for (int c = 0; c < width; ++c)
                row.append(rng.bounded(3) == 0 ? QByteArray() : RandomValue(rng));
            rows.append(row);
        }
        model->setRows(rows);
        const TableRows grid = model->rows();
        const QByteArrayList& names = grid[0];

        bool mustRefuse = false;
        for (qsizetype r = 0; r < grid.size(); ++r)
            for (qsizetype c = 0; c < grid[r].size(); ++c)
                if (grid[r][c].contains('\r') || grid[r][c].contains('\n') ||
                    (r > 0 && names[c].isEmpty() && !grid[r][c].isEmpty()))
                    mustRefuse = true;

        m_dialogs.shown.clear();
        m_list->SvrList_SaveList_BtnClick();
        const QByteArray after = fileBytes(serversPath());
        // Names that several rows share only bring a warning.
        m_dialogs.shown.removeIf(
            [](const ScriptedDialogs::Shown& d) { return d.icon == ui::Dialogs::Icon::Warning; });
        if (!m_dialogs.shown.isEmpty()) {
            ++refused;
            EXPECT_TRUE(mustRefuse) << round << ": " << m_dialogs.shown[0].text.toStdString();
            EXPECT_EQ(after, old) << round;
            continue;
        }
        ++saved;
        EXPECT_FALSE(mustRefuse) << round;

        const TableReadResult back = ReadTableFile(serversPath());
        const ServerListResult servers = ReadServerList(serversPath());
        ASSERT_TRUE(back.ok());
        ASSERT_TRUE(servers.ok()) << round << ": " << servers.error.toStdString();
        ASSERT_EQ(back.rows.size(), grid.size()) << round;
        ASSERT_EQ(servers.servers.size(), grid.size() - 1) << round;
        for (const QByteArray& name : ServerColumns()) {
            const qsizetype inGrid = names.indexOf(name);
            const qsizetype inFile = back.rows[0].indexOf(name);
            ASSERT_GE(inGrid, 0);
            ASSERT_GE(inFile, 0) << round << " " << name.toStdString();
            const bool password = name.endsWith("Pass");
            for (qsizetype r = 1; r < grid.size(); ++r) {
                const QByteArray& cell = grid[r][inGrid];
                const QByteArray stored = back.rows[r][inFile];
                EXPECT_EQ(password ? UnprotectPassword(stored) : stored, cell) << round;
                const ServerRecord& s = servers.servers[r - 1];
                const QByteArray read = name == "ServerName" ? s.ServerName
                                        : name == "IP"       ? s.IP
                                        : name == "Port"     ? s.Port
                                        : name == "ModPass"  ? s.ModPass
                                                             : s.RconPass;
                EXPECT_EQ(read, cell.left(kRecordValueLimit)) << round << " " << name.toStdString();
            }
        }
    }
    // The seed gives both outcomes plenty of times.
    EXPECT_GT(saved, 50);
    EXPECT_GT(refused, 50);
}

// One field of a hand-written line: any bytes but line breaks, as they come
// or quoted as the writer quotes, often with blanks and tabs around it; in a
// password column sometimes a protected value.
QByteArray RandomField(QRandomGenerator& rng, bool password)
{
    QByteArray value = RandomValue(rng).replace("\r", "").replace("\n", "");
    if (password && rng.bounded(3) == 0)
        value = ProtectPassword(value).value_or(QByteArray());
    else if (rng.bounded(3) == 0)
        value = QuoteTableField(value);
    static const char* const kPads[] = {"", "", " ", "\t", "  \t "};
    return kPads[rng.bounded(5)] + value + kPads[rng.bounded(5)];
}

QList<QByteArrayList> RecordsOf(const ServerListResult& list)
{
    QList<QByteArrayList> records;
    for (const ServerRecord& r : list.servers)
        records.append(
            {r.ServerName, r.IP, r.Port, r.ModPass, r.RconPass, r.passwordLost() ? "lost" : ""});
    return records;
}

// Whatever a hand-written file holds (no blank line, a header the record
// reader takes), opening the servers page and saving without an edit leaves
// every record as the record reader read it before, passwords included; or
// the save is refused and the file stays as it was.
TEST_F(ListEdgesTest, SaveWithoutEditsKeepsEveryRecord)
{
    createAllWindows();
    QRandomGenerator rng(20240611);
    int saved = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArrayList header = ServerColumns();
        std::shuffle(header.begin(), header.end(), rng);
        header = header.mid(0, rng.bounded(2, 6));
        QList<bool> password;
        QByteArrayList headerFields;
        for (const QByteArray& name : header) {
            password.append(name.endsWith("Pass"));
            const QByteArray spelled = rng.bounded(3) == 0 ? name.toLower() : name;
            headerFields.append(rng.bounded(4) == 0 ? " \"" + spelled + "\"\t" : spelled);
        }
        QByteArray file = headerFields.join(',') + "\r\n";
        const int records = int(rng.bounded(1, 4));
        for (int r = 0; r < records; ++r) {
            QByteArrayList fields;
            const int width = int(rng.bounded(qsizetype(1), header.size() + 2));
            for (int c = 0; c < width; ++c)
                fields.append(RandomField(rng, c < password.size() && password[c]));
            QByteArray line = fields.join(',');
            file += (line.isEmpty() ? QByteArray(" ") : line) + "\r\n";
        }
        QFile f(serversPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        const ServerListResult before = ReadServerList(serversPath());
        ASSERT_TRUE(before.ok()) << round << ": " << before.error.toStdString();

        m_dialogs.shown.clear();
        m_list->hide();
        m_list->openServersPage();
        m_list->SvrList_SaveList_BtnClick();
        const bool refused = std::any_of(
            m_dialogs.shown.begin(), m_dialogs.shown.end(),
            [](const ScriptedDialogs::Shown& d) { return d.icon == ui::Dialogs::Icon::Error; });
        if (refused) {
            EXPECT_EQ(fileBytes(serversPath()), file) << round;
            continue;
        }
        ++saved;
        const ServerListResult after = ReadServerList(serversPath());
        ASSERT_TRUE(after.ok()) << round << ": " << after.error.toStdString();
        EXPECT_EQ(RecordsOf(after), RecordsOf(before))
            << round << ": " << Printable(file).toStdString();
    }
    EXPECT_GT(saved, 150);
}

// The hand-written line of a user's file, blanks after the commas: the grid
// holds the values as the program uses them, so a Save without edits keeps
// the passwords working, and connecting afterwards sends the right one.
TEST_F(ListEdgesTest, BlanksAroundValuesSurviveASaveWithoutEdits)
{
    const auto write = [&](const QByteArray& port) {
        QFile f(serversPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ServerName,IP,Port,ModPass,RconPass\r\nSpaced, 127.0.0.1, " + port +
                ", modpw , gui pw1 \r\n");
    };
    write("29101");
    for (const char* name : {"/RconCmds.db", "/ModCmds.db"}) {
        QFile commands(dataPath() + QLatin1String(name));
        ASSERT_TRUE(commands.open(QIODevice::WriteOnly | QIODevice::Truncate));
        commands.write("Command,Description,Example\r\n kick ,\tKick a player\t, kick 3 \r\n");
    }
    const QList<QByteArrayList> records = RecordsOf(ReadServerList(serversPath()));
    ASSERT_EQ(records,
              (QList<QByteArrayList>{{"Spaced", "127.0.0.1", "29101", "modpw", "gui pw1", ""}}));
    open();
    const ui::TableGridModel* grid = m_list->SvrsGrid->gridModel();
    EXPECT_EQ(grid->rows().value(1),
              (QByteArrayList{"Spaced", "127.0.0.1", "29101", "modpw", "gui pw1"}));
    EXPECT_EQ(m_list->CmdsGrid->gridModel()->rows().value(1),
              (QByteArrayList{"kick", "Kick a player", "kick 3"}));

    m_list->SvrList_SaveList_BtnClick();
    m_list->CmdList_SaveList_BtnClick();
    ASSERT_TRUE(m_dialogs.shown.isEmpty());
    const TableRows stored = ReadTableFile(serversPath()).rows;
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(IsProtectedPassword(stored[1][4]));
    EXPECT_EQ(UnprotectPassword(stored[1][4]), "gui pw1");
    EXPECT_EQ(UnprotectPassword(stored[1][3]), "modpw");
    EXPECT_EQ(RecordsOf(ReadServerList(serversPath())), records);
    const CommandListResult saved = ReadCommandList(m_list->commandFileOfMode());
    ASSERT_EQ(saved.commands.size(), 1);
    EXPECT_EQ(saved.commands[0].Command, "kick");
    EXPECT_EQ(saved.commands[0].Description, "Kick a player");
    EXPECT_EQ(saved.commands[0].Example, "kick 3");

    // The same line for a running server: saved, reloaded, connected, the
    // command carries the password the user wrote.
    sim::SimServer& server = startServer();
    server.rconPassword = "gui pw1";
    write(server.portText());
    m_list->hide();
    m_list->openServersPage();
    m_list->SvrList_SaveList_BtnClick();
    m_list->ListForm_CloseBtn1Click();
    ASSERT_TRUE(m_dialogs.shown.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("say hi"));
    QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& p : server.received())
            if (p.data.endsWith("say hi"))
                return true;
        return false;
    }));
    for (const auto& p : server.received()) {
        if (p.data.endsWith("say hi")) {
            EXPECT_EQ(p.data.mid(4), "rcon gui pw1 say hi");
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
}

// A Save warns when several servers share a name, as the program reads the
// names, and saves all the same; a list of distinct names brings no word.
TEST_F(ListEdgesTest, SaveWarnsOfSharedNamesAndStillSaves)
{
    writeServers({{"Dup", "10.0.0.1", "1", "", "r1"},
                  {"Other", "10.0.0.2", "2", "", "r2"},
                  {"Dup\t", "10.0.0.3", "3", "", "r3"}});
    open();
    m_list->SvrList_SaveList_BtnClick();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Warning);
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QStringLiteral("\"Dup\"")))
        << m_dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(m_dialogs.shown[0].text.contains(QStringLiteral("Other")));
    EXPECT_TRUE(m_list->SvrListSaved_Label->isVisible());
    const TableRows stored = ReadTableFile(serversPath()).rows;
    ASSERT_EQ(stored.size(), 4);
    EXPECT_TRUE(IsProtectedPassword(stored[3][4]));

    ui::TableGridModel* model = m_list->SvrsGrid->gridModel();
    model->setData(model->index(2, 0), QStringLiteral("Third"), Qt::EditRole);
    m_dialogs.shown.clear();
    m_list->SvrList_SaveList_BtnClick();
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(ReadServerList(serversPath()).servers.value(2).ServerName, "Third");
}

TEST_F(ListEdgesTest, LineBreaksNeverEnterACell)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "m", "r"}});
    open();
    ui::ListGrid* grid = m_list->SvrsGrid;
    grid->setCurrentCell(0, 0);
    grid->editCurrentCell();
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr);
    e->selectAll();
    // A pasted line with its line end: the line end is dropped.
    e->insert(QStringLiteral("Beta\r\n"));
    EXPECT_EQ(e->text(), QStringLiteral("Beta"));
    EXPECT_FALSE(m_list->SvrMessage_Label->isVisible());
    // A break inside what is pasted is refused, and the window says so.
    e->insert(QStringLiteral("one\ntwo"));
    EXPECT_EQ(e->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(m_list->SvrMessage_Label->isVisible());
    EXPECT_TRUE(m_list->SvrMessage_Label->text().contains(QStringLiteral("line break")));
    grid->commitEdit();
    EXPECT_EQ(grid->gridModel()->cell(0, 0), "Beta");
}

TEST_F(ListEdgesTest, PasswordsAreMaskedWhileTypedAndNeverCopied)
{
    writeServers({{"Alpha", "10.0.0.1", "27960", "modpw", "rconpw"}});
    open();
    ui::ListGrid* grid = m_list->SvrsGrid;
    grid->setFocus();
    grid->setCurrentCell(0, 4);
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(grid, QKeySequence::Copy);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("rconpw")));

    grid->editCurrentCell();
    QLineEdit* e = editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    e->selectAll();
    e->copy();
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("rconpw")));

    grid->setCurrentCell(0, 1); // closes the editor
    grid->editCurrentCell();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->echoMode(), QLineEdit::Normal);
}

TEST_F(ListEdgesTest, ReorderedHeaderMasksAndProtectsThePasswordsByName)
{
    QFile f(serversPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ServerName,RconPass,ModPass,IP,Port\r\nAlpha,rcpw,mdpw,10.0.0.1,27960\r\n");
    f.close();
    open();
    EXPECT_EQ(display(0, 1), QStringLiteral("****"));
    EXPECT_EQ(display(0, 2), QStringLiteral("****"));
    EXPECT_EQ(display(0, 3), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(display(0, 4), QStringLiteral("27960"));
    EXPECT_TRUE(m_list->SvrsGridIsPasswordCell(1, 1));
    EXPECT_FALSE(m_list->SvrsGridIsPasswordCell(3, 1));

    m_list->SvrList_SaveList_BtnClick();
    ASSERT_TRUE(m_dialogs.shown.isEmpty());
    const TableRows back = ReadTableFile(serversPath()).rows;
    EXPECT_EQ(back[0], (QByteArrayList{"ServerName", "RconPass", "ModPass", "IP", "Port"}));
    EXPECT_EQ(back[1][3], "10.0.0.1");
    EXPECT_EQ(back[1][4], "27960");
    EXPECT_TRUE(IsProtectedPassword(back[1][1]));
    EXPECT_TRUE(IsProtectedPassword(back[1][2]));
    const ServerListResult servers = ReadServerList(serversPath());
    EXPECT_EQ(servers.servers.value(0).RconPass, "rcpw");
    EXPECT_EQ(servers.servers.value(0).ModPass, "mdpw");
}

TEST_F(ListEdgesTest, ASaveWithoutTheRightKeyLosesNoPassword)
{
    // Saved with this account's key...
    ASSERT_TRUE(WriteServerTable(serversPath(), {ServerColumns(),
                                                 {"Alpha", "10.0.0.1", "1", "mod-a", "rcon-a"},
                                                 {"Beta", "10.0.0.2", "2", "", "rcon-b"}})
                    .ok());
    // ...then a run where the key is another one: the cells show empty.
    QTemporaryDir otherKey;
    useKeyFolder(otherKey.path());
    open();
    ASSERT_EQ(m_dialogs.shown.size(), 2); // the connect window's notice, the list window's
    EXPECT_EQ(m_list->SvrsGrid->gridModel()->cell(0, 4), QByteArray());
    // An edit elsewhere, an editor opened and left unchanged, then Save.
    m_list->SvrsGrid->gridModel()->setData(m_list->SvrsGrid->gridModel()->index(1, 0),
                                           QStringLiteral("Beta2"), Qt::EditRole);
    m_list->SvrsGrid->gridModel()->setData(m_list->SvrsGrid->gridModel()->index(0, 3), QString(),
                                           Qt::EditRole);
    m_list->SvrList_SaveList_BtnClick();
    ASSERT_EQ(m_dialogs.shown.size(), 2);

    // The right key again: every password is still there.
    useKeyFolder(m_config.path());
    const ServerListResult servers = ReadServerList(serversPath());
    ASSERT_EQ(servers.servers.size(), 2);
    EXPECT_EQ(servers.servers[0].ModPass, "mod-a");
    EXPECT_EQ(servers.servers[0].RconPass, "rcon-a");
    EXPECT_EQ(servers.servers[1].ServerName, "Beta2");
    EXPECT_EQ(servers.servers[1].RconPass, "rcon-b");
    EXPECT_FALSE(servers.servers[1].passwordLost());
}

} // namespace
