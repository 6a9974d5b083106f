// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPlayerHistoryForm.h"

#include "WatchlistPage.h"
#include "storage/ProgramSettings.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/WatcherLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace ot::ui {

namespace {

using history::Sighting;
using history::WatchEntry;

// Lets an admin search recorded player sightings and act on the one selected. A search leaves as a
// numbered request to the recorder; its answer comes back as a signal and fills m_results and the
// list, and the current row then sends a second request for the names and addresses linked to that
// player. Only answers carrying the latest number are used, so m_search and m_also decide what
// reaches the screen. Rows and m_results must keep the same order, because the row actions look up
// their sighting by row number. Searches need an open history: one asked for while it opens is
// remembered and run from the opened signal.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

QString ServerText(const history::ServerKey& server)
{
    return QString::fromLatin1(server.address) + QLatin1Char(':') + QString::number(server.port);
}

// Each stored server's address and port, read as its polls are recorded,
// with the name the admin gave it; the first row of an address that two
// rows share.
QHash<QString, QString> StoredServerNames()
{
    QHash<QString, QString> names;
    for (const ServerRecord& record : App().servers.records()) {
        // The port goes through a number so the key matches the one made from a sighting: a stored
        // "028960" also becomes 28960. Port text that is no number gives 0.
        const QString key = ServerText({record.IP, quint16(record.Port.toUInt())});
        if (!names.contains(key))
            names.insert(key, QString::fromLatin1(record.ServerName));
    }
    return names;
}

// Hours and minutes, with the leftover seconds dropped: 3,900,000 ms is 65 minutes and reads
// "1:05". Hours run on past a day, so 90,000,000 ms reads "25:00".
QString Duration(qint64 ms)
{
    const qint64 minutes = ms / 60000;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The buddy makes the label's Alt shortcut move the focus to the field, which has no caption of
// its own to carry one.
QLabel* Buddy(QWidget* parent, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

} // namespace

TPlayerHistoryForm::TPlayerHistoryForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PlayerHistoryForm"));
    setWindowTitle(QStringLiteral("Player History"));
    TellPlainWindowsAsWindows();
    resize(860, 560);
    HistoryPages = new QTabWidget(this);
    HistoryPages->setObjectName(QStringLiteral("HistoryPages"));
    // The order of the two addTab calls must match kHistoryPage (0) and kWatchlistPage (1), which
    // are used as tab indexes.
    HistoryPages->addTab(buildHistoryPage(), QStringLiteral("&History"));
    Watchlist = new WatchlistPage(HistoryPages);
    HistoryPages->addTab(Watchlist, QStringLiteral("&Watchlist"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HistoryPages);
    // Nothing is selected yet, so this only disables the row buttons; it returns before it asks
    // the recorder anything.
    ResultsChange();
    // The history opens beside the windows at the start: a search asked for
    // meanwhile runs once it is open.
    connect(&App().playerHistory(), &HistoryService::opened, this, [this] {
        // A hidden window needs no refresh here, because showEvent does the same reload and status
        // update when it is next shown.
        if (!isVisible())
            return;
        Watchlist->reload();
        showUnavailable();
        // The flag is cleared before the search starts, so one waiting request leads to one
        // search; Search_BtnClick may set it again if the history is still not open.
        if (std::exchange(m_searchWaiting, false))
            Search_BtnClick();
    });
    history::HistoryRecorder& recorder = App().playerHistory().recorder();
    connect(&recorder, &history::HistoryRecorder::searched, this,
            [this](quint64 number, const QList<Sighting>& found) {
                // Each new search overwrites m_search, so a slow answer to an earlier one cannot
                // replace newer results.
                if (number == m_search)
                    showResults(found);
            });
    connect(&recorder, &history::HistoryRecorder::alsoSeen, this,
            [this](quint64 number, const history::AlsoSeenAs& also) {
                // ResultsChange empties both lists and changes m_also on a new selection. Without
                // this check, a late answer for the earlier row would be added to the lists of the
                // present one.
                if (number != m_also)
                    return;
                AlsoNames_List->addItems(also.names);
                for (const QByteArray& other : also.addresses)
                    AlsoAddresses_List->addItem(QString::fromLatin1(other));
            });
    // Recording that fails, or the size limit reached, is said here too.
    connect(&App().playerHistory(), &HistoryService::recordingFailed, Status_Label,
            &QLabel::setText);
    // Searching again takes the deleted sightings out of the list, which would otherwise go on
    // showing the rows from before the deletion.
    connect(&recorder, &history::HistoryRecorder::forgotten, this, [this](quint64, int gone) {
        Search_BtnClick();
        Status_Label->setText(QStringLiteral("%1 sightings deleted.").arg(gone));
    });
}

TPlayerHistoryForm::~TPlayerHistoryForm() = default;

// Needs HistoryPages to exist, as the page's parent, and must run before the rest of the
// constructor, which uses the lists, buttons and Status_Label made here.
QWidget* TPlayerHistoryForm::buildHistoryPage()
{
    auto* page = new QWidget(HistoryPages);
    Search_Edit = new QLineEdit(page);
    Search_Edit->setObjectName(QStringLiteral("Search_Edit"));
    Search_Edit->setPlaceholderText(
        QStringLiteral("part of a name, or an address or prefix (203.0.113.*)"));
    Server_CB = new QComboBox(page);
    Server_CB->setObjectName(QStringLiteral("Server_CB"));
    Dates_Check = new QCheckBox(QStringLiteral("&Seen between"), page);
    Dates_Check->setObjectName(QStringLiteral("Dates_Check"));
    From_Date = new QDateEdit(QDate::currentDate().addDays(-7), page);
    From_Date->setObjectName(QStringLiteral("From_Date"));
    To_Date = new QDateEdit(QDate::currentDate(), page);
    To_Date->setObjectName(QStringLiteral("To_Date"));
    for (QDateEdit* date : {From_Date, To_Date}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Matches the unchecked box: from here on its toggled signal alone switches the two date
        // fields, and an unchecked box leaves dates out of the search.
        date->setEnabled(false);
    }
    connect(Dates_Check, &QCheckBox::toggled, From_Date, &QWidget::setEnabled);
    connect(Dates_Check, &QCheckBox::toggled, To_Date, &QWidget::setEnabled);
    Search_Btn = Button(page, "Search_Btn", QStringLiteral("Sea&rch"));
    Search_Btn->setDefault(true);

    Results_List = new QTreeWidget(page);
    Results_List->setObjectName(QStringLiteral("Results_List"));
    // Rows are flat, one top-level item for each sighting, so no expand marks are wanted. Sorting
    // stays off; turning it on would break the match between row number and m_results that
    // selected() relies on.
    Results_List->setRootIsDecorated(false);
    Results_List->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Server"),
                                   QStringLiteral("Address"), QStringLiteral("First seen"),
                                   QStringLiteral("Last seen"), QStringLiteral("Time on server")});
    AlsoNames_List = new QListWidget(page);
    AlsoNames_List->setObjectName(QStringLiteral("AlsoNames_List"));
    AlsoAddresses_List = new QListWidget(page);
    AlsoAddresses_List->setObjectName(QStringLiteral("AlsoAddresses_List"));
    CopyAddress_Btn = Button(page, "CopyAddress_Btn", QStringLiteral("&Copy address"));
    BanAddress_Btn = Button(page, "BanAddress_Btn", QStringLiteral("&Ban address..."));
    WatchName_Btn = Button(page, "WatchName_Btn", QStringLiteral("Watch &name"));
    WatchAddress_Btn = Button(page, "WatchAddress_Btn", QStringLiteral("Watch a&ddress"));
    Forget_Btn = Button(page, "Forget_Btn", QStringLiteral("&Forget this player..."));
    Status_Label = new QLabel(page);
    Status_Label->setObjectName(QStringLiteral("Status_Label"));

