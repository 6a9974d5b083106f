// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace ot::ui {

// Draws a list grid's cells, a password cell as one "*" per character, and
// gives every cell a one-line editor that takes only one-byte characters and
// no line break. The editor of a password cell echoes masked characters like
// every other password field, and gives nothing to copy.
class GridCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

signals:
    // An editor refused a line break inside its text.
    void lineBreakRefused();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace ot::ui
