// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalcGridModel.h"

#include <QBrush>

namespace ot::ui {

// Keeps a table of text with one check mark per row behind Qt's table model interface. load splits
// the table into titles and data rows and clears the marks, which keeps m_rows and m_checked the
// same length. The owner can supply getCellColor and canEditCell; without canEditCell no mark can
// be changed through setData. A changed mark is stored first and then announced, to the view by
// dataChanged and to the owner by checkBoxClicked.
CalcGridModel::CalcGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void CalcGridModel::load(const TableRows& table)
{
    beginResetModel();
    // An empty table gives no titles and no rows. One of five rows gives the titles and four data
    // rows, so data row 0 is row 1 of the table.
    m_titles = table.value(0);
    m_rows = table.mid(1);
    m_checked = QList<bool>(m_rows.size(), false);
    endResetModel();
}

int CalcGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CalcGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CalcGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The first cell's text lies under the check box: not shown.
        if (column == kCheckColumn)
            return {};
        // A row shorter than the column count shows empty text for its missing cells.
        return QString::fromLatin1(m_rows[row].value(column));
    case Qt::CheckStateRole:
        if (column == kCheckColumn)
            return isChecked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (getCellColor)
            return QBrush(getCellColor(row, column));
        return {};
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    default:
        return {};
    }
}

QVariant CalcGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Only columns given a font by setHeaderFont answer here; the others use the header's own.
    if (role == Qt::FontRole && m_headerFonts.contains(section))
        return m_headerFonts.value(section);
    if (role != Qt::DisplayRole)
        return {};
    return QString::fromLatin1(m_titles.value(section));
}

void CalcGridModel::setHeaderFont(int column, const QFont& font)
{
    m_headerFonts.insert(column, font);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::ItemFlags CalcGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (canEditCell && canEditCell(index.row(), index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool CalcGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The flags are asked here too, so canEditCell also binds code that calls setData directly.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kCheckColumn ||
        !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const int row = index.row();
    // A partly checked state counts as unchecked.
    const bool checked = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
    // Setting the mark it already has succeeds without any signal.
    if (checked == m_checked[row])
        return true;
    m_checked[row] = checked;
    // The colour of the whole row follows the mark.
    emit dataChanged(this->index(row, 0), this->index(row, kColumnCount - 1));
    // The mark is stored by now, so a listener that calls isChecked gets the new state.
    emit checkBoxClicked(row);
    return true;
}

void CalcGridModel::setAllChecked(bool checked)
{
    // This bypasses canEditCell and emits no checkBoxClicked, so a caller with totals to update
    // must do that itself.
    m_checked.fill(checked);
    // Without rows the last index would be row -1, which is not a valid cell.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

} // namespace ot::ui
