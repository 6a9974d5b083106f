// SPDX-License-Identifier: GPL-3.0-or-later
#include "TOverviewForm.h"

#include "ColouredText.h"
#include "base/SecretCommand.h"
#include "base/TextHelpers.h"
#include "protocol/ReplyText.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/Look.h"
#include "ui/common/SingleLineValidator.h"
#include "ui/common/WatcherLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ot::ui {

TOverviewForm::TOverviewForm(QWidget* parent)
    : QDialog(parent), m_model(App().servers), m_players(m_model), m_send(App().budgets)
{
    setObjectName(QStringLiteral("OverviewForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Servers Overview"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    m_sorted.setSourceModel(&m_model);
    buildLayout();
    m_periodMs = App().settings.overviewPollSeconds * 1000;
    m_playersRefresh.setSingleShot(true);
    m_playersRefresh.setInterval(kPlayersRefreshMs);
    connect(&m_playersRefresh, &QTimer::timeout, &m_players, &OverviewPlayersModel::refresh);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A saved list may move a row to another address: its row views
        // that server now, and the one before is left.
        if (m_shown)
            watchRows();
        selectionChanged();
        showAllChecked();
    });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    showAllChecked();
            });
    // The players' server is named beside them when the list needs it.
    connect(&m_players, &QAbstractItemModel::modelReset, this, [this] {
        OverviewPlayers_Grid->setColumnHidden(OverviewPlayersModel::Server,
                                              !m_players.namesServers());
    });
}

TOverviewForm::~TOverviewForm()
{
    leaveRows();
}