    auto* search = new QGridLayout;
    search->addWidget(Buddy(page, QStringLiteral("&Find:"), Search_Edit), 0, 0);
    search->addWidget(Search_Edit, 0, 1, 1, 3);
    search->addWidget(Search_Btn, 0, 4);
    search->addWidget(Buddy(page, QStringLiteral("Ser&ver:"), Server_CB), 1, 0);
    search->addWidget(Server_CB, 1, 1);
    search->addWidget(Dates_Check, 1, 2);
    auto* dates = new QHBoxLayout;
    dates->addWidget(From_Date);
    dates->addWidget(new QLabel(QStringLiteral("and"), page));
    dates->addWidget(To_Date);
    search->addLayout(dates, 1, 3);
    search->setColumnStretch(1, 1);

    auto* also = new QGridLayout;
    also->addWidget(new QLabel(QStringLiteral("Also seen as (names from these addresses):"), page),
                    0, 0);
    also->addWidget(new QLabel(QStringLiteral("Also seen from (addresses with this name):"), page),
                    0, 1);
    also->addWidget(AlsoNames_List, 1, 0);
    also->addWidget(AlsoAddresses_List, 1, 1);

    auto* actions = new QHBoxLayout;
    for (QPushButton* button :
         {CopyAddress_Btn, BanAddress_Btn, WatchName_Btn, WatchAddress_Btn, Forget_Btn})
        actions->addWidget(button);
    actions->addStretch();

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(search);
    layout->addWidget(Results_List, 3);
    layout->addLayout(also, 1);
    layout->addLayout(actions);
    layout->addWidget(Status_Label);
    layout->addWidget(MakeWatcherLabel(page));
    layout->addWidget(buildSettingsRow(page));

