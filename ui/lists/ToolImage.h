// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/PictureLabel.h"

namespace ot::ui {

// A small clickable picture of a row tool (add, edit, remove), drawn by the
// program at the screen's pixel ratio; its tool tip is its hint.
class ToolImage final : public PictureLabel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Add,
        Edit,
        Remove
    };

    ToolImage(Kind kind, const QString& hint, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace ot::ui
