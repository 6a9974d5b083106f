// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerTableModel.h"

#include "base/ToolTipText.h"

#include <algorithm>

namespace ot {

// Shows a grid of byte strings as a flat Qt table whose first grid row is the header, so model row
// r is grid row r + 1. setGrid brings in a new grid and, where it can, hands the body to
// replaceRows, which changes only the rows that differ. Up to three detail columns follow the
// grid's own and are filled from a separate list that each setGrid empties, so setRowDetails has
// to come after it. Watch marks are looked up by player name when a view asks, so they follow a
// player to another row.
PlayerTableModel::PlayerTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // An empty table still shows its header and one blank row.
    setGrid({{QByteArray(), "Score", "Ping", "Name"}, {}}, 4);
}

QByteArray PlayerTableModel::cell(int gridRow, int column) const
{
    if (gridRow < 0 || gridRow >= gridRowCount() || column < 0 || column >= m_columns)
        return {};
    return m_cells[gridRow][column];
}

void PlayerTableModel::setGrid(QList<QByteArrayList> rows, int columns)
{
    columns = std::max(columns, 0);
    // Every stored row gets exactly `columns` cells, which lets cell() and replaceRows index
    // without checking each row's length.
    for (QByteArrayList& row : rows) {
        while (row.size() < columns)
            row.append(QByteArray());
        row.resize(columns);
    }
    // The details belong to the rows they were made for.
    m_details.clear();
    // Row-by-row replacement needs an old header and an unchanged column count; otherwise the
    // whole model is reset, which also drops a view's selection.
    if (columns != m_columns || m_cells.isEmpty() || rows.isEmpty()) {
        beginResetModel();
        m_columns = columns;
        m_cells = std::move(rows);
        endResetModel();
        return;
    }
    if (rows.first() != m_cells.first()) {
        m_cells.first() = rows.first();
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    }
    // The header is dealt with by now, so replaceRows gets body rows only.
    rows.removeFirst();
    replaceRows(std::move(rows));
    // replaceRows signals only grid columns, so the detail columns, just emptied, need their own
    // signal.
    if (m_detailsShown && rowCount() > 0)
        emit dataChanged(index(0, detailColumn(SlotDetail)),
                         index(rowCount() - 1, detailColumn(IpDetail)));
}

// Walks the new rows in order: a row whose player is further down among the
// old rows left takes that old row, and the old rows before it go; a player
// not among them is inserted. What is left of the old rows at the end goes.
void PlayerTableModel::replaceRows(QList<QByteArrayList> rows)
{
    // Rows are matched by name, so a changed score or ping updates the row in place; a grid too
    // narrow for names is matched by its whole text.
    const auto key = [this](const QByteArrayList& row) {
        return m_columns > NameCol ? row.at(NameCol) : row.join(' ');
    };
    const auto bodyRows = [this] { return int(m_cells.size()) - 1; };
    int at = 0; // model row the next new row goes to; old rows from here on are unmatched
    for (QByteArrayList& row : rows) {
        int found = -1;
        const QByteArray wanted = key(row);
        // Searching from `at` uses each old row once, so two players of the same name pair up in
        // order. Old A B C D and new A C E: A stays, B is removed, C moves up, E is inserted and D
        // goes at the end.
        for (int k = at; k < bodyRows(); ++k)
            if (key(m_cells.at(k + 1)) == wanted) {
                found = k;
                break;
            }
        if (found > at) {
            beginRemoveRows({}, at, found - 1);
            // List positions are one past model rows because of the header: with at = 1 and found
            // = 3, model rows 1 and 2 go, which are list entries 2 and 3.
            m_cells.remove(at + 1, found - at);
            endRemoveRows();
        }
        if (found < 0) {
            beginInsertRows({}, at, at);
            m_cells.insert(at + 1, std::move(row));
            endInsertRows();
        } else {
            QByteArrayList& old = m_cells[at + 1];
            int first = -1;
            int last = -1;
            for (int c = 0; c < m_columns; ++c)
                if (old.at(c) != row.at(c)) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
            // An identical row emits nothing; otherwise one signal spans the first to the last
            // changed cell, including equal ones between.
            if (first >= 0) {
                old = std::move(row);
                emit dataChanged(index(at, first), index(at, last), {Qt::DisplayRole});
            }
        }
        ++at;
    }
    if (bodyRows() > at) {
        beginRemoveRows({}, at, bodyRows() - 1);
        m_cells.resize(at + 1);
        endRemoveRows();
    }
}

