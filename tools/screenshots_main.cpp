// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every window and dialog of the program against a simulated server
// into PNG files, for the help guide and for checking the look without a
// desktop (run it under xvfb-run to see the windows as an X desktop shows
// them):
//   ot-screenshots OUTPUT_FOLDER
#include "DemoSession.h"
#include "history/WatcherMark.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/app/WindowSet.h"
#include "ui/calc/TCalcForm.h"
#include "ui/common/AppContext.h"
#include "ui/common/Look.h"
#include "ui/connect/TConnectForm.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/history/TPlayerHistoryForm.h"
#include "ui/lists/TListForm.h"
#include "ui/main/ConsoleFindDialog.h"
#include "ui/main/TMainForm.h"
#include "ui/overview/TOverviewForm.h"
#include "ui/settings/TSettingsForm.h"
#include "ui/update/TUpdateForm.h"
#include "ui/wizard/TWizardForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

namespace {

void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the window if it is not yet shown, lets it paint, saves it and
// hides it again when `hide`.
bool Save(QWidget* window, const QString& path, bool hide = true)
{
    if (!window->isVisible())
        window->show();
    Run(200);
    const bool ok = window->grab().save(path);
    if (hide)
        window->hide();
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ot-screenshots OUTPUT_FOLDER\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    QDir().mkpath(out);
    ot::ui::ApplyApplicationLook(app);

    ot::sim::DemoSession demo;
    QString error;
    if (!demo.start(ot::DataFolder(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ot::SetProgramFolder(demo.programFolder());
    QString keyError;
    ot::PasswordProtection::ensureKey(&keyError);
    ot::ui::AppContext& ctx = ot::ui::App();
    ctx.settings.statusOnConnect = true;

    // Every window, in the program's order.
    ot::ui::WindowSet windows;
    if (!windows.createAll())
        return 1;
    auto& connect = windows.connectForm;
    auto& main = windows.mainForm;
    auto& list = windows.listForm;
    auto& about = windows.aboutForm;
    auto& update = windows.updateForm;
    auto& cmds = windows.cmdsDialog;
    auto& wizard = windows.wizardForm;
    auto& settings = windows.settingsForm;
    auto& calc = windows.calcForm;
    auto& functions = windows.functionsForm;

    // The pictures show the main window at its default size on any screen.
    main->setMinimumSize(main->defaultSize());
    main->resize(main->defaultSize());
    connect->show();
    Run(300);
    bool ok = Save(connect.get(), out + QStringLiteral("connect-window.png"), false);
    // The live list with the server's slots beside it.
    ot::ui::App().settings.playerSlots = true;
    connect->Rcon_Conn_BtnClick();
    Run(2500);
    ok = Save(main.get(), out + QStringLiteral("main-window.png"), false) && ok;
    QTableView* grid = main->findChild<QTableView*>(QStringLiteral("PlayersGrid"));
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    Run(100);
    ok = Save(main.get(), out + QStringLiteral("main-window-slots.png"), false) && ok;
    grid->horizontalScrollBar()->setValue(0);
    // Widened, every player column shows; then back to the default size.
    main->resize(1400, 900);
    ok = Save(main.get(), out + QStringLiteral("main-window-1400x900.png"), false) && ok;
    main->resize(main->defaultSize());
    Run(100);
    auto* consolePanel = main->findChild<ot::ui::ConsolePanel*>();
    consolePanel->Console_Find_IamgeClick();
    ok = Save(consolePanel->findDialog(), out + QStringLiteral("find-dialog.png")) && ok;

    cmds->FTeamBtnClick();
    ok = Save(cmds.get(), out + QStringLiteral("forceteam-dialog.png")) && ok;
    cmds->BanUser_BtnClick();
    ok = Save(cmds.get(), out + QStringLiteral("ban-dialog.png")) && ok;

    list->openServersPage();
    ok = Save(list.get(), out + QStringLiteral("list-servers.png")) && ok;
    list->openCommandsPage();
    ok = Save(list.get(), out + QStringLiteral("list-commands.png")) && ok;

    settings->Settings1Click();
    ok = Save(settings.get(), out + QStringLiteral("settings-window.png")) && ok;

    calc->VoteCalculator1Click();
    ok = Save(calc.get(), out + QStringLiteral("calc-warning.png"), false) && ok;
    calc->Understand_LabelClick();
    ok = Save(calc.get(), out + QStringLiteral("calc-allowvote.png"), false) && ok;
    calc->GearCalculator1Click();
    ok = Save(calc.get(), out + QStringLiteral("calc-gear.png")) && ok;

    about->About2Click();
    ok = Save(about.get(), out + QStringLiteral("about-window.png")) && ok;
    update->show();
    ok = Save(update.get(), out + QStringLiteral("update-window.png")) && ok;
    functions->openPage(0);
    ok = Save(functions.get(), out + QStringLiteral("picture-page1.png")) && ok;
    functions->openPage(1);
    ok = Save(functions.get(), out + QStringLiteral("picture-page2.png")) && ok;

    // The player history of the demo's program folder, seeded with a player
    // who came back under another name from the same address.
    ot::history::WatcherMark watcherMark;
    if (ctx.openPlayerHistory(demo.programFolder())) {
        // A watcher records into the same history: the history window and
        // the overview say so.
        QString markError;
        watcherMark.take(ot::history::HistoryFilePath(demo.programFolder()), &markError);
        ctx.playerHistory().checkWatcher();
        ot::history::PlayerHistory& db = ctx.playerHistory().database();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A stretch of `minutes` polls a minute apart, ending at `end`.
        const auto seed = [&db](const QByteArray& server, const QDateTime& end, int minutes,
                                const QList<ot::history::SeenPlayer>& players,
                                quint16 port = 27960) {
            for (int m = minutes; m >= 0; --m)
                db.recordPoll({{server, port}, end.addSecs(-60 * m), 60000, players});
        };
        seed("198.51.100.4", now.addDays(-12), 95, {{"^1Sn^7eaky", 3, "203.0.113.7"}});
        seed("198.51.100.4", now.addDays(-3), 40, {{"^4Quiet^7Guy", 6, "203.0.113.7"}});
        seed("198.51.100.9", now.addDays(-1), 130, {{"Sneaky", 2, "192.0.2.55"}});
        // The newest on the demo's stored server: listed by its stored name.
        const ot::ServerRecord stored = ctx.servers.records().value(0);
        seed(stored.IP, now.addSecs(-600), 25,
             {{"Sneaky_", 4, "203.0.113.7"}, {"Bystander", 5, "192.0.2.9"}},
             quint16(stored.Port.toUInt()));
        auto& history = windows.playerHistoryForm;
        // Searches and "also seen as" are answered from the history's thread.
        history->showHistoryOf(QStringLiteral("sneaky"));
        for (int i = 0; i < 50 && history->Results_List->topLevelItemCount() < 3; ++i)
            Run(100);
        // The oldest: its address was seen with two other names since.
        history->Results_List->setCurrentItem(history->Results_List->topLevelItem(2));
        for (int i = 0; i < 50 && history->AlsoNames_List->count() == 0; ++i)
            Run(100);
        ok = Save(history.get(), out + QStringLiteral("player-history.png")) && ok;

        // A watched player in the main window's live list: his row, a
        // picture by his name and the console's line.
        ctx.settings.watchlistSound = false;
        ctx.playerHistory().applySettings(ctx.settings);
        db.addWatch(ot::history::WatchEntry::forServerName(
            "Slash", QStringLiteral("spawn-kills, see the forum"), {}));
        ctx.playerHistory().reloadWatchlist();
        auto& livePlayers = main->findChild<ot::ui::PlayerPanel*>()->players();
        for (int i = 0; i < 60 && !livePlayers.isWatchMarked(6); ++i)
            Run(100);
        ok = Save(main.get(), out + QStringLiteral("main-window-watched.png"), false) && ok;
    }

    main->hide();
    ok = Save(wizard.get(), out + QStringLiteral("wizard-window.png")) && ok;

    // The overview over four servers: the demo, a second one with a
    // password to join, one that stopped answering after its first answer
    // and a closed port.
    ot::sim::SimServer second;
    second.variables = ot::sim::DefaultVariables("ut4_abbey", 12, true);
    second.players = {{21, 35, "^2Night^7Owl"}, {4, 88, "Ground ^1Control"}};
    ot::sim::SimServer silent;
    silent.variables = ot::sim::DefaultVariables("ut4_uptown", 16, false);
    silent.players = {{9, 60, "^5Sky^7Walker"}, {2, 75, "Rookie"}};
    quint16 closed = 0;
    {
        QUdpSocket probe;
        if (probe.bind(QHostAddress::LocalHost, 0))
            closed = probe.localPort();
    }
    if (second.start() && silent.start()) {
        QFile servers(ot::DataFilePath(QLatin1String(ot::kServersFile)));
        if (servers.open(QIODevice::Append)) {
            servers.write("^3Capture ^7Night,127.0.0.1," + second.portText() + ",,pw2\r\n");
            servers.write("Silent Box,127.0.0.1," + silent.portText() + ",,pw3\r\n");
            servers.write("Old Box,127.0.0.1," + QByteArray::number(closed) + ",,\r\n");
            servers.close();
        }
        (void)ctx.servers.load(ot::DataFilePath(QLatin1String(ot::kServersFile)));
    }
    // A watched player on the second server: his row and his server are
    // marked.
    if (ctx.playerHistory().isOpen()) {
        ctx.settings.watchlistSound = false;
        ctx.playerHistory().applySettings(ctx.settings);
        ctx.playerHistory().database().addWatch(ot::history::WatchEntry::forServerName(
            "Ground ^1Control", QStringLiteral("teamkills, see the forum"), {}));
        ctx.playerHistory().reloadWatchlist();
    }
    auto& overview = windows.overviewForm;
    overview->setPollPeriodMs(2000);
    overview->showOverview();
    for (int i = 0; i < 100 && overview->pollsDone() < 1; ++i)
        Run(100);
    silent.silent = true;
    for (int i = 0; i < 100 && overview->pollsDone() < 3; ++i)
        Run(100);
    overview->Overview_Grid->selectRow(0);
    ok = Save(overview.get(), out + QStringLiteral("overview-window.png"), false) && ok;
    // The silent server's players, as last seen.
    for (int r = 0; r < overview->sorted().rowCount(); ++r)
        if (overview->sorted().index(r, 0).data().toString() == QLatin1String("Silent Box"))
            overview->Overview_Grid->selectRow(r);
    ok = Save(overview.get(), out + QStringLiteral("overview-last-seen.png"), false) && ok;
    overview->OverviewAll_CB->click();
    overview->OverviewCmd_Edit->setText(QStringLiteral("say Server restarts in 5 minutes"));
    overview->OverviewSend_BtnClick();
    if (overview->sendPreview())
        ok = Save(overview->sendPreview(), out + QStringLiteral("overview-send-preview.png")) && ok;
    else
        ok = false;
    // A command that sets a password waits for its own tick.
    if (overview->sendPreview())
        overview->sendPreview()->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    overview->OverviewCmd_Edit->setText(QStringLiteral("rconpassword n3wpass"));
    overview->OverviewSend_BtnClick();
    if (overview->sendPreview())
        ok = Save(overview->sendPreview(), out + QStringLiteral("overview-password-preview.png")) &&
             ok;
    else
        ok = false;
    overview->hide();

    ctx = ot::ui::AppContext{};
    return ok ? 0 : 1;
}
