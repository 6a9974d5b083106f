// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchlistPage.h"

#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

using history::WatchEdit;
using history::WatchEntry;

// The watchlist could not be written, with why.
QString CannotChange(const history::PlayerHistory& db)
{
    // The cause is read from the database at this moment, so the text has to be built right after
    // the failed call, before the database is used for anything else.
    QString text =
        QStringLiteral("The watchlist could not be changed: %1.").arg(CauseOf(db.lastError()));
    // The hint to try again is added only for a busy error; after any other cause a second try is
    // not suggested.
    if (history::IsBusyError(db.lastError()))
        text += QStringLiteral(" Try again when no other program has players.sqlite open.");
    return text;
}

QString NotValidText(WatchEntry::Kind kind)
{
    return kind == WatchEntry::Kind::Name
               ? QStringLiteral("Please enter a part of the name to watch.")
               : QStringLiteral("Please enter an address (203.0.113.7), a prefix "
                                "(203.0.113.*) or a block (203.0.113.0/24).");
}

// What the user is told of an edit that was not made.
QString EditText(WatchEdit::Result result, WatchEntry::Kind kind, const history::PlayerHistory& db)
{
    // Failed leaves the switch and gets the database's own cause. Done shares that path only so
    // that the switch names each result; the callers ask for a text only after an edit that tested
    // false.
    switch (result) {
    case WatchEdit::Result::AlreadyListed:
        return QStringLiteral("That pattern is on the watchlist already.");
    case WatchEdit::Result::NotValid:
        return NotValidText(kind);
    case WatchEdit::Result::NotListed:
        return QStringLiteral("That entry is no longer on the watchlist.");
    case WatchEdit::Result::Done:
    case WatchEdit::Result::Failed:
        break;
    }
    return CannotChange(db);
}

const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

// Gives both the entries of Kind_CB and the Kind column of the list, so the two read alike.
QString KindText(WatchEntry::Kind kind)
{
    return kind == WatchEntry::Kind::Name ? QStringLiteral("Name") : QStringLiteral("Address");
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// Builds the controls but reads no entries: the list stays empty until reload() is called. The
// widgets belong to the page through their Qt parent.
WatchlistPage::WatchlistPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Watchlist_Page"));
    Watch_List = new QTreeWidget(this);
    Watch_List->setObjectName(QStringLiteral("Watch_List"));
    Watch_List->setRootIsDecorated(false);
    Watch_List->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Pattern"),
                                 QStringLiteral("Note"), QStringLiteral("Added")});
    // Qt would otherwise stretch the last column, Added; the spare width is meant for Note, column
    // 2.
    Watch_List->header()->setStretchLastSection(false);
    Watch_List->header()->setSectionResizeMode(2, QHeaderView::Stretch);

    Kind_CB = new QComboBox(this);
    Kind_CB->setObjectName(QStringLiteral("Kind_CB"));
    // The order matters: index 0 is Name and index 1 is Address, and propose(), fieldsEntry() and
    // WatchListChange() translate by these numbers.
    Kind_CB->addItems({KindText(WatchEntry::Kind::Name), KindText(WatchEntry::Kind::Address)});
    Pattern_Edit = new QLineEdit(this);
    Pattern_Edit->setObjectName(QStringLiteral("Pattern_Edit"));
    Pattern_Edit->setPlaceholderText(
        QStringLiteral("part of a name, or 203.0.113.7, 203.0.113.* or 203.0.113.0/24"));
    Note_Edit = new QLineEdit(this);
    Note_Edit->setObjectName(QStringLiteral("Note_Edit"));
    AddWatch_Btn = Button(this, "AddWatch_Btn", QStringLiteral("&Add"));
    SaveWatch_Btn = Button(this, "SaveWatch_Btn", QStringLiteral("&Change"));
    RemoveWatch_Btn = Button(this, "RemoveWatch_Btn", QStringLiteral("&Remove"));
    ExportCsv_Btn = Button(this, "ExportCsv_Btn", QStringLiteral("E&xport CSV..."));
    ImportCsv_Btn = Button(this, "ImportCsv_Btn", QStringLiteral("&Import CSV..."));

    auto* fields = new QGridLayout;
    auto* kindLabel = new QLabel(QStringLiteral("&Kind:"), this);
    kindLabel->setBuddy(Kind_CB);
    auto* patternLabel = new QLabel(QStringLiteral("&Pattern:"), this);
    patternLabel->setBuddy(Pattern_Edit);
    auto* noteLabel = new QLabel(QStringLiteral("&Note:"), this);
    noteLabel->setBuddy(Note_Edit);
    fields->addWidget(kindLabel, 0, 0);
    fields->addWidget(Kind_CB, 0, 1);
    fields->addWidget(patternLabel, 0, 2);
    fields->addWidget(Pattern_Edit, 0, 3);
    fields->addWidget(noteLabel, 1, 0);
    fields->addWidget(Note_Edit, 1, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button :
         {AddWatch_Btn, SaveWatch_Btn, RemoveWatch_Btn, ExportCsv_Btn, ImportCsv_Btn})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addWidget(Watch_List, 1);
    page->addLayout(fields);
    page->addLayout(buttons);

    connect(Watch_List, &QTreeWidget::currentItemChanged, this, &WatchlistPage::WatchListChange);
    connect(AddWatch_Btn, &QPushButton::clicked, this, &WatchlistPage::AddWatch_BtnClick);
    connect(SaveWatch_Btn, &QPushButton::clicked, this, &WatchlistPage::SaveWatch_BtnClick);
    connect(RemoveWatch_Btn, &QPushButton::clicked, this, &WatchlistPage::RemoveWatch_BtnClick);
    connect(ExportCsv_Btn, &QPushButton::clicked, this, &WatchlistPage::ExportCsv_BtnClick);
    connect(ImportCsv_Btn, &QPushButton::clicked, this, &WatchlistPage::ImportCsv_BtnClick);
    // Nothing is current yet, so this turns Change and Remove off from the start.
    WatchListChange();
}