void TOverviewForm::buildLayout()
{
    resize(1040, 560);
    auto* root = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    OverviewFilter_Edit = new QLineEdit(this);
    OverviewFilter_Edit->setObjectName(QStringLiteral("OverviewFilter_Edit"));
    OverviewFilter_Edit->setPlaceholderText(QStringLiteral("Player name on any server"));
    OverviewFilter_Edit->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("&Find player:"), this);
    LabelField(filterLabel, OverviewFilter_Edit);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(OverviewFilter_Edit, 1);
    filterRow->addWidget(MakeWatcherLabel(this));
    root->addLayout(filterRow);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* delegate = new ColouredTextDelegate(this);
    Overview_Grid = new QTableView(split);
    Overview_Grid->setObjectName(QStringLiteral("Overview_Grid"));
    Overview_Grid->setModel(&m_sorted);
    Overview_Grid->setItemDelegateForColumn(OverviewModel::Name, delegate);
    Overview_Grid->setSortingEnabled(true);
    Overview_Grid->sortByColumn(OverviewModel::Name, Qt::AscendingOrder);
    Overview_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Overview_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Overview_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Overview_Grid->verticalHeader()->hide();
    Overview_Grid->horizontalHeader()->setStretchLastSection(true);
    // Every column in view at the window's first size, the state last.
    // A last-seen map or player count takes two lines.
    const int widths[OverviewModel::ColumnCount] = {155, 115, 110, 100, 65, 70, 140};
    for (int c = 0; c < OverviewModel::ColumnCount; ++c)
        Overview_Grid->setColumnWidth(c, widths[c]);
    Overview_Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Overview_Grid->setAccessibleName(QStringLiteral("Servers"));
    OverviewPlayers_Grid = new QTableView(split);
    OverviewPlayers_Grid->setObjectName(QStringLiteral("OverviewPlayers_Grid"));
    OverviewPlayers_Grid->setModel(&m_players);
    OverviewPlayers_Grid->setItemDelegateForColumn(OverviewPlayersModel::Server, delegate);
    OverviewPlayers_Grid->setItemDelegateForColumn(OverviewPlayersModel::Name, delegate);
    OverviewPlayers_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OverviewPlayers_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OverviewPlayers_Grid->verticalHeader()->hide();
    OverviewPlayers_Grid->setColumnHidden(OverviewPlayersModel::Server, true);
    OverviewPlayers_Grid->setAccessibleName(QStringLiteral("Players"));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({770, 250});
    OverviewPlayers_Grid->setColumnWidth(OverviewPlayersModel::Name, 120);
    OverviewPlayers_Grid->setColumnWidth(OverviewPlayersModel::Score, 50);
    OverviewPlayers_Grid->setColumnWidth(OverviewPlayersModel::Ping, 50);
    root->addWidget(split, 3);

    auto* sendRow = new QHBoxLayout;
    OverviewAll_CB = new QCheckBox(QStringLiteral("&All servers"), this);
    OverviewAll_CB->setObjectName(QStringLiteral("OverviewAll_CB"));
    OverviewCmd_Edit = new QLineEdit(this);
    OverviewCmd_Edit->setObjectName(QStringLiteral("OverviewCmd_Edit"));
    OverviewCmd_Edit->setPlaceholderText(QStringLiteral("Command for the checked servers"));
    // One command of one-byte characters, as the main window's command box
    // takes: a line break inside would reach the server as part of it.
    auto* oneLine = new SingleLineValidator(OverviewCmd_Edit);
    oneLine->setOnRefused([this] {
        OverviewAnswer_Memo->setPlainText(
            QStringLiteral("The command box takes one command on one line: the text with a line "
                           "break was not put in."));
    });
    OverviewCmd_Edit->setValidator(oneLine);
    auto* cmdLabel = new QLabel(QStringLiteral("&Command:"), this);
    LabelField(cmdLabel, OverviewCmd_Edit);
    OverviewSend_Btn = new QPushButton(QStringLiteral("Se&nd"), this);
    OverviewSend_Btn->setObjectName(QStringLiteral("OverviewSend_Btn"));
    // Enter on a row opens the server; it never presses Send.
    OverviewSend_Btn->setAutoDefault(false);
    sendRow->addWidget(OverviewAll_CB);
    sendRow->addWidget(cmdLabel);
    sendRow->addWidget(OverviewCmd_Edit, 1);
    sendRow->addWidget(OverviewSend_Btn);
    root->addLayout(sendRow);

    auto* results = new QSplitter(Qt::Horizontal, this);
    OverviewResults_Grid = new QTableWidget(0, 2, results);
    OverviewResults_Grid->setObjectName(QStringLiteral("OverviewResults_Grid"));
    OverviewResults_Grid->setHorizontalHeaderLabels(
        {QStringLiteral("Server"), QStringLiteral("Outcome")});
    OverviewResults_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OverviewResults_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OverviewResults_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    OverviewResults_Grid->verticalHeader()->hide();
    OverviewResults_Grid->horizontalHeader()->setStretchLastSection(true);
    OverviewResults_Grid->setAccessibleName(QStringLiteral("Results"));
    OverviewAnswer_Memo = new QPlainTextEdit(results);
    OverviewAnswer_Memo->setObjectName(QStringLiteral("OverviewAnswer_Memo"));
    OverviewAnswer_Memo->setReadOnly(true);
    OverviewAnswer_Memo->setAccessibleName(QStringLiteral("Answer"));
    root->addWidget(results, 2);

    OverviewPopup = new QMenu(this);
    OverviewPopup->setObjectName(QStringLiteral("OverviewPopup"));
    QAction* rcon = OverviewPopup->addAction(QStringLiteral("&Rcon Connect"));
    rcon->setObjectName(QStringLiteral("OverviewRcon_MI"));
    QAction* mod = OverviewPopup->addAction(QStringLiteral("&Mod Connect"));
    mod->setObjectName(QStringLiteral("OverviewMod_MI"));
    connect(rcon, &QAction::triggered, this,
            [this] { chooseRow(selectedSourceRow(), ConnectionMode::Rcon); });
    connect(mod, &QAction::triggered, this,
            [this] { chooseRow(selectedSourceRow(), ConnectionMode::Moderator); });
    connect(Overview_Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (Overview_Grid->indexAt(at).isValid())
            OverviewPopup->popup(Overview_Grid->viewport()->mapToGlobal(at));
    });

    // Tab leaves a table for the next control; the focus shows on each.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(Overview_Grid),
                                    static_cast<QAbstractItemView*>(OverviewPlayers_Grid),
                                    static_cast<QAbstractItemView*>(OverviewResults_Grid)})
        view->setTabKeyNavigation(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             OverviewFilter_Edit, Overview_Grid, OverviewPlayers_Grid, OverviewAll_CB,
             OverviewCmd_Edit, OverviewSend_Btn, OverviewResults_Grid, OverviewAnswer_Memo})
        ShowFocus(w);

    connect(Overview_Grid, &QAbstractItemView::activated, this,
            &TOverviewForm::Overview_GridActivated);
    connect(Overview_Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOverviewForm::selectionChanged);
    // Tabbing into the table makes a row current without selecting it, and
    // with one server no arrow key moves: the current row is then selected.
    connect(Overview_Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                QItemSelectionModel* selection = Overview_Grid->selectionModel();
                if (current.isValid() && !selection->hasSelection())
                    selection->select(current, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
            });
    connect(OverviewFilter_Edit, &QLineEdit::textChanged, this,
            &TOverviewForm::OverviewFilter_EditChange);
    // However the box changes (a click, a key, a screen reader's toggle), the
    // rows follow; the box shows what the rows hold.
    connect(OverviewAll_CB, &QCheckBox::toggled, this, &TOverviewForm::OverviewAll_CBClick);
    connect(OverviewSend_Btn, &QPushButton::clicked, this, &TOverviewForm::OverviewSend_BtnClick);
    connect(OverviewCmd_Edit, &QLineEdit::returnPressed, this,
            &TOverviewForm::OverviewSend_BtnClick);
    connect(OverviewResults_Grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        OverviewAnswer_Memo->setPlainText(
            row >= 0 && row < m_outcomes.size()
                ? QString::fromLatin1(MaskSecretValues(CleanReply(m_outcomes[row].answer)))
                : QString());
    });
}

