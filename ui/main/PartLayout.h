// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/ElidedLabel.h"

#include <QLabel>
#include <QPushButton>

namespace ot::ui {

// The main window's controls as its parts place them: fixed positions in
// their group, as the window has always been laid out.

inline QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 80)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 16);
    return label;
}

inline ElidedLabel* ValueLabel(const char* name, QWidget* parent, int x, int y, int w)
{
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, w, 16);
    return label;
}

inline QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace ot::ui