// Replaces m_entries and the rows together. The current row is lost by this, while the text in the
// fields stays as it was.
void WatchlistPage::reload()
{
    history::PlayerHistory& db = App().playerHistory().database();
    // A database that is not open counts as an empty list, which also clears rows shown before.
    m_entries = db.isOpen() ? db.watchlist() : QList<WatchEntry>();
    Watch_List->clear();
    // Row n has to show m_entries[n], because current() finds the entry by its row number. Sorting
    // the tree on its own would make Change and Remove act on the wrong entry.
    for (const WatchEntry& entry : m_entries)
        Watch_List->addTopLevelItem(new QTreeWidgetItem(
            {KindText(entry.kind), entry.pattern, entry.note,
             entry.added.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}));
    // Note is left out, as its width comes from the stretch mode set in the constructor.
    for (int column = 0; column < Watch_List->columnCount(); ++column)
        if (column != 2)
            Watch_List->resizeColumnToContents(column);
    // Change and Remove are missing here because they depend on the current row as well;
    // WatchListChange() sets them.
    for (QWidget* w : std::initializer_list<QWidget*>{AddWatch_Btn, ImportCsv_Btn, ExportCsv_Btn})
        w->setEnabled(db.isOpen());
    WatchListChange();
}

void WatchlistPage::propose(WatchEntry::Kind kind, const QString& pattern)
{
    // With no current entry Change and Remove go off, so the proposal can be added but cannot
    // overwrite the entry that was selected before.
    Watch_List->setCurrentItem(nullptr);
    Kind_CB->setCurrentIndex(kind == WatchEntry::Kind::Name ? 0 : 1);
    Pattern_Edit->setText(pattern);
    Note_Edit->clear();
    Note_Edit->setFocus();
}

WatchEntry WatchlistPage::fieldsEntry() const
{
    WatchEntry entry;
    entry.kind = Kind_CB->currentIndex() == 0 ? WatchEntry::Kind::Name : WatchEntry::Kind::Address;
    entry.pattern = Pattern_Edit->text().trimmed();
    entry.note = Note_Edit->text().trimmed();
    entry.added = QDateTime::currentDateTimeUtc();
    return entry;
}