// If the window is already open, show changes nothing, and it is raise and activateWindow that
// bring it to the front.
void TOverviewForm::showOverview()
{
    show();
    raise();
    activateWindow();
}

void TOverviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_periodFromSettings)
        m_periodMs = App().settings.overviewPollSeconds * 1000;
    // No polls went out for it while the window was closed: what they found
    // before is what was seen then, not what is there now.
    m_model.ageAnswers(QDateTime::currentDateTime().addMSecs(-m_periodMs));
    m_players.refresh();
    m_shown = true;
    watchRows();
}

void TOverviewForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_shown = false;
    leaveRows();
}

void TOverviewForm::setPollPeriodMs(int ms)
{
    m_periodFromSettings = false;
    m_periodMs = ms;
    if (m_shown)
        for (WatchedServer* server : std::as_const(m_watching))
            server->setViewer(this, ms);
}

void TOverviewForm::watchRows()
{
    const QList<OverviewServer>& rows = m_model.servers();
    // The run's read time-out, as the main window's link takes it.
    App().watched.setReadTimeout(App().settings.receiveTimeoutMs);
    QHash<ServerListModel::RowKey, WatchedServer*> next;
    QSet<WatchedServer*> watching;
    // The first polls fall over the period's first half, so the rows are
    // asked one after another (and so stay spread at every period), never
    // in one burst, and their answers are in before the next round.
    const qint64 spread = rows.size() > 1 ? m_periodMs / 2 : 0;
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const OverviewServer& row = rows[i];
        const int firstPoll = static_cast<int>(spread * i / rows.size());
        WatchedServer* server = App().watched.watch(row.record, this, m_periodMs, firstPoll);
        if (!server) {
            // An address that cannot be asked never answers.
            m_model.applySilence(static_cast<int>(i), false, true, {}, now);
            continue;
        }
        next.insert(row.key, server);
        if (!watching.contains(server) && !m_watching.contains(server)) {
            connect(server, &WatchedServer::answered, this,
                    [this, server](const ServerStatus& status) { onAnswered(server, status); });
            connect(server, &WatchedServer::unanswered, this,
                    [this, server] { onNoAnswer(server); });
            connect(server, &WatchedServer::pollFailed, this,
                    [this, server] { onNoAnswer(server); });
        }
        watching.insert(server);
    }
    for (WatchedServer* server : std::as_const(m_watching)) {
        if (watching.contains(server))
            continue;
        disconnect(server, nullptr, this, nullptr);
        App().watched.release(server, this);
    }
    m_watching = watching;
    m_rowServers = next;
}

