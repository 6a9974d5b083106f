// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ot::ui {

inline const QString kAppTitle = QStringLiteral("Ostrel Tarvex");

inline constexpr QColor kWindowBackground{226, 225, 236};
inline constexpr QColor kHeaderTop{131, 4, 1};
inline constexpr QColor kHeaderBottom{221, 87, 49};
inline constexpr int kHeaderHeight = 55;
inline constexpr int kHintDisplayMs = 5000;

// Tahoma 8 pt where the font exists, a plain sans-serif of the same size
// elsewhere.
QFont WindowFont();

// The background colour and font that every window but the picture pages use.
void ApplyWindowLook(QWidget* window);

// The look of a link label: bold, underlined, hand cursor.
void MakeLink(QWidget* label);

} // namespace ot::ui
