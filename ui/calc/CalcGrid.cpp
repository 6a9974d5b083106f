// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalcGrid.h"

#include "ui/common/Look.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace ot::ui {

// Shows a table in three columns of fixed width over a model that it owns as a member. The
// constructor sets the view's total width from those columns, and setColumnWidths makes the header
// fit them by storing smaller fonts in the model, which the header reads back through headerData.
// It runs again after each model reset, so a caller only has to load the model. checkBoxRect asks
// the style where a row's box is drawn.
CalcGrid::CalcGrid(QWidget* parent) : QTableView(parent), m_model(this)
{
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    // This stops cell editors only; a click on a check box still reaches the model's setData.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; "
                                         "border: none; border-right: 1px solid #b4b3c4; "
                                         "border-bottom: 1px solid #b4b3c4; padding-left: 3px; }")
                              .arg(kWindowBackground.name()));
    setColumnWidths();
    // Model resets (a reloaded table) keep the widths.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CalcGrid::setColumnWidths);
    // The scroll bar is always shown, so its width can be counted in: with a frame of 1 and a bar
    // of 16 pixels the sum is 308 + 2 + 16 = 326.
    setFixedWidth(kCheckWidth + kNameWidth + kValueWidth + 2 * frameWidth() +
                  style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void CalcGrid::setColumnWidths()
{
    setColumnWidth(CalcGridModel::kCheckColumn, kCheckWidth);
    setColumnWidth(CalcGridModel::kNameColumn, kNameWidth);
    setColumnWidth(CalcGridModel::kValueColumn, kValueWidth);
    // The widths are fixed; a title that does not fit its column takes the
    // next smaller font sizes instead of being cut.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    for (int column = 0; column < m_model.columnCount(); ++column) {
        const QString title =
            m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // Each title starts from the header's own font, so repeated calls do not shrink it step by
        // step.
        QFont font = horizontalHeader()->font();
        // With a margin of 4, the 98 pixel column leaves 90 for its title. Shrinking stops at 6
        // points, and a font sized in pixels reports -1 and is left as it is.
        while (font.pointSize() > 6 &&
               QFontMetrics(font).horizontalAdvance(title) + 2 * margin > columnWidth(column))
            font.setPointSize(font.pointSize() - 1);
        if (font != horizontalHeader()->font())
            m_model.setHeaderFont(column, font);
    }
}

QRect CalcGrid::checkBoxRect(int row) const
{
    const QModelIndex index = m_model.index(row, CalcGridModel::kCheckColumn);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // Without this feature the style reserves no room for a box and the rectangle would be empty.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = m_model.isChecked(row) ? Qt::Checked : Qt::Unchecked;
    option.index = index;
    option.widget = this;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

} // namespace ot::ui
