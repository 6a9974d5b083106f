// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverviewModel.h"

#include "ColouredText.h"
#include "base/ColourCodes.h"
#include "base/ToolTipText.h"
#include "core/ServerAddress.h"
#include "ui/common/Look.h"

#include <QBrush>
#include <QColor>
#include <QHostAddress>

#include <algorithm>
#include <climits>

namespace ot::ui {

namespace {

// Feeds the server overview table, one row per stored server. rebuild() copies the server list's
// records into rows and carries over what earlier polls found, matched by key. applyAnswer() and
// applySilence() write poll outcomes into a row, and rowChanged() tells the views. data() works
// out each cell when asked: the row's state and the time of its last answer decide together
// whether a value is shown plain, marked as last seen, or left blank. Row numbers hold only until
// the next rebuild, and callers must pass a row that exists.
QByteArray Clean(const QByteArray& sent)
{
    return StripColourCodes(sent);
}

} // namespace

QString OverviewServer::lastSeen() const
{
    // Empty stands for two cases callers treat alike: the server answers now, or no answer has
    // ever come. A Waiting row with an earlier answer does get the text.
    if (state == State::Answering || !lastAnswer.isValid())
        return {};
    return QStringLiteral("last seen %1").arg(lastAnswer.toString(QStringLiteral("HH:mm:ss")));
}

QString OverviewServer::markSeen(const QString& text) const
{
    const QString seen = lastSeen();
    // One arg() call fills both markers in a single pass. With chained calls, a "%2" inside a map
    // name would be replaced by the time.
    return seen.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, seen);
}

OverviewModel::OverviewModel(ServerListModel& servers, QObject* parent)
    : QAbstractTableModel(parent), m_list(servers)
{
    // Either signal leads to a full rebuild. Running it twice for one reload costs only time,
    // since rows are matched by key and keep their poll results.
    connect(&m_list, &ServerListModel::reloaded, this, &OverviewModel::rebuild);
    connect(&m_list, &QAbstractItemModel::modelReset, this, &OverviewModel::rebuild);
    rebuild();
}

void OverviewModel::rebuild()
{
    // Views and proxies drop their indexes on a reset, so a row number kept from before must be
    // looked up again.
    beginResetModel();
    QList<OverviewServer> rows;
    const QList<ServerRecord>& records = m_list.records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // value() gives a default key if the key list is shorter than the records, instead of
        // reading past its end.
        const ServerListModel::RowKey key = m_list.keys().value(i);
        // A record that stays keeps what its polls found.
        auto kept = std::find_if(m_rows.begin(), m_rows.end(),
                                 [key](const OverviewServer& s) { return s.key == key; });
        // The whole old row is copied, with its state, players, marks and tick, and only then gets
        // the new record. A key not seen before starts as Waiting with nothing known.
        OverviewServer row = kept != m_rows.end() ? *kept : OverviewServer{};
        row.key = key;
        row.record = records[i];
        rows.append(row);
    }
    m_rows = rows;
    endResetModel();
}

int OverviewModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent must report no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString OverviewModel::stateText(const OverviewServer& s)
{
    switch (s.state) {
    case OverviewServer::State::Waiting:
        return QStringLiteral("Asking...");
    case OverviewServer::State::Answering:
        return QStringLiteral("Answering");
    case OverviewServer::State::Offline:
        return QStringLiteral("offline");
    case OverviewServer::State::Silent: {
        // A server that never answered is timed from its first poll: asked first at 10:00:00, it
        // reads "No answer since 10:00:00".
        const QDateTime since = s.lastAnswer.isValid() ? s.lastAnswer : s.firstAsked;
        return QStringLiteral("No answer since %1").arg(since.toString(QStringLiteral("HH:mm:ss")));
    }
    }
    return {};
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OverviewServer& s = m_rows[index.row()];
    // True once an answer has come, so Map, Players and Password go on showing the last answer's
    // values during a silence. Before the first answer they stay blank.
    const bool known = s.state == OverviewServer::State::Answering || s.lastAnswer.isValid();
    switch (index.column()) {
    case Name:
        if (role == Qt::DisplayRole || role == kSortRole)
            return QString::fromLatin1(Clean(s.record.ServerName));
        if (role == kColouredTextRole)
            return s.record.ServerName;
        if (role == Qt::BackgroundRole && !s.watched.isEmpty())
            return QBrush(kWatchMark);
        if (role == Qt::ToolTipRole && !s.watched.isEmpty()) {
            // The hash has no fixed order, so the names are sorted to read the same each time. Its
            // keys are indexes into playerList.
            QStringList names;
            for (auto it = s.watched.cbegin(); it != s.watched.cend(); ++it)
                names << QString::fromLatin1(s.playerList.value(it.key()).shownName);
            names.sort(Qt::CaseInsensitive);
            return PlainToolTip(
                QStringLiteral("%1: %2").arg(s.markSeen(QStringLiteral("Watched players here")),
                                             names.join(QStringLiteral(", "))));
        }
        if (role == Qt::CheckStateRole)
            return s.checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Address:
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(AddressTextOf(s.record.IP, s.record.Port));
        if (role == kSortRole) // by address, then port, as numbers
            return (static_cast<qulonglong>(
                        QHostAddress(QString::fromLatin1(s.record.IP)).toIPv4Address())
                    << 16) |
                   s.record.Port.toUShort();
        break;
    case Map:
        if (role == Qt::DisplayRole)
            return known ? s.markSeen(QString::fromLatin1(s.map)) : QString();
        // Sorted without the "last seen" mark, so servers on the same map stay together whether or
        // not they answer now.
        if (role == kSortRole)
            return known ? QString::fromLatin1(s.map) : QString();
        break;
    case Players:
        // The tooltip tells what a cell too narrow for it leaves out.
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && !s.lastSeen().isEmpty()))
            return known ? s.markSeen(QStringLiteral("%1 / %2").arg(s.players).arg(
                               s.maximum ? QString::number(*s.maximum) : QStringLiteral("?")))
                         : QString();
        // An unknown count sorts below the 0 of an empty server.
        if (role == kSortRole)
            return known ? s.players : -1;
        break;
    case Password:
        if (role == Qt::DecorationRole && known && s.needsPassword)
            return PadlockPixmap();
        if (role == Qt::ToolTipRole && known && s.needsPassword)
            return s.lastSeen().isEmpty()
                       ? QStringLiteral("A password is required to join this server.")
                       : QStringLiteral("A password was required to join this server (%1).")
                             .arg(s.lastSeen());
        if (role == kSortRole)
            return known && s.needsPassword ? 1 : 0;
        // The cell shows only a picture, so screen readers get the word from here.
        if (role == Qt::AccessibleTextRole)
            return known && s.needsPassword ? s.markSeen(QStringLiteral("Password")) : QString();
        break;
    case Response:
        // While the server answers, -1 (no ping known) shows nothing, 0 shows "<1 ms" and 45 shows
        // "45 ms".
        if (role == Qt::DisplayRole)
            return s.responseMs >= 0 && s.state == OverviewServer::State::Answering
                       ? (s.responseMs > 0 ? QStringLiteral("%1 ms").arg(s.responseMs)
                                           : QStringLiteral("<1 ms"))
                       : QString();
        // The row keeps its old ping during a silence, but the cell is blank then, so it sorts
        // after the measured times.
        if (role == kSortRole)
            return s.state == OverviewServer::State::Answering ? s.responseMs : INT_MAX;
        break;
    case State:
        if (role == Qt::DisplayRole || role == kSortRole)
            return stateText(s);
        if (role == Qt::ForegroundRole &&
            (s.state == OverviewServer::State::Silent || s.state == OverviewServer::State::Offline))
            return QColor(Qt::red);
        break;
    default:
        break;
    }
    // What the last answer said, greyed while the server does not answer.
    if (role == Qt::ForegroundRole && !s.lastSeen().isEmpty() &&
        (index.column() == Map || index.column() == Players))
        return kLastSeenText;
    if (role == kSortRole)
        return data(index, Qt::DisplayRole);
    return {};
}

