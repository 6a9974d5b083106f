// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerTableModel.h"

#include "base/ToolTipText.h"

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
    // The details and marks belong to the rows they were made for.
    m_details.clear();
    m_watchNotes.clear();
    endResetModel();
}

void PlayerTableModel::setRowDetails(QList<RowDetail> rows, bool shown)
{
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
    if (!m_detailsShown || gridRow < 1 || gridRow > m_details.size())
        return {};
    return m_details[gridRow - 1];
}

void PlayerTableModel::clearPlayerCells()
{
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

void PlayerTableModel::setWatchMarks(QHash<int, QString> notes, QVariant background)
{
    if (notes.isEmpty() && m_watchNotes.isEmpty())
        return;
    m_watchNotes = std::move(notes);
    m_watchBackground = std::move(background);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

QString PlayerTableModel::watchTip(const QString& note)
{
    return PlainToolTip(note.isEmpty() ? QStringLiteral("Watched player")
                                       : QStringLiteral("Watched player: %1").arg(note));
}

QVariant PlayerTableModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && (role == Qt::BackgroundRole || role == Qt::ToolTipRole)) {
        const auto mark = m_watchNotes.constFind(index.row() + 1);
        if (mark == m_watchNotes.cend())
            return {};
        if (role == Qt::BackgroundRole)
            return m_watchBackground;
        return watchTip(*mark);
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
