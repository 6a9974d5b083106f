// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"
#include "storage/TableFile.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

namespace ot::ui {

// The cells of a table file for a list grid: the file's header line as the
// column titles, every further line a row of text cells. Password columns
// hand out their text masked for display; only the edit role holds the plain
// value, so nothing that reads the display (copy, accessibility) sees it.
class TableGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `standardHeader` names the columns a grid always has, in their order.
    explicit TableGridModel(QByteArrayList standardHeader, QObject* parent = nullptr);

    // Row 0 of `rows` is the header line. The grid keeps at least the
    // standard columns; columns that the file's header does not name take
    // the standard names it lacks, so a saved file always has a readable
    // header. `unreadable` lists password cells (rows counted with the
    // header) whose stored value could not be read: they show empty and,
    // until edited, are saved back as stored.
    void setRows(const TableRows& rows, const QList<StoredCell>& unreadable = {});
    // Header first, every row with one cell per column.
    TableRows rows() const;
    // The unreadable cells that have not been edited, at their rows now.
    QList<StoredCell> storedCells() const;

    // A key per record row, kept with the row as rows are added and
    // removed: which row of another list it was filled from, 0 for none.
    // setRows() gives every row 0; `keys` is taken only with one per row.
    QList<quint64> rowKeys() const { return m_keys; }
    void setRowKeys(const QList<quint64>& keys);

    // The columns whose header holds one of `names` are password columns,
    // wherever they stand.
    void setPasswordColumnNames(const QByteArrayList& names) { m_passwordNames = names; }
    bool isPasswordColumn(int column) const { return m_passwordColumns.contains(column); }

    QByteArray cell(int row, int column) const;
    QByteArrayList header() const { return m_header; }
    void appendEmptyRow();
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString Masked(const QByteArray& text) { return QString(text.size(), QLatin1Char('*')); }

private:
    QByteArrayList m_standardHeader;
    QByteArrayList m_header;
    TableRows m_rows;
    QList<QHash<int, QByteArray>> m_stored; // per row: column -> value as stored
    QList<quint64> m_keys;
    int m_columns = 0;
    QByteArrayList m_passwordNames;
    QList<int> m_passwordColumns;
};

} // namespace ot::ui
