// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace ot::ui {

// Draws a list grid's cells, a password cell as one "*" per character, and
// gives every cell a one-line editor that takes only one-byte characters.
// The editor of a password cell shows the plain text: it is the one place
// where the user reads and corrects it.
class GridCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace ot::ui