bool OverviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The tick in the Name column is the only value a view can write.
    if (!index.isValid() || index.column() != Name || role != Qt::CheckStateRole)
        return false;
    m_rows[index.row()].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void OverviewModel::setAllChecked(bool checked)
{
    for (OverviewServer& s : m_rows)
        s.checked = checked;
    // One signal covers the whole column. With no rows the last index would be row -1, hence the
    // check.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Name), index(rowCount() - 1, Name), {Qt::CheckStateRole});
}

bool OverviewModel::allChecked() const
{
    // all_of() is true for an empty range, so the empty table is ruled out first.
    return !m_rows.isEmpty() && std::all_of(m_rows.cbegin(), m_rows.cend(),
                                            [](const OverviewServer& s) { return s.checked; });
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The section number indexes this array, so its order must follow the Column enum.
    static const QString kHeaders[ColumnCount] = {
        QStringLiteral("Server"),  QStringLiteral("Address"),  QStringLiteral("Map"),
        QStringLiteral("Players"), QStringLiteral("Password"), QStringLiteral("Response"),
        QStringLiteral("State")};
    return section >= 0 && section < ColumnCount ? kHeaders[section] : QVariant();
}

Qt::ItemFlags OverviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the box would be drawn from the check state but could not be clicked.
    if (index.column() == Name)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void OverviewModel::applyAnswer(int row, const ServerStatus& status, int pingMs,
                                const QDateTime& when)
{
    OverviewServer& s = m_rows[row];
    s.state = OverviewServer::State::Answering;
    s.lastAnswer = when;
    // An answer may arrive before any silence was reported, and then its own time serves as the
    // first poll's.
    if (!s.firstAsked.isValid())
        s.firstAsked = when;
    s.map = status.map().value_or("Not Found");
    s.maximum = status.maximum();
    s.needsPassword = status.needsPassword().value_or(false);
    s.playerList = status.players();
    // The marks are indexes into the list just replaced; kept, they could point at other players
    // until setWatched() is called.
    s.watched.clear(); // the history marks the new players again
    s.players = static_cast<int>(s.playerList.size());
    // A poll that waited behind a command has no ping: the last one stands.
    if (pingMs >= 0)
        s.responseMs = pingMs;
    rowChanged(row);
}

void OverviewModel::setWatched(int row, const QHash<qsizetype, QString>& watched)
{
    // Equal marks send no signal, which spares the views a needless update.
    if (m_rows[row].watched == watched)
        return;
    m_rows[row].watched = watched;
    rowChanged(row);
}

void OverviewModel::applySilence(int row, bool offline, bool silent, const QDateTime& lastAnswer,
                                 const QDateTime& firstAsked)
{
    OverviewServer& s = m_rows[row];
    // The time only moves forward: a null or older one leaves the row's own in place.
    if (lastAnswer.isValid() && (!s.lastAnswer.isValid() || lastAnswer > s.lastAnswer))
        s.lastAnswer = lastAnswer;
    if (!s.firstAsked.isValid())
        s.firstAsked = firstAsked;
    // Offline wins over silent. With neither set the state stays, so a missed poll that does not
    // yet count as silence leaves an Answering row as it is.
    if (offline)
        s.state = OverviewServer::State::Offline;
    else if (silent)
        s.state = OverviewServer::State::Silent;
    rowChanged(row);
}

void OverviewModel::ageAnswers(const QDateTime& since)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        OverviewServer& s = m_rows[row];
        // Going back to Waiting is what makes lastSeen() return text. An answer at exactly `since`
        // still counts as current.
        if (s.state == OverviewServer::State::Answering && s.lastAnswer < since) {
            s.state = OverviewServer::State::Waiting;
            rowChanged(row);
        }
    }
}

void OverviewModel::rowChanged(int row)
{
    // No roles are named, because a poll can change texts, colours, tooltips and sort values
    // alike.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

} // namespace ot::ui
