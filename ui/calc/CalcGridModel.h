// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/TableFile.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>

#include <functional>

namespace ot::ui {

// The cells of a calculator grid: a header row of column titles, then one
// row per table row with a check box in column 0, the name in column 1 and
// the value text in column 2. Rows here count data rows from 0; the header
// is the view's header.
class CalcGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kCheckColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kValueColumn = 2;
    static constexpr int kColumnCount = 3;

    explicit CalcGridModel(QObject* parent = nullptr);

    // Row 0 of `table` gives the column titles, every further row a data row,
    // unchecked.
    void load(const TableRows& table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    bool isChecked(int row) const { return m_checked.value(row, false); }
    const QList<bool>& checkMarks() const { return m_checked; }
    // A header font of its own for a column whose title needs a smaller size.
    void setHeaderFont(int column, const QFont& font);
    void setAllChecked(bool checked);
    // The data rows as read, without the header.
    const TableRows& rows() const { return m_rows; }

    // The window decides the colour of a cell and whether it takes input.
    std::function<QColor(int row, int column)> getCellColor;
    std::function<bool(int row, int column)> canEditCell;

signals:
    // The user toggled the box of `row`; the mark has already changed.
    void checkBoxClicked(int row);

private:
    QHash<int, QFont> m_headerFonts;
    QByteArrayList m_titles;
    TableRows m_rows;
    QList<bool> m_checked;
};

} // namespace ot::ui
