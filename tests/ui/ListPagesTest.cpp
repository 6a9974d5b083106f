// SPDX-License-Identifier: GPL-3.0-or-later
// The list window's pages and the server list model on their own: each page
// built alone over a list of its own, in a program folder of the test's.
#include "UiFixture.h"

#include "storage/Records.h"
#include "ui/common/ServerListModel.h"
#include "ui/lists/CommandListPage.h"
#include "ui/lists/ListGrid.h"
#include "ui/lists/ServerListPage.h"
#include "ui/lists/TableGridModel.h"

#include <QLabel>
#include <QSignalSpy>

using namespace ot;
using namespace ot::test;

namespace {

class ListPagesTest : public UiFixture
{
protected:
    QString serversPath() const { return dataPath() + QStringLiteral("/servers.db"); }

    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void rename(ui::TableGridModel* grid, int row, const QString& name)
    {
        ASSERT_TRUE(grid->setData(grid->index(row, 0), name, Qt::EditRole));
    }
};

// The model keeps a row's key, and so its current record, across a saved
// edit; a key that does not fit the file, is unknown or comes twice makes a
// new row; a file that cannot be read leaves the list as it was.
TEST_F(ListPagesTest, SavedListKeepsItsRowsByKey)
{
    writeServers({{"A", "10.0.0.1", "1", "", "r"},
                  {"B", "10.0.0.2", "2", "", "r"},
                  {"C", "10.0.0.3", "3", "", "r"}});
    ui::ServerListModel model;
    ASSERT_TRUE(model.load(serversPath()).ok());
    const QList<quint64> first = model.keys();
    ASSERT_EQ(first.size(), 3);
    model.setCurrentIndex(2);
    QSignalSpy reloaded(&model, &ui::ServerListModel::reloaded);

    // The file as the edit saved it: A removed, C kept, a new row, and a
    // row that claims C's key a second time.
    writeServers({{"C", "10.0.0.3", "3", "", "r"},
                  {"New", "10.0.0.4", "4", "", "r"},
                  {"C again", "10.0.0.5", "5", "", "r"}});
    QList<quint64> keys{first[2], 0, first[2]};
    ASSERT_TRUE(model.applySaved(serversPath(), &keys).ok());
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(model.names(), (QByteArrayList{"C", "New", "C again"}));
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(keys, model.keys());
    EXPECT_EQ(keys[0], first[2]);
    EXPECT_FALSE(first.contains(keys[1]));
    EXPECT_FALSE(first.contains(keys[2]));
    EXPECT_NE(keys[1], keys[2]);

    // Keys that do not fit the file: every row is new, the first current.
    model.setCurrentIndex(2);
    QList<quint64> tooFew{keys[2]};
    ASSERT_TRUE(model.applySaved(serversPath(), &tooFew).ok());
    EXPECT_EQ(tooFew.size(), 3);
    for (quint64 key : tooFew)
        EXPECT_FALSE(keys.contains(key));
    EXPECT_EQ(model.currentIndex(), 0);

    // A file the reader refuses: the list stays.
    QFile f(serversPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(",IP\r\nX,1\r\n");
    f.close();
    QList<quint64> kept = model.keys();
    EXPECT_FALSE(model.applySaved(serversPath(), &kept).ok());
    EXPECT_EQ(model.names(), (QByteArrayList{"C", "New", "C again"}));
    EXPECT_EQ(model.keys(), tooFew);
}

// The servers page edits a copy of the list it is given: its rows carry the
// list's keys, and its Save writes the file with the passwords protected and
// hands the rows back, the current record kept by its row.
TEST_F(ListPagesTest, ServersPageSavesIntoItsList)
{
    writeServers(
        {{"Alpha", "10.0.0.1", "1", "mod-a", "rcon-a"}, {"Beta", "10.0.0.2", "2", "", "rcon-b"}});
    ui::ServerListModel list;
    ASSERT_TRUE(list.load(serversPath()).ok());
    list.setCurrentIndex(1);
    ui::ServerListPage page(list, nullptr);
    QSignalSpy labels(&page, &ui::ListPage::labelShown);
    ASSERT_TRUE(page.load());
    ui::TableGridModel* grid = page.gridModel();
    EXPECT_EQ(grid->rowKeys(), list.keys());
    EXPECT_EQ(grid->cell(1, 4), "rcon-b");
    EXPECT_TRUE(page.isPasswordCell(4, 1));
    EXPECT_FALSE(page.isPasswordCell(4, 0));
    EXPECT_FALSE(page.isPasswordCell(0, 1));

    // Not saved: neither the file nor the list changes.
    const QByteArray before = bytes(serversPath());
    rename(grid, 1, QStringLiteral("Beta, renamed"));
    page.addRow();
    rename(grid, 2, QStringLiteral("Gamma"));
    EXPECT_EQ(list.names(), (QByteArrayList{"Alpha", "Beta"}));
    EXPECT_EQ(bytes(serversPath()), before);

    ASSERT_TRUE(page.save());
    EXPECT_EQ(labels.count(), 1);
    EXPECT_FALSE(page.SavedLabel->isHidden());
    EXPECT_EQ(list.names(), (QByteArrayList{"Alpha", "Beta, renamed", "Gamma"}));
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.current().RconPass, "rcon-b");
    EXPECT_EQ(grid->rowKeys(), list.keys());
    // The run's own list is not this page's.
    EXPECT_TRUE(ui::App().servers.isEmpty());
    const TableRows stored = ReadTableFile(serversPath()).rows;
    ASSERT_EQ(stored.size(), 4);
    EXPECT_TRUE(IsProtectedPassword(stored[1][3]));
    EXPECT_TRUE(IsProtectedPassword(stored[2][4]));

    // Opened again on the file it saved, the page has the list's rows; on
    // a file changed behind the list, as many lines or not, new rows.
    ASSERT_TRUE(page.load());
    EXPECT_EQ(grid->rowKeys(), list.keys());
    writeServers({{"One", "10.0.0.1", "1", "", "r"},
                  {"Two", "10.0.0.2", "2", "", "r"},
                  {"Three", "10.0.0.3", "3", "", "r"}});
    ASSERT_TRUE(page.load());
    EXPECT_EQ(grid->rowKeys(), (QList<quint64>{0, 0, 0}));
    ASSERT_TRUE(page.save());
    EXPECT_EQ(list.names(), (QByteArrayList{"One", "Two", "Three"}));
    EXPECT_EQ(list.currentIndex(), 0);
    writeServers({{"One", "10.0.0.1", "1", "", "r"}});
    ASSERT_TRUE(page.load());
    EXPECT_EQ(grid->rowKeys(), (QList<quint64>{0}));

    // Reading the file again makes the first record current.
    writeServers({{"One", "10.0.0.1", "1", "", "r"}, {"Two", "10.0.0.2", "2", "", "r"}});
    list.setCurrentIndex(0);
    page.reloadList();
    EXPECT_EQ(list.names(), (QByteArrayList{"One", "Two"}));
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// The commands page edits the command file of its mode, refuses to remove
// the last row, and keeps its rows when the file cannot be read.
TEST_F(ListPagesTest, CommandsPageEditsTheFileOfItsMode)
{
    ui::CommandListPage page(nullptr);
    EXPECT_TRUE(page.commandFile().endsWith(QStringLiteral("/data/ModCmds.db")));
    page.setMode(ConnectionMode::Rcon);
    ASSERT_TRUE(page.commandFile().endsWith(QStringLiteral("/data/RconCmds.db")));
    QFile f(page.commandFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Command,Description,Example\r\nkick,Kick,kick 1\r\n");
    f.close();
    ASSERT_TRUE(page.load());
    ui::TableGridModel* grid = page.gridModel();
    ASSERT_EQ(grid->rowCount(), 1);

    page.removeRow();
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(m_dialogs.shown[0].text.startsWith(
        QStringLiteral("Active row/command cannot be removed.")));
    EXPECT_EQ(grid->rowCount(), 1);

    page.addRow();
    rename(grid, 1, QStringLiteral("ban"));
    page.Grid->setCurrentCell(0, 0);
    m_dialogs.questionAnswers = {true};
    page.removeRow();
    EXPECT_EQ(m_dialogs.shown.back().caption, QStringLiteral("Remove Row/Command"));
    ASSERT_TRUE(page.save());
    const CommandListResult saved = ReadCommandList(page.commandFile());
    ASSERT_EQ(saved.commands.size(), 1);
    EXPECT_EQ(saved.commands[0].Command, "ban");

    ASSERT_TRUE(QFile::remove(page.commandFile()));
    m_dialogs.shown.clear();
    EXPECT_FALSE(page.load());
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(grid->cell(0, 0), "ban");
}

} // namespace