void PlayerTableModel::setRowDetails(QList<RowDetail> rows, bool shown)
{
    // Showing or hiding the details changes columnCount(), so it takes a reset rather than
    // dataChanged.
    if (shown != m_detailsShown) {
        beginResetModel();
        m_details = std::move(rows);
        m_detailsShown = shown;
        endResetModel();
        return;
    }
    m_details = std::move(rows);
    if (m_detailsShown && rowCount() > 0)
        emit dataChanged(index(0, detailColumn(SlotDetail)),
                         index(rowCount() - 1, detailColumn(IpDetail)));
}

PlayerTableModel::RowDetail PlayerTableModel::rowDetail(int gridRow) const
{
    // The details have no header entry, hence the shift by one; rows beyond a short list get an
    // empty detail.
    if (!m_detailsShown || gridRow < 1 || gridRow > m_details.size())
        return {};
    return m_details[gridRow - 1];
}

void PlayerTableModel::clearPlayerCells()
{
    // Column 0 and the header keep their text, and the row count stays the same.
    for (int r = 1; r < gridRowCount(); ++r)
        for (int c = 1; c < m_columns; ++c)
            m_cells[r][c].clear();
    m_watchNotes.clear();
    if (gridRowCount() > 1 && m_columns > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, m_columns - 1));
}

int PlayerTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_cells.isEmpty() ? 0 : gridRowCount() - 1;
}

int PlayerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns + (m_detailsShown ? DetailColumns : 0);
}

void PlayerTableModel::setWatchMarks(QHash<QByteArray, QString> notes, QVariant background,
                                     QVariant picture)
{
    if (notes == m_watchNotes)
        return;
    m_watchNotes = std::move(notes);
    m_watchBackground = std::move(background);
    m_watchPicture = std::move(picture);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole, Qt::DecorationRole,
                          Qt::AccessibleDescriptionRole});
}

const QString* PlayerTableModel::watchNote(int gridRow) const
{
    if (m_watchNotes.isEmpty() || gridRow < 1 || gridRow >= gridRowCount())
        return nullptr;
    // value() gives an empty name when the grid has no name column, where at() would assert.
    const QByteArray& name = m_cells.at(gridRow).value(NameCol);
    if (name.isEmpty())
        return nullptr;
    const auto mark = m_watchNotes.constFind(name);
    // The pointer leads into m_watchNotes and holds only until that hash changes. An empty note
    // still counts as a mark, so callers test for null, not for text.
    return mark == m_watchNotes.cend() ? nullptr : &*mark;
}

bool PlayerTableModel::isWatchMarked(int gridRow) const
{
    return watchNote(gridRow) != nullptr;
}

QString PlayerTableModel::watchText(const QString& note)
{
    return note.isEmpty() ? QStringLiteral("Watched player")
                          : QStringLiteral("Watched player: %1").arg(note);
}

QString PlayerTableModel::watchTip(const QString& note)
{
    return PlainToolTip(watchText(note));
}

QVariant PlayerTableModel::data(const QModelIndex& index, int role) const
{
    // Background and tooltip cover the whole row, detail columns included; picture and accessible
    // description belong to the name cell alone.
    if (index.isValid() && (role == Qt::BackgroundRole || role == Qt::ToolTipRole ||
                            role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole)) {
        const QString* note = watchNote(index.row() + 1);
        if (!note)
            return {};
        if (role == Qt::BackgroundRole)
            return m_watchBackground;
        const bool nameCell = index.column() == NameCol;
        if (role == Qt::DecorationRole)
            return nameCell ? m_watchPicture : QVariant();
        if (role == Qt::AccessibleDescriptionRole)
            return nameCell ? watchText(*note) : QVariant();
        return watchTip(*note);
    }
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (index.column() >= m_columns) {
        const RowDetail detail = rowDetail(index.row() + 1);
        switch (index.column() - m_columns) {
        case SlotDetail:
            return QString::fromLatin1(detail.slot);
        case TeamDetail:
            return QString::fromLatin1(detail.team);
        default:
            return QString::fromLatin1(detail.ip);
        }
    }
    return QString::fromLatin1(cell(index.row() + 1, index.column()));
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The titles are indexed by detail column: with four grid columns, section 4 is "Slot" and
    // section 6 is "IP".
    if (orientation == Qt::Horizontal && section >= m_columns) {
        static const char* const kTitles[] = {"Slot", "Team", "IP"};
        const int which = section - m_columns;
        return which < DetailColumns ? QString::fromLatin1(kTitles[which]) : QString();
    }
    if (orientation == Qt::Horizontal)
        return QString::fromLatin1(cell(0, section));
    return QString::fromLatin1(cell(section + 1, NumCol));
}

Qt::ItemFlags PlayerTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace ot