    // Enter is wired by hand because this is a plain QWidget, and Qt's default button answers
    // Enter only in a dialog. This route also works while Search_Btn is disabled, so
    // Search_BtnClick has to check the history itself.
    connect(Search_Edit, &QLineEdit::returnPressed, this, &TPlayerHistoryForm::Search_BtnClick);
    connect(Search_Btn, &QPushButton::clicked, this, &TPlayerHistoryForm::Search_BtnClick);
    connect(Results_List, &QTreeWidget::currentItemChanged, this,
            &TPlayerHistoryForm::ResultsChange);
    connect(CopyAddress_Btn, &QPushButton::clicked, this,
            &TPlayerHistoryForm::CopyAddress_BtnClick);
    connect(BanAddress_Btn, &QPushButton::clicked, this, &TPlayerHistoryForm::BanAddress_BtnClick);
    connect(WatchName_Btn, &QPushButton::clicked, this, &TPlayerHistoryForm::WatchName_BtnClick);
    connect(WatchAddress_Btn, &QPushButton::clicked, this,
            &TPlayerHistoryForm::WatchAddress_BtnClick);
    connect(Forget_Btn, &QPushButton::clicked, this, &TPlayerHistoryForm::Forget_BtnClick);
    return page;
}

// The fields here change nothing until Save is clicked; no other signal of theirs is connected.
QWidget* TPlayerHistoryForm::buildSettingsRow(QWidget* page)
{
    auto* row = new QWidget(page);
    RecordPlayers_Check = new QCheckBox(QStringLiteral("Record the &players seen"), row);
    RecordPlayers_Check->setObjectName(QStringLiteral("RecordPlayers_Check"));
    KeepDays_Spin = new QSpinBox(row);
    KeepDays_Spin->setObjectName(QStringLiteral("KeepDays_Spin"));
    KeepDays_Spin->setRange(kMinHistoryDays, kMaxHistoryDays);
    KeepDays_Spin->setSuffix(QStringLiteral(" days"));
    MaxSize_Spin = new QSpinBox(row);
    MaxSize_Spin->setObjectName(QStringLiteral("MaxSize_Spin"));
    MaxSize_Spin->setRange(kMinHistoryMb, kMaxHistoryMb);
    MaxSize_Spin->setSingleStep(100);
    MaxSize_Spin->setSuffix(QStringLiteral(" MB"));
    WatchSound_Check = new QCheckBox(QStringLiteral("Sound for watched &players"), row);
    WatchSound_Check->setObjectName(QStringLiteral("WatchSound_Check"));
    SaveHistorySettings_Btn = Button(row, "SaveHistorySettings_Btn", QStringLiteral("Sa&ve"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RecordPlayers_Check);
    layout->addWidget(Buddy(row, QStringLiteral("&Keep for:"), KeepDays_Spin));
    layout->addWidget(KeepDays_Spin);
    layout->addWidget(Buddy(row, QStringLiteral("at &most:"), MaxSize_Spin));
    layout->addWidget(MaxSize_Spin);
    layout->addWidget(WatchSound_Check);
    layout->addStretch();
    layout->addWidget(SaveHistorySettings_Btn);
    connect(SaveHistorySettings_Btn, &QPushButton::clicked, this,
            &TPlayerHistoryForm::SaveHistorySettings_BtnClick);
    return row;
}

void TPlayerHistoryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored. Refilling then would throw away settings the user has edited but not saved.
    if (event->spontaneous())
        return;
    fillServerBox();
    showSettings();
    Watchlist->reload();
    showUnavailable();
}

// On a window already visible, show() does nothing and showEvent does not run, so the fields stay
// as they are; raise and activateWindow then bring it to the front.
void TPlayerHistoryForm::PlayerHistory1Click()
{
    show();
    raise();
    activateWindow();
}

// The window is shown first because showEvent refills the server box and puts back the earlier
// choice. The server and date filters are reset after that, so leftovers from an older search
// cannot hide sightings of the asked player.
void TPlayerHistoryForm::showHistoryOf(const QString& text)
{
    PlayerHistory1Click();
    if (text.isEmpty())
        return;
    HistoryPages->setCurrentIndex(kHistoryPage);
    Search_Edit->setText(text);
    Server_CB->setCurrentIndex(0);
    Dates_Check->setChecked(false);
    Search_BtnClick();
}