// The pointer leads into m_entries and is valid only until reload() replaces the list. With no
// current item the row is -1 and the result is null.
const WatchEntry* WatchlistPage::current() const
{
    const int row = Watch_List->indexOfTopLevelItem(Watch_List->currentItem());
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

void WatchlistPage::WatchListChange()
{
    const WatchEntry* entry = current();
    SaveWatch_Btn->setEnabled(entry != nullptr);
    RemoveWatch_Btn->setEnabled(entry != nullptr);
    // Without a current entry the fields are left alone, so typed text outlives a reload and a
    // removed selection.
    if (!entry)
        return;
    Kind_CB->setCurrentIndex(entry->kind == WatchEntry::Kind::Name ? 0 : 1);
    Pattern_Edit->setText(entry->pattern);
    Note_Edit->setText(entry->note);
}

void WatchlistPage::AddWatch_BtnClick()
{
    const WatchEntry entry = fieldsEntry();
    history::PlayerHistory& db = App().playerHistory().database();
    // A refused edit returns before changed(), which keeps the list and the typed fields for
    // another try. Only a pattern that is not valid also moves the focus to its field.
    if (const WatchEdit edit = db.addWatch(entry); !edit) {
        Dialogs::instance().message(this, EditText(edit.result, entry.kind, db),
                                    Dialogs::Icon::Warning);
        if (edit.result == WatchEdit::Result::NotValid)
            Pattern_Edit->setFocus();
        return;
    }
    changed();
}

void WatchlistPage::SaveWatch_BtnClick()
{
    const WatchEntry* old = current();
    if (!old)
        return;
    // Copied out so that nothing below depends on `old`, which points into m_entries.
    const qint64 id = old->id;
    const WatchEntry after = fieldsEntry();
    history::PlayerHistory& db = App().playerHistory().database();
    // Changed in place, in one transaction: an edit that fails leaves the
    // entry as it was, and the fields as typed.
    if (const WatchEdit edit = db.changeWatch(id, after); !edit) {
        Dialogs::instance().message(this, EditText(edit.result, after.kind, db),
                                    Dialogs::Icon::Warning);
        // An entry that is no longer listed means the page shows an outdated list, so this case
        // goes on to changed() and the row disappears. Other failures stop here.
        if (edit.result != WatchEdit::Result::NotListed)
            return;
    }
    changed();
}

void WatchlistPage::RemoveWatch_BtnClick()
{
    if (const WatchEntry* entry = current()) {
        history::PlayerHistory& db = App().playerHistory().database();
        // A false result without an error text is passed over without a message; the reload below
        // then shows what is really stored.
        if (!db.removeWatch(entry->id) && !db.lastError().isEmpty())
            Dialogs::instance().message(this, CannotChange(db), Dialogs::Icon::Warning);
        // This replaces m_entries, so `entry` must not be used after it.
        changed();
    }
}

void WatchlistPage::ExportCsv_BtnClick()
{
    const QString path = Dialogs::instance().saveFileName(this, QStringLiteral("Export Watchlist"),
                                                          QDir::homePath(), kCsvFilter);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
    // leaves an existing file of that name as it was.
    QSaveFile file(path);
    // The steps stop at the first failure, and file.errorString() then tells of that step. The
    // data comes from the database, not from the rows on the page.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(App().playerHistory().database().exportWatchlist()) < 0 || !file.commit())
        Dialogs::instance().error(this,
                                  QStringLiteral("Could not write %1: %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void WatchlistPage::ImportCsv_BtnClick()
{
    const QString path = Dialogs::instance().openFileName(this, QStringLiteral("Import Watchlist"),
                                                          QDir::homePath(), kCsvFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::instance().error(this,
                                  QStringLiteral("Could not read %1: %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    const history::WatchImportResult result =
        App().playerHistory().database().importWatchlist(file.readAll());
    // One error or more means that nothing was imported, so the list needs no reload.
    if (!result.errors.isEmpty()) {
        Dialogs::instance().message(
            this, QStringLiteral("Nothing was imported:\n") + result.errors.join(QLatin1Char('\n')),
            Dialogs::Icon::Warning);
        return;
    }
    // The list is refreshed before the message, so the new entries are already behind it. With 3
    // added and 2 known it reads "3 entries imported, 2 were listed already."
    changed();
    Dialogs::instance().message(this, QStringLiteral("%1 entries imported, %2 were listed already.")
                                          .arg(result.added)
                                          .arg(result.alreadyThere));
}

// Needed after each change to the stored list: the run's history rereads its watchlist first, then
// the page its rows. reload() alone would leave the history working with the old list.
void WatchlistPage::changed()
{
    App().playerHistory().reloadWatchlist();
    reload();
}

} // namespace ot::ui
