// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStyledItemDelegate>

namespace ot::ui {

// The item role that holds a text as the server sent it, colour codes kept.
inline constexpr int kColouredTextRole = Qt::UserRole + 10;

// The text with its "^N" colour codes turned into coloured HTML spans (each
// colour made readable on `background`), the rest escaped.
QString ColouredHtml(const QByteArray& sent, const QColor& background);

// Paints a cell's kColouredTextRole text in its colours; cells without one
// are painted as usual.
class ColouredTextDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace ot::ui
