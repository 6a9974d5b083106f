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
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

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

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.mid(b, e - b);
}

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
// holds it, by the readers' own rules: the record reader trims blanks and
// tabs from values that are written unquoted (those without a comma or a
// quote) and cuts every value to 80 characters; the grid reader gives the
// cells back exactly. Or the save is refused and the old file stays.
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
                const bool quoted = cell.contains(',') || cell.contains('"');
                const QByteArray expected =
                    (password || quoted ? cell : TrimBlanks(cell)).left(kRecordValueLimit);
                EXPECT_EQ(read, expected) << round << " " << name.toStdString();
            }
        }
    }
    // The seed gives both outcomes plenty of times.
    EXPECT_GT(saved, 50);
    EXPECT_GT(refused, 50);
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
