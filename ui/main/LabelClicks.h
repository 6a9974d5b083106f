// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace ot::ui {

// Runs `action` when `widget` (a picture or link label) is clicked with the
// left button: pressed and released over it.
void OnClick(QWidget* widget, std::function<void()> action);

} // namespace ot::ui