void TPlayerHistoryForm::fillServerBox()
{
    // Read before clear() wipes it, so the user's choice survives the refill.
    const QString chosen = Server_CB->currentData().toString();
    Server_CB->clear();
    Server_CB->addItem(QStringLiteral("Any server"), QString());
    for (const ServerRecord& record : App().servers.records()) {
        // This key is the item's data, and Search_BtnClick later splits it back into address and
        // port. Of several records with the same key only the first gets an entry.
        const QString key = QString::fromLatin1(record.IP + ':' + record.Port);
        if (Server_CB->findData(key) < 0)
            Server_CB->addItem(
                QStringLiteral("%1 (%2)").arg(QString::fromLatin1(record.ServerName), key), key);
    }
    // findData gives -1 when the chosen server is no longer stored; max turns that into 0, the
    // "Any server" entry.
    Server_CB->setCurrentIndex(std::max(0, Server_CB->findData(chosen)));
}

// Overwrites whatever the fields hold. The spin boxes clamp to their range, so a stored value
// outside it shows as the nearest limit, and Save would then store that limit.
void TPlayerHistoryForm::showSettings()
{
    const ProgramSettings& settings = App().settings;
    RecordPlayers_Check->setChecked(settings.recordPlayers);
    KeepDays_Spin->setValue(settings.historyDays);
    MaxSize_Spin->setValue(settings.historyMaxMb);
    WatchSound_Check->setChecked(settings.watchlistSound);
}

// Sets the search button and status line from the service's state. Once the history is open, only
// the "opening" text is cleared, so a search count or a recording error stays; the text compared
// must therefore stay identical to the one set above it.
void TPlayerHistoryForm::showUnavailable()
{
    const HistoryService& service = App().playerHistory();
    const bool open = service.isOpen();
    Search_Btn->setEnabled(open);
    if (service.isOpening())
        Status_Label->setText(QStringLiteral("The player history is opening..."));
    else if (!open)
        Status_Label->setText(service.problem().isEmpty()
                                  ? QStringLiteral("The player history is not available this run.")
                                  : service.problem());
    else if (Status_Label->text() == QLatin1String("The player history is opening..."))
        Status_Label->clear();
}

void TPlayerHistoryForm::Search_BtnClick()
{
    HistoryService& service = App().playerHistory();
    if (!service.isOpen()) {
        // Remembered only while the history is still opening, for the opened handler to run later.
        // If it is not opening either, no search is kept and the status line tells why.
        m_searchWaiting = service.isOpening();
        showUnavailable();
        return;
    }
    history::HistoryQuery query = history::QueryFromText(Search_Edit->text());
    const QString server = Server_CB->currentData().toString();
    if (!server.isEmpty()) {
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        query.server = history::ServerKey{server.left(colon).toLatin1(),
                                          quint16(server.mid(colon + 1).toUInt())};
    }
    if (Dates_Check->isChecked()) {
        query.from = From_Date->date().startOfDay();
        // The end is the midnight after the chosen day, so that day counts in full: with the same
        // date in both fields the range is one whole day, not empty.
        query.to = To_Date->date().addDays(1).startOfDay();
    }
    // Answered by the recorder's thread; the window goes on meanwhile.
    m_searchTook.start();
    // Kept for showResults, which needs the limit of this query to tell a full answer from a
    // complete one.
    m_searchLimit = query.limit;
    m_search = service.recorder().search(query);
}

void TPlayerHistoryForm::showResults(const QList<Sighting>& found)
{
    // Taken before the list is filled, so the time shown covers the wait for the answer and not
    // the drawing of the rows.
    const qint64 ms = m_searchTook.elapsed();
    m_results = found;
    Results_List->clear();
    const QHash<QString, QString> stored = StoredServerNames();
    for (const Sighting& s : m_results) {
        const QString address = ServerText(s.server);
        // A server that is not stored gives an empty name, and the row then shows the bare address
        // and port.
        const QString name = stored.value(address);
        Results_List->addTopLevelItem(new QTreeWidgetItem(
            {s.cleanName, name.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(name, address),
             QString::fromLatin1(s.address), s.firstSeen.toLocalTime().toString(kTimeFormat),
             s.lastSeen.toLocalTime().toString(kTimeFormat), Duration(s.seenMs())}));
    }
    for (int column = 0; column < Results_List->columnCount(); ++column)
        Results_List->resizeColumnToContents(column);
    // Reaching the limit means older matches may have been left out. With a limit of 200, 200 rows
    // read "The newest 200 sightings" and 199 read "199 sightings".
    Status_Label->setText(
        m_results.size() >= m_searchLimit
            ? QStringLiteral("The newest %1 sightings (%2 ms).").arg(m_results.size()).arg(ms)
            : QStringLiteral("%1 sightings (%2 ms).").arg(m_results.size()).arg(ms));
    if (!m_results.isEmpty())
        Results_List->setCurrentItem(Results_List->topLevelItem(0));
    // Needed for an empty result, where no row becomes current and the buttons must still be
    // disabled. With rows present it asks again, and m_also keeps just the later number.
    ResultsChange();
}

