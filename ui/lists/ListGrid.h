// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>

namespace ot::ui {

class TableGridModel;

// An editable grid of the list window: alternating row bands, a bold header
// row, no row numbers. Tab moves to the next cell, Enter opens and closes
// the cell editor, the arrow keys move between cells, and Esc while editing
// puts the cell's text back.
class ListGrid final : public QTableView
{
    Q_OBJECT
public:
    ListGrid(TableGridModel* model, const QList<int>& columnWidths, QWidget* parent = nullptr);

    TableGridModel* gridModel() const { return m_model; }
    bool isEditing() const { return state() == EditingState; }
    // Opens the editor on the current cell, scrolled into view.
    void editCurrentCell();
    // Makes column `column` of grid row `row` current (0 is the first record).
    void setCurrentCell(int row, int column);
    // Writes the text of an open editor into its cell, leaving the editor
    // open: a Save while the user is typing saves what is typed.
    void commitEdit();

signals:
    // A cell editor refused a line break inside its text.
    void lineBreakRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab moves from cell to cell and leaves the grid after its last cell
    // (Shift+Tab before its first); Ctrl+Tab leaves it from any cell.
    bool focusNextPrevChild(bool next) override;

private:
    TableGridModel* m_model;
    QList<int> m_columnWidths;
    void applyColumnWidths();
};

} // namespace ot::ui
