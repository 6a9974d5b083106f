// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableGridModel.h"

#include <algorithm>

namespace ot::ui {

// Holds a table file as a header and rows of byte cells and serves it to a grid. setRows() loads
// the table and pads header and rows to one width; from then on m_rows, m_stored and m_keys run in
// parallel, so adding or removing a row must change all three between the begin and end calls.
// Edits come in through setData(), and rows() with storedCells() gives the state back for saving.
// Model rows leave out the header while StoredCell rows count it, so the two differ by one.
TableGridModel::TableGridModel(QByteArrayList standardHeader, QObject* parent)
    : QAbstractTableModel(parent), m_standardHeader(std::move(standardHeader)),
      m_header(m_standardHeader), m_columns(int(m_standardHeader.size()))
{
}

namespace {

// Only the first argument is trimmed, so the name from the file's header goes first and the known
// name second: " modpass " matches "ModPass".
bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void TableGridModel::setRows(const TableRows& rows, const QList<StoredCell>& unreadable)
{
    beginResetModel();
    // An empty table leaves the header empty here, and the standard names fill it below. mid(1)
    // gives no rows for a table that is empty or has only its header.
    m_header = rows.isEmpty() ? QByteArrayList() : rows.front();
    m_rows = rows.mid(1);
    // The widest of the standard header, the file's header and the longest row decides, so no cell
    // of the file is cut off.
    qsizetype columns = std::max(m_standardHeader.size(), m_header.size());
    for (const QByteArrayList& row : std::as_const(m_rows))
        columns = std::max(columns, row.size());
    m_columns = int(columns);
    // A header shorter than the grid would be saved with empty names, which
    // no reader accepts: the missing names are the standard ones the header
    // lacks, in their order.
    QByteArrayList missing;
    for (const QByteArray& name : std::as_const(m_standardHeader)) {
        if (std::none_of(m_header.begin(), m_header.end(),
                         [&name](const QByteArray& h) { return SameName(h, name); }))
            missing.append(name);
    }
    // With five standard names and a header that holds the first, third and fifth, the width is 5
    // and columns 3 and 4 take the second and fourth names.
    for (qsizetype c = m_header.size(); c < m_columns; ++c)
        m_header.append(missing.isEmpty() ? QByteArray() : missing.takeFirst());
    for (QByteArrayList& row : m_rows)
        while (row.size() < m_columns)
            row.append(QByteArray());
    // Worked out after the header is filled up, so that a password column whose name was only just
    // added is masked too.
    m_passwordColumns.clear();
    for (int c = 0; c < m_columns; ++c) {
        if (std::any_of(m_passwordNames.begin(), m_passwordNames.end(),
                        [&](const QByteArray& name) { return SameName(m_header[c], name); }))
            m_passwordColumns.append(c);
    }
    m_stored = QList<QHash<int, QByteArray>>(m_rows.size());
    m_keys = QList<quint64>(m_rows.size(), 0);
    for (const StoredCell& cell : unreadable) {
        // Row 1 of the file is m_stored[0]. A cell that names the header or a row past the end is
        // dropped.
        if (cell.row >= 1 && cell.row <= m_stored.size())
            m_stored[cell.row - 1].insert(int(cell.column), cell.stored);
    }
    endResetModel();
}

TableRows TableGridModel::rows() const
{
    TableRows out;
    out.reserve(m_rows.size() + 1);
    out.append(m_header);
    out.append(m_rows);
    return out;
}

// Adds the header row back to the count. Cells of one row come in no fixed order, because they are
// read from a hash.
QList<StoredCell> TableGridModel::storedCells() const
{
    QList<StoredCell> cells;
    for (qsizetype r = 0; r < m_stored.size(); ++r)
        for (auto it = m_stored[r].cbegin(); it != m_stored[r].cend(); ++it)
            cells.append({r + 1, it.key(), it.value()});
    return cells;
}

void TableGridModel::setRowKeys(const QList<quint64>& keys)
{
    if (keys.size() == m_rows.size())
        m_keys = keys;
}

// Anything out of range gives an empty cell, so a caller cannot tell a missing cell from an empty
// one.
QByteArray TableGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

void TableGridModel::appendEmptyRow()
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    // The new row gets its full width at once, since setData() checks the column against m_columns
    // and not against the row's own length.
    m_rows.append(QByteArrayList(m_columns));
    m_stored.append(QHash<int, QByteArray>());
    m_keys.append(0);
    endInsertRows();
}

void TableGridModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_stored.removeAt(row);
    m_keys.removeAt(row);
    endRemoveRows();
}

int TableGridModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children. Without the 0 for a valid parent, each cell would claim to contain
    // the whole table again.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TableGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QByteArray text = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Latin-1 maps each byte to one character, so a value of 6 bytes is displayed as 6
        // asterisks, and the edit text turns back into the same bytes in setData().
        return isPasswordColumn(index.column()) ? Masked(text) : QString::fromLatin1(text);
    case Qt::EditRole:
        return QString::fromLatin1(text);
    case Qt::AccessibleTextRole:
        // A screen reader hears whether a password is there, not its mask:
        // the mask would tell its length.
        if (isPasswordColumn(index.column()))
            return text.isEmpty() ? QStringLiteral("No password")
                                  : QStringLiteral("Password stored");
        return {};
    default:
        return {};
    }
}

bool TableGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size() ||
        index.column() >= m_columns)
        return false;
    // The editors only take one-byte characters, so this is exact.
    const QByteArray text = value.toString().toLatin1();
    QByteArray& cell = m_rows[index.row()][index.column()];
    // An editor closed without a change is no edit: a password this run
    // could not read stays as stored.
    if (text == cell)
        return true;
    cell = text;
    // The new text replaces the unreadable value. If the entry stayed, storedCells() would still
    // report the old value for this cell.
    m_stored[index.row()].remove(index.column());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class answers for the row titles, which it numbers from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_header.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(m_header[section]);
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace ot::ui