void TOverviewForm::leaveRows()
{
    for (WatchedServer* server : std::as_const(m_watching)) {
        disconnect(server, nullptr, this, nullptr);
        App().watched.release(server, this);
    }
    m_watching.clear();
    m_rowServers.clear();
    m_heard.clear();
}

bool TOverviewForm::polling() const
{
    return std::any_of(m_watching.cbegin(), m_watching.cend(),
                       [](const WatchedServer* server) { return server->pollDue(); });
}

void TOverviewForm::pollNow()
{
    // A poll still out keeps its place: it answers for this one.
    for (WatchedServer* server : std::as_const(m_watching))
        server->pollNow();
}

void TOverviewForm::onAnswered(WatchedServer* server, const ServerStatus& status)
{
    const QList<OverviewServer>& rows = m_model.servers();
    for (int r = 0; r < rows.size(); ++r)
        if (m_rowServers.value(rows[r].key) == server)
            m_model.applyAnswer(r, status, server->pingMs(), server->lastAnswer());
    heardFrom(server);
}

void TOverviewForm::onNoAnswer(WatchedServer* server)
{
    const QList<OverviewServer>& rows = m_model.servers();
    for (int r = 0; r < rows.size(); ++r)
        if (m_rowServers.value(rows[r].key) == server)
            m_model.applySilence(r, server->offline(), server->silent(), server->lastAnswer(),
                                 server->firstAsked());
    heardFrom(server);
}

void TOverviewForm::heardFrom(WatchedServer* server)
{
    for (auto it = m_rowServers.cbegin(); it != m_rowServers.cend(); ++it)
        if (it.value() == server)
            m_heard.insert(it.key());
    const bool roundDone =
        std::all_of(m_rowServers.keyBegin(), m_rowServers.keyEnd(),
                    [this](ServerListModel::RowKey key) { return m_heard.contains(key); });
    if (!roundDone) {
        if (!m_playersRefresh.isActive())
            m_playersRefresh.start();
        return;
    }
    m_heard.clear();
    // The players beside follow the round, once for all its rows.
    m_playersRefresh.stop();
    m_players.refresh();
    ++m_pollsDone;
}

void TOverviewForm::setWatchMarks(const WatchedServer* server,
                                  const QHash<qsizetype, QString>& watched)
{
    const QList<OverviewServer>& rows = m_model.servers();
    bool marked = false;
    for (int r = 0; r < rows.size(); ++r) {
        if (m_rowServers.value(rows[r].key) == server && rows[r].watched != watched) {
            m_model.setWatched(r, watched);
            marked = true;
        }
    }
    if (marked)
        m_players.refresh();
}

// Turns the selected grid row into a row of m_model, or gives -1 with no selection. If sorting
// puts the third stored server at the top, selecting the top row gives 2.
int TOverviewForm::selectedSourceRow() const
{
    const QModelIndexList rows = Overview_Grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_sorted.mapToSource(rows.first()).row();
}

// Also run after a model reset; -1 tells the player list that no server is selected.
void TOverviewForm::selectionChanged()
{
    m_players.setServerRow(selectedSourceRow());
}

