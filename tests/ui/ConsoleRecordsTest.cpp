// SPDX-License-Identifier: GPL-3.0-or-later
// The command box's history and Tab completion, and the session log, in the
// main window against the simulated server.
#include "ConnectedFixture.h"

#include "base/CommandAudit.h"
#include "console/SessionLog.h"
#include "history/PlayerHistory.h"
#include "platform/DesktopOpen.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/HistoryService.h"
#include "ui/main/CommandCompleter.h"
#include "ui/settings/TSettingsForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QLineEdit>

using namespace ot;
using namespace ot::test;

namespace {

class OpenedFolders final : public DesktopOpen
{
public:
    OpenedFolders() { DesktopOpen::setInstance(this); }
    ~OpenedFolders() override { DesktopOpen::setInstance(nullptr); }
    bool openDocument(const QString& path) override
    {
        opened.append(path);
        return true;
    }
    bool startProgram(const QString&, const QStringList&, const QString&) override { return false; }
    QStringList opened;
};

class ConsoleRecordsTest : public ConnectedFixture
{
protected:
    QComboBox* box() const { return Control<QComboBox>(*m_main, "rcon_mod_CB"); }
    QString boxText() const { return box()->currentText(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(box(), Qt::Key(k), modifiers);
    }
    QAbstractItemView* list() const
    {
        return Part<ui::CommandPanel>(*m_main).commandCompleter()->completer()->popup();
    }

    void sendAll(const QList<QString>& texts)
    {
        for (const QString& t : texts) {
            const qsizetype before = commands().size();
            typeAndSend(t);
            ASSERT_TRUE(waitForCommands(before + 1)) << t.toStdString();
        }
    }
    // Puts `text` into the box, the cursor at its end, and presses Tab.
    void tabAfter(const QString& text)
    {
        box()->setEditText(text);
        box()->lineEdit()->end(false);
        key(Qt::Key_Tab);
    }
    QByteArray sessionLog() const
    {
        QFile f(SessionLog::filePath(m_serverIp, m_server->portText(), QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ConsoleRecordsTest, UpAndDownRecallSentCommandsButNeverASecret)
{
    connectIn();
    sendAll({QStringLiteral("status"), QStringLiteral("say one"),
             QStringLiteral("set rconpassword hush")});

    box()->setEditText(QStringLiteral("dra"));
    key(Qt::Key_Up);
    EXPECT_EQ(boxText(), QStringLiteral("say one")); // the secret was not kept
    key(Qt::Key_Up);
    EXPECT_EQ(boxText(), QStringLiteral("status"));
    key(Qt::Key_Up); // the oldest stays
    EXPECT_EQ(boxText(), QStringLiteral("status"));
    key(Qt::Key_Down);
    EXPECT_EQ(boxText(), QStringLiteral("say one"));
    // Typing after a recall edits a copy.
    QTest::keyClicks(box(), QStringLiteral(" more"));
    EXPECT_EQ(boxText(), QStringLiteral("say one more"));
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(boxText(), QStringLiteral("say one"));
    // Escape brings back what was being typed; Down past the newest does too.
    key(Qt::Key_Escape);
    EXPECT_EQ(boxText(), QStringLiteral("dra"));
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(boxText(), QStringLiteral("dra"));

    // Kept in the program folder by address and port, without the secret.
    QFile file(m_dir.path() + QStringLiteral("/history.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("127.0.0.1%3A" + m_server->portText() + " say one\r\n"));
    EXPECT_FALSE(stored.contains("hush"));
}

TEST_F(ConsoleRecordsTest, HistoryIsPerServerAndCanBeSwitchedOffAndCleared)
{
    // Two servers in the list; the first is connected.
    m_server = &startServer();
    sim::SimServer& other = startServer();
    writeServers({{"Sim", m_serverIp, m_server->portText(), "modpass", "secret"},
                  {"Other", "127.0.0.1", other.portText(), "modpass", "secret"}});
    createWindows();
    m_windows.createCmdsDialog();
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));
    sendAll({QStringLiteral("say first")});
    // Another server has a history of its own.
    Control<QComboBox>(*m_main, "SvrsCB2")->setCurrentIndex(1);
    emit Control<QComboBox>(*m_main, "SvrsCB2")->activated(1);
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    ASSERT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(other.portText()));
    box()->setEditText(QString());
    key(Qt::Key_Up);
    EXPECT_EQ(boxText(), QString());

    // Switched off: nothing more is kept, and Up is the box's own again.
    m_windows.createSettingsForm();
    m_windows.settingsForm->CommandHistory_CB->click();
    EXPECT_FALSE(ui::App().settings.commandHistory);
    typeAndSend(QStringLiteral("say unkept"));
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    EXPECT_TRUE(ui::App().history.entries(Part<ui::CommandPanel>(*m_main).historyKey()).isEmpty());

    // Clear history, confirmed, forgets every server.
    m_dialogs.questionAnswers.push_back(true);
    QTest::mouseClick(m_windows.settingsForm->ClearHistory_Btn, Qt::LeftButton);
    EXPECT_TRUE(ui::App()
                    .history.entries(CommandHistory::serverKey(m_serverIp, m_server->portText()))
                    .isEmpty());
}

TEST_F(ConsoleRecordsTest, TabCompletesCommandsVariablesAndPlayerNames)
{
    m_server = &startServer();
    m_server->players = {{5, 40, "Alpha Beta"}, {2, 60, "X^aRay"}, {1, 10, "Zed"}};
    m_server->commandHandler = [](const QByteArray&, const QByteArray& command) -> QByteArray {
        if (command == "cvarlist")
            return "S     A sv_hostname \"Sim\"\n      A g_funstuff \"1\"\n\n2 total cvars\n";
        return command + '\n';
    };
    connectIn();

    const struct
    {
        const char* typed;
        const char* completed;
    } unique[] = {
        {"STA", "status "},                  // a command, letter case ignored
        {"sv_max", "sv_maxclients "},        // a variable of the status answer
        {"kick Bet", "kick \"Alpha Beta\""}, // a name with a blank, matched inside
        {"slap ray", "slap XRay"},           // colour code removed
        {"kick \"alp", "kick \"Alpha Beta\""},
    };
    for (const auto& c : unique) {
        tabAfter(QLatin1String(c.typed));
        EXPECT_EQ(boxText(), QLatin1String(c.completed)) << c.typed;
        EXPECT_FALSE(list()->isVisible());
    }

    // Several matches open a list the keyboard drives; Enter takes the
    // choice and sends nothing.
    const qsizetype sent = commands().size();
    tabAfter(QStringLiteral("sw"));
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->model()->rowCount(), 2);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(boxText(), QStringLiteral("swapteams "));
    settle();
    EXPECT_EQ(commands().size(), sent);
    // Escape closes it and leaves the text.
    tabAfter(QStringLiteral("sw"));
    ASSERT_TRUE(list()->isVisible());
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(boxText(), QStringLiteral("sw"));

    // The variables of a cvarlist answer join once the user runs one.
    tabAfter(QStringLiteral("g_fun"));
    EXPECT_EQ(boxText(), QStringLiteral("g_fun"));
    sendAll({QStringLiteral("cvarlist")});
    tabAfter(QStringLiteral("g_fun"));
    EXPECT_EQ(boxText(), QStringLiteral("g_funstuff "));

    // With an empty box Tab moves the focus on; no request of its own.
    const qsizetype packets = m_server->received().size();
    box()->setEditText(QString());
    QApplication::setActiveWindow(m_main.get());
    box()->setFocus();
    ASSERT_TRUE(box()->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(box()->hasFocus());
    for (const auto& p : m_server->received().mid(packets))
        EXPECT_TRUE(p.data.endsWith("getstatus"));
}

TEST_F(ConsoleRecordsTest, TabReplacesTheWholeArgumentTypedSoFar)
{
    m_server = &startServer();
    m_server->players = {{5, 40, "Major Tom"}, {2, 60, "Major"}, {1, 10, "Zed"}};
    connectIn();
    const struct
    {
        const char* typed;
        const char* completed;
    } cases[] = {
        {"kick Major T", "kick \"Major Tom\""},    // from the argument's first character
        {"kick  major to", "kick  \"Major Tom\""}, // blanks before it stay
        {"kick \"Major T", "kick \"Major Tom\""},  // from its opening quote
        {"forceteam \"Major Tom\" Ze", "forceteam \"Major Tom\" Zed"}, // after a quoted one
    };
    for (const auto& c : cases) {
        tabAfter(QLatin1String(c.typed));
        EXPECT_EQ(boxText(), QLatin1String(c.completed)) << c.typed;
        EXPECT_FALSE(list()->isVisible());
    }
    // The cursor before the closing quote: the quote is not doubled.
    box()->setEditText(QStringLiteral("kick \"Major T\""));
    box()->lineEdit()->setCursorPosition(13);
    key(Qt::Key_Tab);
    EXPECT_EQ(boxText(), QStringLiteral("kick \"Major Tom\""));
    // "Major" alone names both: the list offers them, and the choice takes
    // the argument's place.
    tabAfter(QStringLiteral("kick Major"));
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->model()->rowCount(), 2);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(boxText(), QStringLiteral("kick \"Major Tom\""));
}

TEST_F(ConsoleRecordsTest, SessionLogSurvivesClearAndConnectAndHoldsNoSecret)
{
    m_server = &startServer();
    m_server->commandHandler = [](const QByteArray&, const QByteArray& command) -> QByteArray {
        if (command == "serverinfo")
            return "g_password          letmein\nsv_hostname         Sim\n";
        return command + '\n';
    };
    connectIn();
    sendAll({QStringLiteral("say before clear")});
    QTest::mouseClick(Control<QLabel>(*m_main, "Console_Clear_Image"), Qt::LeftButton);
    sendAll({QStringLiteral("serverinfo"), QStringLiteral("g_password letmein")});
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    sendAll({QStringLiteral("say after connect")});

    const QByteArray log = sessionLog();
    EXPECT_TRUE(log.startsWith("Server: Sim (127.0.0.1:" + m_server->portText() + ")\r\n"));
    for (const char* line :
         {"Command: say before clear - ", "Command: serverinfo - ", "Command: say after connect - ",
          "\r\nsay after connect\r\n", "\r\ng_password          ********\r\n"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_FALSE(log.contains("letmein"));
    EXPECT_EQ(log.count('\n'), log.count("\r\n"));

    // Switched off, nothing more is written.
    ui::App().settings.sessionLog = false;
    sendAll({QStringLiteral("say unlogged")});
    EXPECT_FALSE(sessionLog().contains("unlogged"));

    // The menu item opens the folder, made when missing.
    OpenedFolders desktop;
    Control<QAction>(*m_main, "OpenLogsFolder_MI")->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.front(), m_dir.path() + QStringLiteral("/Logs"));
}

// Each command the main window sends is in the audit log once, with its
// outcome and its secret masked, under the stored server's name.
TEST_F(ConsoleRecordsTest, EachSentCommandIsAuditedOnceWithItsOutcome)
{
    m_server = &startServer();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    connectIn();
    sendAll({QStringLiteral("say hello"), QStringLiteral("g_password x")});
    m_server->rconPassword = "changed elsewhere";
    sendAll({QStringLiteral("status")});

    history::PlayerHistory& db = ui::App().playerHistory().database();
    QList<AuditedCommand> log;
    ASSERT_TRUE(WaitUntil([&] { return (log = db.auditLog({}, {})).size() >= 3; }));
    RunFor(100);
    log = db.auditLog({}, {});
    ASSERT_EQ(log.size(), 3);
    const std::pair<QByteArray, QString> expected[] = {
        {"say hello", QStringLiteral("answered")},
        {"g_password ********", QStringLiteral("answered")},
        {"status", QStringLiteral("refused password")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].command, expected[i].first);
        EXPECT_EQ(log[i].outcome, expected[i].second);
        EXPECT_EQ(log[i].sender, QStringLiteral("main window"));
        EXPECT_EQ(log[i].serverName, "Sim");
        EXPECT_EQ(log[i].port, m_server->portText());
    }
}

// A server that drips its answer a piece at a time for longer than an
// answer may last: the console shows what came, the error line and why it
// ended, the session log says so too, and Send works again.
TEST_F(ConsoleRecordsTest, DrippingAnswerEndsAtItsCapAndTheConsoleSaysSo)
{
    m_server = &startServer();
    connectIn();
    AnswerLimits limits;
    limits.totalMs = 800;
    Link(*m_main).setAnswerLimits(limits);
    m_server->chunkSize = 4;
    m_server->gapMs = 200;
    m_server->commandHandler = [](const QByteArray&, const QByteArray&) {
        return QByteArray("drip drip drip drip drip drip drip drip\n");
    };
    typeAndSend(QStringLiteral("drip"));
    EXPECT_FALSE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }, 5000));
    const QString text = Control<QTextEdit>(*m_main, "ConsoleRE")->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Error receiving information from server 127.0.0.1:") +
                              QString::fromLatin1(m_server->portText()) +
                              QStringLiteral(" please try again.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("drip dri")));
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("The answer was cut: it was still coming 0.8 s after its first datagram.")))
        << text.toStdString();
    EXPECT_TRUE(sessionLog().contains("The answer was cut: it was still coming 0.8 s"));
    EXPECT_TRUE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    RunFor(1500); // the rest of the drip
}

} // namespace
