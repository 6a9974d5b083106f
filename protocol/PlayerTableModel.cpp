// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerTableModel.h"

namespace ot {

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
    beginResetModel();
    m_columns = columns < 0 ? 0 : columns;
    for (QByteArrayList& row : rows) {
        while (row.size() < m_columns)
            row.append(QByteArray());
        row.resize(m_columns);
    }
    m_cells = std::move(rows);
    endResetModel();
}

void PlayerTableModel::clearPlayerCells()
{
    for (int r = 1; r < gridRowCount(); ++r)
        for (int c = 1; c < m_columns; ++c)
            m_cells[r][c].clear();
    if (gridRowCount() > 1 && m_columns > 1)
        emit dataChanged(index(0, 1), index(rowCount() - 1, m_columns - 1));
}

int PlayerTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_cells.isEmpty() ? 0 : gridRowCount() - 1;
}

int PlayerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant PlayerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return QString::fromLatin1(cell(index.row() + 1, index.column()));
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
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