// Null when no row is current, as the index is then -1. The pointer leads into m_results and holds
// only until the next showResults replaces that list, so do not keep it across anything that runs
// the event loop.
const Sighting* TPlayerHistoryForm::selected() const
{
    const int row = Results_List->indexOfTopLevelItem(Results_List->currentItem());
    return row >= 0 && row < m_results.size() ? &m_results.at(row) : nullptr;
}

void TPlayerHistoryForm::ResultsChange()
{
    // Drops the pending answer for the row just left, even when no new question follows.
    m_also = 0;
    AlsoNames_List->clear();
    AlsoAddresses_List->clear();
    const Sighting* s = selected();
    // A sighting may have no address. Copy, ban and watch address need one; watching the name and
    // forgetting work without it.
    const bool address = s && !s->address.isEmpty();
    CopyAddress_Btn->setEnabled(address);
    BanAddress_Btn->setEnabled(address);
    WatchAddress_Btn->setEnabled(address);
    WatchName_Btn->setEnabled(s != nullptr);
    Forget_Btn->setEnabled(s != nullptr);
    if (!s)
        return;
    m_also = App().playerHistory().recorder().alsoSeenAs(*s);
}

void TPlayerHistoryForm::CopyAddress_BtnClick()
{
    // Checked again although the button is disabled in these cases, since the method is public and
    // can be called directly.
    if (const Sighting* s = selected(); s && !s->address.isEmpty())
        QApplication::clipboard()->setText(QString::fromLatin1(s->address));
}

void TPlayerHistoryForm::BanAddress_BtnClick()
{
    if (const Sighting* s = selected(); s && !s->address.isEmpty())
        emit banRequested(s->address);
}

// Switches to the Watchlist page and hands it the name as a proposal; nothing is stored from here.
void TPlayerHistoryForm::WatchName_BtnClick()
{
    if (const Sighting* s = selected()) {
        HistoryPages->setCurrentIndex(kWatchlistPage);
        Watchlist->propose(WatchEntry::Kind::Name, s->cleanName);
    }
}

void TPlayerHistoryForm::WatchAddress_BtnClick()
{
    if (const Sighting* s = selected(); s && !s->address.isEmpty()) {
        HistoryPages->setCurrentIndex(kWatchlistPage);
        Watchlist->propose(WatchEntry::Kind::Address, QString::fromLatin1(s->address));
    }
}

void TPlayerHistoryForm::Forget_BtnClick()
{
    const Sighting* s = selected();
    if (!s)
        return;
    // A copy, because the question below runs the event loop: a search answer arriving meanwhile
    // would replace m_results and leave the pointer dangling.
    const Sighting player = *s;
    QString what = QStringLiteral("every sighting of the name \"%1\"").arg(player.cleanName);
    if (!player.address.isEmpty())
        what += QStringLiteral(" and of the address %1").arg(QString::fromLatin1(player.address));
    if (!Dialogs::instance().question(this, QStringLiteral("Forget this player"),
                                      QStringLiteral("Delete %1, on every server?").arg(what)))
        return;
    // Goes by name and address, not by the row, so it reaches beyond the sightings listed. The
    // recorder's forgotten signal reports the count and starts the new search.
    App().playerHistory().recorder().forget(player.cleanName, player.address);
}

void TPlayerHistoryForm::SaveHistorySettings_BtnClick()
{
    ProgramSettings& settings = App().settings;
    settings.recordPlayers = RecordPlayers_Check->isChecked();
    settings.historyDays = KeepDays_Spin->value();
    settings.historyMaxMb = MaxSize_Spin->value();
    settings.watchlistSound = WatchSound_Check->isChecked();
    // The running history takes the new values before they are written. If the write fails, the
    // error is shown but the new settings stay in force for this run.
    App().playerHistory().applySettings(settings);
    const WriteResult result = SaveProgramSettings(settings);
    if (!result.ok())
        Dialogs::instance().error(this, result.error);
}

void TPlayerHistoryForm::keyPressEvent(QKeyEvent* event)
{
    // Escape that no field took closes the window, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ot::ui
