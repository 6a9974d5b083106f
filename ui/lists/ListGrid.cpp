// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListGrid.h"

#include "GridCellDelegate.h"
#include "TableGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace ot::ui {

// Adapts a table view to editing cell by cell on a TableGridModel. The constructor wires in the
// model and a GridCellDelegate, whose refused line breaks are passed on as the grid's own signal.
// Plain Tab is decided in focusNextPrevChild, Enter and Ctrl+Tab in keyPressEvent. editCurrentCell
// works on the current index, so a caller that wants another cell calls setCurrentCell first.
ListGrid::ListGrid(TableGridModel* model, const QList<int>& columnWidths, QWidget* parent)
    : QTableView(parent), m_model(model), m_columnWidths(columnWidths)
{
    setModel(model);
    auto* delegate = new GridCellDelegate(this);
    connect(delegate, &GridCellDelegate::lineBreakRefused, this, &ListGrid::lineBreakRefused);
    setItemDelegate(delegate);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    applyColumnWidths();
    // A reload may change the number of columns; the widths stay.
    connect(model, &QAbstractItemModel::modelReset, this, &ListGrid::applyColumnWidths);
}

void ListGrid::applyColumnWidths()
{
    // Columns beyond the list are left alone: with 5 widths and 7 columns, columns 5 and 6 keep
    // the header's own width.
    for (int c = 0; c < m_columnWidths.size(); ++c)
        setColumnWidth(c, m_columnWidths[c]);
}

void ListGrid::setCurrentCell(int row, int column)
{
    const QModelIndex index = m_model->index(row, column);
    if (index.isValid())
        setCurrentIndex(index);
}

void ListGrid::editCurrentCell()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    scrollTo(index);
    setFocus();
    edit(index);
}

void ListGrid::commitEdit()
{
    if (state() != EditingState)
        return;
    // The name is the one set in GridCellDelegate::createEditor; if the two differ, nothing is
    // committed. A closed editor is hidden first and deleted later, so the visibility test skips
    // one that is still waiting for deletion.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(QStringLiteral("CellEditor"),
                                                              Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible())
            commitData(editor);
    }
}

bool ListGrid::focusNextPrevChild(bool next)
{
    const QModelIndex current = currentIndex();
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    // With 3 rows and 5 columns, Tab leaves from (2, 4) and Shift+Tab from (0, 0). QWidget's
    // version is called for that because the table view's own would move between cells instead.
    const bool atEdge = next ? current.row() == rows - 1 && current.column() == columns - 1
                             : current.row() == 0 && current.column() == 0;
    if (state() != EditingState && (!current.isValid() || atEdge))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void ListGrid::keyPressEvent(QKeyEvent* event)
{
    // QWidget does not treat Tab as a focus change while Ctrl is held, so Ctrl+Tab arrives here as
    // a key press. Backwards may come as Key_Backtab or as Key_Tab with Shift.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The editor closes itself on Enter (committing its text) and passes
        // the key on; only a grid that is not editing opens the editor. The
        // key ends here either way, so no button of the window takes it.
        if (state() != EditingState)
            editCurrentCell();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace ot::ui