void TOverviewForm::OverviewFilter_EditChange(const QString& text)
{
    m_sorted.setNameFilter(text);
    m_players.setNameFilter(text);
}

// The index belongs to the sorting model and has to be mapped first. Opening a row directly means
// Rcon; the context menu offers the moderator mode as well.
void TOverviewForm::Overview_GridActivated(const QModelIndex& index)
{
    if (index.isValid())
        chooseRow(m_sorted.mapToSource(index).row(), ConnectionMode::Rcon);
}

void TOverviewForm::chooseRow(int sourceRow, ConnectionMode mode)
{
    if (sourceRow < 0 || sourceRow >= m_model.rowCount())
        return;
    // The row is the list's own: it becomes the current record, and the
    // row's record is the server opened, whatever another window shows.
    App().servers.setCurrentIndex(sourceRow);
    emit serverChosen(m_model.server(sourceRow).record, mode);
}

void TOverviewForm::OverviewAll_CBClick(bool checked)
{
    m_model.setAllChecked(checked);
    // With no rows nothing is ticked, and the box says so.
    showAllChecked();
}

void TOverviewForm::showAllChecked()
{
    const QSignalBlocker quiet(OverviewAll_CB);
    OverviewAll_CB->setChecked(m_model.allChecked());
}

void TOverviewForm::keyPressEvent(QKeyEvent* event)
{
    // The overview has no default button: Enter has done its work where it
    // was pressed (a row opens, the command field opens the preview), and the
    // same key press never reaches a button, least of all the preview's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TOverviewForm::OverviewSend_BtnClick()
{
    const QByteArray command = OverviewCmd_Edit->text().trimmed().toLatin1();
    if (command.isEmpty() || m_send.busy() || m_preview)
        return;
    // The servers are taken now, as the preview shows them.
    CommandPlan plan = PlanSend(m_model.servers(), command);
    if (plan.targets().isEmpty()) {
        OverviewAnswer_Memo->setPlainText(
            QStringLiteral("Check the servers the command is for (or All servers)."));
        return;
    }
    // The preview is modal to this window but waits in the event loop like
    // any window: the polls go on while it is open.
    m_preview = new SendPreviewDialog(plan, this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowModality(Qt::WindowModal);
    connect(m_preview, &QDialog::accepted, this, [this, plan]() mutable {
        // A server edited or removed while the preview was open is not sent
        // to: what the admin saw is what goes out, or nothing.
        plan.recheck(StoredRconTargets(App().servers));
        OverviewSend_Btn->setEnabled(false);
        OverviewResults_Grid->setRowCount(0);
        OverviewAnswer_Memo->clear();
        m_send.start(plan, [this](const QList<SendOutcome>& outcomes) {
            OverviewSend_Btn->setEnabled(true);
            showOutcomes(outcomes);
        });
    });
    m_preview->open();
}

void TOverviewForm::showOutcomes(const QList<SendOutcome>& outcomes)
{
    m_outcomes = outcomes;
    OverviewResults_Grid->setRowCount(static_cast<int>(outcomes.size()));
    for (int row = 0; row < outcomes.size(); ++row) {
        const SendOutcome& o = outcomes[row];
        // Names may repeat: the address tells the servers apart.
        OverviewResults_Grid->setItem(row, 0,
                                      new QTableWidgetItem(QString::fromLatin1(o.target.where())));
        auto* outcome = new QTableWidgetItem(o.outcome);
        if (o.outcome != QLatin1String("complete"))
            outcome->setForeground(QColor(Qt::red));
        OverviewResults_Grid->setItem(row, 1, outcome);
    }
    OverviewResults_Grid->resizeColumnToContents(0);
    if (!m_send.writeError().isEmpty())
        OverviewAnswer_Memo->setPlainText(m_send.writeError());
}

} // namespace ot::ui
